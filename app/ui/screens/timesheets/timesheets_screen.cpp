/*
 * Shows the timesheets and pay records of one date range on two tabs and lets the user generate,
 * discard, export and print them. Construction builds both lists and ends in bootstrap(), which
 * reads the two feature switches and then calls load(); until they are read, load() returns at
 * once. Generating, discarding and exporting raise m_busy, call m_source and finish with another
 * load(), so the rows come from the source and not from local edits. Export states of pay periods
 * travel separately: painting the pay list triggers their fetch, and the header rows read them
 * from a cache keyed by period.
 */
#include "app/ui/screens/timesheets/timesheets_screen.h"

#include "app/base/app_clock.h"
#include "app/models/attendance/accounting_status.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/core/date_text.h"
#include "app/services/core/timesheets/accounting_texts.h"
#include "app/services/core/reports/time_pay_report_rows.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/core/timesheets/timesheet_format.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kSwitchedOffHint = u"An admin can turn them on in Admin Settings → Optional features."_s;

// `what` is the plural noun in the middle of the sentence, as in "Showing the first 1000
// timesheets only". The 1000 is plain wording: nothing here ties it to the limit behind the
// source's truncated flags, so a change of that limit has to be made here too.
QString screenBanner(const QString &what)
{
    return u"Showing the first 1000 "_s + what
           + u" only. There are more in this date range — narrow the dates to see them. Anything printed or "
             u"totalled from this screen covers these 1000."_s;
}

// A missing date gives an empty string, so the date buttons can use this as their wording whether
// or not a date is chosen.
QString screenFullDay(const std::optional<QDate> &date)
{
    return date ? DateText::format(*date, DateText::Day, DateText::British) : QString();
}

