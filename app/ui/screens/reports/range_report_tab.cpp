/*
 * Carries a report tab through its working life: a range of days, a load that fills the body, then
 * an export or a print of what was loaded. A derived class calls mountBody() before its first
 * load, because that creates the ScreenLoad beginLoad() needs. Its load() takes a ticket from
 * beginLoad() and hands it back to loadDone() or loadFailed(). m_loading and m_failed together
 * decide whether the tab is ready, and refreshControls() turns that into the state of the buttons.
 */
#include "app/ui/screens/reports/range_report_tab.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/reports_screen_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/reports/report_range_dialog.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

RangeReportTab::RangeReportTab(ReportsSource &source, const QString &prefix, const QString &printToolTip,
                               QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_range(reportsrows::monthOf(AppClock::today()))
    , m_rangeButton(reportstab::rangeButton(prefix + u"-range-button"_s, this))
    , m_print(new BusyAction(u"print"_s, printToolTip, this))
    , m_export(reportstab::exportButton(prefix + u"-export-button"_s, this))
    , m_layout(new QVBoxLayout(this))
{
    m_print->setObjectName(prefix + u"-print-action"_s);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });
    m_layout->setContentsMargins(16, 12, 16, 12);
    m_layout->addWidget(reportstab::bar(
        {m_rangeButton, reportstab::printButton(m_print, prefix + u"-print-button"_s, this), m_export}, this));
    // m_loading starts out true, so the range, print and export buttons stay off until a first
    // load ends. Called from this constructor, the virtual controlsRefreshed() is the base one; a
    // derived override is not reached yet.
    refreshControls();
}

RangeReportTab::~RangeReportTab() = default;

void RangeReportTab::mountBody(QWidget *content, const ScreenLoad::Texts &texts, QWidget *above)
{
    if (above)
        m_layout->addWidget(above);
    m_load = new ScreenLoad(content, texts, this);
    m_load->setRetry([this] { load(); });
    m_layout->addWidget(m_load, 1);
}

void RangeReportTab::setRange(const QDate &from, const QDate &to)
{
    m_range = {from, to};
    load();
}

QCoro::Task<void> RangeReportTab::pickRange()
{
    if (m_loading)
        co_return;
    // The tab may be destroyed while the dialog is open, so `self` is checked after the wait
    // before any member is touched.
    QPointer<RangeReportTab> self(this);
    const auto [first, last] = pickerBounds();
    const auto picked = co_await ReportRangeDialog::ask(this, m_range, first, last);
    if (!self || !picked)
        co_return;
    setRange(picked->first, picked->second);
}

ScreenLoad::Ticket RangeReportTab::beginLoad()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    m_failed = false;
    refreshControls();
    return ticket;
}

void RangeReportTab::loadFailed(const ScreenLoad::Ticket &ticket, const QString &message)
{
    // If load A is overtaken by load B, A's late failure ends here: m_loading must stay true for
    // B, and A's error must not cover B's page.
    if (!ticket.current())
        return;
    m_loading = false;
    m_failed = true;
    m_load->fail(ticket, message);
    refreshControls();
}

void RangeReportTab::loadDone(const ScreenLoad::Ticket &ticket, bool any)
{
    if (!ticket.current())
        return;
    // m_failed needs no reset, since beginLoad() cleared it; dropping m_loading is enough to make
    // the tab ready.
    m_loading = false;
    m_load->finish(ticket, any);
    refreshControls();
}

void RangeReportTab::refreshControls()
{
    m_rangeButton->setText(reportsrows::rangeText(m_range.first, m_range.second, u" — "_s));
    m_rangeButton->setEnabled(!m_loading);
    const bool ready = isReady();
    m_print->setAvailable(ready);
    // A running export controls its own button, so a refresh in the meantime must not switch it
    // back on.
    if (!ScreenAction::isRunning(m_export))
        m_export->setEnabled(ready);
    controlsRefreshed(ready);
}

// The last day is not part of the name: with one stem, 3 to 9 March and 3 to 31 March give the
// same file name.
QString RangeReportTab::fileName(const QString &stem, const QString &extension) const
{
    return stem + u'-' + DateText::format(m_range.first, DateText::IsoDay) + u'.' + extension;
}

void RangeReportTab::startExport(const Export &job)
{
    if (!isReady())
        return;
    // Checked before job.records() is called, so the records are not built when there is nothing
    // to write.
    if (!job.any) {
        SnackBar::show(this, job.noneText);
        return;
    }
    reportstab::exportRows(this, m_export, m_source, fileName(job.stem, u"csv"_s), reportstab::csvRecord(job.headings),
                           job.records(), {.logText = job.logText, .messagePrefix = u"Export failed: "_s});
}

void RangeReportTab::startPrint(PdfReportRequest request, const QString &stem, const QString &logText)
{
    if (!isReady())
        return;
    ScreenAction::printReport(this, std::move(request), fileName(stem, u"pdf"_s), ScreenAction::printerOf(m_source),
                              {.logText = logText, .messagePrefix = u"Error generating PDF: "_s}, m_print);
}
