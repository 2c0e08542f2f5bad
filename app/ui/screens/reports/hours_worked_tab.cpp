/*
 * Joins staff, clients, shift patterns, rota, organisation and approved timesheets into one row of
 * scheduled and payable hours per employee. load() takes a ticket and hands it to readHours(),
 * which does the reads one after another and builds the rows; load() then stores them and fills
 * the table and the note. The grand total exists only in the model, so m_rows, the source for CSV
 * and PDF, holds employees alone. Timesheets may fail without failing the report; the reason is
 * kept and passed on to the note, the CSV and the print subtitle.
 */
#include "app/ui/screens/reports/hours_worked_tab.h"

#include "app/base/app_clock.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/snack_bar.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using reportsrows::HoursWorkedRow;

namespace {

// The leading control character keeps this id apart from ordinary employee ids. The hex escape
// ends at "g" because that is no hex digit; a word starting with a to f would be swallowed into
// the escape and change the id.
const QString kHoursTotalId = u"\x01grand-total"_s;

bool isHoursTotal(const HoursWorkedRow &row)
{
    return row.id == kHoursTotalId;
}

} // namespace

HoursWorkedTab::HoursWorkedTab(ReportsSource &source, QWidget *parent)
    : RangeReportTab(source, u"hours"_s, u"Print Hours Worked"_s, parent)
    , m_model(new RecordTableModel<HoursWorkedRow>(
          [](const HoursWorkedRow &r) { return r.id; },
          {{u"Employee"_s, [](const HoursWorkedRow &r) { return QVariant(r.name); }},
           {u"Role"_s, [](const HoursWorkedRow &r) { return QVariant(r.role); }},
           {u"Scheduled Hours"_s,
            [](const HoursWorkedRow &r) { return QVariant(reportfmt::formatReportNumber(r.scheduledHours)); },
            {},
            Qt::AlignRight | Qt::AlignVCenter},
           {u"Payable Hours"_s,
            [](const HoursWorkedRow &r) { return QVariant(reportsrows::formatPayableHours(r.payableHours)); },
            {},
            Qt::AlignRight | Qt::AlignVCenter}},
          this))
    , m_table(reportstab::table(m_model, u"hoursTable"_s, nullptr))
    , m_note(new QLabel())
{
    setObjectName(u"hoursWorkedTab"_s);
    m_model->setRoleData(Qt::FontRole, [](const HoursWorkedRow &r) {
        // The total is recognised by its id and not by its position, so it stays bold wherever the
        // row stands.
        if (!isHoursTotal(r))
            return QVariant();
        QFont bold;
        bold.setBold(true);
        return QVariant::fromValue(bold);
    });
    connect(printAction(), &QAction::triggered, this, [this] { print(); });
    connect(exportButton(), &QPushButton::clicked, this, [this] { exportCsv(); });

    auto *content = new QWidget();
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 8, 0, 0);
    contentLayout->addWidget(m_table, 1);
    m_note->setObjectName(u"hoursNote"_s);
    m_note->setProperty("role", u"note"_s);
    m_note->setWordWrap(true);
    // The note is built partly from the error text of the timesheet read; as plain text, a
    // character such as "<" in it is shown and not taken for markup.
    m_note->setTextFormat(Qt::PlainText);
    contentLayout->addWidget(m_note);
    mountBody(content, {.emptyIcon = u"schedule"_s, .emptyTitle = u"No employees to report on."_s});
    load();
}

std::pair<QDate, QDate> HoursWorkedTab::pickerBounds() const
{
    const QDate today = AppClock::today();
    // Counted in days, not calendar years: 730 back and 365 ahead of today.
    return {today.addDays(-730), today.addDays(365)};
}

namespace {

/// The approved timesheets of the range and whether the server cut them short.
QCoro::Task<std::pair<QList<TimesheetPeriod>, bool>> hoursApprovedSheets(ReportsSource *reads, QDate from, QDate to)
{
    QList<TimesheetPeriod> sheets = co_await reads->approvedTimesheets(from, to);
    // The flag belongs to the source and not to the returned list, so it is picked up straight
    // after the read it describes, with no suspension in between where another read could change
    // it.
    co_return std::pair{std::move(sheets), reads->timesheetsTruncated()};
}

} // namespace