// The label belongs to `parent`, so callers never delete it. Plain text format keeps Qt from
// guessing that a text is rich text and rendering its markup.
QLabel *screenNote(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// A null `source` selects the shared one. Only a reference is kept, so a source passed in must
// outlive the screen. `now` fixes both the first range, the last complete week, and the latest
// date that can be picked.
TimesheetsScreen::TimesheetsScreen(QDateTime now, QWidget *parent, TimesheetsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : TimesheetsSource::shared())
    , m_range(timesheet_texts::lastCompleteWeekFor(now))
    , m_tabs(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
    , m_start(new DateChoiceButton(u"timesheetsFrom"_s, this))
    , m_end(new DateChoiceButton(u"timesheetsTo"_s, this))
{
    setObjectName(u"timesheetsScreen"_s);
    setScreenTitle(u"Timesheets & Pay"_s);
    m_refresh = new QAction(ShellIcons::icon(u"schedule"_s, palette().color(QPalette::WindowText)), u"Refresh"_s, this);
    m_refresh->setObjectName(u"timesheetsRefresh"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    m_print =
        new QAction(ShellIcons::icon(u"print"_s, palette().color(QPalette::WindowText)), u"Print Timesheets"_s, this);
    m_print->setObjectName(u"timesheetsPrint"_s);
    m_print->setToolTip(u"Print Timesheets"_s);
    connect(m_print, &QAction::triggered, this, [this] { printReport(); });
    setScreenActions({m_print, m_refresh});

    // Both buttons get the same bounds. They do not limit each other; a start after the end is
    // settled in the dateChanged handlers below.
    const QDate earliest(2020, 1, 1), latest = now.date().addDays(365);
    const auto wording = [](const std::optional<QDate> &d) { return screenFullDay(d); };
    for (DateChoiceButton *button : {m_start, m_end}) {
        button->setBounds(earliest, latest);
        button->setWording(wording);
    }
    // The first dates are set before dateChanged is connected, so filling the buttons cannot start
    // a load while the lists do not exist yet.
    m_start->setDate(m_range.start);
    m_end->setDate(m_range.end);
    connect(m_start, &DateChoiceButton::dateChanged, this, [this] {
        // The date just picked wins and the other end gives way. With a range of 3 to 9 March,
        // picking 12 March as start gives max(12, 9) = 12, so the range becomes 12 to 12 March.
        if (m_start->date())
            setRange(*m_start->date(), std::max(*m_start->date(), m_range.end));
    });
    connect(m_end, &DateChoiceButton::dateChanged, this, [this] {
        // The mirror case: with 3 to 9 March, picking 1 March as end gives min(3, 1) = 1, so the
        // range becomes 1 to 1 March and never runs backwards.
        if (m_end->date())
            setRange(std::min(m_range.start, *m_end->date()), *m_end->date());
    });

    m_tabs->setObjectName(u"timesheetsTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    // The order of the tabs must match the order in which the pages are added to m_pages, as the
    // index is passed straight on. showActions() and printReport() also take index 0 to be the
    // timesheets.
    m_tabs->addTab(u"Timesheets"_s);
    m_tabs->addTab(u"Pay records"_s);
    // Connected only after the tabs are added: QTabBar emits currentChanged for its first tab, and
    // showActions() would then run before m_progress is created.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { showActions(); });

    auto *rangeRow = new QHBoxLayout;
    rangeRow->setContentsMargins(16, 4, 16, 4);
    auto *dash = new QLabel(u"–"_s, this);
    rangeRow->addWidget(m_tabs);
    rangeRow->addStretch(1);
    rangeRow->addWidget(m_start);
    rangeRow->addWidget(dash);
    rangeRow->addWidget(m_end);
    bodyLayout()->addLayout(rangeRow);
    m_progress = new QLabel(this);
    m_progress->setProperty("role", u"thinProgress"_s);
    m_progress->hide();
    bodyLayout()->addWidget(m_progress);

    // Timesheets.
    m_timesheets = new RecordListPane<TimesheetPeriod>(
        [](const TimesheetPeriod &p) { return p.id; },
        {{u"Staff"_s, [](const TimesheetPeriod &p) { return QVariant(timesheet_texts::staffNameOr(p.staffName)); }}},
        {.objectName = u"timesheetList"_s,
         .texts = {.emptyIcon = u"receipt_long"_s, .emptyTitle = u"No timesheets for these dates yet."_s}},
        this);
    auto *sheets = m_timesheets->model();
    sheets->setRoleData(TileRoles::subtitle, [](const TimesheetPeriod &p) {
        return QVariant(timesheet_texts::periodRowLines(p).join(u'\n'));
    });
    // Every row keeps the line for the hours still needed, blank when none are, so all rows are one height.
    sheets->setRoleData(TileRoles::accent, [](const TimesheetPeriod &p) {
        const QString line = timesheet_texts::needsHoursLine(p);
        return QVariant(line.isEmpty() ? u" "_s : line);
    });
    sheets->setRoleData(TileRoles::accentTones,
                        [](const TimesheetPeriod &) { return QVariant(QStringList{u"error"_s}); });
    sheets->setRoleData(TileRoles::trailing,
                        [](const TimesheetPeriod &p) { return QVariant(timesheet_status::label(p.status)); });
    sheets->setRoleData(TileRoles::chevron, [](const TimesheetPeriod &) { return QVariant(true); });
    // Reads m_busy each time the row is asked for, so the model holds no copy of it; setBusy() has
    // to repaint the list for a change to show.
    sheets->setRoleData(TileRoles::disabled, [this](const TimesheetPeriod &) { return QVariant(m_busy); });
    m_timesheets->load()->setRetry([this] { load(); });
    connect(m_timesheets, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto period = m_timesheets->recordAt(row); period && !m_busy)
            openTimesheet(*period);
    });

    // Pay records, one card per pay period: a header with the period's export state, then its records.
    m_pay = new RecordListPane<PayListRow>(
        [](const PayListRow &r) {
            // A header has no record to take an id from, so it uses its period key. The "period:"
            // prefix keeps such ids apart from record ids in the same list.
            return r.record ? r.record->id : u"period:"_s + timesheet_texts::periodKey(r.start, r.end);
        },
        {{u"Staff"_s,
          [](const PayListRow &r) {
              if (!r.record) {
                  return QVariant(DateText::format(r.start, DateText::Day, DateText::British) + u" – "_s
                                  + DateText::format(r.end, DateText::Day, DateText::British));
              }
              return QVariant(timesheet_texts::staffNameOr(r.record->staffName));
          }}},
        {.objectName = u"payRecordList"_s,
         .texts = {.emptyIcon = u"payments"_s,
                   .emptyTitle = u"No pay records for these dates yet."_s,
                   .emptyMessage = u"Pay is computed from APPROVED timesheets only."_s}},
        this);
    auto *pay = m_pay->model();
    pay->setRoleData(TileRoles::shaded, [](const PayListRow &r) { return QVariant(r.isHeader()); });
    pay->setRoleData(TileRoles::subtitle, [](const PayListRow &row) {
        if (!row.record)
            return QVariant();
        const PayRecord &r = *row.record;
        QString minutes = u"Standard "_s + TimesheetFormat::duration(r.standardMinutes);
        if (r.overtimeMinutes > 0)
            minutes += u" · Overtime "_s + TimesheetFormat::duration(r.overtimeMinutes);
        return QVariant(DateText::format(r.periodStart, DateText::DayMonth, DateText::British) + u" – "_s
                        + DateText::format(r.periodEnd, DateText::DayMonth, DateText::British) + u'\n' + minutes);
    });
    // Gives up to two lines, allowance first and provisional overtime second. The accentTones
    // callback below repeats the same conditions in the same order, because tones are matched to
    // lines by position: a record with both needs "subdued" then "warning". Change the two
    // together.
    pay->setRoleData(TileRoles::accent, [](const PayListRow &row) {
        QStringList lines;
        if (const auto &r = row.record) {
            if (r->grossPayPence && r->allowancePence > 0)
                lines << u"+ "_s + TimesheetFormat::money(r->allowancePence, r->currency) + u" allowance"_s;
            if (r->overtimeProvisional)
                lines << u"Overtime provisional — this period shares a week with a timesheet that is not approved "
                         u"yet. Regenerate after it is approved."_s;
        }
        return QVariant(lines.join(u'\n'));
    });
    pay->setRoleData(TileRoles::accentTones, [](const PayListRow &row) {
        QStringList tones;
        if (const auto &r = row.record) {
            if (r->grossPayPence && r->allowancePence > 0)
                tones << u"subdued"_s;
            if (r->overtimeProvisional)
                tones << u"warning"_s;
        }
        return QVariant(tones);
    });
    // A header shows its export state: "…" until it is known, "Exported 5 Mar", or the export action.
    pay->setRoleData(TileRoles::trailing, [this](const PayListRow &row) {
        if (const auto &r = row.record)
            return QVariant(r->grossPayPence ? TimesheetFormat::money(r->grossPayPence, r->currency)
                                             : u"No pay rate set"_s);
        // Three answers are told apart. An empty outer optional means not known yet and shows "…";
        // an empty inner one means the state could not be read and shows nothing, as does an
        // organisation that is not connected; otherwise the state itself decides the text.
        const auto status = periodStatus(row.start, row.end);
        if (!status)
            return QVariant(u"…"_s);
        if (!*status || !(*status)->connected)
            return QVariant();
        const AccountingStatus &s = **status;
        if (s.exported == true) // the date as the server sent it, not moved to local time
            return QVariant(u"Exported "_s
                            + (s.exportedAt
                                   ? DateText::format(s.exportedAt->date(), DateText::DayMonth, DateText::British)
                                   : QString()));
        return QVariant(u"Export to "_s + accounting_texts::exportProviderName(s.provider));
    });
    // A record can be discarded; a header offers the export only while exportableStatus() has a
    // value. Icon, tip and colour come from separate callbacks, so another button needs an entry
    // in each of them at the same position.
    pay->setRoleData(TileRoles::buttons, [this](const PayListRow &row) {
        if (row.record)
            return QVariant(QStringList{u"delete"_s});
        return QVariant(exportableStatus(row) ? QStringList{u"cloud_upload"_s} : QStringList{});
    });
    pay->setRoleData(TileRoles::buttonTips, [this](const PayListRow &row) {
        if (row.record)
            return QVariant(QStringList{u"Discard pay record"_s});
        const auto status = exportableStatus(row);
        return QVariant(status ? QStringList{u"Export to "_s + accounting_texts::exportProviderName(status->provider)}
                               : QStringList{});
    });
    pay->setRoleData(TileRoles::buttonColors, [](const PayListRow &row) {
        return QVariant(QStringList{row.record ? u"error"_s : u"primary"_s});
    });
    // A header's button can be visible but disabled: exportableStatus() decides whether it
    // appears, canExport() whether it can be used.
    pay->setRoleData(TileRoles::disabled, [this](const PayListRow &row) {
        if (row.record)
            return QVariant(m_busy);
        const auto status = exportableStatus(row);
        return QVariant(m_busy || !status || !status->canExport());
    });
    m_pay->load()->setRetry([this] { load(); });
    m_pay->list()->setUniformItemSizes(false); // headers, and a provisional overtime note, differ in height
    // A scroll area paints on its viewport, so the paint events that eventFilter() waits for
    // arrive there and not at the list itself.
    m_pay->list()->viewport()->installEventFilter(this);
    if (auto *delegate = qobject_cast<TileRowDelegate *>(m_pay->list()->itemDelegate()))
        connect(delegate, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
            // The delegate hands over an index of the proxy model, while recordAt() takes a source
            // row. Without the mapping a sorted or filtered list could act on a different record.
            // The button number is ignored because no row has more than one.
            const auto row = m_pay->recordAt(m_pay->proxy()->mapToSource(index).row());
            if (!row || m_busy)
                return;
            if (row->record) {
                discardPayRecord(*row->record);
                return;
            }
            // The state is looked up again at the click, since it may have changed after the row
            // was painted.
            if (const auto status = exportableStatus(*row); status && status->canExport())
                exportPeriod(row->start, row->end);
        });

    m_timesheetsOff =
        screenNote(u"Timesheets are switched off for this organisation.\n"_s + kSwitchedOffHint, "timesheetsOff", this);
    m_payOff =
        screenNote(u"Pay records are switched off for this organisation.\n"_s + kSwitchedOffHint, "payOff", this);
    m_timesheetsBanner = screenNote(screenBanner(u"timesheets"_s), "timesheetsBanner", this);
    m_payBanner = screenNote(screenBanner(u"pay records"_s), "payBanner", this);
    // screenNote() centres its text, which suits the notes that fill a page; the banners sit above
    // a list and are aligned left instead.
    for (QLabel *banner : {m_timesheetsBanner, m_payBanner}) {
        banner->setProperty("role", u"warningBanner"_s);
        banner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_generate = new QPushButton(u"Generate timesheets"_s, this);
    m_generate->setObjectName(u"generateTimesheets"_s);
    m_generate->setProperty("variant", u"filled"_s);
    connect(m_generate, &QPushButton::clicked, this, [this] { generateTimesheets(); });
    m_generatePay = new QPushButton(u"Generate pay records"_s, this);
    m_generatePay->setObjectName(u"generatePayRecords"_s);
    m_generatePay->setProperty("variant", u"filled"_s);
    connect(m_generatePay, &QPushButton::clicked, this, [this] { generatePayRecords(); });

    m_pages->addWidget(tabPage(m_timesheetsOff, m_timesheetsBanner, m_generate, m_timesheets));
    QWidget *payPage = tabPage(m_payOff, m_payBanner, m_generatePay, m_pay);
    m_pages->addWidget(payPage);
    bodyLayout()->addWidget(m_pages, 1);
    // bootstrap() comes last because a QCoro task starts running as soon as it is called, up to
    // its first wait, and it uses the list panes straight away. The two calls before it put the
    // widgets in a consistent state for the time until the switches arrive.
    showSwitches();
    showActions();
    bootstrap();
}

TimesheetsScreen::~TimesheetsScreen() = default;

// Registers a factory, so the clock is read when a screen is opened and not at registration; each
// new screen starts on the last complete week of that moment. No source is passed, which selects
// the shared one.
void TimesheetsScreen::registerForTimesheets()
{
    ScreenRegistry::registerScreen(AppScreen::timesheets, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new TimesheetsScreen(AppClock::now(), parent);
    });
}

// Stacks the note, the banner, the action and the list on one page; adding them to the layout also
// moves them from the screen to that page. The note and the list both stretch, which works because
// showSwitches() shows just one of them at a time.
QWidget *TimesheetsScreen::tabPage(QLabel *off, QLabel *banner, QPushButton *action, QWidget *pane)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(off, 1);
    layout->addWidget(banner);
    banner->hide();
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(action);
    layout->addLayout(row);
    layout->addWidget(pane, 1);
    return page;
}

