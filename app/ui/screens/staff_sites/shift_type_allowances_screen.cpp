/*
 * Shows the organisation's flat allowance per shift type, lets a row be edited and prints the
 * rates. The constructor starts two independent reads: load() fills m_allowances and the tile
 * list, and loadBehaviours() fills a collapsible reference card, which stays hidden if that read
 * fails. A row click runs editAllowance(), which waits for the dialog, writes through the source
 * and then loads the list again. m_saving holds off edits and printing during the write and the
 * reload, and m_generation drops the answers of overtaken loads. Coroutines that touch the screen
 * after a wait check a QPointer to it first.
 */
#include "app/ui/screens/staff_sites/shift_type_allowances_screen.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/allowance_amount.h"
#include "app/services/core/date_text.h"
#include "app/services/core/money.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/staff_sites/allowance_edit_dialog.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

/// Sends one allowance edit: a cleared rate (only when one is set) or a new rate from its date.
QCoro::Task<void> saveAllowance(TeamsSource &source, ShiftTypeAllowance allowance, AllowanceEdit edit)
{
    // The allowance and the edit are taken by value, so they live in the coroutine's frame across
    // the wait; the source is a reference and must outlive the write. Clearing a type that has no
    // rate sends nothing and still counts as a successful save.
    if (!edit.clear)
        co_await source.setShiftTypeAllowance(allowance.shiftType, edit.pence, edit.effectiveFrom);
    else if (allowance.allowancePence)
        co_await source.clearShiftTypeAllowance(allowance.shiftType);
}

QString allowanceDate(const QDateTime &when)
{
    return DateText::format(when.date(), DateText::Day);
}

QString allowancePounds(qint64 pence)
{
    return Money::format(pence, u"GBP"_s, {.signAfterSymbol = true});
}

// Tests whether a rate is present, not its size: a stored rate of 0 pence counts as configured.
// The tile text and the count in the printed subtitle both use this rule.
bool allowanceUnconfigured(const ShiftTypeAllowance &a)
{
    return a.allowanceExpected && !a.allowancePence;
}

QString allowanceLines(const ShiftTypeAllowance &a)
{
    QStringList lines;
    // The warning takes the place of the description, so a type that lacks its expected rate does
    // not show both. With no warning, no description and no start date the result is an empty
    // string.
    const QString first =
        allowanceUnconfigured(a) ? u"Not configured \u2014 this type is normally paid an allowance"_s : a.description;
    if (!first.isEmpty())
        lines << first;
    if (a.effectiveFrom)
        lines << u"Since "_s + allowanceDate(*a.effectiveFrom);
    return lines.join(u'\n');
}

// Gives the accent line of a tile. It is empty when no change is scheduled, so the current rate
// stays in the trailing text and the future one appears here with its date.
QString allowanceChange(const ShiftTypeAllowance &a)
{
    const std::optional<ShiftTypeAllowanceHistoryEntry> change = a.scheduledChange();
    if (!change)
        return {};
    return u"Changing to "_s + allowancePounds(change->allowancePence) + u" on "_s
           + allowanceDate(change->effectiveFrom);
}

HelpTopic allowancesScreenHelp()
{
    return {u"Shift Allowances"_s,
            {{u"What this is for"_s,
              u"An allowance is a flat payment for a shift, paid on top of the hourly rate. The sleep-in allowance is "
              "the common one. You set it once per shift type, and it is applied wherever a shift of that type is "
              "worked, instead of being added to each timesheet by hand."_s},
             {u"Allowances and the hourly rate are separate"_s,
              u"An allowance is not folded into gross pay, so that the payable minutes times the hourly rate can "
              "still be reconciled against the gross figure."_s},
             {u"Allowances and minimum wage"_s,
              u"An allowance counts towards minimum wage pay only when it is consolidated into standard pay "
              "(regulation 10(k) of the National Minimum Wage Regulations 2015). The travel-time minimum-wage check "
              "of the compliance centre therefore reports hourly pay without allowances and says so on each row, and "
              "it reads low for an organisation whose allowances are consolidated."_s},
             {u"Sleep-ins are paid for time awake"_s,
              u"Minimum wage attaches only to time awake for the purpose of working (Royal Mencap Society v "
              "Tomlinson-Blake, 2021). Those periods are recorded against the shift, and the allowance covers the "
              "rest."_s}}};
}

