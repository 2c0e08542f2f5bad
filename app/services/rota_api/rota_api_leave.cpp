/*
 * Handles leave requests, holiday pay calculations and annual leave records on the rota server,
 * and turns approved leave into holidays on employee records. Calls that name an employee
 * translate the id through the identity bridge first, so that employee must have been resolved
 * beforehand. Answers are checked for their JSON shape before a model is built, and a wrong shape
 * throws. For holidays the path runs from the approved requests to sorted days per employee, and
 * from there to copies of the employees.
 */
#include "app/services/rota_api/rota_api_leave.h"

#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

RotaApiLeave &RotaApiLeave::instance()
{
    static RotaApiLeave api;
    return api;
}

namespace {

QString leavePath(const QString &requestId)
{
    return u"/admin/leave/"_s + rotaapi::pathSegment(requestId);
}

// A member that must be a list of objects, or null / missing (none).
template<typename Read>
auto leaveObjectList(const nlohmann::ordered_json &object, const char *key, const QString &guardWord, Read &&read)
{
    // The element type follows from what the reader returns, so the lambda given by the caller
    // decides the list type. Rows keep the order of the answer, and a failing row loses the whole
    // list.
    QList<decltype(read(object))> out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return out;
    // Only null and a missing key count as none. Any other type throws, so a malformed answer
    // can't pass for one without shifts.
    if (!it->is_array())
        throw RotaApiStateError(u"Expected \""_s + QString::fromLatin1(key) + u"\" to be a list in the broker's \""_s
                                + guardWord + u"\" response, got: "_s + QString::fromLatin1(it->type_name()));
    for (const auto &row : *it)
        out.append(read(rotaapi::asJsonObject(row, guardWord)));
    return out;
}

} // namespace

// Builds the filter part of the request. An unset staff id adds no parameter, while an unresolved
// one throws here, before anything is sent.
QString RotaApiLeave::timeOffRequestsQuery(const RequestFilter &filter) const
{
    rotaapi::QueryParams params;
    if (filter.staffId)
        params.append({u"staff_id"_s, core().brokerStaffId(*filter.staffId)});
    // The key is repeated for each status: pending and approved give two "status" parameters, not
    // one joined value. An empty list puts no limit on the status.
    for (const QString &status : filter.statuses)
        params.append({u"status"_s, status});
    return rotaapi::queryString(params);
}

QCoro::Task<QList<TimeOffRequestModel>> RotaApiLeave::getTimeOffRequests(RequestFilter filter)
{
    const QString query = timeOffRequestsQuery(filter);
    const Json answer = co_await client().get(u"/admin/leave"_s + query);
    const Json &object = rotaapi::asJsonObject(answer, u"get time off requests"_s);
    const auto requests = object.find("requests");
    // Here a missing or null list is an error, unlike in leaveObjectList. Treating it as empty
    // would make a malformed answer look like no leave at all, and approved holidays would then be
    // wiped from the employees.
    if (requests == object.end() || !requests->is_array())
        throw RecordTypeError(
            u"requests"_s, u"Expected \"requests\" to be a list in the broker's \"get time off requests\" response"_s);
    // Handed to the model so that it can turn server staff ids into document-store ids while
    // parsing. An id without a pair comes back from the bridge unchanged.
    const FirestoreEmployeeIdMap map = [this](const QString &id) { return core().firestoreEmployeeId(id); };
    QList<TimeOffRequestModel> out;
    out.reserve(qsizetype(requests->size()));
    for (const Json &row : *requests)
        out.append(TimeOffRequestModel::fromJson(rotaapi::asJsonObject(row, u"get time off requests"_s), map));
    co_return out;
}