// Banners are only hidden here and never shown, because whether a list was cut short is known to
// load() alone.
void TimesheetsScreen::showSwitches()
{
    m_timesheetsOff->setVisible(!m_timesheetsOn);
    m_timesheets->setVisible(m_timesheetsOn);
    m_generate->setVisible(m_timesheetsOn);
    m_payOff->setVisible(!m_payOn);
    m_pay->setVisible(m_payOn);
    m_generatePay->setVisible(m_payOn);
    if (!m_timesheetsOn)
        m_timesheetsBanner->hide();
    if (!m_payOn)
        m_payBanner->hide();
}

// Callers must pair setBusy(true) with setBusy(false) once their work ends, on failure too, or the
// buttons, dates and rows stay locked. Disabling the date buttons also keeps the user from
// changing the range while a generation for it is running.
void TimesheetsScreen::setBusy(bool busy)
{
    m_busy = busy;
    // The list type is spelled out because the pointers have different classes, from which the
    // loop could not deduce a common type.
    for (QWidget *w : std::initializer_list<QWidget *>{m_generate, m_generatePay, m_start, m_end})
        w->setEnabled(!busy);
    showActions();
    // Rows read m_busy when they are drawn, and nothing in the models has changed, so both lists
    // must be told to repaint.
    m_timesheets->list()->viewport()->update();
    m_pay->list()->viewport()->update();
    refreshPeriodHeaders();
}

