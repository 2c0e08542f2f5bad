/*
 * Sends the requests for timesheets, pay records, shift check-ins and the accounting connection to
 * the server's admin paths and reads the JSON answers into models. A call formats its dates and
 * ids with the small helpers, awaits the client and passes the answer on with a word that names
 * the request. The date-range lists arrive as raw text and are read row by row, while the other
 * answers arrive as parsed JSON. The only state kept here is the two truncation flags, so a caller
 * should read a flag after awaiting its list. Coroutine arguments are taken by value because a
 * caller's reference could be gone when the task resumes.
 */
#include "app/services/rota_api/rota_api_timesheets.h"

#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/checkin_records.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/wire_json.h"
#include "app/services/rota_api/rota_api_argument_error.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiTimesheets &RotaApiTimesheets::instance()
{
    // Built on the first call and kept until the program ends, so callers share one object and
    // with it the truncation flags of the latest lists.
    static RotaApiTimesheets api;
    return api;
}

namespace {

// Query values and request bodies both take their dates from here, so a change of format reaches
// the two together.
QString timesheetApiDate(const QDate &date)
{
    return wire::formatDate(date);
}

// Only the timesheet id is encoded; the tail is added as it stands. A tail that holds an id must
// therefore encode it first, as adjustTimesheetEntry does, or a slash in that id would change the
// path.
QString timesheetApiPath(const QString &timesheetId, const QString &tail = {})
{
    return u"/admin/timesheets/"_s + rotaapi::pathSegment(timesheetId) + tail;
}

// Shared by the calls that answer with one whole timesheet; the guard word tells asJsonObject
// which request the answer belongs to.
TimesheetPeriod timesheetApiPeriod(const nlohmann::ordered_json &answer, const QString &guardWord)
{
    return TimesheetPeriod::fromJson(rotaapi::asJsonObject(answer, guardWord));
}

} // namespace

QCoro::Task<QList<TimesheetPeriod>> RotaApiTimesheets::getTimesheets(QDate from, QDate to,
                                                                     std::optional<TimesheetStatus> status)
{
    rotaapi::QueryParams query = {{u"from"_s, timesheetApiDate(from)}, {u"to"_s, timesheetApiDate(to)}};
    // Without a status the key is left out altogether, so the request carries the two dates alone.
    if (status)
        query.append({u"status"_s, timesheet_status::wireName(*status)});
    const QByteArray text = co_await client().getListText(u"/admin/timesheets"_s + rotaapi::queryString(query));
    // The client keeps the flag of its latest list only, so it is copied before anything else is
    // awaited; another list finishing in between would replace it. If the request throws, this
    // line is not reached and the flag still describes the earlier list.
    m_timesheetsTruncated = client().lastResultTruncated();
    co_return rotaapi::readList<TimesheetPeriod>(text, u"timesheets"_s, [](const Json &row) {
        return TimesheetPeriod::fromJson(rotaapi::asJsonObject(row, u"timesheets"_s));
    });
}

QCoro::Task<TimesheetPeriod> RotaApiTimesheets::getTimesheet(QString timesheetId)
{
    const Json answer = co_await client().get(timesheetApiPath(timesheetId));
    co_return timesheetApiPeriod(answer, u"timesheet"_s);
}

QCoro::Task<TimesheetGenerateResult> RotaApiTimesheets::generateTimesheets(QDate periodStart, QDate periodEnd)
{
    Json body = Json::object();
    body["period_start"] = timesheetApiDate(periodStart).toStdString();
    body["period_end"] = timesheetApiDate(periodEnd).toStdString();
    const Json answer = co_await client().post(u"/admin/timesheets/generate"_s, body);
    co_return TimesheetGenerateResult::fromJson(rotaapi::asJsonObject(answer, u"generate timesheets"_s));
}

QCoro::Task<TimesheetPeriod> RotaApiTimesheets::approveTimesheet(QString timesheetId, std::optional<QString> note)
{
    // Starts as an object because a default Json is null, and without a note that null would be
    // the body. A note that is given but empty still goes out as an empty text.
    Json body = Json::object();
    if (note)
        body["note"] = note->toStdString();
    const Json answer = co_await client().post(timesheetApiPath(timesheetId, u"/approve"_s), body);
    co_return timesheetApiPeriod(answer, u"approve timesheet"_s);
}

QCoro::Task<TimesheetPeriod> RotaApiTimesheets::rejectTimesheet(QString timesheetId, QString note)
{
    // Unlike approving, rejecting always sends the "note" key, even when the text is empty.
    Json body = Json::object();
    body["note"] = note.toStdString();
    const Json answer = co_await client().post(timesheetApiPath(timesheetId, u"/reject"_s), body);
    co_return timesheetApiPeriod(answer, u"reject timesheet"_s);
}

