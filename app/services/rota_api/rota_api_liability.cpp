/*
 * Carries the extended liability and workplace adjustment calls to the rota server and turns the
 * answers into records. A typical method builds a path, fills a JSON body with one of the helpers
 * in the unnamed namespace, awaits the client, checks the shape of the answer and hands it to the
 * record's fromJson. Adjustments, constraints and breaches take one more step through
 * adjustmentBack, constraintBack or breachBack, where staff ids are mapped. Nothing is kept
 * between calls, so a method's result rests on its arguments and the server's answer, and a failed
 * shape check leaves the coroutine as an exception.
 */
#include "app/services/rota_api/rota_api_liability.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/record_error.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

// The object is built on the first call and shared by later callers; the language makes that first
// construction happen once even when threads race for it.
RotaApiLiability &RotaApiLiability::instance()
{
    static RotaApiLiability api;
    return api;
}

namespace {

using LiabilityJson = nlohmann::ordered_json;

// None of these paths ends in a slash, because the methods add u'/' or a tail such as "/summary"
// themselves.
const QString kLiabilityPath = u"/admin/extended-liability"_s;
const QString kLiabilityAdjustmentsPath = u"/admin/workplace-adjustments"_s;
const QString kLiabilityConstraintsPath = u"/admin/adjustment-constraints"_s;
const QString kLiabilityBreachesPath = u"/admin/adjustment-breaches"_s;

// Lets an answer through only when it is a JSON object, so null, an array or a plain value throws
// before fromJson sees it. An array checked as "an arrangement" gives the message "an arrangement
// must be an object". The result is the same reference that came in, so the caller's JSON must
// outlive its use; the callers hold it in a local or in the array they are looping over.
const LiabilityJson &liabilityObject(const LiabilityJson &answer, const char16_t *what)
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), QString::fromUtf16(what) + u" must be an object"_s);
    return answer;
}

// Shared by both withdraw calls. The reason goes as typed, even when empty, unlike the trimmed
// reasons of decisions and breaches.
LiabilityJson liabilityReason(const QString &reason)
{
    LiabilityJson body = LiabilityJson::object();
    body["reason"] = reason.toStdString();
    return body;
}

// The body of a new arrangement, which always starts open: "ended_on" is sent as null, and an end
// date is only set later through closeExtendedLiabilityArrangement.
LiabilityJson liabilityArrangementBody(const QString &name, const QString &role, const QString &by,
                                       const QString &description, const std::optional<QDate> &startedOn)
{
    LiabilityJson body = LiabilityJson::object();
    body["counterparty_name"] = name.toStdString();
    body["counterparty_role"] = role.toStdString();
    body["created_by_name"] = by.toStdString();
    body["description"] = description.toStdString();
    // A default-constructed JSON value is null, so a missing start date still sends the key. Both
    // branches are wrapped in LiabilityJson because the conditional operator needs one common
    // type.
    body["started_on"] = startedOn ? LiabilityJson(rotaapi::formatDate(*startedOn).toStdString()) : LiabilityJson();
    body["ended_on"] = nullptr;
    return body;
}

// The arrangement id is left out of the body, since recordExtendedLiabilityRequirement puts it in
// the path. "document_id" is always null because the input has no field for a document.
LiabilityJson liabilityRequirementBody(const ExtendedLiabilityRequirementInput &in)
{
    LiabilityJson body = LiabilityJson::object();
    body["requirement"] = in.requirement.toStdString();
    body["description"] = in.description.toStdString();
    body["in_place_since"] = rotaapi::formatDate(in.inPlaceSince).toStdString();
    body["recorded_by_name"] = in.recordedByName.toStdString();
    body["identity_verification_method"] =
        in.identityVerificationMethod ? LiabilityJson(in.identityVerificationMethod->toStdString()) : LiabilityJson();
    // The test is whether a number is held, not its value, so an interval of 0 is sent as 0 and
    // only a missing one becomes null.
    body["reverification_interval_hours"] =
        in.reverificationIntervalHours ? LiabilityJson(*in.reverificationIntervalHours) : LiabilityJson();
    body["document_id"] = nullptr;
    body["reference"] = in.reference ? LiabilityJson(in.reference->toStdString()) : LiabilityJson();
    return body;
}

