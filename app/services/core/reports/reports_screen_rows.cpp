/*
 * Builds the rows, headings and notes of three staff reports from records the caller has already
 * loaded. Each report first gathers typed rows or takes its records directly, then turns them into
 * text cells, so sums and sorting work on numbers and names rather than on formatted text. For
 * hours worked, `sumPayableHours` comes first, its result is merged with the rota in
 * `buildHoursWorkedRows`, and the report and CSV builders format those rows. Cell order in each
 * builder must match the headings function of the same report. No state is kept between calls.
 */
#include "app/services/core/reports/reports_screen_rows.h"

#include "app/models/attendance/timesheet_records.h"
#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/rota/weekly_hours.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reportsrows {

namespace {

// Stands for a payable figure that is absent, which must stay distinct from a real "0".
const QString kEmDash = u"—"_s;

// Orders any row type that has `name` and `id`. Comparison is by character code, so "Zoe" comes
// before "adam". The id settles equal names, because `std::sort` does not keep the input order of
// equal elements and namesakes could otherwise swap places between runs.
template<typename Row>
void sortByName(QList<Row> &rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const int byName = QString::compare(a.name, b.name, Qt::CaseSensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
}

// Year first and zero-padded, so the texts sort in time order. The caller checks that `at` is
// valid.
QString isoMinute(const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    return local.date().toString(u"yyyy-MM-dd"_s) + u' ' + reportfmt::screenTime(local.time());
}

} // namespace

// --- hours worked ---------------------------------------------------------------------------------

QString formatPayableHours(const std::optional<double> &hours)
{
    return hours ? reportfmt::formatReportNumber(*hours) : kEmDash;
}

PayableHours sumPayableHours(const QList<TimesheetPeriod> &periods,
                             const std::function<QString(const QString &staffId)> &employeeIdOf)
{
    PayableHours out;
    for (const TimesheetPeriod &period : periods) {
        // The lookup function may be empty, in which case the staff id itself is the key.
        QString id = employeeIdOf ? employeeIdOf(period.staffId) : period.staffId;
        // A staff id the lookup does not know keeps its own key, so its hours are still counted
        // and later get a row of their own.
        if (id.isEmpty())
            id = period.staffId;
        // A new key starts at 0, and several staff ids that lead to one employee add up: 450 and
        // 30 minutes give 7.5 + 0.5 = 8 hours. Dividing by 60.0 keeps the fraction.
        out.hours[id] += double(period.payableMinutes) / 60.0;
        // The first name that is not blank wins. An id can therefore have hours but no entry in
        // `names`.
        if (period.staffName && !period.staffName->trimmed().isEmpty() && !out.names.contains(id))
            out.names.insert(id, period.staffName->trimmed());
    }
    return out;
}

QList<HoursWorkedRow> buildHoursWorkedRows(const QMap<QString, int> &breakMinutesByPattern,
                                           const QList<EmployeeModel> &employees, const PayableHours &payable,
                                           const RotaAssignments &assignments, const QList<ShiftPattern> &patterns)
{
    // One pass over the rota: each worker's slot ids, in map order. A list starts with room for an even
    // share of the slots, so that it seldom grows while it fills.
    QHash<QString, QStringList> slotsByWorker;
    slotsByWorker.reserve(employees.size());
    // The `max` prevents a division by zero when there are no employees. With 40 slots and 10
    // employees the share is 5; it is only a reservation, not a limit.
    const qsizetype share = assignments.size() / std::max<qsizetype>(employees.size(), 1) + 1;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        // A slot with nobody assigned belongs to no worker.
        if (!it.value())
            continue;
        QStringList &slots = slotsByWorker[it.value()->id()];
        if (slots.isEmpty())
            slots.reserve(share);
        slots.append(it.key());
    }