void TimesheetsScreen::showActions()
{
    const bool sheetsTab = m_tabs->currentIndex() == 0;
    m_print->setText(sheetsTab ? u"Print Timesheets"_s : u"Print Pay Records"_s);
    m_print->setToolTip(m_print->text());
    // Printing does not block a refresh: the report is built from copied rows before the first
    // wait, so a reload cannot alter it. The progress line follows m_busy and m_printing but not
    // m_loading.
    m_print->setEnabled(!m_loading && !m_busy && !m_printing);
    m_refresh->setEnabled(!m_loading && !m_busy);
    m_progress->setVisible(m_busy || m_printing);
}

QCoro::Task<void> TimesheetsScreen::printReport()
{
    // Waiting for m_loading keeps rows and dates together: during a load m_range may already hold
    // the new dates while the list still has the old rows.
    if (m_printing || m_loading || m_busy)
        co_return;
    // The tab is read once, so the checks and the report agree on it even if the user switches
    // tabs while the report is being made.
    const bool sheetsTab = m_tabs->currentIndex() == 0;
    if (!(sheetsTab ? m_timesheetsOn : m_payOn)) {
        SnackBar::show(this, u"Cannot print - this is switched off for this organisation."_s, SnackBar::Kind::error,
                       4000);
        co_return;
    }
    if (sheetsTab ? m_timesheetsFailed : m_payFailed) {
        SnackBar::show(this, u"Cannot print - these dates could not be loaded. Retry first."_s, SnackBar::Kind::error,
                       4000);
        co_return;
    }
    QPointer<TimesheetsScreen> self(this);
    m_printing = true;
    showActions();
    // Not const, so that the request and the file name can be moved into the printer call instead
    // of being copied.
    auto [request, fileName] = printRequest(sheetsTab);
    const ScreenAction::Printer printer = ScreenAction::printerOf(m_source);
    co_await ScreenAction::printReport(
        this, std::move(request), std::move(fileName), printer,
        {.logText = u"Error generating PDF"_s, .messagePrefix = u"Error generating PDF: "_s});
    if (!self)
        co_return;
    m_printing = false;
    showActions();
}