// The arguments are taken by value, as in the other calls here, so that they live in the coroutine
// for as long as the request runs. The server's answer is not read; only a failure reaches the
// caller, as an exception.
QCoro::Task<void> RotaApiLeave::createLeave(QString employeeId, QDate startDate, QDate endDate, QString leaveType,
                                            std::optional<double> paidDays, QString note)
{
    Json body = Json::object();
    body["staff_id"] = core().brokerStaffId(employeeId).toStdString();
    body["start_date"] = rotaapi::formatDate(startDate).toStdString();
    body["end_date"] = rotaapi::formatDate(endDate).toStdString();
    body["leave_type"] = leaveType.toStdString();
    // No value is sent as null and zero as 0, so the server can tell "not given" from "no paid
    // days".
    body["paid_days"] = paidDays ? Json(*paidDays) : Json();
    body["note"] = note.toStdString();
    co_await client().post(u"/admin/leave"_s, std::move(body));
}

// Changes the dates and paid days of an existing request and returns the shifts the server reports
// as released. The employee is not sent, so this call needs no resolved pair.
QCoro::Task<QList<LeaveShiftConflict>> RotaApiLeave::amendLeave(QString requestId, QDate startDate, QDate endDate,
                                                                std::optional<double> paidDays, QString responseNote,
                                                                bool suppressNotification)
{
    Json body = Json::object();
    body["start_date"] = rotaapi::formatDate(startDate).toStdString();
    body["end_date"] = rotaapi::formatDate(endDate).toStdString();
    body["paid_days"] = paidDays ? Json(*paidDays) : Json();
    body["response_note"] = responseNote.toStdString();
    body["suppress_notification"] = suppressNotification;
    const Json answer = co_await client().patch(leavePath(requestId), std::move(body));
    // Days added to approved leave release shifts as an approval does; an answer without them names none.
    if (!answer.is_object())
        co_return QList<LeaveShiftConflict>();
    co_return leaveObjectList(answer, "released_shifts", u"amend leave"_s,
                              [](const Json &row) { return LeaveShiftConflict::fromJson(row); });
}

// Returns the shifts the approval released. Unlike amendLeave, it has no early return for an
// answer that is no object; the answer goes straight to the object check.
QCoro::Task<QList<LeaveShiftConflict>> RotaApiLeave::approveLeave(QString requestId)
{
    Json body = Json::object();
    body["decision"] = "approve";
    const Json answer = co_await client().post(leavePath(requestId) + u"/decide"_s, std::move(body));
    const Json &object = rotaapi::asJsonObject(answer, u"approve leave"_s);
    co_return leaveObjectList(object, "released_shifts", u"approve leave"_s,
                              [](const Json &row) { return LeaveShiftConflict::fromJson(row); });
}

// Uses the same address as approveLeave; only the "decision" value tells the two apart. A missing
// note is sent as null, whereas an approval has no "response_note" key.
QCoro::Task<void> RotaApiLeave::declineLeave(QString requestId, std::optional<QString> note)
{
    Json body = Json::object();
    body["decision"] = "decline";
    body["response_note"] = note ? Json(note->toStdString()) : Json();
    co_await client().post(leavePath(requestId) + u"/decide"_s, std::move(body));
}

QCoro::Task<LeaveShiftConflicts> RotaApiLeave::getLeaveShiftConflicts(QString requestId)
{
    const Json answer = co_await client().get(leavePath(requestId) + u"/shift-conflicts"_s);
    co_return LeaveShiftConflicts::fromJson(rotaapi::asJsonObject(answer, u"leave shift conflicts"_s));
}

// Fetches approved requests for all staff at once. The status filter limits what the server sends,
// and expandApprovedLeaveToDays checks the status again for itself, so it also works on an
// unfiltered list.
QCoro::Task<LeaveDaysByStaff> RotaApiLeave::getApprovedLeaveDays()
{
    RequestFilter approved;
    approved.statuses.append(u"approved"_s);
    const QList<TimeOffRequestModel> requests = co_await getTimeOffRequests(std::move(approved));
    co_return expandApprovedLeaveToDays(requests);
}