    QList<HoursWorkedRow> rows;
    rows.reserve(employees.size());
    QSet<QString> listed;
    listed.reserve(employees.size());
    for (const EmployeeModel &e : employees) {
        HoursWorkedRow row{.id = e.id(), .name = e.name(), .role = e.role()};
        const auto slots = slotsByWorker.constFind(e.id());
        // An employee without slots skips the calculation and keeps the default of 0 scheduled
        // hours.
        if (slots != slotsByWorker.cend())
            row.scheduledHours =
                RotaRulesEngine::weeklyHoursOfSlots(breakMinutesByPattern, *slots, patterns, std::nullopt);
        // Left unset when no timesheet matched, so the cell shows "—"; a matched total of zero
        // still shows "0".
        const auto hours = payable.hours.constFind(e.id());
        if (hours != payable.hours.cend())
            row.payableHours = *hours;
        // Remembers which ids have a row, so that the loop below adds only the payable hours left
        // over.
        listed.insert(e.id());
        rows.append(std::move(row));
    }
    // Without these rows, hours under an id that matches no employee would vanish from the grand
    // total.
    for (auto it = payable.hours.cbegin(); it != payable.hours.cend(); ++it) {
        if (listed.contains(it.key()))
            continue;
        const QString name = payable.names.value(it.key());
        rows.append(HoursWorkedRow{.id = it.key(),
                                   .name = name.isEmpty() ? u"Unknown staff member"_s : name,
                                   .role = QString(),
                                   .scheduledHours = 0,
                                   .payableHours = it.value()});
    }
    // Sorted after both loops, so unmatched rows are placed by name among the employees rather
    // than at the end.
    sortByName(rows);
    return rows;
}

HoursWorkedTotals hoursWorkedTotals(const QList<HoursWorkedRow> &rows)
{
    HoursWorkedTotals totals;
    for (const HoursWorkedRow &row : rows) {
        totals.scheduledHours += row.scheduledHours;
        // The total stays unset until the first row with payable hours: unset, 8 and 4.5 give
        // 12.5, while rows that are all unset give no total rather than 0.
        if (row.payableHours)
            totals.payableHours = totals.payableHours.value_or(0) + *row.payableHours;
    }
    return totals;
}

QList<ReportRow> buildHoursWorkedReportRows(const QList<HoursWorkedRow> &rows)
{
    QList<ReportRow> out;
    // Returns before the total is added, so an empty report has no lone "Grand Total" line.
    if (rows.isEmpty())
        return out;
    out.reserve(rows.size() + 1);
    for (const HoursWorkedRow &row : rows)
        out.append({row.name, row.role, reportfmt::formatReportNumber(row.scheduledHours),
                    formatPayableHours(row.payableHours)});
    // Summed from the unrounded hours, so the total can differ from the sum of the printed cells:
    // two rows of 7.26 each print as 7.3, and their total 14.52 prints as 14.5.
    const HoursWorkedTotals totals = hoursWorkedTotals(rows);
    out.append({u"Grand Total"_s, QString(), reportfmt::formatReportNumber(totals.scheduledHours),
                formatPayableHours(totals.payableHours)});
    return out;
}

QString hoursWorkedNote(bool truncated, const QString &timesheetsUnread)
{
    // Unread timesheets take precedence: `truncated` is not considered, since there are no payable
    // figures to be incomplete. The reason is placed in the brackets as given.
    if (!timesheetsUnread.isEmpty())
        return u"Scheduled hours are taken from the rota and are net of the unpaid break. Payable hours could not "
               u"be read from the timesheets ("_s
               + timesheetsUnread
               + u"), so every payable figure shows \"\u2014\" \u2014 not zero hours, and no total is given."_s;
    QString note = u"Scheduled hours are taken from the rota and are net of the unpaid break. Payable hours come "
                   u"from approved timesheets and may differ. \"\u2014\" means no approved timesheet covers "
                   u"that person for this period \u2014 not zero hours."_s;
    if (truncated)
        note += u" Payable hours are incomplete: the server sent only part of the timesheets for this range."_s;
    return note;
}

