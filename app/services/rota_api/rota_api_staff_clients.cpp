/*
 * Carries staff and client changes to the rota server: branches, employment details, link codes,
 * connect instructions, photos and bulk deletion. Methods that take a plain staff or client id put
 * it in the path or body as it is, so it must already be a server id; those that take employee or
 * client models translate through core(). The bulk send works in batches and reports a stop midway
 * with its own exception, which settleConnectInstructions turns into a plain result for display.
 * Absent optional values are mostly sent as null here rather than left out.
 */
#include "app/services/rota_api/rota_api_staff_clients.h"

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/wire_json.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

// Keeps three things for the caller: what the finished batches did, the ids still to send, and the
// original exception. `causeText` serves only the message, while `cause` stays available for
// choosing the text shown to the user.
BulkConnectInstructionsIncomplete::BulkConnectInstructionsIncomplete(BulkConnectInstructionsResult done,
                                                                     QStringList unsentStaffIds,
                                                                     std::exception_ptr cause, const QString &causeText)
    : std::runtime_error(
        QString(u"Connect instructions were sent to part of the list only: "_s + causeText).toStdString())
    , m_done(std::move(done))
    , m_unsent(std::move(unsentStaffIds))
    , m_cause(std::move(cause))
{
}

// Awaits a send and turns a standard or other exception into text in the returned run, so the
// caller can read the outcome without a try block of its own. `result` is assigned only when the
// whole send succeeds.
QCoro::Task<BulkConnectInstructionsRun> settleConnectInstructions(QCoro::Task<BulkConnectInstructionsResult> sending)
{
    BulkConnectInstructionsRun run;
    try {
        run.result = co_await std::move(sending);
    } catch (const BulkConnectInstructionsIncomplete &stopped) {
        LoggerService::error(u"Connect instructions were sent to part of the list"_s, std::current_exception());
        run.sentBeforeStop = stopped.done();
        // The user text comes from the wrapped cause, so the user sees why the sending stopped and
        // not just that it did.
        run.failure = rotaapi::userText(stopped.cause());
    } catch (...) {
        LoggerService::error(u"Could not send connect instructions"_s, std::current_exception());
        run.failure = rotaapi::userText(std::current_exception());
    }
    co_return run;
}

RotaApiStaffClients &RotaApiStaffClients::instance()
{
    static RotaApiStaffClients api;
    return api;
}

namespace {

using StaffJson = nlohmann::ordered_json;

// `rest` is appended as it stands, so it has to begin with its own slash, as in "/photo"; only the
// id goes through pathSegment.
QString staffPath(const QString &staffId, const QString &rest = {})
{
    return u"/admin/staff/"_s + rotaapi::pathSegment(staffId) + rest;
}

QString clientPath(const QString &clientId)
{
    return u"/admin/clients/"_s + rotaapi::pathSegment(clientId);
}

// None becomes JSON null, so the key is still sent. An empty text is a value and stays an empty
// string.
StaffJson staffOptText(const std::optional<QString> &text)
{
    return text ? StaffJson(text->toStdString()) : StaffJson();
}

StaffJson staffOptNumber(const std::optional<double> &n)
{
    return n ? StaffJson(*n) : StaffJson();
}

StaffJson staffOptBool(const std::optional<bool> &b)
{
    return b ? StaffJson(*b) : StaffJson();
}

StaffJson staffPence(std::optional<double> pounds)
{
    const auto p = rotaapi::poundsToPence(pounds);
    return p ? StaffJson(*p) : StaffJson();
}

// Building the query here keeps its braced list out of the coroutine that awaits the request, as
// with the offer query for open shifts.
QString staffDeliveryLogPath()
{
    return u"/admin/whatsapp/delivery-log"_s + rotaapi::queryString({{u"window_days"_s, u"60"_s}});
}

StaffJson staffIdArray(const QStringList &ids)
{
    // Starting from an explicit array makes an empty list go out as [] and not as null, which is
    // what a default JSON value would be.
    StaffJson out = StaffJson::array();
    for (const QString &id : ids)
        out.push_back(id.toStdString());
    return out;
}

} // namespace

// No branch sends "site_id" as null; the key is never left out.
QCoro::Task<void> RotaApiStaffClients::updateStaffBranch(QString staffId, std::optional<QString> branchSiteId)
{
    StaffJson body = StaffJson::object();
    body["site_id"] = staffOptText(branchSiteId);
    co_await client().patch(staffPath(staffId), std::move(body));
}