// The entry id comes before the timesheet id, and both are plain texts, so swapped arguments
// compile and build a wrong path. The answer is read as the whole timesheet, not as the one entry.
QCoro::Task<TimesheetPeriod> RotaApiTimesheets::adjustTimesheetEntry(std::optional<qint64> adjustedMinutes,
                                                                     QString entryId, QString timesheetId,
                                                                     std::optional<QString> reason)
{
    Json body = Json::object();
    // None and zero differ here: no value sends null, 0 sends 0, and 450 sends 450. Testing the
    // optional itself, not the number, keeps a zero adjustment from turning into a removal.
    body["adjusted_minutes"] = adjustedMinutes ? Json(*adjustedMinutes) : Json();
    if (reason)
        body["reason"] = reason->toStdString();
    // For timesheet "t1" and entry "e2" this gives "/admin/timesheets/t1/entries/e2".
    const QString path = timesheetApiPath(timesheetId, u"/entries/"_s + rotaapi::pathSegment(entryId));
    const Json answer = co_await client().patch(path, body);
    co_return timesheetApiPeriod(answer, u"adjust timesheet entry"_s);
}

QCoro::Task<QList<PayRecord>> RotaApiTimesheets::getPayRecords(QDate from, QDate to)
{
    const rotaapi::QueryParams query = {{u"from"_s, timesheetApiDate(from)}, {u"to"_s, timesheetApiDate(to)}};
    const QByteArray text = co_await client().getListText(u"/admin/pay-records"_s + rotaapi::queryString(query));
    // Has its own flag, so loading pay records leaves the timesheet list's flag as it was.
    m_payRecordsTruncated = client().lastResultTruncated();
    co_return rotaapi::readList<PayRecord>(text, u"pay-records"_s, [](const Json &row) {
        return PayRecord::fromJson(rotaapi::asJsonObject(row, u"pay-records"_s));
    });
}

// This endpoint names its dates "from_date" and "to_date", whereas generateTimesheets sends
// "period_start" and "period_end"; the two bodies can't be swapped.
QCoro::Task<PayRecordGenerateResult> RotaApiTimesheets::generatePayRecords(QDate from, QDate to)
{
    Json body = Json::object();
    body["from_date"] = timesheetApiDate(from).toStdString();
    body["to_date"] = timesheetApiDate(to).toStdString();
    const Json answer = co_await client().post(u"/admin/pay-records/generate"_s, body);
    co_return PayRecordGenerateResult::fromJson(rotaapi::asJsonObject(answer, u"generate pay records"_s));
}

QCoro::Task<void> RotaApiTimesheets::deletePayRecord(QString payRecordId)
{
    co_await client().deleteResource(u"/admin/pay-records/"_s + rotaapi::pathSegment(payRecordId));
}

QCoro::Task<AccountingStatus> RotaApiTimesheets::getAccountingStatus(std::optional<QDate> periodStart,
                                                                     std::optional<QDate> periodEnd)
{
    // Refuses a half-given period before any request is sent. The error names periodEnd whichever
    // date is absent. As this is a coroutine, the exception reaches the caller when the task is
    // awaited, not at the call itself.
    if (periodStart.has_value() != periodEnd.has_value())
        throw RotaApiArgumentError(u"periodEnd"_s, u"A pay period needs both its start and its end."_s, QString());
    QString path = u"/admin/billing/accounting/status"_s;
    // Testing the start is enough: the check above has made sure that the end is present too, so
    // both can be dereferenced.
    if (periodStart)
        path += rotaapi::queryString(
            {{u"period_start"_s, timesheetApiDate(*periodStart)}, {u"period_end"_s, timesheetApiDate(*periodEnd)}});
    const Json answer = co_await client().get(path);
    co_return AccountingStatus::fromJson(rotaapi::asJsonObject(answer, u"accounting status"_s));
}

QCoro::Task<QList<ShiftCheckinRecord>> RotaApiTimesheets::getShiftCheckins(QDate from, QDate to)
{
    const rotaapi::QueryParams query = {{u"from"_s, timesheetApiDate(from)}, {u"to"_s, timesheetApiDate(to)}};
    const QByteArray text = co_await client().getListText(u"/admin/shift-checkins"_s + rotaapi::queryString(query));
    co_return readShiftCheckins(text);
}

// Needs neither the client nor an object, so a list answer's text obtained elsewhere can be read
// by the same rules.
QList<ShiftCheckinRecord> RotaApiTimesheets::readShiftCheckins(const QByteArray &listText)
{
    return rotaapi::readList<ShiftCheckinRecord>(listText, u"shift-checkins"_s, [](const Json &row) {
        return ShiftCheckinRecord::fromJson(rotaapi::asJsonObject(row, u"shift-checkins"_s));
    });
}

