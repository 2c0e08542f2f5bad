/*
 * Talks to the server's right-to-work and driving licence registers: an operation builds its query
 * or JSON body, awaits one request through the client and maps the answer to model objects.
 * Right-to-work operations that name an employee resolve the id before the request, and their
 * checks and overrides return through checkBack and overrideBack, which swap the staff id before
 * the model is built. The licence operations skip both steps and pass server staff ids through. A
 * wrongly shaped list element throws, so the caller gets the whole list or none of it. Several
 * operations use the object again after resuming, so it must outlive their tasks.
 */
#include "app/services/rota_api/rota_api_worker_checks.h"

#include "app/models/record_error.h"
#include "app/models/worker_checks/driving_licence_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

using namespace Qt::StringLiterals;

// The function-local static is built on the first call and shared by every later caller until the
// program ends.
RotaApiWorkerChecks &RotaApiWorkerChecks::instance()
{
    static RotaApiWorkerChecks api;
    return api;
}

namespace {

// Each register has its own root path. The operations append fixed parts such as /overrides or
// /checks, and an id from a caller goes through pathSegment first.
const QString kWorkerChecksRtwPath = u"/admin/right-to-work"_s;
const QString kWorkerChecksLicencePath = u"/admin/driving-licence"_s;

// A check or override must name its worker with a text before it is mapped back.
nlohmann::ordered_json workerChecksRequireStaff(const nlohmann::ordered_json &object)
{
    // Uses find because reading a missing key with [] on a const object is not allowed. A missing
    // staff_id, a null and a number such as 7 all end in the same error; an empty text passes this
    // test. The object is then returned as a copy, unchanged.
    const auto it = object.find("staff_id");
    if (it == object.end() || !it->is_string())
        throw RecordTypeError(u"staff_id"_s, u"staff_id: expected a text"_s);
    return object;
}

} // namespace

// Turns one answer into a model in a fixed order: object test, staff_id test, id swap, mapping.
// The object test comes first because find on an array or a text simply finds nothing, and the
// error would then blame staff_id instead of the shape of the answer.
RightToWorkCheckModel RotaApiWorkerChecks::checkBack(const Json &answer) const
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a right-to-work check must be an object"_s);
    return RightToWorkCheckModel::fromJson(core().withBridgedStaffId(workerChecksRequireStaff(answer)));
}

// Follows the same order as checkBack. It serves list elements and the single answers of create
// and revoke alike, so a change here affects all three.
RightToWorkOverrideRecord RotaApiWorkerChecks::overrideBack(const Json &answer) const
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"a right-to-work override must be an object"_s);
    return RightToWorkOverrideRecord::fromJson(core().withBridgedStaffId(workerChecksRequireStaff(answer)));
}

// Builds the query from only the filters in use. An employee id with currentOnly set gives two
// pairs, staff_id and then current_only=true; with no arguments the query stays empty. A false
// flag is left out, never sent as "false", so the server's own default applies.
QCoro::Task<QList<RightToWorkCheckModel>>
RotaApiWorkerChecks::getRightToWorkChecks(std::optional<QString> employeeId, bool currentOnly, bool includeWithdrawn)
{
    rotaapi::QueryParams query;
    if (employeeId)
        query.append({u"staff_id"_s, core().brokerStaffId(*employeeId)});
    if (currentOnly)
        query.append({u"current_only"_s, u"true"_s});
    if (includeWithdrawn)
        query.append({u"include_withdrawn"_s, u"true"_s});
    const Json answer = co_await client().get(kWorkerChecksRtwPath + rotaapi::queryString(query));
    QList<RightToWorkCheckModel> out;
    // The first element that checkBack rejects ends the coroutine with its exception, and the
    // models gathered so far are dropped. The caller sees that exception when it awaits the task.
    for (const Json &element : rotaapi::asJsonArray(answer, u"right to work"_s))
        out << checkBack(element);
    co_return out;
}

QCoro::Task<QList<RightToWorkOverrideRecord>>
RotaApiWorkerChecks::getRightToWorkOverrides(std::optional<QString> employeeId)
{
    rotaapi::QueryParams query;
    if (employeeId)
        query.append({u"staff_id"_s, core().brokerStaffId(*employeeId)});
    const Json answer = co_await client().get(kWorkerChecksRtwPath + u"/overrides"_s + rotaapi::queryString(query));
    QList<RightToWorkOverrideRecord> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"right to work overrides"_s))
        out << overrideBack(element);
    co_return out;
}

QCoro::Task<RightToWorkGapsSummary> RotaApiWorkerChecks::getRightToWorkGaps()
{
    const Json answer = co_await client().get(kWorkerChecksRtwPath + u"/gaps"_s);
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"the right-to-work gaps must be an object"_s);
    co_return RightToWorkGapsSummary::fromJson(answer);
}