/// "awake_minutes" reads "awake time"; other keys have their underscores as blanks.
QString allowanceBehaviourKeyText(const QString &key)
{
    QString text = key;
    text.replace(u'_', u' ');
    // The underscores are already blanks here, so the suffix is tested with its leading blank.
    // Those 8 characters are cut: "awake_minutes" becomes "awake minutes", then "awake", then
    // "awake time". A key that is just "minutes" has no leading blank and stays as it is.
    if (text.endsWith(u" minutes"_s))
        text = text.chopped(8) + u" time"_s;
    return text;
}

} // namespace

// Builds the title bar, then one scrolling page with the intro, the reference card and the list.
// The model and the list come from the initialiser list because the event filter and the loads use
// them.
ShiftTypeAllowancesScreen::ShiftTypeAllowancesScreen(QWidget *parent, TeamsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : TeamsSource::instance())
    , m_model(new RecordTableModel<ShiftTypeAllowance>(
          [](const ShiftTypeAllowance &a) { return a.shiftType; },
          {{u"Shift type"_s, [](const ShiftTypeAllowance &a) { return QVariant(a.label); }}}, this))
    , m_list(teamscreens::makeTileList(u"allowanceList"_s))
    , m_print(new BusyAction(u"print"_s, u"Print rates"_s, this))
{
    setObjectName(u"shiftTypeAllowancesScreen"_s);
    m_print->setObjectName(u"printRates"_s);
    connect(m_print, &QAction::triggered, this, [this] { printRates(); });
    // This screen keeps its own title bar in every window size: nothing goes to the shell's bar.
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(u"screenTitleBar"_s);
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setFixedHeight(64);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(24, 0, 16, 0);
    auto *title = new QLabel(u"Shift Allowances"_s, titleBar);
    title->setObjectName(u"allowancesTitle"_s);
    title->setProperty("role", u"heading"_s);
    bar->addWidget(title);
    bar->addStretch();
    // Both entries are actions, and a tool button with a default action takes its icon, tooltip
    // and enabled state from it. Changing m_print is therefore enough to update its button.
    for (QAction *action : std::initializer_list<QAction *>{m_print, new HelpButton(allowancesScreenHelp(), this)}) {
        auto *button = new QToolButton(titleBar);
        button->setDefaultAction(action);
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    bodyLayout()->addWidget(titleBar);

    // The extra roles are worked out from the record by these functions, so a new set of records
    // brings its own subtitle, accent and trailing text.
    m_model->setRoleData(TileRoles::subtitle, [](const ShiftTypeAllowance &a) { return QVariant(allowanceLines(a)); });
    m_model->setRoleData(TileRoles::accent, [](const ShiftTypeAllowance &a) { return QVariant(allowanceChange(a)); });
    m_model->setRoleData(TileRoles::trailing, [](const ShiftTypeAllowance &a) {
        return QVariant(a.allowancePence ? allowancePounds(*a.allowancePence) : u"Not configured"_s);
    });
    m_list->setModel(m_model);
    // The list does not scroll by itself: fitList() makes it as tall as its rows, and the scroll
    // area around the page does the scrolling.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sits on the viewport because the width the rows wrap to is the viewport's;
    // eventFilter() compares the watched object with it.
    m_list->viewport()->installEventFilter(this);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    auto *delegate = new TileRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    connect(delegate, &TileRowDelegate::rowClicked, this, [this](const QModelIndex &index) {
        // Clicks during a save are dropped here. The record is passed by value, so the edit keeps
        // its own copy when a later load replaces the model's records.
        if (index.isValid() && !m_saving)
            editAllowance(m_model->at(index.row()));
    });

    // The page and the scroll area start without a parent. The layout takes over the widgets added
    // to it, and setWidget() hands the page to the scroll area.
    auto *page = new QWidget();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);
    auto *intro =
        new QLabel(u"An allowance is a flat payment for a shift, paid as well as any hourly element. These are "
                   "your own rates \u2014 there is no statutory allowance to fall back on, so a type left "
                   "unconfigured pays no allowance at all."_s,
                   page);
    intro->setObjectName(u"allowanceIntro"_s);
    intro->setWordWrap(true);
    intro->setProperty("role", u"subdued"_s);
    column->addWidget(intro);

    m_reference = new QFrame(page);
    m_reference->setObjectName(u"allowanceReference"_s);
    m_reference->setProperty("role", u"card"_s);
    auto *reference = new QVBoxLayout(m_reference);
    reference->setContentsMargins(16, 10, 16, 10);
    m_referenceToggle = new QToolButton(m_reference);
    m_referenceToggle->setObjectName(u"allowanceReferenceToggle"_s);
    m_referenceToggle->setCheckable(true);
    m_referenceToggle->setAutoRaise(true);
    m_referenceToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_referenceToggle->setArrowType(Qt::RightArrow);
    m_referenceToggle->setText(u"How each shift type is treated"_s);
    m_referenceToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *referenceSubtitle = new QLabel(u"Working time, minimum wage and night work \u2014 with the rule each answer "
                                         "comes from"_s,
                                         m_reference);
    referenceSubtitle->setObjectName(u"allowanceReferenceSubtitle"_s);
    referenceSubtitle->setProperty("role", u"note"_s);
    referenceSubtitle->setWordWrap(true);
    m_referenceText = new QLabel(m_reference);
    m_referenceText->setObjectName(u"allowanceReferenceText"_s);
    m_referenceText->setTextFormat(Qt::RichText);
    m_referenceText->setWordWrap(true);
    // Hidden at the start to match the unchecked toggle and its right arrow; from then on the
    // toggled signal changes the arrow and the text together.
    m_referenceText->hide();
    reference->addWidget(m_referenceToggle);
    reference->addWidget(referenceSubtitle);
    reference->addWidget(m_referenceText);
    connect(m_referenceToggle, &QToolButton::toggled, this, [this](bool open) {
        m_referenceToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_referenceText->setVisible(open);
    });
    // The whole card stays hidden until showBehaviours() has rows to put in it.
    m_reference->hide();
    column->addWidget(m_reference);
    column->addWidget(m_list);
    column->addStretch();

    auto *scroll = new QScrollArea();
    scroll->setObjectName(u"allowanceScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);

    m_load = new ScreenLoad(scroll, {}, this);
    m_load->setRetry([this] { load(); });
    if (auto *retry = m_load->errorPage()->findChild<QPushButton *>(u"errorRetryButton"_s))
        retry->setText(u"Try again"_s);
    bodyLayout()->addWidget(m_load, 1);
    updatePrint();

    // Both coroutines are started without being awaited, so the constructor returns while they
    // wait. They must come last: load() uses m_load at once, and loadBehaviours() ends by filling
    // the reference card.
    load();
    loadBehaviours();
}

ShiftTypeAllowancesScreen::~ShiftTypeAllowancesScreen() = default;

void ShiftTypeAllowancesScreen::registerForShiftAllowances()
{
    // No source is passed on, so a screen opened through the registry works on the shared one.
    ScreenRegistry::registerScreen(AppScreen::shiftAllowances, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new ShiftTypeAllowancesScreen(parent);
    });
}

