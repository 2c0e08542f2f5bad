// The printed rows of time and pay: the timesheets of a range, the pay records of a range in one section
// per pay period, and the shift lines of one timesheet. Durations and money read as on screen.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QList>
#include <QString>

#include <optional>

struct PayRecord;
struct TimesheetEntry;
struct TimesheetPeriod;

/// How a timesheet's shift lines print their amounts: "£" before a pound amount, the currency's code and
/// a space before any other (so a euro sheet never prints bare figures); two decimals, comma thousands.
struct EntryMoneyFormat
{
    QString prefix;

    static EntryMoneyFormat forCurrency(const QString &currency);
    QString format(qint64 pence) const;
};

/// Headers "Staff", "Period", "Status", "Scheduled", "Payable", "Variance", "Needs hours"; in the given
/// order.
QList<ReportRow> buildTimesheetReportRows(const QList<TimesheetPeriod> &periods);

/// One section per pay period (start then end, earliest first), titled "05 Mar 2026 - 11 Mar 2026";
/// headers "Staff", "Standard", "Overtime", "Gross pay", "Allowance"; records in the given order within.
QList<PdfReportSection> buildPayRecordSections(const QList<PayRecord> &records);

/// Headers "Date", "Site", "Shift type", "Scheduled", "Break", "Actual", "Computed", "Adjusted", "Payable",
/// "Variance", "Allowance", "Reason / note"; by shift start, earliest first. `dateFormat` is a QDateTime
/// pattern, written with English names.
QList<ReportRow> buildTimesheetEntryRows(const QList<TimesheetEntry> &entries, const QString &dateFormat,
                                         const EntryMoneyFormat &money);

/// Minutes as a shift line prints them: "-" for none, "45m", "8h", "7h 30m", "0m".
QString entryMinutes(std::optional<qint64> minutes);