QCoro::Task<QHash<QString, RightToWorkScopeFacts>> RotaApiWorkerChecks::getStaffRightToWorkScopeFacts()
{
    const Json answer = co_await client().get(u"/admin/staff"_s);
    // The raw answer goes in together with the id mapping, so the returned hash can be keyed by
    // employee id without this class walking the staff list itself. The lambda captures this to
    // reach the bridge.
    co_return RightToWorkScopeFacts::fromStaffList(
        answer, [this](const QString &id) { return core().firestoreEmployeeId(id); });
}

QCoro::Task<RightToWorkCheckModel> RotaApiWorkerChecks::recordRightToWorkCheck(RightToWorkCheckDraft draft,
                                                                               QString employeeId)
{
    Json body = draft.toJson();
    // Set after toJson, so this value wins over any staff_id the draft may have written. The
    // lookup also runs before the post, which is why an id that cannot be resolved leaves the
    // server untouched.
    body["staff_id"] = core().brokerStaffId(employeeId).toStdString();
    const Json answer = co_await client().post(kWorkerChecksRtwPath, std::move(body));
    co_return checkBack(answer);
}

// Takes no employee id and adds no staff_id: the check in the path is what the server gets to
// identify the worker's record. The answer goes through checkBack like a newly recorded check.
QCoro::Task<RightToWorkCheckModel> RotaApiWorkerChecks::supersedeRightToWorkCheck(QString checkId,
                                                                                  RightToWorkCheckDraft draft)
{
    Json body = draft.toJson();
    const Json answer = co_await client().post(
        kWorkerChecksRtwPath + u'/' + rotaapi::pathSegment(checkId) + u"/supersede"_s, std::move(body));
    co_return checkBack(answer);
}

// The reason is sent as it comes, so an empty one travels as an empty text;
// revokeRightToWorkOverride sends null in that case.
QCoro::Task<RightToWorkCheckModel> RotaApiWorkerChecks::withdrawRightToWorkCheck(QString checkId, QString reason)
{
    Json body = Json::object();
    body["reason"] = reason.toStdString();
    const Json answer = co_await client().post(
        kWorkerChecksRtwPath + u'/' + rotaapi::pathSegment(checkId) + u"/withdraw"_s, std::move(body));
    co_return checkBack(answer);
}

QCoro::Task<RightToWorkOverrideRecord>
RotaApiWorkerChecks::createRightToWorkOverride(QString employeeId, QString reason, QString createdByName,
                                               QDate effectiveFrom, std::optional<QDate> effectiveTo)
{
    Json body = Json::object();
    body["staff_id"] = core().brokerStaffId(employeeId).toStdString();
    body["reason"] = reason.toStdString();
    body["created_by_name"] = createdByName.toStdString();
    body["effective_from"] = rotaapi::formatDate(effectiveFrom).toStdString();
    // An open-ended override leaves the key out altogether rather than sending null or an empty
    // text.
    if (effectiveTo)
        body["effective_to"] = rotaapi::formatDate(*effectiveTo).toStdString();
    const Json answer = co_await client().post(kWorkerChecksRtwPath + u"/overrides"_s, std::move(body));
    co_return overrideBack(answer);
}

QCoro::Task<RightToWorkOverrideRecord> RotaApiWorkerChecks::revokeRightToWorkOverride(QString overrideId,
                                                                                      QString reason)
{
    Json body = Json::object();
    // A withdrawal without a reason says so with null, not with an empty text.
    body["reason"] = reason.isEmpty() ? Json() : Json(reason.toStdString());
    const Json answer = co_await client().post(
        kWorkerChecksRtwPath + u"/overrides/"_s + rotaapi::pathSegment(overrideId) + u"/revoke"_s, std::move(body));
    co_return overrideBack(answer);
}

QCoro::Task<QList<DrivingLicenceCheck>> RotaApiWorkerChecks::listDrivingLicenceChecks(QString staffId)
{
    // Encoded like every query value, so an id can never add a member of its own.
    rotaapi::QueryParams query;
    query.append({u"staff_id"_s, staffId});
    const Json answer = co_await client().get(kWorkerChecksLicencePath + u"/checks"_s + rotaapi::queryString(query));
    QList<DrivingLicenceCheck> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"driving licence checks"_s)) {
        // Licence elements are tested here for being objects, since they do not pass through
        // checkBack. One bad element throws and the whole list is lost, as with the right-to-work
        // lists.
        if (!element.is_object())
            throw RecordTypeError(QString(), u"a driving licence check must be an object"_s);
        out << DrivingLicenceCheck::fromJson(element);
    }
    co_return out;
}

