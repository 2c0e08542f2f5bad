/*
 * Forwards the timesheets screens' requests to the app's shared services and keeps no state of its
 * own. The feature switches come from RotaApiOrganisation, printing goes to PdfReportService, and
 * the rest goes to RotaApiTimesheets. The methods that return a task are plain functions, not
 * coroutines: they hand back the service's own task, so the caller awaits that directly and a
 * failure in it reaches the caller unchanged.
 */
#include "app/ui/screens/timesheets/timesheets_source.h"

#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "app/services/reports/pdf_report_service.h"

#include <qcoro/qcorotask.h>

// Built on the first call and kept until the process ends, so callers hold a reference and must
// not delete it. C++ makes the initialisation of a local static thread-safe.
TimesheetsSource &TimesheetsSource::shared()
{
    static TimesheetsSource source;
    return source;
}

QCoro::Task<OrgFeatureToggles> TimesheetsSource::features()
{
    return RotaApiOrganisation::instance().getOrgFeatureToggles();
}

QCoro::Task<QList<TimesheetPeriod>> TimesheetsSource::timesheets(QDate from, QDate to)
{
    return RotaApiTimesheets::instance().getTimesheets(from, to);
}

// The flag is read from the shared service, not from the list a caller holds, so read it once the
// awaited list has arrived and before another load is started.
bool TimesheetsSource::timesheetsTruncated() const
{
    return RotaApiTimesheets::instance().timesheetsTruncated();
}

QCoro::Task<QList<PayRecord>> TimesheetsSource::payRecords(QDate from, QDate to)
{
    return RotaApiTimesheets::instance().getPayRecords(from, to);
}

bool TimesheetsSource::payRecordsTruncated() const
{
    return RotaApiTimesheets::instance().payRecordsTruncated();
}

QCoro::Task<TimesheetGenerateResult> TimesheetsSource::generateTimesheets(QDate from, QDate to)
{
    return RotaApiTimesheets::instance().generateTimesheets(from, to);
}

QCoro::Task<PayRecordGenerateResult> TimesheetsSource::generatePayRecords(QDate from, QDate to)
{
    return RotaApiTimesheets::instance().generatePayRecords(from, to);
}

QCoro::Task<void> TimesheetsSource::deletePayRecord(QString payRecordId)
{
    return RotaApiTimesheets::instance().deletePayRecord(payRecordId);
}

QCoro::Task<std::optional<QString>> TimesheetsSource::exportPeriod(QDate periodStart, QDate periodEnd)
{
    return RotaApiTimesheets::instance().exportAccountingPeriod(periodStart, periodEnd);
}

QCoro::Task<AccountingStatus> TimesheetsSource::accountingStatus(QDate periodStart, QDate periodEnd)
{
    return RotaApiTimesheets::instance().getAccountingStatus(periodStart, periodEnd);
}

QCoro::Task<TimesheetPeriod> TimesheetsSource::timesheet(QString timesheetId)
{
    return RotaApiTimesheets::instance().getTimesheet(timesheetId);
}

QCoro::Task<TimesheetPeriod> TimesheetsSource::approve(QString timesheetId, std::optional<QString> note)
{
    return RotaApiTimesheets::instance().approveTimesheet(timesheetId, note);
}

// The note is a plain string here, whereas approve() may be given none.
QCoro::Task<TimesheetPeriod> TimesheetsSource::reject(QString timesheetId, QString note)
{
    return RotaApiTimesheets::instance().rejectTimesheet(timesheetId, note);
}

QCoro::Task<TimesheetPeriod> TimesheetsSource::adjust(QString timesheetId, QString entryId,
                                                      std::optional<qint64> minutes, std::optional<QString> reason)
{
    return RotaApiTimesheets::instance().adjustTimesheetEntry(minutes, entryId, timesheetId, reason);
}

// Both arguments are taken by value and moved on, so the report's rows are not copied again here.
QCoro::Task<void> TimesheetsSource::printReport(PdfReportRequest request, QString fileName)
{
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}
