/*
 * Reads the extended liability arrangements, their requirement and scope answer records, and the
 * summary from JSON. Each fromJson wraps its object in a wire::JsonReader, and the two container
 * types build their nested lists through liabilityRows, which calls the row type's own fromJson.
 * Some keys are read only to check them and are then dropped, so a malformed response fails even
 * where the value is not kept. The label functions at the end map wire codes to display texts and
 * share one lookup.
 */
#include "app/models/worker_checks/extended_liability_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Accepts any JSON number and cuts the fraction towards zero, so 24.9 gives 24 and -1.5 gives -1.
// An absent number stays none, and the caller decides whether that means 0.
std::optional<qint64> liabilityWhole(const wire::JsonReader &r, const char *key)
{
    const std::optional<double> n = r.optNumber(key);
    return n ? std::optional<qint64>(qint64(std::trunc(*n))) : std::nullopt;
}

// Keeps the order of the array, and gives an empty list when the array is absent. One bad row
// throws and so loses the whole list; rows are not skipped.
template<typename Row>
QList<Row> liabilityRows(const wire::JsonReader &r, const char *key)
{
    QList<Row> rows;
    if (const wire::Json *list = r.optArray(key))
        for (const wire::Json &row : *list) {
            // Checked before Row::fromJson so that the error names the list's key instead of one
            // inside the row.
            if (!row.is_object())
                throw RecordTypeError(QString::fromUtf8(key), QString::fromUtf8(key) + u": expected objects"_s);
            rows.append(Row::fromJson(row));
        }
    return rows;
}

// An exact, case-sensitive lookup that falls back to the value itself, so a code the table does
// not list is still shown.
QString liabilityLabel(const QString &value, std::initializer_list<std::pair<const char16_t *, const char16_t *>> table)
{
    for (const auto &[key, label] : table)
        if (value == QStringView(key))
            return QString::fromUtf16(label);
    return value;
}

} // namespace

ExtendedLiabilityArrangement ExtendedLiabilityArrangement::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ExtendedLiabilityArrangement");
    ExtendedLiabilityArrangement a;
    a.id = r.requireString("id");
    a.counterpartyName = r.string("counterparty_name");
    a.counterpartyRole = r.string("counterparty_role");
    a.description = r.string("description");
    // An arrangement without a status reads as "scope_unanswered", the same default the struct
    // starts with.
    a.status = r.string("status", u"scope_unanswered"_s);
    a.statusNote = r.string("status_note");
    a.startedOn = workerchecks::optDate(r, "started_on");
    a.endedOn = workerchecks::optDate(r, "ended_on");
    a.recordedRequirements = r.stringList("recorded_requirements");
    a.missingRequirements = r.stringList("missing_requirements");
    return a;
}

ExtendedLiabilityRequirementRecord ExtendedLiabilityRequirementRecord::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ExtendedLiabilityRequirementRecord");
    ExtendedLiabilityRequirementRecord q;
    q.id = r.requireString("id");
    q.requirement = r.string("requirement");
    q.description = r.string("description");
    q.inPlaceSince = workerchecks::requireDate(r, "in_place_since");
    q.recordedByName = r.string("recorded_by_name");
    q.identityVerificationMethod = r.optString("identity_verification_method");
    // None when no interval was sent, which stays distinct from an interval of 0 hours.
    q.reverificationIntervalHours = liabilityWhole(r, "reverification_interval_hours");
    q.reference = r.optString("reference");
    q.withdrawnAt = workerchecks::optDate(r, "withdrawn_at");
    q.intervalWithinCodeStatedMaximum = r.optBool("interval_within_code_stated_maximum");
    // These three values are not stored. The read of "arrangement_id" makes a record without it
    // throw, while the two optional reads reject only a wrong type.
    r.requireString("arrangement_id");
    r.optString("document_id");
    r.optString("withdrawn_reason");
    return q;
}