// The ticket is checked after each await, so an outdated load stops asking for more data. It then
// returns an Hours that is still empty, which does no harm because load() checks the same ticket
// before using the result. A failure in a read outside the inner attempt() leaves this coroutine
// and becomes the error of the whole report.
QCoro::Task<HoursWorkedTab::Hours> HoursWorkedTab::readHours(ScreenLoad::Ticket ticket, QDate from, QDate to)
{
    ReportsSource &reads = source();
    OrgDirectory &directory = OrgDirectory::instance();
    Hours read;
    const QList<EmployeeModel> staff = co_await directory.fetchEmployees();
    if (!ticket.current())
        co_return read;
    const QList<ServiceUserModel> clients = co_await directory.fetchClients();
    if (!ticket.current())
        co_return read;
    const QList<ShiftPattern> patterns = co_await reads.shiftPatterns();
    if (!ticket.current())
        co_return read;
    // Needs the clients and staff fetched above, so those reads have to come first.
    const RotaAssignments rota = co_await reads.rotaForAllSites(clients, from, staff, to);
    if (!ticket.current())
        co_return read;
    const OrganizationModel organisation = co_await directory.fetchOrganization();
    if (!ticket.current())
        co_return read;
    // Timesheets are a secondary source (off by default): a refused or failed read leaves the scheduled
    // hours standing and says why the payable ones are missing.
    const Partial<std::pair<QList<TimesheetPeriod>, bool>> sheets =
        co_await attempt(hoursApprovedSheets(&reads, from, to), u"Could not read the approved timesheets"_s);
    if (!ticket.current())
        co_return read;
    // A failed read counts as no timesheets and not truncated; timesheetsUnread is what tells this
    // apart from a range that really has none.
    const QList<TimesheetPeriod> approved = sheets ? sheets.get()->first : QList<TimesheetPeriod>();
    read.truncated = sheets && sheets.get()->second;
    read.timesheetsUnread = sheets.error();
    // Timesheets carry their own staff ids, so the directory translates each one before the hours
    // are summed per employee.
    const reportsrows::PayableHours payable = reportsrows::sumPayableHours(
        approved, [&directory](const QString &staffId) { return directory.firestoreEmployeeId(staffId); });
    read.rows =
        reportsrows::buildHoursWorkedRows(organisation.shiftPatternBreakMinutes(), staff, payable, rota, patterns);
    co_return read;
}

QCoro::Task<void> HoursWorkedTab::load()
{
    const ScreenLoad::Ticket ticket = beginLoad();
    const auto [from, to] = range();
    Partial<Hours> read = co_await attempt(readHours(ticket, from, to), u"Failed to load hours"_s);
    if (!ticket.current())
        co_return;
    if (!read) {
        // Rows of the earlier range go before the error is shown, so they cannot be exported or
        // printed under the new range.
        m_rows.clear();
        m_model->setRecords({});
        const QString message = u"Failed to load hours: "_s + read.error();
        loadFailed(ticket, message);
        SnackBar::show(this, message, SnackBar::Kind::error);
        co_return;
    }
    const QList<HoursWorkedRow> rows = read.get()->rows;
    const bool truncated = read.get()->truncated;
    const QString timesheetsUnread = read.get()->timesheetsUnread;
    m_rows = rows;
    m_truncated = truncated;
    m_timesheetsUnread = timesheetsUnread;
    // The total is appended to a copy. With two employees m_rows keeps two entries and the model
    // gets three, so the report builders, which receive m_rows, never take the total for an
    // employee.
    QList<HoursWorkedRow> shown = rows;
    if (!rows.isEmpty()) {
        const reportsrows::HoursWorkedTotals totals = reportsrows::hoursWorkedTotals(rows);
        shown.append(
            HoursWorkedRow{kHoursTotalId, u"Grand Total"_s, QString(), totals.scheduledHours, totals.payableHours});
    }
    m_model->setRecords(shown);
    m_note->setText(reportsrows::hoursWorkedNote(truncated, timesheetsUnread));
    // Judged by the employee rows; an empty list gets no total row either, so the "No employees"
    // text can appear instead of a lone total.
    loadDone(ticket, !rows.isEmpty());
    reportstab::fitColumns(m_table);
}

void HoursWorkedTab::exportCsv()
{
    // The truncation flag and the timesheet error go into the CSV builder with the rows, since the
    // on-screen note does not travel with the file.
    startExport({.stem = u"hours-worked"_s,
                 .noneText = u"No hours to export."_s,
                 .any = !m_rows.isEmpty(),
                 .headings = reportsrows::hoursWorkedHeaders(),
                 .records = [this] { return reportsrows::hoursWorkedCsvRows(m_rows, m_truncated, m_timesheetsUnread); },
                 .logText = u"Could not export the hours worked report"_s});
}

void HoursWorkedTab::print()
{
    PdfReportRequest request;
    request.title = u"Hours Worked"_s;
    request.subtitle = reportsrows::rangeText(range().first, range().second, u" - "_s);
    // The printed page has no note label, so the subtitle has to explain why payable hours are
    // missing.
    if (!m_timesheetsUnread.isEmpty())
        request.subtitle +=
            u" · payable hours not shown: the timesheets could not be read ("_s + m_timesheetsUnread + u")"_s;
    request.headers = reportsrows::hoursWorkedHeaders();
    request.sections = {PdfReportSection{QString(), reportsrows::buildHoursWorkedReportRows(m_rows)}};
    request.emptyMessage = u"No employees to report on."_s;
    startPrint(std::move(request), u"hours-worked"_s, u"Could not print the hours worked report"_s);
}
