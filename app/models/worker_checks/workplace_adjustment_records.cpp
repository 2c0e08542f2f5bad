/*
 * Reads adjustment requests and breaches from JSON, and checks and builds the body for a new
 * constraint. Both fromJson() methods wrap the object in a JsonReader and pull members through the
 * helpers in the unnamed namespace, which decide how strict a field is: ids must be present, some
 * texts have a fallback, and dates that cannot be read are dropped rather than refused. The draft
 * works the other way round: validationError() returns the first message that applies, and
 * toJson() does not call it, so a caller has to validate before sending.
 */
#include "app/models/worker_checks/workplace_adjustment_records.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

#include <cmath>

using Json = nlohmann::ordered_json;

using namespace Qt::StringLiterals;

namespace {

// A string comes back without its quotes and another value as its JSON text, so an id sent as the
// number 42 is accepted and reads "42".
QString adjustmentRecordTextForm(const wire::Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

QString adjustmentRecordRequired(const wire::JsonReader &r, const char *key)
{
    const wire::Json *value = r.find(key);
    if (!value)
        throw RecordTypeError(QString::fromUtf8(key), QString::fromUtf8(key) + u": required"_s);
    return adjustmentRecordTextForm(*value);
}

// The fallback stands in when find() gives nothing; an empty string that was sent is kept as it
// is.
QString adjustmentRecordTextOr(const wire::JsonReader &r, const char *key, const QString &fallback)
{
    const wire::Json *value = r.find(key);
    return value ? adjustmentRecordTextForm(*value) : fallback;
}

// Reads through double and cuts towards zero: 12.9 gives 12 and -3.7 gives -3. An absent member
// gives none, while a value that is not a number throws, even a numeric text such as "12".
std::optional<qint64> adjustmentRecordWhole(const wire::JsonReader &r, const char *key)
{
    const wire::Json *value = r.find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw RecordTypeError(QString::fromUtf8(key), QString::fromUtf8(key) + u": expected a number"_s);
    return qint64(std::trunc(value->get<double>()));
}

} // namespace

WorkplaceAdjustment WorkplaceAdjustment::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "WorkplaceAdjustment");
    WorkplaceAdjustment a;
    a.id = adjustmentRecordRequired(r, "id");
    a.staffId = adjustmentRecordRequired(r, "staff_id");
    a.staffName = r.optString("staff_name");
    // A missing or unreadable request date does not fail the record: it becomes 1 January 1970,
    // the same date as the member's default.
    a.requestedOn = workerchecks::lenientDate(r, "requested_on").value_or(QDate(1970, 1, 1));
    a.requestedBy = adjustmentRecordTextOr(r, "requested_by", QString());
    a.status = adjustmentRecordTextOr(r, "status", u"requested"_s);
    a.decisionOn = workerchecks::lenientDate(r, "decision_on");
    a.reviewDueOn = workerchecks::lenientDate(r, "review_due_on");
    a.summary = adjustmentRecordTextOr(r, "summary", QString());
    a.retainUntil = workerchecks::lenientDate(r, "retain_until");
    a.responseTargetLabel = adjustmentRecordTextOr(r, "response_target_label", QString());
    a.daysSinceRequested = adjustmentRecordWhole(r, "days_since_requested").value_or(0);
    // Only a JSON true counts; the text "true" or the number 1 reads as false and does not throw.
    const wire::Json *past = r.find("past_response_target");
    a.pastResponseTarget = past && past->is_boolean() && past->get<bool>();
    a.detail = r.optString("detail");
    a.decisionReason = r.optString("decision_reason");
    a.accessToWorkReference = r.optString("access_to_work_reference");
    a.accessToWorkAwardPence = adjustmentRecordWhole(r, "access_to_work_award_pence");
    // Looks for the key, not a value, so {"detail": null} sets the flag although detail itself
    // stays empty.
    for (const char *key : {"detail", "decision_reason", "access_to_work_reference", "access_to_work_award_pence"})
        a.hasConfidentialDetail = a.hasConfidentialDetail || json.contains(key);
    return a;
}