QCoro::Task<void> ShiftTypeAllowancesScreen::load()
{
    QPointer<ShiftTypeAllowancesScreen> self(this);
    // Numbers this load. If a second load starts while the first waits, the member becomes 2 and
    // the first, still holding 1, returns below without touching the list.
    const quint64 generation = ++m_generation;
    m_loadError.reset();
    // The list shown stays until the answer; only a screen without one shows the spinner.
    if (!m_allowances)
        m_load->begin();
    updatePrint();
    const Partial<QList<ShiftTypeAllowance>> list =
        co_await attempt(m_source.getShiftTypeAllowances(), u"Could not load shift allowances"_s,
                         {.fallback = u"Could not load shift allowances."_s});
    // The pointer is tested first, because m_generation can be read only while the screen exists.
    if (!self || generation != m_generation)
        co_return;
    if (list) {
        m_allowances = *list.get();
        m_model->setRecords(*m_allowances);
        fitList();
        // A fresh ticket is taken here because a reload with a list on show did not call begin()
        // earlier; finish() needs a ticket in either case.
        const ScreenLoad::Ticket ticket = m_load->begin();
        m_load->finish(ticket, true);
    } else {
        // A failed reload also drops the list that was on show. The error page takes its place,
        // and printing becomes unavailable because m_allowances is empty.
        m_allowances.reset();
        m_model->setRecords({});
        m_loadError = list.error();
        const ScreenLoad::Ticket ticket = m_load->begin();
        m_load->fail(ticket, *m_loadError);
    }
    updatePrint();
}

