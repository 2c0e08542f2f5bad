#include "app/services/rota_api/rota_api_timesheets.h"

#include "app/models/attendance/accounting_status.h"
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
    static RotaApiTimesheets api;
    return api;
}

namespace {

QString timesheetApiDate(const QDate &date)
{
    return wire::formatDate(date);
}

QString timesheetApiPath(const QString &timesheetId, const QString &tail = {})
{
    return u"/admin/timesheets/"_s + rotaapi::pathSegment(timesheetId) + tail;
}

TimesheetPeriod timesheetApiPeriod(const nlohmann::ordered_json &answer, const QString &guardWord)
{
    return TimesheetPeriod::fromJson(rotaapi::asJsonObject(answer, guardWord));
}

} // namespace

QCoro::Task<QList<TimesheetPeriod>> RotaApiTimesheets::getTimesheets(QDate from, QDate to,
                                                                     std::optional<TimesheetStatus> status)
{
    rotaapi::QueryParams query = {{u"from"_s, timesheetApiDate(from)}, {u"to"_s, timesheetApiDate(to)}};
    if (status)
        query.append({u"status"_s, timesheet_status::wireName(*status)});
    const Json answer = co_await client().get(u"/admin/timesheets"_s + rotaapi::queryString(query));
    m_timesheetsTruncated = client().lastResultTruncated();
    QList<TimesheetPeriod> out;
    for (const Json &row : rotaapi::asJsonArray(answer, u"timesheets"_s))
        out.append(TimesheetPeriod::fromJson(rotaapi::asJsonObject(row, u"timesheets"_s)));
    co_return out;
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
    Json body = Json::object();
    if (note)
        body["note"] = note->toStdString();
    const Json answer = co_await client().post(timesheetApiPath(timesheetId, u"/approve"_s), body);
    co_return timesheetApiPeriod(answer, u"approve timesheet"_s);
}

QCoro::Task<TimesheetPeriod> RotaApiTimesheets::rejectTimesheet(QString timesheetId, QString note)
{
    Json body = Json::object();
    body["note"] = note.toStdString();
    const Json answer = co_await client().post(timesheetApiPath(timesheetId, u"/reject"_s), body);
    co_return timesheetApiPeriod(answer, u"reject timesheet"_s);
}

QCoro::Task<TimesheetPeriod> RotaApiTimesheets::adjustTimesheetEntry(std::optional<qint64> adjustedMinutes,
                                                                     QString entryId, QString timesheetId,
                                                                     std::optional<QString> reason)
{
    Json body = Json::object();
    body["adjusted_minutes"] = adjustedMinutes ? Json(*adjustedMinutes) : Json();
    if (reason)
        body["reason"] = reason->toStdString();
    const QString path = timesheetApiPath(timesheetId, u"/entries/"_s + rotaapi::pathSegment(entryId));
    const Json answer = co_await client().patch(path, body);
    co_return timesheetApiPeriod(answer, u"adjust timesheet entry"_s);
}

QCoro::Task<QList<PayRecord>> RotaApiTimesheets::getPayRecords(QDate from, QDate to)
{
    const rotaapi::QueryParams query = {{u"from"_s, timesheetApiDate(from)}, {u"to"_s, timesheetApiDate(to)}};
    const Json answer = co_await client().get(u"/admin/pay-records"_s + rotaapi::queryString(query));
    m_payRecordsTruncated = client().lastResultTruncated();
    QList<PayRecord> out;
    for (const Json &row : rotaapi::asJsonArray(answer, u"pay-records"_s))
        out.append(PayRecord::fromJson(rotaapi::asJsonObject(row, u"pay-records"_s)));
    co_return out;
}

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
    if (periodStart.has_value() != periodEnd.has_value())
        throw RotaApiArgumentError(u"periodEnd"_s, u"A pay period needs both its start and its end."_s, QString());
    QString path = u"/admin/billing/accounting/status"_s;
    if (periodStart)
        path += rotaapi::queryString(
            {{u"period_start"_s, timesheetApiDate(*periodStart)}, {u"period_end"_s, timesheetApiDate(*periodEnd)}});
    const Json answer = co_await client().get(path);
    co_return AccountingStatus::fromJson(rotaapi::asJsonObject(answer, u"accounting status"_s));
}