// Turns requests into one ascending list of days per staff id, both ends included. Leave from the
// 3rd to the 5th and another from the 5th to the 6th give the 3rd, 4th, 5th and 6th, with the
// shared day once. Staff without approved days have no entry.
LeaveDaysByStaff RotaApiLeave::expandApprovedLeaveToDays(const QList<TimeOffRequestModel> &requests)
{
    // Sets, because requests of one person may overlap and a day must not appear twice.
    QMap<QString, QSet<QDate>> sets;
    for (const TimeOffRequestModel &r : requests) {
        if (r.status != TimeOffRequestStatus::approved)
            continue;
        // Calendar fields as sent, one calendar day at a time: no clock change can move a day.
        const QDate last = r.endDate.date();
        // An end before the start yields no days, and neither does an invalid start or end, since
        // an invalid QDate compares below every valid one.
        for (QDate day = r.startDate.date(); day.isValid() && day <= last; day = day.addDays(1))
            sets[r.staffId].insert(day);
    }
    LeaveDaysByStaff out;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        QList<QDate> days(it.value().cbegin(), it.value().cend());
        // A QSet has no defined order, so without this the days would come out in a varying
        // sequence.
        std::sort(days.begin(), days.end());
        out.insert(it.key(), days);
    }
    return out;
}

// Replaces the holidays of each employee rather than adding to them: someone without an entry in
// days gets an empty list, which also clears leave that has since been withdrawn. The map must be
// keyed by the same ids as e.id(), or nobody's leave is found.
QList<EmployeeModel> RotaApiLeave::applyApprovedLeave(const QList<EmployeeModel> &staff, const LeaveDaysByStaff &days)
{
    QList<EmployeeModel> out;
    out.reserve(staff.size());
    for (const EmployeeModel &e : staff) {
        QList<QDateTime> holidays;
        // Each day becomes midnight local time, as the holidays field holds date-times.
        for (const QDate &day : days.value(e.id()))
            holidays.append(QDateTime(day, QTime(0, 0)));
        out.append(e.copyWith({.holidays = holidays}));
    }
    return out;
}

// Fetches and applies in one step, keeping the order and number of the staff. Leave of people
// outside the list is fetched too but has no effect. If the request fails the exception reaches
// the caller, so no employee comes back with holidays cleared by mistake.
QCoro::Task<QList<EmployeeModel>> RotaApiLeave::withBrokerApprovedLeave(QList<EmployeeModel> staff)
{
    // Without staff there is nothing to fill in, so the request is saved.
    if (staff.isEmpty())
        co_return staff;
    const LeaveDaysByStaff days = co_await getApprovedLeaveDays();
    co_return applyApprovedLeave(staff, days);
}

// The caller owns the stream. Its fetch function uses this object on each poll, so the object must
// outlive the stream. The comparison tells the stream when two polls gave the same count: 3
// followed by 3 is equal, 3 followed by 4 is not.
std::unique_ptr<PollStream<qint64>> RotaApiLeave::streamPendingTimeOffCount()
{
    // A lambda coroutine keeps its captures in the closure, not in its own frame, so the closure
    // has to stay alive while a poll is suspended.
    return std::make_unique<PollStream<qint64>>(
        [this]() -> QCoro::Task<qint64> {
            RequestFilter filter;
            filter.statuses.append(u"pending"_s);
            // The count is the length of the full list, so each poll transfers and parses every
            // pending request, and one malformed row fails that poll.
            const QList<TimeOffRequestModel> pending = co_await getTimeOffRequests(std::move(filter));
            co_return qint64(pending.size());
        },
        [](const qint64 &last, const qint64 &next) { return last == next; }, PollStream<qint64>::defaultInterval,
        core().streamTimers());
}

// Shared by preview, save and correct, so that the three send the same fields for the same input.
RotaApiLeave::Json RotaApiLeave::holidayPayBody(const QString &requestId, const QDate &startDate, const QDate &endDate,
                                                std::optional<double> paidAmount,
                                                std::optional<HolidayPayMethod> method)
{
    Json body = Json::object();
    body["time_off_request_id"] = requestId.toStdString();
    body["start_date"] = rotaapi::formatDate(startDate).toStdString();
    body["end_date"] = rotaapi::formatDate(endDate).toStdString();
    // Amount and method are left out when not given, unlike "paid_days" in createLeave, which is
    // sent as null. An amount of 0 counts as given and is sent.
    if (paidAmount)
        body["paid_amount"] = *paidAmount;
    if (method)
        body["method"] = holidayPayMethodWire(*method).toStdString();
    return body;
}