ExtendedLiabilityScopeAnswerRecord ExtendedLiabilityScopeAnswerRecord::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ExtendedLiabilityScopeAnswerRecord");
    ExtendedLiabilityScopeAnswerRecord s;
    s.id = r.requireString("id");
    s.answer = r.string("answer");
    // A missing answer becomes the explicit "unanswered", so it cannot be taken for a yes or a no.
    s.substitutionPermitted = r.string("substitution_permitted", u"unanswered"_s);
    s.basisNote = r.string("basis_note");
    s.answeredOn = workerchecks::requireDate(r, "answered_on");
    s.answeredByName = r.string("answered_by_name");
    s.withdrawnAt = workerchecks::optDate(r, "withdrawn_at");
    r.requireString("arrangement_id");
    r.optString("withdrawn_reason");
    return s;
}

// The arrangement's own fields sit beside the two lists in the same object, so `json` is read
// twice. The braces are evaluated left to right, so an error in the arrangement surfaces before
// one in the lists. The order must match the struct's members.
ExtendedLiabilityArrangementDetail ExtendedLiabilityArrangementDetail::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ExtendedLiabilityArrangementDetail");
    return ExtendedLiabilityArrangementDetail{ExtendedLiabilityArrangement::fromJson(json),
                                              liabilityRows<ExtendedLiabilityRequirementRecord>(r, "requirements"),
                                              liabilityRows<ExtendedLiabilityScopeAnswerRecord>(r, "scope_answers")};
}

ExtendedLiabilitySummary ExtendedLiabilitySummary::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ExtendedLiabilitySummary");
    ExtendedLiabilitySummary s;
    // The date must be present and must parse, but it is not kept.
    workerchecks::requireDate(r, "as_of");
    // A missing count becomes 0, so the stored value does not tell "none" from "not sent".
    s.arrangements = liabilityWhole(r, "arrangements").value_or(0);
    if (const wire::Json *byStatus = r.optObject("by_status")) {
        const wire::JsonReader counts(*byStatus, "ExtendedLiabilitySummary.by_status");
        // The statuses are not known beforehand, so every key the server sent becomes an entry. A
        // null or non-numeric count throws, while an absent "by_status" leaves the map empty. QMap
        // sorts by key, so the server's order is not kept.
        for (auto it = byStatus->begin(); it != byStatus->end(); ++it)
            s.byStatus.insert(QString::fromStdString(it.key()),
                              qint64(std::trunc(counts.requireNumber(it.key().c_str()))));
    }
    s.workersSuppliedByEmploymentBusiness = liabilityWhole(r, "workers_supplied_by_employment_business").value_or(0);
    // Tested separately because liabilityRows gives an empty list for an absent key too. The test
    // keeps detail at none in that case, apart from a detail list that was sent with no rows.
    if (r.find("detail"))
        s.detail = liabilityRows<ExtendedLiabilityArrangement>(r, "detail");
    r.optBool("detail_available");
    s.notice = r.string("notice");
    return s;
}

QString extendedLiabilityCounterpartyRoleLabel(const QString &value)
{
    return liabilityLabel(value,
                          {{u"labour_supplier", u"Labour supplier"}, {u"client_in_chain", u"Client in a chain"}});
}

QString extendedLiabilityRequirementKindLabel(const QString &value)
{
    return liabilityLabel(value, {{u"written_statement", u"Written statement of contractual terms"},
                                  {u"substitution_controls", u"Substitution controls"},
                                  {u"identity_verification", u"Identity verification systems"}});
}

QString extendedLiabilityIdvMethodLabel(const QString &value)
{
    return liabilityLabel(value, {{u"id_pass", u"ID passes"},
                                  {u"facial_verification", u"Facial verification"},
                                  {u"biometric_attendance", u"Biometric or attendance system"},
                                  {u"periodic_reverification", u"Re-verification of identity at set intervals"},
                                  {u"other", u"Something else"}});
}

// Expects the wire code, not its label: "periodic_reverification" gives true, while "id_pass", an
// empty text or the displayed wording gives false.
bool extendedLiabilityRequiresInterval(const QString &method)
{
    return method == u"periodic_reverification"_s;
}