QCoro::Task<void> RotaApiStaffClients::updateStaffEmploymentDetails(EmployeeModel employee)
{
    // Throws for an employee who was never resolved, before the body is built. This method does
    // not resolve the employee itself, unlike the bulk deletion.
    const QString staffId = core().brokerStaffId(employee.id());
    StaffJson body = StaffJson::object();
    body["contracted_hours"] = employee.contractHours();
    // From here on, a missing optional value is written as null, so the body describes the whole
    // current state of the record. Passing an employee with unloaded fields would therefore send
    // nulls for them.
    body["hourly_rate_pence"] = staffPence(employee.hourlyRate());
    body["overtime_threshold_hours"] = staffOptNumber(employee.overtimeThresholdHours());
    body["overtime_multiplier"] = staffOptNumber(employee.overtimeMultiplier());
    body["overtime_rate_pence"] = staffPence(employee.overtimeRate());
    body["annual_leave_entitlement"] = employee.annualLeaveEntitlement();
    body["is_general_team_leader"] = employee.isGeneralTeamLeader();
    body["place_of_service"] = employee.placeOfService().toStdString();
    body["worker_leave_type"] = staffOptText(employee.workerLeaveType());
    // These two settings have three states: true, false, and null for not recorded. Collapsing
    // null to false would turn an unanswered question into a refusal.
    body["whatsapp_notifications_enabled_by_admin"] = staffOptBool(employee.whatsappNotificationsEnabledByAdmin());
    body["has_whatsapp"] = staffOptBool(employee.hasWhatsapp());
    // Only the calendar date is sent; the time of day in the stored end date is dropped.
    body["end_date"] = employee.serviceEndDate()
                           ? StaffJson(rotaapi::formatDate(employee.serviceEndDate()->date()).toStdString())
                           : StaffJson();
    // Every one of the fifteen workforce data set keys goes, null for an answer that is not recorded: a key
    // left out would let the server keep, and export, an answer the user has since cleared.
    const StaffJson wds = docToJson(employee.ascWds().toWire());
    // The loop follows the fixed key list and not the record's contents, so a key found only in
    // the record's wire form is not sent.
    for (const QString &key : AscWdsRecord::keys()) {
        const std::string wire = key.toStdString();
        const auto it = wds.find(wire);
        body[wire] = it != wds.end() ? *it : StaffJson();
    }
    co_await client().patch(staffPath(staffId), std::move(body));
}

QCoro::Task<void> RotaApiStaffClients::setStaffContractBasis(QString staffId, std::optional<QString> basis)
{
    StaffJson body = StaffJson::object();
    body["rtw_contract_basis"] = staffOptText(basis);
    co_await client().patch(staffPath(staffId), std::move(body));
}

QCoro::Task<QMap<QString, std::optional<QString>>> RotaApiStaffClients::getStaffContractBases()
{
    const StaffJson answer = co_await client().get(u"/admin/staff"_s);
    // Keyed by server staff id. A person without a recorded basis still gets an entry holding
    // none, which keeps them apart from someone the server did not list. If an id occurred twice,
    // the later row would win.
    QMap<QString, std::optional<QString>> bases;
    for (const StaffJson &row : rotaapi::asJsonArray(answer, u"staff"_s)) {
        const wire::JsonReader r(row, "staff");
        bases.insert(r.requireString("id"), r.optString("rtw_contract_basis"));
    }
    co_return bases;
}

QCoro::Task<LinkCode> RotaApiStaffClients::issueLinkCode(QString staffId)
{
    const StaffJson answer = co_await client().post(staffPath(staffId, u"/link-code"_s));
    co_return LinkCode::fromJson(rotaapi::asJsonObject(answer, u"issue link code"_s));
}

QCoro::Task<QString> RotaApiStaffClients::sendLinkCodeOverWhatsApp(QString staffId)
{
    const StaffJson answer = co_await client().post(staffPath(staffId, u"/link-code/whatsapp"_s));
    const wire::JsonReader r(rotaapi::asJsonObject(answer, u"send link code on WhatsApp"_s), "link code on WhatsApp");
    // The server's own wording is preferred; the fixed sentence is used when the answer has no
    // "detail".
    co_return r.optString("detail").value_or(u"Invited them on WhatsApp. They will get their code when they reply."_s);
}

QCoro::Task<ConnectInstructionsResult> RotaApiStaffClients::sendConnectInstructions(QString staffId)
{
    const StaffJson answer = co_await client().post(staffPath(staffId, u"/send-connect-instructions"_s));
    co_return ConnectInstructionsResult::fromJson(rotaapi::asJsonObject(answer, u"send connect instructions"_s));
}

