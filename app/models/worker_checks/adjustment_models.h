// Rota constraints made from agreed workplace adjustments, as the rota server sends them.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json_fwd.hpp>

#include <optional>

/// A wire value in words: the pieces between "_" joined by blanks, the first letter upper-cased
/// ("needs_review" gives "Needs review"); the empty text gives "Not recorded", and a text made only of
/// "_" comes back unchanged.
QString adjustmentHumanise(const QString &value);

/// The statuses of an adjustment request on the wire, and their display texts.
namespace WorkplaceAdjustmentStatus {
inline constexpr QStringView requested{u"requested"};
inline constexpr QStringView underReview{u"under_review"};
inline constexpr QStringView agreed{u"agreed"};
inline constexpr QStringView declined{u"declined"};
inline constexpr QStringView withdrawn{u"withdrawn"};
inline constexpr QStringView expired{u"expired"};
/// "Requested", "Under review", …, "Review overdue" for expired; any other value in words.
QString label(const QString &status);
} // namespace WorkplaceAdjustmentStatus

/// Who asked for an adjustment, on the wire, and the display texts.
namespace AdjustmentRequestedBy {
/// "The worker", "A manager", "Occupational health"; any other value in words, the empty text "Not recorded".
QString label(const QString &requestedBy);
} // namespace AdjustmentRequestedBy

/// The constraint types the rota knows. Any other text read from the server is kept and ignored by the rota.
namespace AdjustmentConstraintType {
inline constexpr QStringView noNightShifts{u"no_night_shifts"};
inline constexpr QStringView maxShiftHours{u"max_shift_hours"};
inline constexpr QStringView minRestHours{u"min_rest_hours"};
inline constexpr QStringView maxConsecutiveDays{u"max_consecutive_days"};
inline constexpr QStringView maxWeeklyHours{u"max_weekly_hours"};
inline constexpr QStringView permittedSitesOnly{u"permitted_sites_only"};
inline constexpr QStringView excludedShiftPatterns{u"excluded_shift_patterns"};
inline constexpr QStringView noLoneWorking{u"no_lone_working"};
inline constexpr QStringView fixedPattern{u"fixed_pattern"};
inline constexpr QStringView breakFrequencyMinutes{u"break_frequency_minutes"};

/// The ten values, in the order they are always offered and listed.
const QStringList &values();
/// fixed_pattern and break_frequency_minutes: a finding of theirs never blocks.
bool isWarningOnly(const QString &type);
/// The display name of a type ("No night shifts"); an unknown type in words ("shift_swap_limit" gives
/// "Shift swap limit"), the empty text "Not recorded".
QString label(const QString &type);
/// The five types that need a number.
bool isNumeric(const QString &type);
/// The unit of a numeric type's value ("hours", "days", "minutes"); none for the others and unknown types.
std::optional<QString> numericUnit(const QString &type);
/// The sentence telling the user what the rota does with a constraint of this type; a fixed sentence for
/// a type this version does not know.
QString schedulerEffect(const QString &type);
} // namespace AdjustmentConstraintType

/// One rota constraint of an agreed adjustment. Immutable value read from the server with fromJson; never
/// sent back.
class AdjustmentConstraint
{
public:
    struct Fields
    {
        QString id{};
        QString staffId{}; ///< the document-store id where the identity bridge knows it
        std::optional<QString> staffName{};
        QString adjustmentId{};
        std::optional<QString> summary{};
        QString constraintType{}; ///< a value of AdjustmentConstraintType, or any other text
        std::optional<double> numericValue{};
        std::optional<QStringList> siteIds{};
        std::optional<QStringList> shiftPatternIds{};
        QDate effectiveFrom{1970, 1, 1};    ///< first day it applies
        std::optional<QDate> effectiveTo{}; ///< last day it applies; none is open-ended
        bool isHardBlock = true;
    };

    explicit AdjustmentConstraint(Fields fields);

    /// Reads one object of a server answer. "id", "staff_id" and "adjustment_id" are required (any JSON
    /// scalar, read as its text); "staff_name" and "summary" must be texts or null; "numeric_value" is a
    /// number or a numeric text (else none); "site_ids" / "shift_pattern_ids" are kept only when arrays; an
    /// unreadable "effective_from" is 1 January 1970; "is_hard_block" is false only for JSON false. Throws
    /// RecordTypeError naming the key on a missing required key or a value of the wrong type.
    static AdjustmentConstraint fromJson(const nlohmann::ordered_json &json);

    /// True when the calendar day is within effective from and (when set) effective to, both included.
    bool appliesOn(const QDate &day) const;

    const QString &id() const { return m_f.id; }
    const QString &staffId() const { return m_f.staffId; }
    const std::optional<QString> &staffName() const { return m_f.staffName; }
    const QString &adjustmentId() const { return m_f.adjustmentId; }
    const std::optional<QString> &summary() const { return m_f.summary; }
    const QString &constraintType() const { return m_f.constraintType; }
    const std::optional<double> &numericValue() const { return m_f.numericValue; }
    const std::optional<QStringList> &siteIds() const { return m_f.siteIds; }
    const std::optional<QStringList> &shiftPatternIds() const { return m_f.shiftPatternIds; }
    const QDate &effectiveFrom() const { return m_f.effectiveFrom; }
    const std::optional<QDate> &effectiveTo() const { return m_f.effectiveTo; }
    bool isHardBlock() const { return m_f.isHardBlock; }

    bool operator==(const AdjustmentConstraint &other) const;
    bool operator!=(const AdjustmentConstraint &other) const { return !(*this == other); }

private:
    Fields m_f;
};

/// One hard block the rota's adjustment rules found for a worker on a shift: the constraint and a short
/// lower-case reason ("this shift pattern is one they must not work"). Built by the rota only.
struct AdjustmentBlock
{
    AdjustmentConstraint constraint;
    QString reason;

    bool operator==(const AdjustmentBlock &) const = default;
};