// Every field of the input except the arrangement id, which recordExtendedLiabilityScopeAnswer
// places in the path.
LiabilityJson liabilityScopeBody(const ExtendedLiabilityScopeAnswerInput &in)
{
    LiabilityJson body = LiabilityJson::object();
    body["answer"] = in.answer.toStdString();
    body["substitution_permitted"] = in.substitutionPermitted.toStdString();
    body["basis_note"] = in.basisNote.toStdString();
    body["answered_on"] = rotaapi::formatDate(in.answeredOn).toStdString();
    body["answered_by_name"] = in.answeredByName.toStdString();
    return body;
}

// A blank reason leaves the key out altogether instead of sending null or empty text: "  too
// costly " is sent as "too costly", while "   " gives a body holding only "decision".
LiabilityJson liabilityDecisionBody(const QString &decision, const QString &reason)
{
    LiabilityJson body = LiabilityJson::object();
    body["decision"] = decision.toStdString();
    if (const QString trimmed = reason.trimmed(); !trimmed.isEmpty())
        body["reason"] = trimmed.toStdString();
    return body;
}

// "was_overridden" is fixed to true, so this body cannot describe a breach that was not
// overridden. The override reason follows the same rule as in liabilityDecisionBody: trimmed, and
// no key when blank.
LiabilityJson liabilityBreachBody(const QString &breachType, const QString &constraintId, const QString &reason)
{
    LiabilityJson body = LiabilityJson::object();
    body["adjustment_constraint_id"] = constraintId.toStdString();
    body["breach_type"] = breachType.toStdString();
    body["was_overridden"] = true;
    if (const QString trimmed = reason.trimmed(); !trimmed.isEmpty())
        body["override_reason"] = trimmed.toStdString();
    return body;
}

} // namespace

// The object check has to come first, so that the staff id mapping is only ever given an object;
// the mapped JSON is then parsed. Single answers and list elements both come through here, which
// keeps their ids alike.
WorkplaceAdjustment RotaApiLiability::adjustmentBack(const Json &answer) const
{
    return WorkplaceAdjustment::fromJson(core().withBridgedStaffId(liabilityObject(answer, u"a workplace adjustment")));
}

// Same order as adjustmentBack: check, map the staff id, parse.
AdjustmentConstraint RotaApiLiability::constraintBack(const Json &answer) const
{
    return AdjustmentConstraint::fromJson(
        core().withBridgedStaffId(liabilityObject(answer, u"an adjustment constraint")));
}

// Same order as adjustmentBack, used for listed breaches and for the one just recorded.
AdjustmentBreach RotaApiLiability::breachBack(const Json &answer) const
{
    return AdjustmentBreach::fromJson(core().withBridgedStaffId(liabilityObject(answer, u"an adjustment breach")));
}

QCoro::Task<ExtendedLiabilitySummary> RotaApiLiability::getExtendedLiabilitySummary()
{
    const Json answer = co_await client().get(kLiabilityPath + u"/summary"_s);
    co_return ExtendedLiabilitySummary::fromJson(liabilityObject(answer, u"the extended liability summary"));
}

// The flag is always sent, as "true" or "false", and needs no escaping because both are fixed
// words. Anything but an array throws, and so does a single element that is not an object, so the
// caller gets the whole list or none of it.
QCoro::Task<QList<ExtendedLiabilityArrangement>> RotaApiLiability::listExtendedLiabilityArrangements(bool includeEnded)
{
    const Json answer =
        co_await client().get(kLiabilityPath + u"?include_ended="_s + (includeEnded ? u"true"_s : u"false"_s));
    if (!answer.is_array())
        throw RecordTypeError(QString(), u"the arrangements must be an array"_s);
    QList<ExtendedLiabilityArrangement> out;
    for (const Json &element : answer)
        out << ExtendedLiabilityArrangement::fromJson(liabilityObject(element, u"an arrangement"));
    co_return out;
}