QCoro::Task<QList<DrivingLicenceCodeRequest>> RotaApiWorkerChecks::listDrivingLicenceCodeRequests(QString staffId)
{
    rotaapi::QueryParams query;
    // The id is used as given, without brokerStaffId, so the caller must already hold a server
    // staff id and not a document-store one.
    query.append({u"staff_id"_s, staffId});
    const Json answer = co_await client().get(kWorkerChecksLicencePath + u"/requests"_s + rotaapi::queryString(query));
    QList<DrivingLicenceCodeRequest> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"driving licence requests"_s)) {
        if (!element.is_object())
            throw RecordTypeError(QString(), u"a driving licence request must be an object"_s);
        out << DrivingLicenceCodeRequest::fromJson(element);
    }
    co_return out;
}

namespace {

// The check body in its fixed order; optional texts only when not empty, sent as typed.
nlohmann::ordered_json licenceCheckBody(const DrivingLicenceCheckInput &check)
{
    // An ordered JSON object keeps its keys in the order they are first assigned, so the order of
    // the statements below is the order in the request.
    Json body = Json::object();
    body["staff_id"] = check.staffId.toStdString();
    body["check_type"] = check.checkType.toStdString();
    body["checked_on"] = rotaapi::formatDate(check.checkedOn).toStdString();
    body["outcome"] = check.outcome.toStdString();
    // An absent value and an empty one both leave the key out. Nothing is trimmed, so a single
    // space still counts as text and is sent.
    const auto text = [&body](const char *key, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            body[key] = value->toStdString();
    };
    const auto date = [&body](const char *key, const std::optional<QDate> &value) {
        if (value)
            body[key] = rotaapi::formatDate(*value).toStdString();
    };
    // The text and date calls alternate to keep the fixed key order; grouping them by kind would
    // change the body. Penalty points are a text here, not a number.
    text("check_code", check.checkCode);
    date("check_code_generated_on", check.checkCodeGeneratedOn);
    text("licence_number", check.licenceNumber);
    text("entitlement_categories", check.entitlementCategories);
    date("licence_valid_until", check.licenceValidUntil);
    text("penalty_points", check.penaltyPoints);
    text("endorsements", check.endorsements);
    text("notes", check.notes);
    if (check.requestId)
        body["request_id"] = check.requestId->toStdString();
    return body;
}

} // namespace

// The body is built in full before the first suspension, and check is taken by value, so it lives
// in the coroutine frame and the caller's copy may go away.
QCoro::Task<DrivingLicenceCheck> RotaApiWorkerChecks::recordDrivingLicenceCheck(DrivingLicenceCheckInput check)
{
    Json body = licenceCheckBody(check);
    const Json answer = co_await client().post(kWorkerChecksLicencePath + u"/checks"_s, std::move(body));
    co_return DrivingLicenceCheck::fromJson(rotaapi::asJsonObject(answer, u"driving licence check"_s));
}

QCoro::Task<DrivingLicenceCheck> RotaApiWorkerChecks::withdrawDrivingLicenceCheck(QString checkId, QString reason)
{
    Json body = Json::object();
    body["reason"] = reason.toStdString();
    const Json answer = co_await client().post(
        kWorkerChecksLicencePath + u"/checks/"_s + rotaapi::pathSegment(checkId) + u"/withdraw"_s, std::move(body));
    co_return DrivingLicenceCheck::fromJson(rotaapi::asJsonObject(answer, u"driving licence check"_s));
}

QCoro::Task<DrivingLicenceCodeRequest> RotaApiWorkerChecks::requestDrivingLicenceCode(QString staffId, QString note)
{
    Json body = Json::object();
    body["staff_id"] = staffId.toStdString();
    if (!note.isEmpty())
        body["note"] = note.toStdString();
    const Json answer = co_await client().post(kWorkerChecksLicencePath + u"/requests"_s, std::move(body));
    co_return DrivingLicenceCodeRequest::fromJson(rotaapi::asJsonObject(answer, u"driving licence request"_s));
}

// Posts without a body: the request id in the path is all that is sent. The answer is mapped to a
// code request just as when one is created.
QCoro::Task<DrivingLicenceCodeRequest> RotaApiWorkerChecks::cancelDrivingLicenceCodeRequest(QString requestId)
{
    const Json answer = co_await client().post(kWorkerChecksLicencePath + u"/requests/"_s
                                               + rotaapi::pathSegment(requestId) + u"/cancel"_s);
    co_return DrivingLicenceCodeRequest::fromJson(rotaapi::asJsonObject(answer, u"driving licence request"_s));
}
