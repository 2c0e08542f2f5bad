// The rows of the printed leave report of one staff member: "Employee", "Leave Type", "Start", "End",
// "Days", "Paid", "Status", "Requested", "Decided", "Reason given", "Decision note", latest start first,
// in four sections; the balance line the report carries as its subtitle; and the rows of the statutory
// leave records register.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QDate>

#include <functional>

class EmployeeModel;
struct AnnualLeaveRecordModel;
struct TimeOffRequestModel;

namespace reportrows {
/// Staff id to display name.
using StaffNameLookup = std::function<QString(const QString &staffId)>;
/// Latest start first (a copy).
QList<ReportRow> buildLeaveReportRows(const QList<TimeOffRequestModel> &requests, const StaffNameLookup &name);
/// "Pending Requests", "Booked Holiday", "Other Holiday Requests", "Sick Leave", always all four.
QList<PdfReportSection> buildLeaveReportSections(const QList<TimeOffRequestModel> &requests,
                                                 const StaffNameLookup &name);
/// "Entitlement 28 · Carried over 2 · Taken 10.5 · Remaining 19.5 (days)"; no carried-over piece at zero.
QString buildLeaveBalanceSummary(const EmployeeModel &employee, const QString &unit);
/// One row per record in the given order: staff, leave year, worker type, accrual, entitlement, accrued,
/// carried over, taken, remaining (hours as "5.60h"), pay method, holiday pay, termination pay (and its
/// date), "Yes" or "2 weeks unevidenced", computed, retain until, "Current" or "WITHDRAWN <date>".
QList<ReportRow> buildAnnualLeaveRecordRows(const QList<AnnualLeaveRecordModel> &records,
                                            const std::function<QString(const QDate &)> &date,
                                            const std::function<QString(qint64)> &money);
} // namespace reportrows