// The query always asks the server to leave withdrawn entries out; callers have no switch for it.
// The id is taken by value, as in the other methods, because a coroutine keeps its own copy of
// such a parameter across co_await, where a reference could dangle.
QCoro::Task<ExtendedLiabilityArrangementDetail> RotaApiLiability::getExtendedLiabilityArrangement(QString arrangementId)
{
    const Json answer = co_await client().get(kLiabilityPath + u'/' + rotaapi::pathSegment(arrangementId)
                                              + u"?include_withdrawn=false"_s);
    co_return ExtendedLiabilityArrangementDetail::fromJson(liabilityObject(answer, u"an arrangement"));
}

// The result is parsed from the server's answer, not from the arguments, so it holds what the
// server says it stored.
QCoro::Task<ExtendedLiabilityArrangement>
RotaApiLiability::createExtendedLiabilityArrangement(QString counterpartyName, QString counterpartyRole,
                                                     QString createdByName, QString description,
                                                     std::optional<QDate> startedOn)
{
    Json body = liabilityArrangementBody(counterpartyName, counterpartyRole, createdByName, description, startedOn);
    const Json answer = co_await client().post(kLiabilityPath, std::move(body));
    co_return ExtendedLiabilityArrangement::fromJson(liabilityObject(answer, u"an arrangement"));
}

// Posts only the end date to the arrangement's "/close" path and returns the arrangement as the
// server then describes it.
QCoro::Task<ExtendedLiabilityArrangement> RotaApiLiability::closeExtendedLiabilityArrangement(QString arrangementId,
                                                                                              QDate endedOn)
{
    Json body = Json::object();
    body["ended_on"] = rotaapi::formatDate(endedOn).toStdString();
    const Json answer = co_await client().post(
        kLiabilityPath + u'/' + rotaapi::pathSegment(arrangementId) + u"/close"_s, std::move(body));
    co_return ExtendedLiabilityArrangement::fromJson(liabilityObject(answer, u"an arrangement"));
}

// The input is split in two: its arrangement id picks the path and the remaining fields form the
// body.
QCoro::Task<ExtendedLiabilityRequirementRecord>
RotaApiLiability::recordExtendedLiabilityRequirement(ExtendedLiabilityRequirementInput input)
{
    Json body = liabilityRequirementBody(input);
    const Json answer = co_await client().post(
        kLiabilityPath + u'/' + rotaapi::pathSegment(input.arrangementId) + u"/requirements"_s, std::move(body));
    co_return ExtendedLiabilityRequirementRecord::fromJson(liabilityObject(answer, u"a requirement"));
}

// Addressed by the requirement's own id under "/requirements/", so the caller need not know which
// arrangement it belongs to.
QCoro::Task<ExtendedLiabilityRequirementRecord>
RotaApiLiability::withdrawExtendedLiabilityRequirement(QString requirementId, QString reason)
{
    Json body = liabilityReason(reason);
    const Json answer = co_await client().post(
        kLiabilityPath + u"/requirements/"_s + rotaapi::pathSegment(requirementId) + u"/withdraw"_s, std::move(body));
    co_return ExtendedLiabilityRequirementRecord::fromJson(liabilityObject(answer, u"a requirement"));
}

// Returns the full arrangement detail, not the scope answer alone, which is why the shape check
// names an arrangement.
QCoro::Task<ExtendedLiabilityArrangementDetail>
RotaApiLiability::recordExtendedLiabilityScopeAnswer(ExtendedLiabilityScopeAnswerInput input)
{
    Json body = liabilityScopeBody(input);
    const Json answer = co_await client().post(
        kLiabilityPath + u'/' + rotaapi::pathSegment(input.arrangementId) + u"/scope-answer"_s, std::move(body));
    co_return ExtendedLiabilityArrangementDetail::fromJson(liabilityObject(answer, u"an arrangement"));
}

// The path here uses the plural "/scope-answers/" with the answer's id, while recording uses the
// singular "/scope-answer" under an arrangement. The result is the withdrawn answer's record, not
// the arrangement.
QCoro::Task<ExtendedLiabilityScopeAnswerRecord> RotaApiLiability::withdrawExtendedLiabilityScopeAnswer(QString answerId,
                                                                                                       QString reason)
{
    Json body = liabilityReason(reason);
    const Json answer = co_await client().post(
        kLiabilityPath + u"/scope-answers/"_s + rotaapi::pathSegment(answerId) + u"/withdraw"_s, std::move(body));
    co_return ExtendedLiabilityScopeAnswerRecord::fromJson(liabilityObject(answer, u"a scope answer"));
}