// Takes what the lists hold now and asks the server for nothing, so a truncated list gives a
// truncated report; the flag goes to the subtitle for that reason. The file name carries only the
// start of the range.
std::pair<PdfReportRequest, QString> TimesheetsScreen::printRequest(bool sheetsTab) const
{
    PdfReportRequest request;
    const QString fileDate = DateText::format(m_range.start, DateText::IsoDay);
    QString fileName;
    if (sheetsTab) {
        const QList<TimesheetPeriod> sheets = m_timesheets->model()->records();
        request.title = u"Timesheets"_s;
        request.subtitle =
            timesheet_texts::timesheetsPrintSubtitle(m_range.start, m_range.end, sheets, m_timesheetsTruncated);
        request.headers = {u"Staff"_s,   u"Period"_s,   u"Status"_s,     u"Scheduled"_s,
                           u"Payable"_s, u"Variance"_s, u"Needs hours"_s};
        request.sections = {{QString(), buildTimesheetReportRows(sheets)}};
        request.landscape = true;
        request.emptyMessage = u"No timesheets for these dates yet."_s;
        fileName = u"timesheets-"_s + fileDate + u".pdf"_s;
    } else {
        // The model also holds header rows. Going through payRecords() leaves them out, so
        // records.size() counts records alone.
        const QList<PayRecord> records = payRecords();
        request.title = u"Pay Records"_s;
        request.subtitle =
            timesheet_texts::payRecordsPrintSubtitle(m_range.start, m_range.end, records.size(), m_payTruncated);
        request.headers = {u"Staff"_s, u"Standard"_s, u"Overtime"_s, u"Gross pay"_s, u"Allowance"_s};
        request.sections = buildPayRecordSections(records);
        request.emptyMessage = u"No pay records for these dates yet."_s;
        fileName = u"pay-records-"_s + fileDate + u".pdf"_s;
    }
    return {std::move(request), std::move(fileName)};
}

QCoro::Task<void> TimesheetsScreen::bootstrap()
{
    // Callers drop the returned task and the coroutine carries on by itself, so the screen may be
    // deleted during a wait. The QPointer turns null then, and it must be checked before any
    // member is used again.
    QPointer<TimesheetsScreen> self(this);
    // Puts the timesheet list into its loading state before the switches are asked for. A later
    // bootstrap() takes a newer ticket, which makes this one stop after its wait.
    const ScreenLoad::Ticket sheetsTicket = m_timesheets->load()->begin();
    // A failure is shown below, with Retry, in place of the lists.
    const Partial<OrgFeatureToggles> toggles =
        co_await attempt(m_source.features(), u"TimesheetsScreen: could not read the optional features"_s,
                         {.fallback = u"Could not load the optional features. Please try again."_s});
    if (!self || !sheetsTicket.current())
        co_return;
    // Both switches are set on so that showSwitches() makes the panes visible, since the failure
    // pages live inside them. It also shows the generate buttons, which is why these are hidden
    // again afterwards.
    if (!toggles) {
        // The switches could not be read: that is a failure to load, not a switched-off feature.
        m_timesheetsOn = m_payOn = true;
        showSwitches();
        const QString text = toggles.error();
        // Retry has to repeat bootstrap() here: load() does nothing until the switches are read.
        m_timesheets->load()->setRetry([this] { bootstrap(); });
        m_pay->load()->setRetry([this] { bootstrap(); });
        m_timesheets->load()->fail(sheetsTicket, text);
        // No ticket was taken for the pay list so far, so one is opened just to be failed.
        m_pay->load()->fail(m_pay->load()->begin(), text);
        m_generate->hide();
        m_generatePay->hide();
        co_return;
    }
    // From here on load() works. Dates picked before this point were stored in m_range without
    // loading, and the load below picks them up.
    m_switchesRead = true;
    m_timesheetsOn = toggles.get()->timesheetsEnabled;
    m_payOn = toggles.get()->payRecordsEnabled;
    // Puts back load() as the retry in case an earlier failed attempt had replaced it with
    // bootstrap().
    m_timesheets->load()->setRetry([this] { load(); });
    m_pay->load()->setRetry([this] { load(); });
    m_pay->list()->setUniformItemSizes(false); // a provisional overtime note takes more lines than a plain row
    showSwitches();
    co_await load();
}

