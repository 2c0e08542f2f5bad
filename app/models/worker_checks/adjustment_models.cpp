/*
 * Reads rota constraints for workers from server JSON and supplies the wording shown for them,
 * their types, their statuses and who asked. A constraint starts in
 * AdjustmentConstraint::fromJson, which fills a Fields value through the small adjustment...
 * readers and hands it to the constructor. The readers are strict about the three ids and
 * forgiving about the number, the id lists and the dates, so one odd optional value need not lose
 * the constraint. The label functions look a wire value up in a table built on first use and fall
 * back to adjustmentHumanise, so a value unknown here still shows as words.
 */
#include "app/models/worker_checks/adjustment_models.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The JSON value turned into text: a text as it is, a number as its decimal text, a flag as true/false.
QString adjustmentTextForm(const wire::Json &value)
{
    // A text needs its own branch because dump() would put JSON quotes around it. Anything else
    // takes its JSON form: 7 gives "7" and true gives "true".
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString adjustmentRequiredText(const wire::JsonReader &r, const char *key)
{
    // Every id passes through here, so a number and a text id end up alike: 42 and "42" both give
    // "42". Only a key that find does not return is refused; an empty text is accepted as it is.
    const wire::Json *value = r.find(key);
    if (!value)
        throw RecordTypeError(QString::fromUtf8(key),
                              u"AdjustmentConstraint."_s + QString::fromUtf8(key) + u": required"_s);
    return adjustmentTextForm(*value);
}

std::optional<double> adjustmentNumber(const wire::Json *value)
{
    // No value and an unusable value both end as none, never as 0, so a limit of zero cannot be
    // confused with a limit that was not given.
    if (!value)
        return std::nullopt;
    bool ok = value->is_number();
    // A text is trimmed and parsed, so " 11.5 " gives 11.5, while "eleven" or true sets ok to
    // false.
    const double parsed = ok ? value->get<double>() : adjustmentTextForm(*value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? std::optional<double>(parsed) : std::nullopt;
}

std::optional<QStringList> adjustmentIds(const wire::Json *value)
{
    // None and an empty list are kept apart: a value that is not an array gives none, while []
    // gives a list with no ids.
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList ids;
    for (const wire::Json &item : *value)
        ids << adjustmentTextForm(item);
    return ids;
}

} // namespace

QString adjustmentHumanise(const QString &value)
{
    // The empty text has to be caught before the split, because the second test below gives such a
    // value back unchanged.
    if (value.isEmpty())
        return u"Not recorded"_s;
    QStringList pieces = value.split(u'_', Qt::SkipEmptyParts);
    // Skipping empty parts leaves nothing of "__", so this return also protects the access to the
    // first piece. Any piece that remains has at least one character, which makes [0][0] valid.
    // For example "_under__review" splits into "under" and "review" and gives "Under review".
    if (pieces.isEmpty())
        return value;
    pieces[0][0] = pieces[0][0].toUpper();
    return pieces.join(u' ');
}

QString WorkplaceAdjustmentStatus::label(const QString &status)
{
    // The entry for expired is the one whose wording differs from the fallback: adjustmentHumanise
    // would give "Expired" where this table says "Review overdue".
    static const QHash<QString, QString> labels{
        {requested.toString(), u"Requested"_s}, {underReview.toString(), u"Under review"_s},
        {agreed.toString(), u"Agreed"_s},       {declined.toString(), u"Declined"_s},
        {withdrawn.toString(), u"Withdrawn"_s}, {expired.toString(), u"Review overdue"_s},
    };
    const auto it = labels.constFind(status);
    return it != labels.constEnd() ? *it : adjustmentHumanise(status);
}

QString AdjustmentRequestedBy::label(const QString &requestedBy)
{
    static const QHash<QString, QString> labels{
        {u"staff"_s, u"The worker"_s},
        {u"manager"_s, u"A manager"_s},
        {u"occupational_health"_s, u"Occupational health"_s},
    };
    const auto it = labels.constFind(requestedBy);
    return it != labels.constEnd() ? *it : adjustmentHumanise(requestedBy);
}

const QStringList &AdjustmentConstraintType::values()
{
    // A new type has to be added here and in label and schedulerEffect, and in numericUnit if it
    // takes a number; nothing ties these lists together.
    static const QStringList all{
        noNightShifts.toString(),         maxShiftHours.toString(),  minRestHours.toString(),
        maxConsecutiveDays.toString(),    maxWeeklyHours.toString(), permittedSitesOnly.toString(),
        excludedShiftPatterns.toString(), noLoneWorking.toString(),  fixedPattern.toString(),
        breakFrequencyMinutes.toString(),
    };
    return all;
}

bool AdjustmentConstraintType::isWarningOnly(const QString &type)
{
    // The two kinds of property are independent: break_frequency_minutes is warning only and also
    // numeric, fixed_pattern is warning only without a number.
    return type == fixedPattern || type == breakFrequencyMinutes;
}

QString AdjustmentConstraintType::label(const QString &type)
{
    static const QHash<QString, QString> labels{
        {noNightShifts.toString(), u"No night shifts"_s},
        {maxShiftHours.toString(), u"Maximum shift length"_s},
        {minRestHours.toString(), u"Minimum rest between shifts"_s},
        {maxConsecutiveDays.toString(), u"Maximum consecutive working days"_s},
        {maxWeeklyHours.toString(), u"Maximum weekly hours"_s},
        {permittedSitesOnly.toString(), u"Permitted sites only"_s},
        {excludedShiftPatterns.toString(), u"Shift patterns to avoid"_s},
        {noLoneWorking.toString(), u"No lone working"_s},
        {fixedPattern.toString(), u"Fixed working pattern"_s},
        {breakFrequencyMinutes.toString(), u"Break frequency"_s},
    };
    const auto it = labels.constFind(type);
    return it != labels.constEnd() ? *it : adjustmentHumanise(type);
}

AdjustmentConstraint::AdjustmentConstraint(Fields fields) : m_f(std::move(fields)) {}

// The required ids throw on the first one missing, in the order read here, so a row lacking both
// "id" and "staff_id" is reported for "id".
AdjustmentConstraint AdjustmentConstraint::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AdjustmentConstraint");
    Fields f;
    f.id = adjustmentRequiredText(r, "id");
    f.staffId = adjustmentRequiredText(r, "staff_id");
    f.staffName = r.optString("staff_name");
    f.adjustmentId = adjustmentRequiredText(r, "adjustment_id");
    f.summary = r.optString("summary");
    // Without this key the type stays empty, which label shows as "Not recorded" and
    // schedulerEffect answers with its sentence for unknown types.
    if (const wire::Json *type = r.find("constraint_type"))
        f.constraintType = adjustmentTextForm(*type);
    f.numericValue = adjustmentNumber(r.find("numeric_value"));
    f.siteIds = adjustmentIds(r.find("site_ids"));
    f.shiftPatternIds = adjustmentIds(r.find("shift_pattern_ids"));
    // A start that gives no date falls back to 1 January 1970, so the constraint counts as already
    // running instead of being dropped. An end that gives no date leaves it open-ended.
    f.effectiveFrom = workerchecks::lenientDate(r, "effective_from").value_or(QDate(1970, 1, 1));
    f.effectiveTo = workerchecks::lenientDate(r, "effective_to");
    const wire::Json *hard = r.find("is_hard_block");
    // Anything short of a real JSON false keeps the hard block: a missing key, the text "false"
    // and the number 0 all give true. The is_boolean test must come first, since get<bool> throws
    // on other types.
    f.isHardBlock = !(hard && hard->is_boolean() && !hard->get<bool>());
    return AdjustmentConstraint(std::move(f));
}

