// The rows of the printed leave report of one staff member: "Employee", "Leave Type", "Start", "End",
// "Days", "Paid", "Status", "Requested", "Decided", "Reason given", "Decision note", latest start first,
// in four sections; and the balance line the report carries as its subtitle.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <functional>

class EmployeeModel;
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
} // namespace reportrows