// Joined without a leading question mark, which getHolidayPayCalculations adds; the other query
// builders here are appended straight to the path. An unresolved employee throws before the
// request.
QString RotaApiLeave::holidayPayQuery(const QDate &from, const QDate &to, const HolidayPayFilter &filter) const
{
    QStringList parts = {u"from="_s + rotaapi::formatDate(from), u"to="_s + rotaapi::formatDate(to)};
    if (filter.staffId)
        parts << u"staff_id="_s + core().brokerStaffId(*filter.staffId);
    if (filter.timeOffRequestId)
        parts << u"time_off_request_id="_s + *filter.timeOffRequestId;
    // Added on every call, so voided calculations are requested too and callers must tell them
    // apart in the result.
    parts << u"include_voided=true"_s;
    return parts.join(u'&');
}

// An empty array is a valid answer and gives an empty list. One row that can't be read fails the
// whole call.
QCoro::Task<QList<HolidayPayCalculation>> RotaApiLeave::getHolidayPayCalculations(QDate from, QDate to,
                                                                                  HolidayPayFilter filter)
{
    const QString query = holidayPayQuery(from, to, filter);
    const Json answer = co_await client().get(u"/admin/holiday-pay?"_s + query);
    if (!answer.is_array())
        throw RotaApiStateError(u"Expected a JSON array in the broker's \"holiday-pay\" response, got: "_s
                                + QString::fromLatin1(answer.type_name()));
    QList<HolidayPayCalculation> out;
    for (const Json &row : answer)
        out.append(HolidayPayCalculation::fromJson(rotaapi::asJsonObject(row, u"holiday-pay"_s)));
    co_return out;
}

// Sends what saveHolidayPayCalculation sends, but to the preview address, and reads the answer the
// same way.
QCoro::Task<HolidayPayCalculation> RotaApiLeave::previewHolidayPay(QString requestId, QDate startDate, QDate endDate,
                                                                   std::optional<double> paidAmount,
                                                                   std::optional<HolidayPayMethod> method)
{
    Json body = holidayPayBody(requestId, startDate, endDate, paidAmount, method);
    const Json answer = co_await client().post(u"/admin/holiday-pay/preview"_s, std::move(body));
    co_return HolidayPayCalculation::fromJson(rotaapi::asJsonObject(answer, u"preview holiday pay"_s));
}

QCoro::Task<HolidayPayCalculation> RotaApiLeave::saveHolidayPayCalculation(QString requestId, QDate startDate,
                                                                           QDate endDate,
                                                                           std::optional<double> paidAmount,
                                                                           std::optional<HolidayPayMethod> method)
{
    Json body = holidayPayBody(requestId, startDate, endDate, paidAmount, method);
    const Json answer = co_await client().post(u"/admin/holiday-pay"_s, std::move(body));
    co_return HolidayPayCalculation::fromJson(rotaapi::asJsonObject(answer, u"save holiday pay calculation"_s));
}

// The calculation to correct is named in the path, while the leave request it belongs to goes into
// the body. The dates are always sent anew, so the caller must pass them even when only the amount
// changes.
QCoro::Task<HolidayPayCalculation> RotaApiLeave::correctHolidayPayCalculation(QString calculationId, QString requestId,
                                                                              QDate startDate, QDate endDate,
                                                                              std::optional<double> paidAmount,
                                                                              std::optional<HolidayPayMethod> method)
{
    Json body = holidayPayBody(requestId, startDate, endDate, paidAmount, method);
    const Json answer = co_await client().post(
        u"/admin/holiday-pay/"_s + rotaapi::pathSegment(calculationId) + u"/correct"_s, std::move(body));
    co_return HolidayPayCalculation::fromJson(rotaapi::asJsonObject(answer, u"correct holiday pay calculation"_s));
}

QCoro::Task<void> RotaApiLeave::voidHolidayPayCalculation(QString calculationId)
{
    co_await client().deleteResource(u"/admin/holiday-pay/"_s + rotaapi::pathSegment(calculationId));
}