bool AdjustmentConstraint::appliesOn(const QDate &day) const
{
    // Both ends are inclusive: with a start on the 1st and an end on the 31st, both of those days
    // apply and the day after does not. A null day sorts before every valid date, so it fails this
    // test.
    if (day < m_f.effectiveFrom)
        return false;
    return !(m_f.effectiveTo && day > *m_f.effectiveTo);
}

bool AdjustmentConstraint::operator==(const AdjustmentConstraint &other) const
{
    // Fields has no comparison of its own, so a member added there must be added here too, or two
    // differing constraints compare equal. The defaulted comparison of AdjustmentBlock rests on
    // this one.
    return m_f.id == other.m_f.id && m_f.staffId == other.m_f.staffId && m_f.staffName == other.m_f.staffName
           && m_f.adjustmentId == other.m_f.adjustmentId && m_f.summary == other.m_f.summary
           && m_f.constraintType == other.m_f.constraintType && m_f.numericValue == other.m_f.numericValue
           && m_f.siteIds == other.m_f.siteIds && m_f.shiftPatternIds == other.m_f.shiftPatternIds
           && m_f.effectiveFrom == other.m_f.effectiveFrom && m_f.effectiveTo == other.m_f.effectiveTo
           && m_f.isHardBlock == other.m_f.isHardBlock;
}