// Each element is checked and mapped on its own; one that is not an object throws, and the part of
// the list already built is dropped.
QCoro::Task<QList<WorkplaceAdjustment>> RotaApiLiability::getWorkplaceAdjustments()
{
    const Json answer = co_await client().get(kLiabilityAdjustmentsPath);
    QList<WorkplaceAdjustment> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"workplace adjustments"_s))
        out << adjustmentBack(element);
    co_return out;
}

QCoro::Task<WorkplaceAdjustment> RotaApiLiability::getWorkplaceAdjustment(QString adjustmentId)
{
    const Json answer = co_await client().get(kLiabilityAdjustmentsPath + u'/' + rotaapi::pathSegment(adjustmentId));
    co_return adjustmentBack(answer);
}

// Sends only the next due date; the date of the review itself is not part of the body.
QCoro::Task<WorkplaceAdjustment> RotaApiLiability::reviewWorkplaceAdjustment(QString adjustmentId,
                                                                             QDate nextReviewDueOn)
{
    Json body = Json::object();
    body["next_review_due_on"] = rotaapi::formatDate(nextReviewDueOn).toStdString();
    const Json answer = co_await client().post(
        kLiabilityAdjustmentsPath + u'/' + rotaapi::pathSegment(adjustmentId) + u"/review"_s, std::move(body));
    co_return adjustmentBack(answer);
}

// The decision text is passed on unchanged and is not compared with any list of allowed values
// here.
QCoro::Task<WorkplaceAdjustment> RotaApiLiability::decideWorkplaceAdjustment(QString adjustmentId, QString decision,
                                                                             QString reason)
{
    Json body = liabilityDecisionBody(decision, reason);
    const Json answer = co_await client().post(
        kLiabilityAdjustmentsPath + u'/' + rotaapi::pathSegment(adjustmentId) + u"/decide"_s, std::move(body));
    co_return adjustmentBack(answer);
}

QCoro::Task<QList<AdjustmentConstraint>> RotaApiLiability::getAdjustmentConstraints()
{
    const Json answer = co_await client().get(kLiabilityConstraintsPath);
    QList<AdjustmentConstraint> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"adjustment constraints"_s))
        out << constraintBack(element);
    co_return out;
}

// The draft's toJson decides the whole body; this method adds no field to it.
QCoro::Task<AdjustmentConstraint> RotaApiLiability::createAdjustmentConstraint(AdjustmentConstraintDraft draft)
{
    Json body = draft.toJson();
    const Json answer = co_await client().post(kLiabilityConstraintsPath, std::move(body));
    co_return constraintBack(answer);
}

// Ending is a DELETE on the constraint's path, with no end date or reason. There is no record to
// return, so a caller that shows the list has to fetch it again.
QCoro::Task<void> RotaApiLiability::endAdjustmentConstraint(QString constraintId)
{
    co_await client().deleteResource(kLiabilityConstraintsPath + u'/' + rotaapi::pathSegment(constraintId));
}

// Both dates are always sent, in the order given; they are neither compared nor swapped here.
QCoro::Task<QList<AdjustmentBreach>> RotaApiLiability::getAdjustmentBreaches(QDate from, QDate to)
{
    rotaapi::QueryParams query;
    query.append({u"from_date"_s, rotaapi::formatDate(from)});
    query.append({u"to_date"_s, rotaapi::formatDate(to)});
    const Json answer = co_await client().get(kLiabilityBreachesPath + rotaapi::queryString(query));
    QList<AdjustmentBreach> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"adjustment breaches"_s))
        out << breachBack(element);
    co_return out;
}

// The first two parameters are both strings, so swapping the type and the constraint id would
// still compile; keep the order type, constraint, reason.
QCoro::Task<AdjustmentBreach> RotaApiLiability::recordAdjustmentBreach(QString breachType, QString constraintId,
                                                                       QString overrideReason)
{
    Json body = liabilityBreachBody(breachType, constraintId, overrideReason);
    const Json answer = co_await client().post(kLiabilityBreachesPath, std::move(body));
    co_return breachBack(answer);
}
