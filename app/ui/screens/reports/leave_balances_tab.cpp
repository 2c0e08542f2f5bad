/*
 * Shows each employee's leave figures and keeps them current from two live values, the
 * organisation and the staff list. follow() subscribes to both, each arrival is stored in its
 * optional, and rebuild() makes the rows once both are present. An error from either side goes to
 * failed(), which empties the table until a retry calls follow() again. The same test, no failure
 * and both values present, decides whether the controls are enabled and whether export and print
 * run.
 */
#include "app/ui/screens/reports/leave_balances_tab.h"

#include "app/base/app_clock.h"
#include "app/models/employee_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QFont>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using reportsrows::LeaveBalanceRow;

namespace {

// Builds a right-aligned number column from a pointer to a member of the row. The first function
// gives the formatted text, the second the raw double, so the value is also available as a number:
// as text, "10" would order before "9".
RecordTableModel<LeaveBalanceRow>::Column figure(const QString &header, double LeaveBalanceRow::*field)
{
    return {header, [field](const LeaveBalanceRow &r) { return QVariant(reportfmt::formatReportNumber(r.*field)); },
            [field](const LeaveBalanceRow &r) { return QVariant(r.*field); }, Qt::AlignRight | Qt::AlignVCenter};
}

} // namespace

// boldColumn() gets index 5, which counted from zero, as Qt models do, is Remaining; a column
// inserted before it means changing that number too. m_load starts as null because ScreenLoad
// wraps the finished table, and is created in the body before follow() first uses it.
LeaveBalancesTab::LeaveBalancesTab(ReportsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_includeExpired(new QCheckBox(u"Include expired staff"_s, this))
    , m_print(new BusyAction(u"print"_s, u"Print Leave Balances"_s, this))
    , m_export(reportstab::exportButton(u"leave-export-button"_s, this))
    , m_model(new RecordTableModel<LeaveBalanceRow>(
          [](const LeaveBalanceRow &r) { return r.id; },
          {{u"Employee"_s, [](const LeaveBalanceRow &r) { return QVariant(r.name); }},
           {u"Unit"_s, [](const LeaveBalanceRow &r) { return QVariant(r.unit); }},
           figure(u"Entitlement"_s, &LeaveBalanceRow::entitlement),
           figure(u"Carried Over"_s, &LeaveBalanceRow::carriedOver),
           figure(u"Taken"_s, &LeaveBalanceRow::taken),
           figure(u"Remaining"_s, &LeaveBalanceRow::remaining)},
          this))
    , m_table(reportstab::table(reportstab::boldColumn(m_model, 5, this), u"leaveTable"_s, nullptr))
    , m_load(nullptr)
{
    setObjectName(u"leaveBalancesTab"_s);
    m_includeExpired->setObjectName(u"leave-include-expired"_s);
    m_print->setObjectName(u"leave-print-action"_s);
    connect(m_includeExpired, &QCheckBox::toggled, this, [this](bool on) { setIncludeExpired(on); });
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(reportstab::bar(
        {m_includeExpired, reportstab::printButton(m_print, u"leave-print-button"_s, this), m_export}, this));
    m_load = new ScreenLoad(m_table,
                            {.emptyIcon = u"beach_access"_s,
                             .emptyTitle = u"No employees to report on."_s,
                             .errorTitle = u"This report could not be loaded."_s,
                             .errorMessage = u"Reopen this screen to try again. The figures are not zero — they are "
                                             u"unknown."_s},
                            this);
    // Retry goes through follow() and not rebuild(), because after a failure m_failed blocks
    // rebuilding and new subscriptions are needed.
    m_load->setRetry([this] { follow(); });
    layout->addWidget(m_load, 1);
    follow();
}

void LeaveBalancesTab::follow()
{
    // A new pair of subscriptions; values of the old pair are ignored from now on.
    const quint64 generation = ++m_generation;
    // Both are emptied so that rebuild() waits for the new pair and does not combine a fresh value
    // with one from the old subscriptions.
    m_staff.reset();
    m_organisation.reset();
    m_failed = false;
    m_load->begin();
    refreshControls();
    using Follows = std::pair<LiveValue<OrganizationModel> *, LiveValue<QList<EmployeeModel>> *>;
    // Subscribing happens synchronously, so a failure here is reported at once and no signal is
    // connected.
    const Partial<Follows> follows = attemptNow<Follows>(
        [this] {
            return Follows{m_source.liveOrganization(this), OrgDirectory::instance().liveEmployees(this)};
        },
        u"Could not follow the organisation and the staff"_s);
    if (!follows) {
        failed(follows.error());
        return;
    }
    LiveValue<OrganizationModel> *organisation = follows.get()->first;
    LiveValue<QList<EmployeeModel>> *staff = follows.get()->second;
    const auto takeOrganisation = [this, generation, organisation] {
        if (generation != m_generation)
            return;
        m_organisation = organisation->value();
        rebuild();
    };
    const auto takeStaff = [this, generation, staff] {
        if (generation != m_generation)
            return;
        m_staff = staff->value();
        rebuild();
    };
    const auto fail = [this, generation](const QString &error) {
        if (generation == m_generation)
            failed(error);
    };
    // Signals are connected first and the present state is read afterwards. A value or error that
    // was there before the connection sends no signal for it, and without the checks below the tab
    // would go on waiting.
    connect(organisation, &LiveValueSignals::changed, this, takeOrganisation);
    connect(organisation, &LiveValueSignals::failed, this, fail);
    connect(staff, &LiveValueSignals::changed, this, takeStaff);
    connect(staff, &LiveValueSignals::failed, this, fail);
    if (organisation->hasFailed())
        return failed(organisation->error());
    if (staff->hasFailed())
        return failed(staff->error());
    // With both values already present, the first call only stores the organisation, as rebuild()
    // returns without staff; the second call then builds the rows.
    if (organisation->hasValue())
        takeOrganisation();
    if (staff->hasValue())
        takeStaff();
}

void LeaveBalancesTab::failed(const QString &error)
{
    // Stays set until follow() runs again. Should the other live value still change, it is stored,
    // but rebuild() returns early and the error remains on screen.
    m_failed = true;
    m_rows.clear();
    m_model->setRecords({});
    // fail() wants a ticket, and a live error arrives outside any load begun here, so one is drawn
    // on the spot; rebuild() does the same for finish().
    m_load->fail(m_load->beginQuiet(), error);
    refreshControls();
}

void LeaveBalancesTab::rebuild()
{
    if (m_failed || !m_staff || !m_organisation)
        return;
    m_rows = reportsrows::buildLeaveBalanceRows(*m_staff, m_organisation->holidayUnit(), m_includeExpired->isChecked());
    m_model->setRecords(m_rows);
    // Read before finish() changes the state. Columns are fitted only when content replaces
    // another state, so a live update to a table already on show leaves its widths alone.
    const bool first = m_load->state() != ScreenLoad::State::content;
    m_load->finish(m_load->beginQuiet(), !m_rows.isEmpty());
    if (first)
        reportstab::fitColumns(m_table);
    refreshControls();
}

void LeaveBalancesTab::setIncludeExpired(bool include)
{
    // Serves both the check box and callers in code. A differing value is put into the box, whose
    // toggled signal calls this method again with the two now equal, so the rows are rebuilt once
    // and not twice.
    if (m_includeExpired->isChecked() != include) {
        m_includeExpired->setChecked(include); // toggled comes back here
        return;
    }
    rebuild();
}

void LeaveBalancesTab::refreshControls()
{
    const bool ready = !m_failed && m_staff && m_organisation;
    m_print->setAvailable(ready);
    // A live update can arrive in the middle of an export; the button is then left as it is, so
    // the update does not enable it for a second click.
    if (!ScreenAction::isRunning(m_export))
        m_export->setEnabled(ready);
}

void LeaveBalancesTab::exportCsv()
{
    // Repeats the readiness test of refreshControls(), so a direct call does not report "no leave
    // balances" while the figures are simply unknown.
    if (m_failed || !m_staff || !m_organisation)
        return;
    if (m_rows.isEmpty()) {
        SnackBar::show(this, u"No leave balances to export."_s);
        return;
    }
    const QString fileName = u"leave-balances-"_s + DateText::format(AppClock::today(), DateText::IsoMonth) + u".csv"_s;
    QList<CsvRow> records;
    // Uses the same row builder as print(), so the CSV and the PDF carry the same figures.
    for (const ReportRow &row : reportsrows::buildLeaveBalanceReportRows(m_rows))
        records.append(reportstab::csvRecord(row));
    reportstab::exportRows(
        this, m_export, m_source, fileName, reportstab::csvRecord(reportsrows::leaveBalanceHeaders()), records,
        {.logText = u"Could not export the leave balances"_s, .messagePrefix = u"Export failed: "_s});
}

void LeaveBalancesTab::print()
{
    if (m_failed || !m_staff || !m_organisation)
        return;
    PdfReportRequest request;
    request.title = u"Leave Balances"_s;
    request.subtitle = reportsrows::leaveBalanceSubtitle(m_rows.size(), m_includeExpired->isChecked());
    request.headers = reportsrows::leaveBalanceHeaders();
    request.sections = {PdfReportSection{QString(), reportsrows::buildLeaveBalanceReportRows(m_rows)}};
    request.organization = *m_organisation;
    request.emptyMessage = u"No employees to report on."_s;
    const QString fileName = u"leave-balances-"_s + DateText::format(AppClock::today(), DateText::IsoMonth) + u".pdf"_s;
    // The task captures the source pointer and copies of the request and file name, not the tab's
    // own fields, so a live update after the click does not alter the report being printed.
    ReportsSource *source = &m_source;
    const std::function<QCoro::Task<void>()> task = [source, request, fileName] {
        return source->printReport(request, fileName);
    };
    ScreenAction::run(
        this, task, {.logText = u"Could not print the leave balances"_s, .messagePrefix = u"Error generating PDF: "_s},
        m_print);
}