// Reads the timesheets, then the pay records, for one range. Loads may overlap, for instance when
// dates are changed quickly; the tickets let only the newest one fill the lists and clear
// m_loading.
QCoro::Task<void> TimesheetsScreen::load()
{
    if (!m_switchesRead)
        co_return;
    QPointer<TimesheetsScreen> self(this);
    // Copied because m_range can change during the first wait; both reads must ask for the same
    // dates.
    const timesheet_texts::DateRange range = m_range;
    // Both tickets are taken before the first wait, so a newer load outdates both lists at once.
    // The pay ticket is needed even with pay records switched off, as it decides at the end
    // whether this load is the newest.
    const ScreenLoad::Ticket sheetsTicket = m_timesheets->load()->begin();
    const ScreenLoad::Ticket payTicket = m_pay->load()->begin();
    m_loading = true;
    m_timesheetsFailed = m_payFailed = m_timesheetsTruncated = m_payTruncated = false;
    showActions();
    if (m_timesheetsOn) {
        // A failure is said on the tab's failed page.
        const Partial<QList<TimesheetPeriod>> read = co_await attempt(
            m_source.timesheets(range.start, range.end), u"TimesheetsScreen: could not load timesheets"_s,
            {.fallback = u"Could not load timesheets. Please try again."_s});
        if (!self)
            co_return;
        const QList<TimesheetPeriod> *rows = read.get();
        // A late answer for an earlier range is dropped here, so it cannot overwrite the rows of
        // the range now chosen.
        if (sheetsTicket.current()) {
            if (!rows) {
                m_timesheets->load()->fail(sheetsTicket, read.error());
                m_timesheetsBanner->hide();
                m_timesheetsFailed = true;
            } else {
                m_timesheets->model()->setRecords(*rows);
                m_timesheetsTruncated = m_source.timesheetsTruncated();
                m_timesheetsBanner->setVisible(m_timesheetsTruncated);
                m_generate->setText(rows->isEmpty() ? u"Generate timesheets"_s : u"Regenerate"_s);
                m_timesheets->load()->finish(sheetsTicket, !rows->isEmpty());
            }
        }
    }
    if (m_payOn) {
        // A failure is said on the tab's failed page.
        const Partial<QList<PayRecord>> read = co_await attempt(
            m_source.payRecords(range.start, range.end), u"TimesheetsScreen: could not load pay records"_s,
            {.fallback = u"Could not load pay records. Please try again."_s});
        // An outdated load leaves m_loading set on purpose: the newer load is still running and
        // will clear it.
        if (!self || !payTicket.current())
            co_return;
        const QList<PayRecord> *rows = read.get();
        if (!rows) {
            m_pay->load()->fail(payTicket, read.error());
            m_payBanner->hide();
            m_payFailed = true;
            // This path returns before the common end of the method, so it has to clear the flag
            // and update the actions itself.
            m_loading = false;
            showActions();
            co_return;
        }
        // One header per pay period, the periods in the order of their keys (start, then end), each
        // followed by its records in the server's order.
        QMap<QString, QList<PayRecord>> groups;
        for (const PayRecord &r : std::as_const(*rows))
            groups[timesheet_texts::periodKey(r.periodStart, r.periodEnd)].append(r);
        QList<PayListRow> listRows;
        // Exact size: one row per record plus one header per period, so 5 records over 2 periods
        // give 7 rows.
        listRows.reserve(rows->size() + groups.size());
        for (const QList<PayRecord> &group : std::as_const(groups)) {
            // A group comes into being only when a record is appended to it, so there is always a
            // first one, and all its records share the same dates.
            const PayRecord &first = group.front();
            // A row without a record is a header; the row callbacks in the constructor tell the
            // two kinds apart by that.
            listRows.append({first.periodStart, first.periodEnd, std::nullopt});
            for (const PayRecord &r : group)
                listRows.append({first.periodStart, first.periodEnd, r});
        }
        m_pay->model()->setRecords(listRows);
        m_payTruncated = m_source.payRecordsTruncated();
        m_payBanner->setVisible(m_payTruncated);
        m_generatePay->setText(rows->isEmpty() ? u"Generate pay records"_s : u"Generate"_s);
        m_pay->load()->finish(payTicket, !rows->isEmpty());
    }
    if (self && payTicket.current()) { // the newest load ends here
        m_loading = false;
        showActions();
    }
}

void TimesheetsScreen::setRange(const QDate &start, const QDate &end)
{
    // Stops a loop and a needless load. m_range is written before the buttons, so if setting them
    // emits dateChanged, the handlers arrive here with the range already stored and end at once.
    if (start == m_range.start && end == m_range.end)
        return;
    m_range = {start, end};
    m_start->setDate(start);
    m_end->setDate(end);
    load();
}

// If the call throws, the success message is skipped and the error passes to ScreenAction::run in
// generateTimesheets(), which holds the text for a failure.
QCoro::Task<void> TimesheetsScreen::runGeneration()
{
    const auto result = co_await m_source.generateTimesheets(m_range.start, m_range.end);
    SnackBar::show(this, timesheet_texts::generatedText(result), SnackBar::Kind::success);
}

QCoro::Task<void> TimesheetsScreen::runPayGeneration()
{
    const auto result = co_await m_source.generatePayRecords(m_range.start, m_range.end);
    SnackBar::show(this, timesheet_texts::payGeneratedText(result), SnackBar::Kind::success);
}

QCoro::Task<void> TimesheetsScreen::generateTimesheets()
{
    if (m_busy)
        co_return;
    QPointer<TimesheetsScreen> self(this);
    setBusy(true);
    // Kept as a named local so that the callable lives in this coroutine's frame for the whole
    // wait below.
    const std::function<QCoro::Task<void>()> task = [this] { return runGeneration(); };
    co_await ScreenAction::run(this, task, u"Could not generate timesheets"_s);
    if (!self)
        co_return;
    setBusy(false);
    // Reached after a failed run as well, so the list shows what the source holds either way.
    co_await load();
}

