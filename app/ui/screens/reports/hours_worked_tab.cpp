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
#include "app/ui/screens/reports/report_range_dialog.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using reportsrows::HoursWorkedRow;

namespace {

const QString kTotalId = u"\x01grand-total"_s;

bool isTotal(const HoursWorkedRow &row)
{
    return row.id == kTotalId;
}

} // namespace

HoursWorkedTab::HoursWorkedTab(ReportsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_range(reportsrows::monthOf(AppClock::today()))
    , m_rangeButton(reportstab::rangeButton(u"hours-range-button"_s, this))
    , m_print(new BusyAction(u"print"_s, u"Print Hours Worked"_s, this))
    , m_export(reportstab::exportButton(u"hours-export-button"_s, this))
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
    , m_load(nullptr)
{
    setObjectName(u"hoursWorkedTab"_s);
    m_model->setRoleData(Qt::FontRole, [](const HoursWorkedRow &r) {
        if (!isTotal(r))
            return QVariant();
        QFont bold;
        bold.setBold(true);
        return QVariant::fromValue(bold);
    });
    m_print->setObjectName(u"hours-print-action"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *filters = new QHBoxLayout();
    filters->addWidget(m_rangeButton, 1);
    filters->addSpacing(12);
    filters->addWidget(reportstab::printButton(m_print, u"hours-print-button"_s, this));
    filters->addSpacing(8);
    filters->addWidget(m_export);
    layout->addLayout(filters);

    auto *content = new QWidget();
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 8, 0, 0);
    contentLayout->addWidget(m_table, 1);
    m_note->setObjectName(u"hoursNote"_s);
    m_note->setProperty("role", u"note"_s);
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    contentLayout->addWidget(m_note);
    m_load = new ScreenLoad(content, {.emptyIcon = u"schedule"_s, .emptyTitle = u"No employees to report on."_s}, this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);
    refreshControls();
    load();
}

void HoursWorkedTab::setRange(const QDate &from, const QDate &to)
{
    m_range = {from, to};
    load();
}

QCoro::Task<void> HoursWorkedTab::pickRange()
{
    if (m_loading)
        co_return;
    QPointer<HoursWorkedTab> self(this);
    const QDate today = AppClock::today();
    const auto picked = co_await ReportRangeDialog::ask(this, m_range, today.addDays(-730), today.addDays(365));
    if (!self || !picked)
        co_return;
    setRange(picked->first, picked->second);
}

QCoro::Task<void> HoursWorkedTab::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_failed = false;
    refreshControls();
    const auto [from, to] = m_range;
    std::exception_ptr failure;
    QList<HoursWorkedRow> rows;
    bool truncated = false;
    try {
        OrgDirectory &directory = OrgDirectory::instance();
        const QList<EmployeeModel> staff = co_await directory.fetchEmployees();
        if (!ticket.current())
            co_return;
        const QList<ServiceUserModel> clients = co_await directory.fetchClients();
        if (!ticket.current())
            co_return;
        const QList<ShiftPattern> patterns = co_await m_source.shiftPatterns();
        if (!ticket.current())
            co_return;
        const RotaAssignments rota = co_await m_source.rotaForAllSites(clients, from, staff, to);
        if (!ticket.current())
            co_return;
        const OrganizationModel organisation = co_await directory.fetchOrganization();
        if (!ticket.current())
            co_return;
        const QList<TimesheetPeriod> sheets = co_await m_source.approvedTimesheets(from, to);
        if (!ticket.current())
            co_return;
        truncated = m_source.timesheetsTruncated();
        const reportsrows::PayableHours payable = reportsrows::sumPayableHours(
            sheets, [&directory](const QString &staffId) { return directory.firestoreEmployeeId(staffId); });
        rows =
            reportsrows::buildHoursWorkedRows(organisation.shiftPatternBreakMinutes(), staff, payable, rota, patterns);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket.current())
        co_return;
    m_loading = false;
    if (failure) {
        m_failed = true;
        m_rows.clear();
        m_model->setRecords({});
        const QString message = u"Failed to load hours: "_s + reportstab::failureText(failure);
        m_load->fail(ticket, message);
        SnackBar::show(this, message, SnackBar::Kind::error);
        refreshControls();
        co_return;
    }
    m_rows = rows;
    m_truncated = truncated;
    QList<HoursWorkedRow> shown = rows;
    if (!rows.isEmpty()) {
        const reportsrows::HoursWorkedTotals totals = reportsrows::hoursWorkedTotals(rows);
        shown.append(HoursWorkedRow{kTotalId, u"Grand Total"_s, QString(), totals.scheduledHours, totals.payableHours});
    }
    m_model->setRecords(shown);
    m_note->setText(reportsrows::hoursWorkedNote(truncated));
    m_load->finish(ticket, !rows.isEmpty());
    reportstab::fitColumns(m_table);
    refreshControls();
}

void HoursWorkedTab::refreshControls()
{
    m_rangeButton->setText(reportsrows::rangeText(m_range.first, m_range.second, u" — "_s));
    m_rangeButton->setEnabled(!m_loading);
    const bool ready = !m_loading && !m_failed;
    m_print->setAvailable(ready);
    if (!ScreenAction::isRunning(m_export))
        m_export->setEnabled(ready);
}

void HoursWorkedTab::exportCsv()
{
    if (m_loading || m_failed)
        return;
    if (m_rows.isEmpty()) {
        SnackBar::show(this, u"No hours to export."_s);
        return;
    }
    const QString fileName = u"hours-worked-"_s + m_range.first.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
    CsvRow headings;
    for (const QString &h : reportsrows::hoursWorkedHeaders())
        headings.append(h);
    const QList<CsvRow> records = reportsrows::hoursWorkedCsvRows(m_rows, m_truncated);
    ReportsSource *source = &m_source;
    const std::function<QCoro::Task<void>()> task = [source, fileName, headings, records]() -> QCoro::Task<void> {
        co_await source->exportCsv(fileName, headings, records);
    };
    ScreenAction::run(this, task,
                      {.logText = u"Could not export the hours worked report"_s, .messagePrefix = u"Export failed: "_s},
                      m_export);
}

void HoursWorkedTab::print()
{
    if (m_loading || m_failed)
        return;
    PdfReportRequest request;
    request.title = u"Hours Worked"_s;
    request.subtitle = reportsrows::rangeText(m_range.first, m_range.second, u" - "_s);
    request.headers = reportsrows::hoursWorkedHeaders();
    request.sections = {PdfReportSection{QString(), reportsrows::buildHoursWorkedReportRows(m_rows)}};
    request.emptyMessage = u"No employees to report on."_s;
    const QString fileName = u"hours-worked-"_s + m_range.first.toString(u"yyyy-MM-dd"_s) + u".pdf"_s;
    ReportsSource *source = &m_source;
    ScreenAction::printReport(
        this, request, fileName,
        [source](PdfReportRequest r, QString name) { return source->printReport(std::move(r), std::move(name)); },
        {.logText = u"Could not print the hours worked report"_s, .messagePrefix = u"Error generating PDF: "_s},
        m_print);
}