bool AdjustmentConstraintType::isNumeric(const QString &type)
{
    // Derived from numericUnit, so a type is numeric exactly when it has a unit and the two
    // answers cannot drift apart.
    return numericUnit(type).has_value();
}

std::optional<QString> AdjustmentConstraintType::numericUnit(const QString &type)
{
    if (type == maxShiftHours || type == minRestHours || type == maxWeeklyHours)
        return u"hours"_s;
    if (type == maxConsecutiveDays)
        return u"days"_s;
    if (type == breakFrequencyMinutes)
        return u"minutes"_s;
    return std::nullopt;
}

QString AdjustmentConstraintType::schedulerEffect(const QString &type)
{
    // These sentences describe rules carried out elsewhere by the rota, so a change to a rule
    // needs its sentence changed with it.
    static const QHash<QString, QString> effects{
        {noNightShifts.toString(),
         u"The rota refuses any shift that overlaps 23:00\u201306:00, including a shift that starts in the evening and "
         u"runs into it."_s},
        {maxShiftHours.toString(),
         u"The rota refuses any single shift longer than this. It does not add up several shifts in a day."_s},
        {minRestHours.toString(),
         u"Raises this worker's minimum rest between shifts on different days above the organisation's own setting. "
         u"It can only ever make the rest longer, never shorter."_s},
        {maxConsecutiveDays.toString(),
         u"Lowers this worker's maximum run of consecutive working days below the organisation's own setting. It can "
         u"only ever make the run shorter, never longer."_s},
        {maxWeeklyHours.toString(),
         u"The rota refuses a shift that would take this worker past this many hours in the week, whichever is "
         u"stricter \u2014 this or their own weekly maximum."_s},
        {permittedSitesOnly.toString(),
         u"The rota refuses a shift at any site other than the ones you list. A shift whose site is not recorded is "
         u"not refused."_s},
        {excludedShiftPatterns.toString(), u"The rota refuses any shift on the patterns you list."_s},
        {noLoneWorking.toString(),
         u"The rota refuses a shift where this worker would be the only person rostered \u2014 that is, where the "
         u"client needs exactly one member of staff on that shift."_s},
        {fixedPattern.toString(),
         u"Recorded as a WARNING only. The rota shows it and does not block: expressing a fixed pattern as a hard "
         u"block would leave the rota unbuildable."_s},
        {breakFrequencyMinutes.toString(),
         u"Recorded and included in exports. The scheduler does not act on it at all \u2014 the rota will not block "
         u"or warn about breaks."_s},
    };
    const auto it = effects.constFind(type);
    if (it != effects.constEnd())
        return *it;
    // Unlike label, this does not fall back to adjustmentHumanise: words made from the type's name
    // would not tell the user that the rota ignores it.
    return u"This organisation's server has recorded a constraint type this version of the app does not know about. "
           u"It is shown here but the rota does not act on it."_s;
}