QCoro::Task<void> TimesheetsScreen::generatePayRecords()
{
    if (m_busy)
        co_return;
    QPointer<TimesheetsScreen> self(this);
    ConfirmDialogOptions question;
    question.title = u"Generate pay records?"_s;
    question.text = u"For approved timesheets between "_s + screenFullDay(m_range.start) + u" and "_s
                    + screenFullDay(m_range.end)
                    + u".\n\nPay is worked out at each person's CURRENT hourly rate, not the rate that applied during "
                      u"those dates. If you have already entered a pay rise that starts later, generate this payroll "
                      u"before entering it — or these records will use the new rate."_s;
    question.confirmLabel = u"Generate"_s;
    // m_busy is raised only after a yes, so cancelling leaves nothing to undo.
    const bool yes = co_await ConfirmDialog::ask(this, question);
    if (!self || !yes)
        co_return;
    setBusy(true);
    const std::function<QCoro::Task<void>()> task = [this] { return runPayGeneration(); };
    co_await ScreenAction::run(this, task, u"Could not generate pay records"_s);
    if (!self)
        co_return;
    setBusy(false);
    co_await load();
}

// The record is taken by value: it is used after several waits, during which a reload may replace
// the row it came from.
QCoro::Task<void> TimesheetsScreen::discardPayRecord(PayRecord record)
{
    if (m_busy)
        co_return;
    QPointer<TimesheetsScreen> self(this);
    // Whether the period went to the accounting system: asked now, so the warning is never stale.
    // Unread, the dialog says it could not be checked.
    const Partial<AccountingStatus> status =
        co_await attempt(m_source.accountingStatus(record.periodStart, record.periodEnd),
                         u"TimesheetsScreen: could not check whether the period was exported"_s);
    // Starts as unverified and stays so when the read fails, so a failed check is never presented
    // as "not exported".
    timesheet_texts::ExportCheck check = timesheet_texts::ExportCheck::unverified;
    if (status)
        check = status.get()->exported == true ? timesheet_texts::ExportCheck::exported
                                               : timesheet_texts::ExportCheck::notExported;
    if (!self)
        co_return;
    // A name made of spaces counts as missing. Trimmed it is empty, and the word DISCARD is asked
    // for instead; otherwise the user would have to type something invisible.
    const QString name = record.staffName ? record.staffName->trimmed() : QString();
    TypedConfirmationOptions options;
    options.title = u"Discard this pay record?"_s;
    options.paragraphs = timesheet_texts::discardParagraphs(record, check);
    options.confirmLabel = u"Discard record"_s;
    options.requiredText = name.isEmpty() ? u"DISCARD"_s : name;
    options.prompt = name.isEmpty() ? u"This record carries no staff name, so type the word below instead."_s
                                    : u"To confirm, type the staff member's name below exactly as shown."_s;
    const bool confirmed = co_await showTypedConfirmationDialog(this, options);
    if (!self || !confirmed)
        co_return;
    setBusy(true);
    const QString id = record.id;
    // The lambda is itself a coroutine and reads `this` and `id` from the closure, not from its
    // own frame. The closure must therefore outlive the wait in the deletion, which the named
    // local ensures.
    const std::function<QCoro::Task<void>()> task = [this, id]() -> QCoro::Task<void> {
        co_await m_source.deletePayRecord(id);
        SnackBar::show(this, u"Pay record discarded — generate again to recompute this period."_s,
                       SnackBar::Kind::success);
    };
    co_await ScreenAction::run(this, task, u"Could not discard the pay record"_s);
    if (!self)
        co_return;
    setBusy(false);
    co_await load();
}

QCoro::Task<void> TimesheetsScreen::openTimesheet(TimesheetPeriod period)
{
    QPointer<TimesheetsScreen> self(this);
    // The dialog works on the same source and reports whether anything was changed; only then is a
    // reload worth its two reads.
    const bool changed = co_await TimesheetDetailDialog::openFor(this, period.id, m_source);
    if (self && changed)
        co_await load();
}

namespace {

QString screenPeriodKey(const QDate &start, const QDate &end)
{
    return timesheet_texts::periodKey(start, end);
}

} // namespace

// Empty means the period was not asked for yet or the answer is still on its way; a value holding
// an empty optional means it was asked for and could not be read. Callers must test both levels
// before using the status.
std::optional<std::optional<AccountingStatus>> TimesheetsScreen::periodStatus(const QDate &start,
                                                                              const QDate &end) const
{
    const QString key = screenPeriodKey(start, end);
    const auto it = m_periodStatus.constFind(key);
    if (it == m_periodStatus.cend() || m_periodFetching.contains(key))
        return std::nullopt;
    // in_place makes it explicit that the outer optional is filled even when the stored status is
    // empty, which keeps "could not be read" apart from "not known yet".
    return std::optional<std::optional<AccountingStatus>>(std::in_place, *it);
}