bool WorkplaceAdjustment::awaitingDecision() const
{
    return status == u"requested"_s || status == u"under_review"_s;
}

AdjustmentBreach AdjustmentBreach::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AdjustmentBreach");
    AdjustmentBreach b;
    b.id = adjustmentRecordRequired(r, "id");
    b.staffId = adjustmentRecordRequired(r, "staff_id");
    b.staffName = r.optString("staff_name");
    b.constraintType = r.optString("constraint_type");
    // A time that does not parse leaves detectedAt empty, so the rest of the breach can still be
    // read.
    if (const wire::Json *at = r.find("detected_at")) {
        if (const std::optional<QDateTime> parsed = wire::parseIsoDateTime(adjustmentRecordTextForm(*at)))
            b.detectedAt = parsed->toLocalTime();
    }
    b.breachType = adjustmentRecordTextOr(r, "breach_type", QString());
    const wire::Json *overridden = r.find("was_overridden");
    b.wasOverridden = overridden && overridden->is_boolean() && overridden->get<bool>();
    b.overrideReason = r.optString("override_reason");
    return b;
}

// ordered_json keeps keys as they are inserted, so moving a statement here changes the order in
// the body. Unset optional members are left out rather than sent as null.
nlohmann::ordered_json AdjustmentConstraintDraft::toJson() const
{
    const auto iso = [](const QDate &d) { return d.toString(u"yyyy-MM-dd"_s).toStdString(); };
    const auto ids = [](const QStringList &list) {
        Json out = Json::array();
        for (const QString &id : list)
            out.push_back(id.toStdString());
        return out;
    };
    Json out = Json::object();
    out["adjustment_id"] = adjustmentId.toStdString();
    out["constraint_type"] = constraintType.toStdString();
    out["effective_from"] = iso(effectiveFrom);
    if (numericValue)
        out["numeric_value"] = *numericValue;
    if (siteIds && !siteIds->isEmpty())
        out["site_ids"] = ids(*siteIds);
    if (shiftPatternIds && !shiftPatternIds->isEmpty())
        out["shift_pattern_ids"] = ids(*shiftPatternIds);
    if (effectiveTo)
        out["effective_to"] = iso(*effectiveTo);
    out["is_hard_block"] = isHardBlock;
    return out;
}

std::optional<QString> AdjustmentConstraintDraft::validationError() const
{
    // The number must be tested for being finite as well as for its sign: a comparison with nan is
    // false, so "<= 0" alone would let nan through.
    if (AdjustmentConstraintType::isNumeric(constraintType)) {
        if (!numericValue)
            return AdjustmentConstraintType::label(constraintType) + u" needs a number."_s;
        // Zero, a negative value, "nan" or "inf" would give the rota a limit it cannot meet or compare.
        if (!std::isfinite(*numericValue) || *numericValue <= 0)
            return AdjustmentConstraintType::label(constraintType) + u" needs a number above 0."_s;
    }
    if (constraintType == AdjustmentConstraintType::permittedSitesOnly && (!siteIds || siteIds->isEmpty()))
        return u"Choose at least one site this worker may be scheduled at."_s;
    if (constraintType == AdjustmentConstraintType::excludedShiftPatterns
        && (!shiftPatternIds || shiftPatternIds->isEmpty()))
        return u"Choose at least one shift pattern to avoid."_s;
    if (AdjustmentConstraintType::isWarningOnly(constraintType) && isHardBlock)
        return AdjustmentConstraintType::label(constraintType) + u" can only be recorded as a warning. "_s
               + AdjustmentConstraintType::schedulerEffect(constraintType);
    // Equal dates pass: with a start of 6 March, an end of 6 March is accepted and 5 March is
    // refused.
    if (effectiveTo && *effectiveTo < effectiveFrom)
        return u"The end date cannot be before the start date."_s;
    return std::nullopt;
}