QCoro::Task<void> ShiftTypeAllowancesScreen::loadBehaviours()
{
    QPointer<ShiftTypeAllowancesScreen> self(this);
    const Partial<QList<ShiftTypeBehaviourRow>> rows =
        co_await attempt(m_source.getShiftTypeBehaviours(), u"Could not load the shift type behaviours"_s);
    if (!self)
        co_return;
    // A failed read becomes an empty list, which hides the card. The allowances stay usable, since
    // the table is only background to them.
    m_behaviours = rows.valueOr({});
    showBehaviours();
}

QStringList ShiftTypeAllowancesScreen::behaviourLines(const ShiftTypeBehaviourRow &row)
{
    QStringList lines;
    // The whole span wins over a named key, and a missing or empty key means that nothing counts.
    // With the key "awake_minutes" the line reads "Only the recorded awake time counts as working
    // time."
    if (row.wtrCountsWholeSpan)
        lines << u"The whole shift counts as working time."_s;
    else if (!row.wtrCountsFrom || row.wtrCountsFrom->isEmpty())
        lines << u"None of it counts as working time."_s;
    else
        lines << u"Only the recorded "_s + allowanceBehaviourKeyText(*row.wtrCountsFrom)
                     + u" counts as working time."_s;
    if (!row.requirements.isEmpty()) {
        QStringList keys;
        // The key is copied because replace() changes the string in place. The word "minutes" is
        // kept here, unlike in the line on working time: "awake_minutes" gives "Needs awake
        // minutes recorded before it can be priced."
        for (const QString &key : row.requirements)
            keys << QString(key).replace(u'_', u' ');
        lines << u"Needs "_s + keys.join(u", "_s) + u" recorded before it can be priced."_s;
    }
    if (row.nightWork)
        lines << u"Counts as night work."_s;
    // The flag is reported when it is false: a type that does interrupt rest gets no line.
    if (!row.interruptsRest)
        lines << u"Does not interrupt a daily rest period."_s;
    return lines;
}

void ShiftTypeAllowancesScreen::showBehaviours()
{
    m_reference->setVisible(!m_behaviours.isEmpty());
    QString html;
    for (const ShiftTypeBehaviourRow &row : std::as_const(m_behaviours)) {
        // The label shows rich text, so the label, the lines and the basis are escaped. Without
        // that, a "<" or "&" in them would be read as markup.
        html += u"<p><b>"_s + row.label.toHtmlEscaped() + u"</b><br>"_s;
        for (const QString &line : behaviourLines(row))
            html += line.toHtmlEscaped() + u"<br>"_s;
        if (!row.basis.isEmpty())
            html += u"<small><i>"_s + row.basis.toHtmlEscaped() + u"</i></small>"_s;
        html += u"</p>"_s;
    }
    m_referenceText->setText(html);
}

// Reacts to changes of width alone, since fitList() changes the height and its own resize should
// not start another pass. The zero timer puts the measuring off until the current event is done,
// and having the screen as its context cancels it if the screen goes first.
bool ShiftTypeAllowancesScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The rows wrap to the list's width: its height follows every change of width.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != static_cast<QResizeEvent *>(event)->size().width())
        QTimer::singleShot(0, this, [this] { fitList(); });
    // The event is passed on in every case, so the viewport still handles its own resize.
    return ShellScreen::eventFilter(watched, event);
}

void ShiftTypeAllowancesScreen::fitList()
{
    int height = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_list->sizeHintForRow(row);
    // Three rows of 60 give a height of 182. An empty list gives 3, so the height never becomes
    // zero.
    m_list->setFixedHeight(qMax(height, 1) + 2);
}