// Without an employee the query covers all staff. "include_voided" appears only when asked for and
// is never sent as false, unlike in holidayPayQuery, which always adds it.
QString RotaApiLeave::annualLeaveRecordsQuery(const std::optional<QString> &employeeId, bool includeVoided) const
{
    rotaapi::QueryParams params;
    if (employeeId)
        params.append({u"staff_id"_s, core().brokerStaffId(*employeeId)});
    if (includeVoided)
        params.append({u"include_voided"_s, u"true"_s});
    return rotaapi::queryString(params);
}

// The single way annual leave records enter the program from this class: it swaps the server's
// staff id for the document-store id on a copy, then builds the model. An id without a pair stays
// a server id.
AnnualLeaveRecordModel RotaApiLeave::annualLeaveRecordFromJson(const Json &answer) const
{
    if (!answer.is_object())
        throw RecordTypeError(QString(), u"An annual leave record must be a JSON object, got: "_s
                                             + QString::fromLatin1(answer.type_name()));
    Json copy = answer;
    // Points into the copy, so the assignment below changes what the model reads and leaves the
    // answer alone. The type is checked first because get<std::string>() throws the JSON library's
    // own exception on a non-text.
    const auto staff = copy.find("staff_id");
    if (staff == copy.end() || !staff->is_string())
        throw RecordTypeError(u"staff_id"_s, u"AnnualLeaveRecordModel.staff_id must be a text"_s);
    *staff = core().firestoreEmployeeId(QString::fromStdString(staff->get<std::string>())).toStdString();
    return AnnualLeaveRecordModel::fromJson(copy);
}

// Rows go through annualLeaveRecordFromJson one by one, and the first bad one ends the call
// without a partial list.
QCoro::Task<QList<AnnualLeaveRecordModel>> RotaApiLeave::getAnnualLeaveRecords(std::optional<QString> employeeId,
                                                                               bool includeVoided)
{
    const QString query = annualLeaveRecordsQuery(employeeId, includeVoided);
    const Json answer = co_await client().get(u"/admin/annual-leave-records"_s + query);
    if (!answer.is_array())
        throw RotaApiStateError(u"Expected a JSON array in the broker's \"annual leave records\" response, got: "_s
                                + QString::fromLatin1(answer.type_name()));
    QList<AnnualLeaveRecordModel> out;
    for (const Json &row : answer)
        out.append(annualLeaveRecordFromJson(row));
    co_return out;
}

// Sends the same body as createAnnualLeaveRecord, to the preview address. Only the employee is
// named, so all other figures in the record come from the server.
QCoro::Task<AnnualLeaveRecordModel> RotaApiLeave::previewAnnualLeaveRecord(QString employeeId)
{
    Json body = Json::object();
    body["staff_id"] = core().brokerStaffId(employeeId).toStdString();
    const Json answer = co_await client().post(u"/admin/annual-leave-records/preview"_s, std::move(body));
    co_return annualLeaveRecordFromJson(answer);
}

QCoro::Task<AnnualLeaveRecordModel> RotaApiLeave::createAnnualLeaveRecord(QString employeeId)
{
    Json body = Json::object();
    body["staff_id"] = core().brokerStaffId(employeeId).toStdString();
    const Json answer = co_await client().post(u"/admin/annual-leave-records"_s, std::move(body));
    co_return annualLeaveRecordFromJson(answer);
}

// Sends no body: the record id in the path is all the server gets, so a correction takes no values
// from the caller. The record returned is the one in the answer, which callers should use in place
// of the one they held.
QCoro::Task<AnnualLeaveRecordModel> RotaApiLeave::correctAnnualLeaveRecord(QString recordId)
{
    const Json answer =
        co_await client().post(u"/admin/annual-leave-records/"_s + rotaapi::pathSegment(recordId) + u"/correct"_s);
    co_return annualLeaveRecordFromJson(answer);
}

// Needs only the record's own id, so it works even when the employee has not been resolved.
QCoro::Task<void> RotaApiLeave::voidAnnualLeaveRecord(QString recordId)
{
    co_await client().deleteResource(u"/admin/annual-leave-records/"_s + rotaapi::pathSegment(recordId));
}
