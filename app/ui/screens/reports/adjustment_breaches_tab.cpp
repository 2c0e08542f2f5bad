/*
 * Loads the adjustment breaches of the chosen date range into a table, raises a banner for those
 * not overridden, and exports or prints them. RangeReportTab supplies the range, the buttons and
 * the load states. load() keeps its result in m_breaches, which the banner, the CSV and the PDF
 * are built from, and gives the model the same list for display. A load whose ticket is out of
 * date when its read returns changes nothing.
 */
#include "app/ui/screens/reports/adjustment_breaches_tab.h"

#include "app/base/app_clock.h"
#include "app/services/core/reports/reports_screen_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"

#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kReasonMaxWidth = 320;

} // namespace

AdjustmentBreachesTab::AdjustmentBreachesTab(ReportsSource &source, QWidget *parent)
    : RangeReportTab(source, u"breach"_s, u"Print Adjustment Breaches"_s, parent)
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
{
    setObjectName(u"adjustmentBreachesTab"_s);
    m_model->setRoleData(Qt::ForegroundRole, [](const AdjustmentBreach &b) {
        // The theme is asked inside the callback instead of being captured once, so the colour is
        // not frozen at construction. An invalid QVariant leaves an overridden row in the view's
        // default colour.
        return b.wasOverridden ? QVariant() : QVariant::fromValue(QBrush(ShellTheme::current().error));
    });
    // A long reason is cut short in its cell: the row's tooltip holds it whole, and the column takes the
    // width the others leave.
    m_model->setRoleData(Qt::ToolTipRole, [](const AdjustmentBreach &b) {
        // Without a reason the cell shows a dash, but the tooltip stays unset instead of repeating
        // the dash.
        return b.overrideReason ? QVariant(*b.overrideReason) : QVariant();
    });
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_banner->setObjectName(u"breach-unrecorded-banner"_s);
    m_banner->setProperty("role", u"error"_s);
    m_banner->setWordWrap(true);
    m_banner->hide();
    connect(printAction(), &QAction::triggered, this, [this] { print(); });
    connect(exportButton(), &QPushButton::clicked, this, [this] { exportCsv(); });
    mountBody(m_table,
              {.emptyIcon = u"accessibility"_s,
               .emptyTitle = u"No shift in this period was assigned against an agreed adjustment."_s},
              m_banner);
    // Comes last because load() uses the model and table set up above. The class is final, so the
    // virtual call lands in this class even during construction. The returned task is not awaited:
    // a QCoro task starts at once and carries on after its handle is dropped.
    load();
}

std::pair<QDate, QDate> AdjustmentBreachesTab::pickerBounds() const
{
    const int year = AppClock::today().year();
    // Whole years around the current one: in 2025 the bounds are 1 January 2019 and 1 January
    // 2026.
    return {QDate(year - 6, 1, 1), QDate(year + 1, 1, 1)};
}

QCoro::Task<void> AdjustmentBreachesTab::load()
{
    const ScreenLoad::Ticket ticket = beginLoad();
    const auto [from, to] = range();
    const Partial<QList<AdjustmentBreach>> read =
        co_await attempt(source().adjustmentBreaches(from, to), u"Could not load the adjustment breach report"_s);
    // Checked before the result is looked at, so neither the rows nor the error of an outdated
    // load can replace what a newer one shows.
    if (!ticket.current())
        co_return;
    if (!read) {
        // Both copies are emptied, otherwise the breaches of an earlier range would remain under
        // the new range's error.
        m_breaches.clear();
        m_model->setRecords({});
        loadFailed(ticket, u"Could not load the adjustment breach report: "_s + read.error());
        co_return;
    }
    const QList<AdjustmentBreach> &breaches = *read.get();
    // Stored before loadDone(), because controlsRefreshed() counts from m_breaches and must not
    // find the previous range there.
    m_breaches = breaches;
    m_model->setRecords(breaches);
    loadDone(ticket, !breaches.isEmpty());
    reportstab::fitColumns(m_table, kReasonMaxWidth);
}

void AdjustmentBreachesTab::controlsRefreshed(bool ready)
{
    // Until the data is ready the count is not taken at all; the empty text then hides the banner,
    // just as an empty text from the banner function does.
    const QString banner =
        ready ? reportsrows::unrecordedBreachBanner(reportsrows::unrecordedBreachCount(m_breaches)) : QString();
    m_banner->setText(banner);
    m_banner->setVisible(!banner.isEmpty());
}

void AdjustmentBreachesTab::exportCsv()
{
    // `any` is decided now, while `records` is a callback that builds the CSV rows from m_breaches
    // only when it is called.
    startExport({.stem = u"adjustment-breaches"_s,
                 .noneText = u"No adjustment breaches to export."_s,
                 .any = !m_breaches.isEmpty(),
                 .headings = reportsrows::adjustmentBreachHeaders(),
                 .records = [this] { return reportsrows::adjustmentBreachCsvRows(m_breaches); },
                 .logText = u"Could not export the adjustment breaches"_s});
}

void AdjustmentBreachesTab::print()
{
    PdfReportRequest request;
    request.title = u"Adjustment Breaches"_s;
    request.subtitle = reportsrows::adjustmentBreachSubtitle(range().first, range().second, m_breaches);
    request.headers = reportsrows::adjustmentBreachHeaders();
    request.sections = {PdfReportSection{QString(), reportsrows::buildAdjustmentBreachReportRows(m_breaches)}};
    request.landscape = true;
    request.emptyMessage = u"No shift in this period was assigned against an agreed adjustment."_s;
    startPrint(std::move(request), u"adjustment-breaches"_s, u"Could not print the adjustment breaches"_s);
}