void ShiftTypeAllowancesScreen::updatePrint()
{
    // A loaded but empty list still counts as available, and its report carries the empty message.
    // The state depends on both members, so this must run after either of them changes.
    m_print->setAvailable(m_allowances.has_value() && !m_saving);
}

// Runs one edit from dialog to reload. Cancelling the dialog leaves without a write, and a failed
// write keeps the list as it was and shows a message.
QCoro::Task<void> ShiftTypeAllowancesScreen::editAllowance(ShiftTypeAllowance allowance)
{
    QPointer<ShiftTypeAllowancesScreen> self(this);
    if (m_saving)
        co_return;
    auto *dialog = new AllowanceEditDialog(allowance, window());
    // The dialog is deleted once it has answered: its result is taken as it closes.
    auto answer = std::make_shared<std::optional<AllowanceEdit>>();
    // The answer is shared with this handler, so it outlives the dialog. The dialog pointer must
    // not be used after the wait below.
    connect(dialog, &QDialog::accepted, dialog, [dialog, answer] { *answer = dialog->result(); });
    co_await DialogAwait::openAndAwait(dialog);
    if (!self)
        co_return;
    // Still empty when the dialog closed without being accepted.
    const std::optional<AllowanceEdit> edit = *answer;
    if (!edit)
        co_return;
    // Set after the dialog has answered and kept through the reload, so that no second edit starts
    // from a record the write has just made out of date.
    m_saving = true;
    updatePrint();
    const Partial<void> saved =
        co_await attempt(saveAllowance(m_source, allowance, *edit), u"Could not save a shift allowance"_s);
    if (self && saved)
        co_await self->load();
    else if (self)
        // The server's refusal says why; any other failure is the screen's one sentence.
        SnackBar::show(
            self, saved.refusalStatus() ? u"Could not save: "_s + saved.error() : u"Could not save the allowance."_s,
            SnackBar::Kind::error);
    // Checked again because the screen can also be destroyed during the reload. The flag is
    // cleared after success and failure alike; otherwise the screen would refuse further edits.
    if (self) {
        m_saving = false;
        updatePrint();
    }
}

QString ShiftTypeAllowancesScreen::printSubtitle(const QList<ShiftTypeAllowance> &allowances)
{
    qsizetype missing = 0;
    for (const ShiftTypeAllowance &a : allowances)
        if (allowanceUnconfigured(a))
            ++missing;
    QStringList parts{u"Rates and their history"_s};
    // With nothing missing this part is left out, and the subtitle is the first and last parts
    // with one separator between them.
    if (missing >= 1)
        parts << QString::number(missing) + u" type"_s + (missing == 1 ? QString() : u"s"_s)
                     + u" that normally carry an allowance are NOT configured"_s;
    parts << u"These are the employer's own rates. There is no statutory allowance, and nothing here says an "
             "allowance satisfies the minimum wage."_s;
    return parts.join(u" \u00B7 "_s);
}

QCoro::Task<void> ShiftTypeAllowancesScreen::printRates()
{
    // The action's state already reflects the first two conditions, but this function is public
    // and can be called without it. The busy test turns down a second print while one is running.
    if (!m_allowances || m_saving || m_print->isBusy())
        co_return;
    // The request is built completely from this copy before the wait, so a reload during printing
    // does not change the report.
    const QList<ShiftTypeAllowance> allowances = *m_allowances;
    PdfReportRequest request;
    request.title = u"Shift Allowances"_s;
    request.subtitle = printSubtitle(allowances);
    request.headers = QStringList{u"Shift type"_s, u"From"_s, u"Allowance"_s, u"In force"_s};
    request.sections.append(
        teamscreens::untitledSection(reportrows::buildShiftTypeAllowanceRows(allowances, AppClock::now())));
    request.emptyMessage = u"No allowances configured."_s;
    request.landscape = false;
    co_await ScreenAction::printReport(
        this, request, ScreenAction::datedFileName(u"shift-allowances"_s), ScreenAction::printerOf(m_source),
        {.logText = u"Could not print the shift allowances"_s, .messagePrefix = u"Could not print the rates - "_s},
        m_print);
}
