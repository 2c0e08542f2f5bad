#include "app/ui/screens/reports/adjustment_breaches_tab.h"

#include "app/base/app_clock.h"
#include "app/services/core/reports/reports_screen_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/reports/report_range_dialog.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReasonMaxWidth = 320;

} // namespace

AdjustmentBreachesTab::AdjustmentBreachesTab(ReportsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_range(reportsrows::monthOf(AppClock::today()))
    , m_rangeButton(reportstab::rangeButton(u"breach-range-button"_s, this))
    , m_print(new BusyAction(u"print"_s, u"Print Adjustment Breaches"_s, this))
    , m_export(reportstab::exportButton(u"breach-export-button"_s, this))
    , m_banner(new QLabel(this))
    , m_model(new RecordTableModel<AdjustmentBreach>(
          [](const AdjustmentBreach &b) { return b.id; },
          {{u"When"_s,
            [](const AdjustmentBreach &b) { return QVariant(reportsrows::breachDetectedText(b).value_or(u"—"_s)); },
            [](const AdjustmentBreach &b) { return QVariant(b.detectedAt.value_or(QDateTime())); }},
           {u"Worker"_s, [](const AdjustmentBreach &b) { return QVariant(reportsrows::breachWorker(b)); }},
           {u"Constraint"_s, [](const AdjustmentBreach &b) { return QVariant(reportsrows::breachConstraint(b)); }},
           {u"Overridden"_s,
            [](const AdjustmentBreach &b) { return QVariant(b.wasOverridden ? u"Yes"_s : u"No — not recorded"_s); }},
           {u"Reason"_s, [](const AdjustmentBreach &b) { return QVariant(b.overrideReason.value_or(u"—"_s)); }}},
          this))
    , m_table(reportstab::table(m_model, u"breachTable"_s, nullptr))
    , m_load(nullptr)
{
    setObjectName(u"adjustmentBreachesTab"_s);
    m_print->setObjectName(u"breach-print-action"_s);
    m_model->setRoleData(Qt::ForegroundRole, [](const AdjustmentBreach &b) {
        return b.wasOverridden ? QVariant() : QVariant::fromValue(QBrush(ShellTheme::current().error));
    });
    m_banner->setObjectName(u"breach-unrecorded-banner"_s);
    m_banner->setProperty("role", u"error"_s);
    m_banner->setWordWrap(true);
    m_banner->hide();
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *controls = new QHBoxLayout();
    controls->addWidget(m_rangeButton);
    controls->addSpacing(8);
    controls->addWidget(reportstab::printButton(m_print, u"breach-print-button"_s, this));
    controls->addSpacing(8);
    controls->addWidget(m_export);
    controls->addStretch(1);
    layout->addLayout(controls);
    layout->addWidget(m_banner);
    m_load = new ScreenLoad(m_table,
                            {.emptyIcon = u"accessibility"_s,
                             .emptyTitle = u"No shift in this period was assigned against an agreed adjustment."_s},
                            this);
    m_load->setRetry([this] { load(); });
    layout->addWidget(m_load, 1);
    refreshControls();
    load();
}

void AdjustmentBreachesTab::setRange(const QDate &from, const QDate &to)
{
    m_range = {from, to};
    load();
}

QCoro::Task<void> AdjustmentBreachesTab::pickRange()
{
    if (m_loading)
        co_return;
    QPointer<AdjustmentBreachesTab> self(this);
    const int year = AppClock::today().year();
    const auto picked = co_await ReportRangeDialog::ask(this, m_range, QDate(year - 6, 1, 1), QDate(year + 1, 1, 1));
    if (!self || !picked)
        co_return;
    setRange(picked->first, picked->second);
}

QCoro::Task<void> AdjustmentBreachesTab::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_failed = false;
    refreshControls();
    std::exception_ptr failure;
    QList<AdjustmentBreach> breaches;
    try {
        breaches = co_await m_source.adjustmentBreaches(m_range.first, m_range.second);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket.current())
        co_return;
    m_loading = false;
    if (failure) {
        m_failed = true;
        m_breaches.clear();
        m_model->setRecords({});
        m_load->fail(ticket, u"Could not load the adjustment breach report: "_s + reportstab::failureText(failure));
        refreshControls();
        co_return;
    }
    m_breaches = breaches;
    m_model->setRecords(breaches);
    m_load->finish(ticket, !breaches.isEmpty());
    reportstab::fitColumns(m_table, kReasonMaxWidth);
    refreshControls();
}

void AdjustmentBreachesTab::refreshControls()
{
    m_rangeButton->setText(reportsrows::rangeText(m_range.first, m_range.second, u" — "_s));
    m_rangeButton->setEnabled(!m_loading);
    const bool ready = !m_loading && !m_failed;
    m_print->setAvailable(ready);
    if (!ScreenAction::isRunning(m_export))
        m_export->setEnabled(ready);
    const QString banner =
        ready ? reportsrows::unrecordedBreachBanner(reportsrows::unrecordedBreachCount(m_breaches)) : QString();
    m_banner->setText(banner);
    m_banner->setVisible(!banner.isEmpty());
}

void AdjustmentBreachesTab::exportCsv()
{
    if (m_loading || m_failed)
        return;
    if (m_breaches.isEmpty()) {
        SnackBar::show(this, u"No adjustment breaches to export."_s);
        return;
    }
    const QString fileName = u"adjustment-breaches-"_s + m_range.first.toString(u"yyyy-MM-dd"_s) + u".csv"_s;
    CsvRow headings;
    for (const QString &h : reportsrows::adjustmentBreachHeaders())
        headings.append(h);
    const QList<CsvRow> records = reportsrows::adjustmentBreachCsvRows(m_breaches);
    ReportsSource *source = &m_source;
    const std::function<QCoro::Task<void>()> task = [source, fileName, headings, records]() -> QCoro::Task<void> {
        co_await source->exportCsv(fileName, headings, records);
    };
    ScreenAction::run(this, task,
                      {.logText = u"Could not export the adjustment breaches"_s, .messagePrefix = u"Export failed: "_s},
                      m_export);
}

void AdjustmentBreachesTab::print()
{
    if (m_loading || m_failed)
        return;
    PdfReportRequest request;
    request.title = u"Adjustment Breaches"_s;
    request.subtitle = reportsrows::adjustmentBreachSubtitle(m_range.first, m_range.second, m_breaches);
    request.headers = reportsrows::adjustmentBreachHeaders();
    request.sections = {PdfReportSection{QString(), reportsrows::buildAdjustmentBreachReportRows(m_breaches)}};
    request.landscape = true;
    request.emptyMessage = u"No shift in this period was assigned against an agreed adjustment."_s;
    const QString fileName = u"adjustment-breaches-"_s + m_range.first.toString(u"yyyy-MM-dd"_s) + u".pdf"_s;
    ReportsSource *source = &m_source;
    ScreenAction::printReport(
        this, request, fileName,
        [source](PdfReportRequest r, QString name) { return source->printReport(std::move(r), std::move(name)); },
        {.logText = u"Could not print the adjustment breaches"_s, .messagePrefix = u"Error generating PDF: "_s},
        m_print);
}