QList<CsvRow> hoursWorkedCsvRows(const QList<HoursWorkedRow> &rows, bool truncated, const QString &timesheetsUnread)
{
    QList<CsvRow> out;
    // The CSV reuses the printed rows, so both show the same rounded figures and the same grand
    // total. Without rows, only the blank record and the note are written.
    for (const ReportRow &row : buildHoursWorkedReportRows(rows)) {
        CsvRow record;
        for (const QString &cell : row)
            record.append(cell);
        out.append(record);
    }
    // The blank record and the note's record are filled to four cells, the width of the table, so
    // every record has the same number of columns.
    out.append(CsvRow{QString(), QString(), QString(), QString()});
    out.append(CsvRow{hoursWorkedNote(truncated, timesheetsUnread), QString(), QString(), QString()});
    return out;
}

QStringList hoursWorkedHeaders()
{
    // Same order as the cells appended in `buildHoursWorkedReportRows`; change both together.
    return {u"Employee"_s, u"Role"_s, u"Scheduled Hours"_s, u"Payable Hours"_s};
}

// --- leave balances -------------------------------------------------------------------------------

bool isExpiredContractStatus(const QString &status)
{
    return status.trimmed().toLower() == u"expired"_s;
}

QString leaveUnit(const QString &holidayUnit)
{
    // The comparison is exact, so "Hours" or an empty unit gives "days".
    return holidayUnit == u"hours"_s ? u"hours"_s : u"days"_s;
}

QList<LeaveBalanceRow> buildLeaveBalanceRows(const QList<EmployeeModel> &employees, const QString &holidayUnit,
                                             bool includeExpired)
{
    const QString unit = leaveUnit(holidayUnit);
    QList<LeaveBalanceRow> rows;
    rows.reserve(employees.size());
    for (const EmployeeModel &e : employees) {
        if (!includeExpired && isExpiredContractStatus(e.contractStatus()))
            continue;
        // Can fall below zero when more was taken than granted. 28 + 3 - 35 gives -4, which is
        // stored as 0 below, while `taken` still shows 35.
        const double remaining = e.annualLeaveEntitlement() + e.holidayCarriedOver() - e.holidayTaken();
        rows.append(LeaveBalanceRow{.id = e.id(),
                                    .name = e.name(),
                                    .unit = unit,
                                    .entitlement = e.annualLeaveEntitlement(),
                                    .carriedOver = e.holidayCarriedOver(),
                                    .taken = e.holidayTaken(),
                                    .remaining = std::max(0.0, remaining)});
    }
    sortByName(rows);
    return rows;
}

QList<ReportRow> buildLeaveBalanceReportRows(const QList<LeaveBalanceRow> &rows)
{
    QList<ReportRow> out;
    out.reserve(rows.size());
    for (const LeaveBalanceRow &r : rows)
        out.append({r.name, r.unit, reportfmt::formatReportNumber(r.entitlement),
                    reportfmt::formatReportNumber(r.carriedOver), reportfmt::formatReportNumber(r.taken),
                    reportfmt::formatReportNumber(r.remaining)});
    return out;
}

QStringList leaveBalanceHeaders()
{
    return {u"Employee"_s, u"Unit"_s, u"Entitlement"_s, u"Carried Over"_s, u"Taken"_s, u"Remaining"_s};
}

QString leaveBalanceSubtitle(qsizetype count, bool includeExpired)
{
    return QString::number(count)
           + (includeExpired ? u" staff · including expired"_s : u" staff · excluding expired"_s);
}

// --- adjustment breaches --------------------------------------------------------------------------

QString breachWorker(const AdjustmentBreach &breach)
{
    return breach.staffName ? *breach.staffName : breach.staffId;
}

QString breachConstraint(const AdjustmentBreach &breach)
{
    // Either type goes through the same label function, so the fallback is worded like the main
    // case.
    return AdjustmentConstraintType::label(breach.constraintType ? *breach.constraintType : breach.breachType);
}

