/*
 * Turns leave requests and statutory leave records into printed cell text. The section builder
 * filters the requests into four disjoint groups and hands each group to the request row builder,
 * which sorts and formats it. The balance line and the record rows are built separately, from
 * their own inputs. Optional values are tested before they are read, and nothing is kept between
 * calls.
 */
#include "app/services/core/reports/leave_report_rows.h"

#include "app/models/employee_model.h"
#include "app/models/leave/annual_leave_record.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportrows {

namespace {

QString statusText(TimeOffRequestStatus status)
{
    switch (status) {
    case TimeOffRequestStatus::pending:
        return u"Pending"_s;
    case TimeOffRequestStatus::approved:
        return u"Approved"_s;
    case TimeOffRequestStatus::denied:
        return u"Declined"_s;
    case TimeOffRequestStatus::cancelled:
        return u"Cancelled"_s;
    }
    // Reached only by a value outside the four enumerators; with no default label in the switch,
    // compilers can warn when a new status is added.
    return u"Pending"_s;
}

} // namespace

// An empty `name` is allowed and leaves the raw staff id in the first column. Cells are
// positional, so their order must stay in step with the column headings.
QList<ReportRow> buildLeaveReportRows(const QList<TimeOffRequestModel> &requests, const StaffNameLookup &name)
{
    QList<TimeOffRequestModel> sorted = requests;
    // Requests starting at the same moment keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimeOffRequestModel &a, const TimeOffRequestModel &b) {
        return a.startDate > b.startDate;
    });
    QList<ReportRow> rows;
    for (const TimeOffRequestModel &r : sorted)
        rows.append({name ? name(r.staffId) : r.staffId, reportfmt::leaveTypeLabel(r.leaveType),
                     DateText::format(reportfmt::localDate(r.startDate), DateText::DayPadded),
                     DateText::format(reportfmt::localDate(r.endDate), DateText::DayPadded),
                     reportfmt::formatReportNumber(r.rangeDayCount()),
                     r.paidDays ? reportfmt::formatReportNumber(*r.paidDays) : u"-"_s, statusText(r.status),
                     DateText::format(reportfmt::localDate(r.requestedAt), DateText::DayPadded),
                     r.decidedAt ? DateText::format(reportfmt::localDate(*r.decidedAt), DateText::DayPadded) : u"-"_s,
                     reportfmt::orDash(r.note), reportfmt::orDash(r.responseNote)});
    return rows;
}

QList<PdfReportSection> buildLeaveReportSections(const QList<TimeOffRequestModel> &requests,
                                                 const StaffNameLookup &name)
{
    struct Test
    {
        QString title;
        std::function<bool(const TimeOffRequestModel &)> passes;
    };
    // The tests split the requests without overlap or gap: sick leave goes to the last section
    // whatever its status, and the rest divide into pending, approved and everything else. A
    // denied holiday lands in "Other Holiday Requests", a pending sick request in "Sick Leave". A
    // changed test must keep this, or a request would print twice or not at all.
    const QList<Test> tests = {
        {u"Pending Requests"_s,
         [](const TimeOffRequestModel &r) {
             return r.leaveType != u"sick" && r.status == TimeOffRequestStatus::pending;
         }},
        {u"Booked Holiday"_s,
         [](const TimeOffRequestModel &r) {
             return r.leaveType != u"sick" && r.status == TimeOffRequestStatus::approved;
         }},
        {u"Other Holiday Requests"_s,
         [](const TimeOffRequestModel &r) {
             return r.leaveType != u"sick" && r.status != TimeOffRequestStatus::pending
                    && r.status != TimeOffRequestStatus::approved;
         }},
        {u"Sick Leave"_s, [](const TimeOffRequestModel &r) { return r.leaveType == u"sick"; }},
    };
    QList<PdfReportSection> sections;
    for (const Test &t : tests) {
        QList<TimeOffRequestModel> chosen;
        std::copy_if(requests.cbegin(), requests.cend(), std::back_inserter(chosen), t.passes);
        PdfReportSection section;
        section.title = t.title;
        section.rows = buildLeaveReportRows(chosen, name);
        sections.append(section);
    }
    return sections;
}

QString buildLeaveBalanceSummary(const EmployeeModel &employee, const QString &unit)
{
    const double entitlement = employee.annualLeaveEntitlement();
    const double carried = employee.holidayCarriedOver();
    const double taken = employee.holidayTaken();
    QStringList pieces{u"Entitlement "_s + reportfmt::formatReportNumber(entitlement)};
    if (carried != 0)
        pieces << u"Carried over "_s + reportfmt::formatReportNumber(carried);
    // Remaining includes carried-over leave and is not held at zero: entitlement 20, nothing
    // carried over and 22 taken leaves -2.
    pieces << u"Taken "_s + reportfmt::formatReportNumber(taken)
           << u"Remaining "_s + reportfmt::formatReportNumber(entitlement + carried - taken);
    return pieces.join(u" · "_s) + u" ("_s + unit + u")"_s;
}

namespace {

// Two decimals even for whole hours: 40 gives "40.00h".
QString hoursCell(double hours)
{
    return QString::number(hours, 'f', 2) + u"h"_s;
}

} // namespace

// `date` must be callable for any record and `money` once a record holds an amount, since an empty
// std::function throws when called.
QList<ReportRow> buildAnnualLeaveRecordRows(const QList<AnnualLeaveRecordModel> &records,
                                            const std::function<QString(const QDate &)> &date,
                                            const std::function<QString(qint64)> &money)
{
    QList<ReportRow> rows;
    for (const AnnualLeaveRecordModel &r : records) {
        QString termination = r.terminationPaymentPence ? money(*r.terminationPaymentPence) : u"-"_s;
        // Added independently of the payment, so a date without an amount reads "-" followed by
        // the date in brackets.
        if (r.terminationDate)
            termination += u" ("_s + date(*r.terminationDate) + u")"_s;
        // The count is shown only when the evidence is incomplete: 1 gives "1 week unevidenced", 3
        // gives "3 weeks unevidenced".
        const QString evidenced = r.fullyEvidenced
                                      ? u"Yes"_s
                                      : QString::number(r.unevidencedWeeks) + u" week"_s
                                            + (r.unevidencedWeeks == 1 ? QString() : u"s"_s) + u" unevidenced"_s;
        // Moments are moved to local time before the day is taken: 23:30 UTC on 30 June prints as
        // 1 July where the clock is an hour ahead. A voided record keeps its row and is marked in
        // the last cell.
        rows.append({reportfmt::orDash(r.staffName), date(r.leaveYearStart) + u" - "_s + date(r.leaveYearEnd),
                     reportfmt::humaniseEnum(r.workerLeaveType), reportfmt::humaniseEnum(r.accrualMethod),
                     r.entitlementTotalHours ? hoursCell(*r.entitlementTotalHours) : u"-"_s, hoursCell(r.accruedHours),
                     hoursCell(r.carriedOverHours), hoursCell(r.takenHours), hoursCell(r.remainingHours),
                     reportfmt::humaniseEnum(r.payMethod),
                     r.totalHolidayPayPence ? money(*r.totalHolidayPayPence) : u"-"_s, termination, evidenced,
                     r.computedAt ? date(r.computedAt->toLocalTime().date()) : u"-"_s,
                     r.retainUntil ? date(*r.retainUntil) : u"-"_s,
                     r.voidedAt ? u"WITHDRAWN "_s + date(r.voidedAt->toLocalTime().date()) : u"Current"_s});
    }
    return rows;
}

} // namespace reportrows
