// The rota server's visa-sponsorship records: one sponsorship per sponsored worker, its salary evidence and
// its Appendix D checklist, and the body that creates or corrects a sponsorship.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>
#include <variant>

/// Readers shared by every sponsorship record (the sponsor event and self-check readers too).
namespace SponsorshipReading {
/// The calendar date of an ISO 8601 date or date-time text (a zoned text counts by its UTC date); none for
/// anything else, null, a number or an unreadable text included.
std::optional<QDate> parseDate(const nlohmann::ordered_json &value);
/// The object's "disclaimer" when it is a text that is not blank, unchanged; else the built-in disclaimer.
QString disclaimerFrom(const nlohmann::ordered_json &object);
QString defaultDisclaimer();
/// "5 Mar 2026": day without a leading zero, English three-letter month, year.
QString formatDay(const QDate &date);
} // namespace SponsorshipReading

/// The label of a route key; any other key is its own label.
QString sponsorshipRouteLabel(const QString &route);

/// One sponsorship of one worker. Readers throw RecordTypeError naming the key on a missing required key or a
/// value of the wrong type; an unreadable optional date reads as none, an unreadable required date fails.
struct SponsorshipModel
{
    QString id{};
    QString organisationId{};
    QString staffId{}; ///< the document-store employee id once the server client has mapped it
    std::optional<QString> staffName{};
    QString route{}; ///< a route key, or any other text as sent
    QString cosNumber{};
    std::optional<QDate> cosAssignedOn{};
    std::optional<qint64> cosSalaryPence{};
    std::optional<double> cosHoursPerWeek{};
    std::optional<QString> cosJobTitle{};
    std::optional<QString> cosSocCode{};
    std::optional<QDate> visaStartOn{};
    std::optional<QDate> visaExpiresOn{};
    std::optional<double> workHoursRestriction{}; ///< none: none recorded, not "no restriction"
    QDate sponsorshipStartedOn{};
    std::optional<QDate> sponsorshipEndedOn{}; ///< none while it runs
    std::optional<QDate> complianceOfficerApprovedOn{};
    std::optional<QString> complianceOfficerName{};
    std::optional<QDate> retainUntil{};
    QString notes{};
    QString disclaimer{};

    static SponsorshipModel fromJson(const nlohmann::ordered_json &json);
    /// A row of the planner's sponsorship statuses: only the worker, the visa expiry and the sponsorship
    /// end are set (what blocks a rota day); every other field is empty.
    static SponsorshipModel rotaFactsFromJson(const nlohmann::ordered_json &json);

    SponsorshipModel withStaffId(const QString &newStaffId) const;
    /// Ended before the day's date; a sponsorship still runs on its end day.
    bool hasEndedOn(const QDate &day) const;
    bool operator==(const SponsorshipModel &) const = default;
};

struct SalaryPeriodModel
{
    QString payRecordId{};
    QDate periodStart{};
    QDate periodEnd{};
    std::optional<qint64> annualisedPence{};
    bool belowCosSalary = false;
    bool hoursBelowCosHours = false;

    static SalaryPeriodModel fromJson(const nlohmann::ordered_json &json);
    bool operator==(const SalaryPeriodModel &) const = default;
};

/// The server's comparison of a sponsored worker's actual pay with the CoS.
struct SalaryEvidenceReport
{
    std::optional<QList<SalaryPeriodModel>> periods{}; ///< none is not the same as an empty list
    qint64 periodsBelowCosSalary = 0;
    bool reconcilable = false;

    static SalaryEvidenceReport fromJson(const nlohmann::ordered_json &json);
    bool operator==(const SalaryEvidenceReport &) const = default;
};

struct AppendixDItemModel
{
    QString section{};
    QString label{};
    QString status{}; ///< "satisfied", "missing", "not_applicable" or "unknown"
    QString source{};
    std::optional<QString> detail{};

    static AppendixDItemModel fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AppendixDItemModel &) const = default;
};

/// The server's view of which Appendix D documents the organisation holds for one sponsorship.
struct AppendixDReport
{
    QDate asOf{};
    std::optional<QList<AppendixDItemModel>> items{};
    qint64 satisfied = 0;
    qint64 missing = 0;
    qint64 unknown = 0;

    static AppendixDReport fromJson(const nlohmann::ordered_json &json);
    bool operator==(const AppendixDReport &) const = default;
};

/// The body that creates or corrects a sponsorship: keys in the order first stored.
class SponsorshipDraft
{
public:
    /// Null, text, whole number or real.
    using Value = std::variant<std::monostate, QString, qint64, double>;

    /// Stores the value under the key, replacing an earlier one in place, and gives it back.
    const Value &set(const QString &key, Value value);
    /// Stores "yyyy-MM-dd", or null for none; the key is present either way.
    void setDate(const QString &key, const std::optional<QDate> &date);
    /// The stored value; none when the key was never stored (a stored null reads as monostate).
    std::optional<Value> value(const QString &key) const;
    bool contains(const QString &key) const { return value(key).has_value(); }

    nlohmann::ordered_json toJson() const;

private:
    QList<std::pair<QString, Value>> m_entries{};
};