// Sends in batches of ten, one after another, and adds up their results. For 23 ids the batches
// start at 0, 10 and 20 and hold 10, 10 and 3. An empty list sends nothing and yields an empty
// total.
QCoro::Task<BulkConnectInstructionsResult> RotaApiStaffClients::bulkSendConnectInstructions(QStringList staffIds,
                                                                                            bool skipAlreadyLinked)
{
    constexpr qsizetype batchSize = 10;
    BulkConnectInstructionsResult total;
    for (qsizetype start = 0; start < staffIds.size(); start += batchSize) {
        const QStringList batch = staffIds.mid(start, batchSize);
        // Built afresh for each batch, because the post below takes it by move.
        StaffJson body = StaffJson::object();
        body["staff_ids"] = staffIdArray(batch);
        body["skip_already_linked"] = skipAlreadyLinked;
        try {
            const StaffJson answer =
                co_await client().post(u"/admin/staff/bulk-send-connect-instructions"_s, std::move(body));
            total.add(BulkConnectInstructionsResult::fromJson(
                rotaapi::asJsonObject(answer, u"bulk send connect instructions"_s)));
        } catch (const std::exception &e) {
            // Earlier batches are out: hand back what they did so a retry messages nobody twice.
            if (start == 0)
                throw;
            // The batch that failed counts as unsent. If the second of three batches fails for 23
            // ids, `total` covers the first 10 and the remaining 13 are handed back. A failure in
            // the first batch keeps its original exception, since there is no partial result to
            // report.
            throw BulkConnectInstructionsIncomplete(total, staffIds.mid(start), std::current_exception(),
                                                    QString::fromUtf8(e.what()));
        }
    }
    co_return total;
}

QCoro::Task<BulkDeleteResult> RotaApiStaffClients::deleteStaffForEmployees(QList<EmployeeModel> employees)
{
    if (employees.isEmpty())
        co_return BulkDeleteResult();
    // Must come before the lookups below: it finds or creates the server records and fills the map
    // that brokerStaffId reads. The list is passed as a copy because the loop still needs it.
    co_await core().resolveStaffIds(employees);
    QStringList ids;
    for (const EmployeeModel &e : std::as_const(employees))
        ids << core().brokerStaffId(e.id());
    StaffJson body = StaffJson::object();
    body["staff_ids"] = staffIdArray(ids);
    const StaffJson answer = co_await client().post(u"/admin/staff/bulk-delete"_s, std::move(body));
    co_return BulkDeleteResult::fromJson(rotaapi::asJsonObject(answer, u"bulk delete staff"_s),
                                         BulkDeleteResult::Kind::Staff);
}

QCoro::Task<void> RotaApiStaffClients::uploadStaffPhoto(QString staffId, QByteArray imageBytes, QString fileName)
{
    // The content type is fixed, whatever the file name says, so callers have to supply JPEG data.
    co_await client().postMultipart(std::move(imageBytes), std::move(fileName), u"image/jpeg"_s,
                                    staffPath(staffId, u"/photo"_s));
}

QCoro::Task<QByteArray> RotaApiStaffClients::getStaffPhotoBytes(QString staffId)
{
    co_return co_await client().getBytes(staffPath(staffId, u"/photo/file"_s));
}

QCoro::Task<WhatsAppDeliveryLog> RotaApiStaffClients::getWhatsAppDeliveryLog()
{
    const StaffJson answer = co_await client().get(staffDeliveryLogPath());
    // The answer goes to the parser without the object check used elsewhere, so handling an
    // unexpected shape is left to WhatsAppDeliveryLog.
    co_return WhatsAppDeliveryLog::fromJson(answer);
}

QCoro::Task<void> RotaApiStaffClients::updateClientBranch(QString clientId, std::optional<QString> branchSiteId)
{
    StaffJson body = StaffJson::object();
    body["site_id"] = staffOptText(branchSiteId);
    co_await client().patch(clientPath(clientId), std::move(body));
}

// Both ids are server ids. No staff id sends null for the team leader.
QCoro::Task<void> RotaApiStaffClients::updateClientTeamLeader(QString clientId, std::optional<QString> staffId)
{
    StaffJson body = StaffJson::object();
    body["team_leader_staff_id"] = staffOptText(staffId);
    co_await client().patch(clientPath(clientId), std::move(body));
}

QCoro::Task<BulkDeleteResult> RotaApiStaffClients::deleteBrokerClients(QList<ServiceUserModel> clients)
{
    if (clients.isEmpty())
        co_return BulkDeleteResult();
    // The warnings this yields are not read. A client that stayed unresolved makes brokerClientId
    // throw in the loop below, so the deletion is not sent for any of the clients.
    co_await core().resolveClientIds(clients);
    QStringList ids;
    for (const ServiceUserModel &c : std::as_const(clients))
        ids << core().brokerClientId(c.id());
    StaffJson body = StaffJson::object();
    // The core service keeps a client's server id as a site id, which is why client ids travel
    // under this key.
    body["site_ids"] = staffIdArray(ids);
    const StaffJson answer = co_await client().post(u"/admin/clients/bulk-delete"_s, std::move(body));
    co_return BulkDeleteResult::fromJson(rotaapi::asJsonObject(answer, u"bulk delete clients"_s),
                                         BulkDeleteResult::Kind::Clients);
}