std::optional<QString> breachDetectedText(const AdjustmentBreach &breach)
{
    // A missing time and an invalid one are treated alike, and the caller chooses what to show
    // instead.
    if (!breach.detectedAt || !breach.detectedAt->isValid())
        return std::nullopt;
    const QDateTime local = breach.detectedAt->toLocalTime();
    return reportfmt::screenDate(local.date()) + u' ' + reportfmt::screenTime(local.time());
}

qsizetype unrecordedBreachCount(const QList<AdjustmentBreach> &breaches)
{
    // Goes by the `wasOverridden` flag alone; the reason text is not looked at. The banner count
    // and the "Overridden" column therefore rest on the same flag.
    return std::count_if(breaches.cbegin(), breaches.cend(),
                         [](const AdjustmentBreach &b) { return !b.wasOverridden; });
}

QString unrecordedBreachBanner(qsizetype unrecorded)
{
    if (unrecorded <= 0)
        return QString();
    return QString::number(unrecorded) + (unrecorded == 1 ? u" shift was"_s : u" shifts were"_s)
           + u" rostered against an agreed adjustment with no reason recorded."_s;
}

QString adjustmentBreachSubtitle(const QDate &from, const QDate &to, const QList<AdjustmentBreach> &breaches)
{
    QString subtitle = rangeText(from, to, u" - "_s) + u" · "_s + QString::number(breaches.size())
                       + (breaches.size() == 1 ? u" breach"_s : u" breaches"_s);
    const qsizetype unrecorded = unrecordedBreachCount(breaches);
    // The second part is left out when nothing is unrecorded, so the text then ends after the
    // number of breaches.
    if (unrecorded > 0)
        subtitle += u", "_s + QString::number(unrecorded) + u" with no reason recorded"_s;
    return subtitle;
}

QList<ReportRow> buildAdjustmentBreachReportRows(const QList<AdjustmentBreach> &breaches)
{
    QList<ReportRow> out;
    out.reserve(breaches.size());
    for (const AdjustmentBreach &b : breaches) {
        // Only the test uses the trimmed reason; a reason with text is printed with its spacing
        // intact.
        const bool noReason = !b.overrideReason || b.overrideReason->trimmed().isEmpty();
        out.append({breachDetectedText(b).value_or(u"-"_s), breachWorker(b), breachConstraint(b),
                    b.wasOverridden ? u"Yes"_s : u"No - not recorded"_s, noReason ? u"-"_s : *b.overrideReason});
    }
    return out;
}

QList<CsvRow> adjustmentBreachCsvRows(const QList<AdjustmentBreach> &breaches)
{
    QList<CsvRow> out;
    out.reserve(breaches.size());
    for (const AdjustmentBreach &b : breaches) {
        // Checked before `isoMinute` dereferences the time. Gaps stay empty in the CSV, where the
        // printed report shows "-", so a reader of the file can tell a missing value from text.
        const bool dated = b.detectedAt && b.detectedAt->isValid();
        out.append(CsvRow{dated ? isoMinute(*b.detectedAt) : QString(), breachWorker(b), breachConstraint(b),
                          b.wasOverridden ? u"Yes"_s : u"No"_s, b.overrideReason.value_or(QString())});
    }
    return out;
}

QStringList adjustmentBreachHeaders()
{
    // Shared by the printed and the CSV rows, which both append their five cells in this order.
    return {u"When"_s, u"Worker"_s, u"Constraint"_s, u"Overridden"_s, u"Reason"_s};
}

// --- the range of a report ------------------------------------------------------------------------

std::pair<QDate, QDate> monthOf(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // Stepping to the first of the next month and back one day avoids any table of month lengths:
    // from 1 Feb 2024 it goes to 1 Mar and back to 29 Feb.
    return {first, first.addMonths(1).addDays(-1)};
}

QString rangeText(const QDate &from, const QDate &to, const QString &separator)
{
    // The separator is inserted as given, so the caller supplies any spaces around it.
    return reportfmt::screenDate(from) + separator + reportfmt::screenDate(to);
}

} // namespace reportsrows