QCoro::Task<QList<MissedCheckinRecord>> RotaApiTimesheets::getMissedCheckins(QDate from, QDate to)
{
    const rotaapi::QueryParams query = {{u"from"_s, timesheetApiDate(from)}, {u"to"_s, timesheetApiDate(to)}};
    const QByteArray text =
        co_await client().getListText(u"/admin/shift-checkins/missed"_s + rotaapi::queryString(query));
    co_return rotaapi::readList<MissedCheckinRecord>(text, u"missed shift-checkins"_s, [](const Json &row) {
        return MissedCheckinRecord::fromJson(rotaapi::asJsonObject(row, u"missed shift-checkins"_s));
    });
}

namespace {

// Adds the tail unencoded, so callers encode a provider key or staff id themselves and keep the
// slashes between segments intact.
QString accountingApiPath(const QString &tail)
{
    return u"/admin/billing/accounting/"_s + tail;
}

} // namespace

QCoro::Task<QString> RotaApiTimesheets::getAccountingAuthorizeUrl(QString provider)
{
    const Json answer = co_await client().get(accountingApiPath(rotaapi::pathSegment(provider) + u"/authorize"_s));
    // The reader is built over the answer, which stays a named local so that it outlives the
    // reader.
    const wire::JsonReader r(rotaapi::asJsonObject(answer, u"accounting authorize url"_s), "accounting authorize url");
    co_return r.requireString("authorize_url");
}

QCoro::Task<QList<AccountingAccount>> RotaApiTimesheets::getAccountingAccounts(QString provider)
{
    const Json answer = co_await client().get(accountingApiPath(rotaapi::pathSegment(provider) + u"/accounts"_s));
    const Json &object = rotaapi::asJsonObject(answer, u"accounting accounts"_s);
    const auto it = object.find("accounts");
    // A missing "accounts" key becomes null and so meets the same array check as an explicit null.
    // The copy has a name because the loop runs over what asJsonArray returns for it, and a
    // temporary could be destroyed before the first pass.
    const Json accounts = it == object.end() ? Json() : *it;
    QList<AccountingAccount> out;
    for (const Json &row : rotaapi::asJsonArray(accounts, u"accounting accounts"_s))
        out.append(AccountingAccount::fromJson(rotaapi::asJsonObject(row, u"accounting accounts"_s)));
    co_return out;
}

// Both ids are plain texts, so their order matters: expense account first, payable account second.
// The request names no provider.
QCoro::Task<AccountingStatus> RotaApiTimesheets::setAccountingAccountMapping(QString expenseAccountId,
                                                                             QString payableAccountId)
{
    Json body = Json::object();
    body["wages_expense_account_id"] = expenseAccountId.toStdString();
    body["wages_payable_account_id"] = payableAccountId.toStdString();
    const Json answer = co_await client().post(accountingApiPath(u"accounts"_s), body);
    co_return AccountingStatus::fromJson(rotaapi::asJsonObject(answer, u"accounting account mapping"_s));
}

// The contact id travels in the body and the staff id in the path. The staff id is not translated
// here, so the caller must already hold the server's one. The answer's content is dropped.
QCoro::Task<void> RotaApiTimesheets::setStaffAccountingMapping(QString externalContactId, QString staffId)
{
    Json body = Json::object();
    body["external_contact_id"] = externalContactId.toStdString();
    co_await client().post(accountingApiPath(u"mappings/"_s + rotaapi::pathSegment(staffId)), body);
}

QCoro::Task<std::optional<QString>> RotaApiTimesheets::exportAccountingPeriod(QDate periodStart, QDate periodEnd)
{
    Json body = Json::object();
    body["period_start"] = timesheetApiDate(periodStart).toStdString();
    body["period_end"] = timesheetApiDate(periodEnd).toStdString();
    // Only the period is sent, with no provider key, unlike the authorize and accounts requests.
    const Json answer = co_await client().post(accountingApiPath(u"export"_s), body);
    const wire::JsonReader r(rotaapi::asJsonObject(answer, u"accounting export"_s), "accounting export");
    co_return r.optString("external_journal_id");
}

QCoro::Task<AccountingStatus> RotaApiTimesheets::disconnectAccounting()
{
    // Posts without a body; the answer is read as the connection's status after the request, so
    // the caller needs no second call to getAccountingStatus.
    const Json answer = co_await client().post(accountingApiPath(u"disconnect"_s));
    co_return AccountingStatus::fromJson(rotaapi::asJsonObject(answer, u"accounting disconnect"_s));
}