void TimesheetsScreen::fetchVisiblePeriods()
{
    // A period's export state is asked for once, when its header first comes into view, and kept for the
    // life of the screen.
    QListView *list = m_pay->list();
    if (!list->isVisible() || m_pay->model()->rowCount() == 0)
        return;
    const QRect area = list->viewport()->rect();
    // No row may lie at the very corner. The walk then starts at the first row, which takes more
    // steps but still reaches every visible header.
    QModelIndex index = list->indexAt(area.topLeft());
    if (!index.isValid())
        index = list->model()->index(0, 0);
    // Goes down row by row until one starts below the visible area; past the last row
    // siblingAtRow() gives an invalid index, which also ends the loop.
    for (; index.isValid(); index = index.siblingAtRow(index.row() + 1)) {
        if (list->visualRect(index).top() > area.bottom())
            break;
        const auto row = m_pay->recordAt(m_pay->proxy()->mapToSource(index).row());
        if (!row || !row->isHeader())
            continue;
        const QString key = screenPeriodKey(row->start, row->end);
        if (!m_periodStatus.contains(key) && !m_periodFetching.contains(key))
            loadPeriodAccountingStatus(row->start, row->end);
    }
}

bool TimesheetsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Queued so that the fetch runs after the paint event and not in the middle of it. The event
    // is passed on, so the list still paints. An answer causes another repaint, but its key is
    // cached by then, failures included, so this does not go round for ever.
    if (event->type() == QEvent::Paint && watched == m_pay->list()->viewport())
        QMetaObject::invokeMethod(this, &TimesheetsScreen::fetchVisiblePeriods, Qt::QueuedConnection);
    return ShellScreen::eventFilter(watched, event);
}

// Has a value only for a period whose state is known, connected and not yet exported. It does not
// ask canExport(), so callers that start an export must check that as well.
std::optional<AccountingStatus> TimesheetsScreen::exportableStatus(const PayListRow &row) const
{
    const auto status = periodStatus(row.start, row.end);
    if (!status || !*status || !(*status)->connected || (*status)->exported == true)
        return std::nullopt;
    return **status;
}

// Header texts and buttons come from the status cache and m_busy, which the model does not watch.
// Emitting dataChanged makes the views ask for them again; the rows themselves stay as they are.
void TimesheetsScreen::refreshPeriodHeaders()
{
    auto *model = m_pay->model();
    const QList<PayListRow> &rows = model->records();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).isHeader())
            Q_EMIT model->dataChanged(model->index(i, 0), model->index(i, 0));
}

QList<PayRecord> TimesheetsScreen::payRecords() const
{
    QList<PayRecord> out;
    for (const PayListRow &row : m_pay->model()->records())
        if (row.record)
            out.append(*row.record);
    return out;
}

QCoro::Task<void> TimesheetsScreen::loadPeriodAccountingStatus(QDate start, QDate end)
{
    const QString key = screenPeriodKey(start, end);
    if (m_periodStatus.contains(key) || m_periodFetching.contains(key))
        co_return;
    QPointer<TimesheetsScreen> self(this);
    // Entered before the wait, so further repaints in the meantime find the key and do not send
    // the same request again.
    m_periodFetching.insert(key);
    // Unread, the period shows no action.
    const Partial<AccountingStatus> status = co_await attempt(
        m_source.accountingStatus(start, end), u"TimesheetsScreen: could not read a period's accounting status"_s);
    if (!self)
        co_return;
    m_periodFetching.remove(key);
    if (status) {
        m_periodStatus.insert(key, status.value());
        m_periodUnreadable.remove(key);
    } else {
        // The empty entry records that the question was asked. Without it, each repaint would ask
        // the server again for a period that cannot be read.
        m_periodStatus.insert(key, std::nullopt);
        // A 403 means no accounting export to show: no action, no warning; anything else could not be read.
        if (status.refusalStatus() == 403)
            m_periodUnreadable.remove(key);
        else
            m_periodUnreadable.insert(key);
    }
    refreshPeriodHeaders();
}

// The dates are taken by value, as the row they come from may be replaced during the wait.
QCoro::Task<void> TimesheetsScreen::exportPeriod(QDate start, QDate end)
{
    if (m_busy)
        co_return;
    QPointer<TimesheetsScreen> self(this);
    const QString key = screenPeriodKey(start, end);
    setBusy(true);
    const Partial<std::optional<QString>> exported =
        co_await attempt(m_source.exportPeriod(start, end), u"TimesheetsScreen: could not export a period"_s,
                         {.fallback = u"Could not export this period. Please try again."_s});
    if (!self)
        co_return;
    QString text = exported.error();
    if (exported) {
        const std::optional<QString> &journal = *exported.get();
        // A missing or empty journal number gives the plain "Exported." instead of a sentence with
        // a gap in it.
        text = journal && !journal->isEmpty() ? u"Exported — journal "_s + *journal + u"."_s : u"Exported."_s;
    }
    // A success or a refusal (already exported, blocked) makes the period's state stale: it is asked again.
    if (exported || exported.refusalStatus() == 409) {
        // Must happen before setBusy(false), which repaints the list: the paint then finds no
        // entry for the period, the header shows "…" and its state is fetched anew. load() does
        // not do this, as it reads only timesheets and pay records. After other failures the old
        // entry stays and the export can be tried again.
        m_periodStatus.remove(key);
        m_periodUnreadable.remove(key);
    }
    SnackBar::show(this, text, exported ? SnackBar::Kind::success : SnackBar::Kind::error);
    setBusy(false);
    co_await load();
}
