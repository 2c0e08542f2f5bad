// What the timesheets screen and the timesheet detail ask of the rota server, behind an interface a test
// can script: the optional features, the two lists with their truncation flags, generation, the
// decisions and hours of one timesheet, discarding a pay record and a period's accounting status.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct AccountingStatus;
struct OrgFeatureToggles;
struct PayRecord;
struct PayRecordGenerateResult;
struct TimesheetGenerateResult;
struct TimesheetPeriod;
struct PdfReportRequest;

class TimesheetsSource
{
public:
    virtual ~TimesheetsSource() = default;

    /// The process-wide source over the shared rota-server service.
    static TimesheetsSource &shared();

    virtual QCoro::Task<OrgFeatureToggles> features();
    virtual QCoro::Task<QList<TimesheetPeriod>> timesheets(QDate from, QDate to);
    /// Whether the last timesheets list was cut short by the server.
    virtual bool timesheetsTruncated() const;
    virtual QCoro::Task<QList<PayRecord>> payRecords(QDate from, QDate to);
    virtual bool payRecordsTruncated() const;
    virtual QCoro::Task<TimesheetGenerateResult> generateTimesheets(QDate from, QDate to);
    virtual QCoro::Task<PayRecordGenerateResult> generatePayRecords(QDate from, QDate to);
    virtual QCoro::Task<void> deletePayRecord(QString payRecordId);
    virtual QCoro::Task<AccountingStatus> accountingStatus(QDate periodStart, QDate periodEnd);
    /// Exports the period as a wages journal; gives the journal's id when the answer carried one.
    virtual QCoro::Task<std::optional<QString>> exportPeriod(QDate periodStart, QDate periodEnd);

    virtual QCoro::Task<TimesheetPeriod> timesheet(QString timesheetId);
    virtual QCoro::Task<TimesheetPeriod> approve(QString timesheetId, std::optional<QString> note);
    virtual QCoro::Task<TimesheetPeriod> reject(QString timesheetId, QString note);
    virtual QCoro::Task<TimesheetPeriod> adjust(QString timesheetId, QString entryId, std::optional<qint64> minutes,
                                                std::optional<QString> reason);

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
};
