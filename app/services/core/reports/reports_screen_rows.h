// The rows of the three reports of the Reports screen: hours worked (rota hours beside approved timesheets'
// payable hours), leave balances and shifts rostered against an agreed adjustment, as the table shows
// them, as the printed report lists them and as the CSV file holds them. Pure: records in, texts out.
#pragma once

#include "app/services/core/reports/csv_text.h"
#include "app/services/core/reports/report_types.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EmployeeModel;
class ShiftPattern;
struct AdjustmentBreach;
struct TimesheetPeriod;

namespace reportsrows {

// --- hours worked ---------------------------------------------------------------------------------

/// One line of the hours worked report.
struct HoursWorkedRow
{
    QString id{}; ///< the employee's document id, or the timesheet's staff id when it matches no employee
    QString name{};
    QString role{};
    double scheduledHours = 0;
    std::optional<double> payableHours{};

    bool operator==(const HoursWorkedRow &) const = default;
};

/// "—" when absent, else formatReportNumber.
QString formatPayableHours(const std::optional<double> &hours);

/// What the approved timesheets of a range add up to, by document-store employee id.
struct PayableHours
{
    QHash<QString, double> hours;  ///< employee id -> payable minutes / 60, summed
    QHash<QString, QString> names; ///< employee id -> the first staff name a timesheet gave
};
/// Sums each period's payable minutes under the employee id `employeeIdOf` gives for its staff id.
PayableHours sumPayableHours(const QList<TimesheetPeriod> &periods,
                             const std::function<QString(const QString &staffId)> &employeeIdOf);

/// One row per employee (no filter by contract status): the net rota hours of their slots (the slots are
/// grouped by worker in one pass) and their payable hours, if any. A payable id that matches no employee
/// gets a row of its own (the timesheet's staff name, else "Unknown staff member"; no role; scheduled 0),
/// so the grand total holds every approved hour. Sorted by name in character order.
QList<HoursWorkedRow> buildHoursWorkedRows(const QMap<QString, int> &breakMinutesByPattern,
                                           const QList<EmployeeModel> &employees, const PayableHours &payable,
                                           const RotaAssignments &assignments, const QList<ShiftPattern> &patterns);

struct HoursWorkedTotals
{
    double scheduledHours = 0;
    std::optional<double> payableHours; ///< none when no row has payable hours
};
HoursWorkedTotals hoursWorkedTotals(const QList<HoursWorkedRow> &rows);

/// Nothing for no rows; otherwise one row per line (name, role, scheduled, payable) and the "Grand Total".
QList<ReportRow> buildHoursWorkedReportRows(const QList<HoursWorkedRow> &rows);
/// The note under the table; with `truncated` a sentence saying the payable hours are incomplete. With
/// `timesheetsUnread` (why the timesheets could not be read: turned off, refused or failed) the note is a
/// caveat instead: the scheduled hours stand, every payable figure is "—" and none of them is zero.
QString hoursWorkedNote(bool truncated, const QString &timesheetsUnread = {});
/// The report rows, an empty record and the note's record.
QList<CsvRow> hoursWorkedCsvRows(const QList<HoursWorkedRow> &rows, bool truncated,
                                 const QString &timesheetsUnread = {});
QStringList hoursWorkedHeaders();

// --- leave balances -------------------------------------------------------------------------------

struct LeaveBalanceRow
{
    QString id{};
    QString name{};
    QString unit{}; ///< "hours" or "days"
    double entitlement = 0;
    double carriedOver = 0;
    double taken = 0;
    double remaining = 0; ///< entitlement + carried over - taken, never below 0

    bool operator==(const LeaveBalanceRow &) const = default;
};

/// True when the status, trimmed and lower-cased, is "expired".
bool isExpiredContractStatus(const QString &status);
/// "hours" when the organisation's holiday unit is exactly "hours", else "days".
QString leaveUnit(const QString &holidayUnit);
/// Expired contracts left out unless `includeExpired`; sorted by name in character order.
QList<LeaveBalanceRow> buildLeaveBalanceRows(const QList<EmployeeModel> &employees, const QString &holidayUnit,
                                             bool includeExpired);
/// Name, unit and the four figures through formatReportNumber.
QList<ReportRow> buildLeaveBalanceReportRows(const QList<LeaveBalanceRow> &rows);
QStringList leaveBalanceHeaders();
/// "12 staff · including expired" or "12 staff · excluding expired".
QString leaveBalanceSubtitle(qsizetype count, bool includeExpired);

// --- adjustment breaches --------------------------------------------------------------------------

/// The staff name, or the staff id when the record has none.
QString breachWorker(const AdjustmentBreach &breach);
/// The label of the constraint type, or of the breach type when there is none.
QString breachConstraint(const AdjustmentBreach &breach);
/// "d MMM yyyy HH:mm" in local time; none without a detection time.
std::optional<QString> breachDetectedText(const AdjustmentBreach &breach);
qsizetype unrecordedBreachCount(const QList<AdjustmentBreach> &breaches);
/// "1 shift was rostered ..." / "2 shifts were rostered ..."; empty for none.
QString unrecordedBreachBanner(qsizetype unrecorded);
/// "1 Mar 2025 - 31 Mar 2025 · 4 breaches, 1 with no reason recorded".
QString adjustmentBreachSubtitle(const QDate &from, const QDate &to, const QList<AdjustmentBreach> &breaches);
/// Per breach: when ("-" without), worker, constraint, "Yes" or "No - not recorded", the reason ("-" when
/// absent or blank; otherwise as stored).
QList<ReportRow> buildAdjustmentBreachReportRows(const QList<AdjustmentBreach> &breaches);
/// Per breach: "yyyy-MM-dd HH:mm" (empty without), worker, constraint, "Yes" or "No", the reason as stored.
QList<CsvRow> adjustmentBreachCsvRows(const QList<AdjustmentBreach> &breaches);
QStringList adjustmentBreachHeaders();

// --- the range of a report ------------------------------------------------------------------------

/// The first and the last day of the month of `today`.
std::pair<QDate, QDate> monthOf(const QDate &today);
/// "1 Mar 2026" + `separator` + "31 Mar 2026".
QString rangeText(const QDate &from, const QDate &to, const QString &separator);

} // namespace reportsrows
