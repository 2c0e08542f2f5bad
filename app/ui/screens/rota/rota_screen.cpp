/*
 * Runs the rota planner: it loads a window of shifts, shows it as a grid, takes edits by drag and
 * drop, and judges each assignment against the rules. One state object holds the data, the mode,
 * the filters and the undo history; the loads and edits write to it and refresh() redraws the
 * widgets from it. A load reads the roster first, then the shifts of the window, and then starts
 * three legal-rule loads that report on their own. A generation number makes answers for an
 * earlier window count for nothing. Rule checks go through an index built on demand and a cache of
 * answers per slot, and both must be told of every change.
 */
#include "app/ui/screens/rota/rota_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/rota_grid_logic.h"
#include "app/services/core/rota/rota_load_logic.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/uk_date_edit.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/screens/rota/rota_filter_sheet.h"
#include "app/ui/screens/rota/rota_grid_delegate.h"
#include "app/ui/screens/rota/rota_grid_model.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_legend.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_staff_list.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QKeySequence>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// Named, not anonymous: the coroutine frames of the screen hold these types.
namespace rota_screen_detail {

QList<RotaScreen::Extension> &rotaScreenExtensions()
{
    // A local static is built on first use, so an extension can be registered before any other
    // set-up of this code has run.
    static QList<RotaScreen::Extension> list;
    return list;
}

/// What the user reads about a failed load when the failure says nothing for people.
const rotaapi::FailureWords &rotaLoadWords()
{
    static const rotaapi::FailureWords words{.fallback = u"Failed to load rota data. Please try again."_s};
    return words;
}

/// Whether a legal rule's part failed as the sensitive-HR refusal, which no retry lifts (its fixed sentence
/// is what the part says).
template<typename T>
bool rotaPartDenied(const Partial<T> &part)
{
    return part.refusalStatus() == 403 && part.error() == rotaapi::sensitiveHrRefusalText();
}

QFrame *rotaBanner(QWidget *parent, const QString &role, const QString &icon, const QColor &iconColour,
                   const QString &objectName, QLabel **text)
{
    // Starts hidden; refreshBanners decides when each banner shows. The label goes back through
    // the out parameter and belongs to the frame. It shows plain text, so characters in a name or
    // message are not read as markup. Its stretch of 1 pushes a button added later, such as Retry,
    // to the right edge.
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("role", role);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 8, 16, 8);
    auto *glyph = new QLabel(frame);
    glyph->setPixmap(ShellIcons::pixmap(icon, iconColour, 20, frame->devicePixelRatioF()));
    row->addWidget(glyph);
    *text = new QLabel(frame);
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setWordWrap(true);
    (*text)->setObjectName(objectName + u"Text"_s);
    row->addWidget(*text, 1);
    frame->hide();
    return frame;
}

QToolButton *rotaToolButton(QWidget *parent, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    // The button's name is built from the action's, so the action must be named first: rotaUndo
    // gives rotaUndoButton.
    b->setObjectName(action->objectName() + u"Button"_s);
    return b;
}

QFrame *rotaDivider(QWidget *parent)
{
    auto *line = dividerLine(parent, Qt::Vertical);
    line->setFixedHeight(24);
    return line;
}

HelpTopic rotaHelpTopic()
{
    return HelpTopic{
        u"Rota Planner"_s,
        {
            {u"What this screen does"_s,
             u"Plan each week's shifts. Every column is a day + shift pattern, every row is a {client}, and every "
             u"cell is a shift slot. Drag a staff member from the left sidebar onto a cell to assign them."_s},
            {u"Auto-Fill"_s,
             u"The magic-wand button fills every empty slot automatically using your Priority Settings (blocking "
             u"rules like holidays, availability, rest periods and role requirements, then scored preferences like "
             u"Team Leader, regular {workers}, group/location match and hours targets). It also keeps each Site's "
             u"own staff on that Site's {clients} — a staff member who belongs to a Site is never auto-filled onto a "
             u"{client} at a different one, while staff in no Site stay available everywhere. Manual drag-drop is "
             u"not restricted this way, so you can always move somebody across branches for cover yourself. You "
             u"always get a PREVIEW first — untick any proposal you disagree with before applying. Slots with no "
             u"suitable candidate are listed as warnings; tap a warning to highlight that slot in the grid."_s},
            {u"Cell colours and icons"_s,
             u"Green border: assignment passes all checks. Orange border + warning icon: soft issue (e.g. wrong "
             u"group) — allowed but flagged. Red border + report icon: rule violation. An orange star on a cell "
             u"marks a {client} Important Date. Hover any cell for the reason and, for auto-filled cells, the score "
             u"breakdown that chose the person."_s},
            {u"Draft vs Live"_s,
             u"Auto-Fill always works in DRAFT mode. The rota your staff see only changes when you press Publish. "
             u"Use the draft to experiment freely.\n\nOn Live, the refresh button re-fetches the published rota "
             u"from the server — useful after somebody else has published, or if what you are looking at seems out "
             u"of date. It is deliberately absent in Draft: there, the grid IS your unsaved working copy, so "
             u"refreshing would throw it away."_s},
            {u"Filtering the rota"_s,
             u"Use the funnel icon (on a phone or tablet, the menu) to narrow the grid by staff member, {client} "
             u"and Site; the filters combine. They change only what you see: Auto-Fill, Save and Publish still work "
             u"on the whole rota. The bar above the grid names the active filters, and Clear filters removes them. "
             u"The Site filter is hidden when there is only one Site; choosing a Site narrows the Staff list to that "
             u"Site's people plus everyone in no Site. The staff sidebar is not narrowed by Site."_s},
            {u"Staff sidebar"_s,
             u"Each staff card shows a live hours bar for the visible week: green = within contract, orange = over "
             u"contract, red = over their maximum, grey-blue = under their minimum. Use it to spot imbalance while "
             u"you edit."_s},
        }};
}

RotaScreenWindowLogic::Width rotaWidthOf(ScreenSize size)
{
    switch (size) {
    case ScreenSize::compact:
        return RotaScreenWindowLogic::Width::compact;
    case ScreenSize::medium:
        return RotaScreenWindowLogic::Width::medium;
    case ScreenSize::expanded:
        break;
    }
    return RotaScreenWindowLogic::Width::expanded;
}

} // namespace rota_screen_detail

using namespace rota_screen_detail;

// Pointers to the screen's inner widgets and actions. Qt's parent links own the objects, so this
// struct deletes nothing.
struct RotaScreen::Ui
{
    QStackedWidget *stack = nullptr;
    QWidget *busyPage = nullptr;
    QWidget *bodyPage = nullptr;
    // expanded app bar
    QWidget *appBar = nullptr;
    QLabel *caption = nullptr;
    QPushButton *liveSegment = nullptr;
    QPushButton *draftSegment = nullptr;
    QToolButton *refreshButton = nullptr;
    QToolButton *publishButton = nullptr;
    QToolButton *saveButton = nullptr;
    QToolButton *printButton = nullptr;
    BusySpinner *printSpinner = nullptr;
    // actions
    QAction *previousWeek = nullptr;
    QAction *thisWeek = nullptr;
    QAction *nextWeek = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *copyLastWeek = nullptr;
    QAction *filter = nullptr;
    QAction *customRange = nullptr;
    QAction *refresh = nullptr;
    QAction *help = nullptr;
    QAction *previousDay = nullptr;
    QAction *nextDay = nullptr;
    QAction *menu = nullptr;
    QMenu *menuPopup = nullptr;
    // banners
    QFrame *placeholderBanner = nullptr;
    QLabel *placeholderText = nullptr;
    QFrame *branchBanner = nullptr;
    QLabel *branchText = nullptr;
    QPushButton *branchRetry = nullptr;
    QFrame *loadFailureBanner = nullptr;
    QLabel *loadFailureText = nullptr;
    QFrame *orphanBanner = nullptr;
    QLabel *orphanText = nullptr;
    QFrame *filterBar = nullptr;
    QHBoxLayout *filterChips = nullptr;
    QWidget *sidebar = nullptr;
    RotaLegend *legend = nullptr;
    QStackedWidget *gridStack = nullptr;
    QWidget *noMatch = nullptr;
    QPushButton *autoFill = nullptr;
    QWidget *mainColumn = nullptr;
    // the last content put into the shell app bar
    struct ShellMark
    {
        bool redo;
        bool undo;
        bool loading;
        QString title;
        ScreenSize size;
        bool operator==(const ShellMark &) const = default;
    };
    // Empty means that the next refresh on a small screen must write the app bar whatever it holds
    // now.
    std::optional<ShellMark> lastShell;
    bool legendOpen = false;
};

RotaScreen::RotaScreen(RotaSources sources, ScreenContext context, QWidget *parent)
    : ShellScreen(parent)
    , m_sources(std::move(sources))
    , m_context(std::move(context))
    , m_state(std::make_unique<RotaScreenState>())
    , m_ui(std::make_unique<Ui>())
{
    // The order matters. The week is set before the widgets, whose model reads the state. The
    // actions come before the widgets that show them, and the widgets before the extensions, which
    // put their own into the layout areas. The first refresh comes after the extensions, so that
    // their stateChanged connections already hear it.
    setObjectName(u"rotaScreen"_s);
    setFocusPolicy(Qt::StrongFocus);
    const QDate today = (m_sources.now ? m_sources.now() : AppClock::now()).date();
    m_state->weekStart = RotaScreenWindowLogic::mondayOf(today);
    buildActions();
    buildUi();
    for (const Extension &extension : std::as_const(rotaScreenExtensions()))
        extension(this);
    refresh();
    // Neither is awaited: both report through the state.
    startLoad();
    loadBranchesQuietly();
}

RotaScreen::~RotaScreen()
{
    // The grid's model and the extensions read the state and the validation index, which go before the
    // widget base; a window hidden in the base's destructor still asks the grid's header for its sizes. So
    // the screen is hidden and the view goes while the state is there.
    hide();
    delete m_grid;
    // focusGrid tests this pointer, so it is cleared together with the view.
    m_grid = nullptr;
}

void RotaScreen::registerForRota()
{
    ScreenRegistry::registerScreen(AppScreen::rota, [](const ScreenContext &context, QWidget *parent) -> QWidget * {
        return new RotaScreen(RotaSources::live(), context, parent);
    });
}

void RotaScreen::addExtension(Extension extension)
{
    // Read only in the constructor: a screen that is already open is not changed by adding or
    // clearing extensions.
    rotaScreenExtensions().append(std::move(extension));
}

void RotaScreen::clearExtensions()
{
    rotaScreenExtensions().clear();
}

QDate RotaScreen::today() const
{
    return now().date();
}

QDateTime RotaScreen::now() const
{
    // Sources may bring a clock of their own, for instance a fixed one; without it the
    // application's clock counts.
    return m_sources.now ? m_sources.now() : AppClock::now();
}

RotaScreenWindowLogic::Width RotaScreen::width() const
{
    // Hides QWidget::width(), which returns pixels. Code in this class that needs pixels must
    // write QWidget::width().
    return rotaWidthOf(ScreenSizeOf::of(this));
}

// ---------------------------------------------------------------------------------------------- building

void RotaScreen::buildActions()
{
    const auto make = [this](const QString &name, const QString &text, const QString &icon) {
        // The screen is the action's parent and its text doubles as the tooltip. With an empty
        // icon name the action stays without an icon.
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(text);
        if (!icon.isEmpty())
            a->setIcon(ShellIcons::icon(icon, ShellTheme::current().text, 22));
        return a;
    };
    Ui &ui = *m_ui;
    ui.previousWeek = make(u"rotaPreviousWeek"_s, u"Previous week (←)"_s, u"chevron_left"_s);
    ui.thisWeek = make(u"rotaThisWeek"_s, u"Jump to this week"_s, u"today"_s);
    ui.nextWeek = make(u"rotaNextWeek"_s, u"Next week (→)"_s, u"chevron_right"_s);
    ui.undo = make(u"rotaUndo"_s, u"Undo assignment change"_s, u"undo"_s);
    ui.redo = make(u"rotaRedo"_s, u"Redo"_s, u"redo"_s);
    ui.copyLastWeek = make(u"rotaCopyLastWeek"_s, u"Copy last week's rota into the draft"_s, u"content_copy"_s);
    ui.filter = make(u"rotaFilter"_s, u"Filter rota"_s, u"filter_list"_s);
    ui.customRange = make(u"rotaCustomRange"_s, u"Custom Range"_s, u"date_range"_s);
    m_print = make(u"rotaPrint"_s, u"Print Rota"_s, u"print"_s);
    ui.refresh = make(u"rotaRefresh"_s, u"Refresh the published rota"_s, u"refresh"_s);
    m_publishDraft = make(u"rotaPublishDraft"_s, u"Publish Draft to Live"_s, u"publish"_s);
    m_publishDraft->setIcon(ShellIcons::icon(u"publish"_s, ShellTheme::current().rotaPublish, 22));
    m_save = make(u"rotaSave"_s, u"Save to Cloud"_s, u"cloud_upload"_s);
    m_autoFill = make(u"rotaAutoFill"_s, u"Auto-Fill"_s, u"auto_awesome"_s);
    ui.previousDay = make(u"rotaPreviousDay"_s, u"Previous day"_s, u"chevron_left"_s);
    ui.nextDay = make(u"rotaNextDay"_s, u"Next day"_s, u"chevron_right"_s);
    ui.menu = make(u"rotaMenu"_s, u"More"_s, u"more_vert"_s);
    ui.help = new HelpButton(rotaHelpTopic(), this);
    ui.help->setObjectName(u"rotaHelp"_s);

    connect(ui.previousWeek, &QAction::triggered, this, [this] { shiftWeek(-7); });
    connect(ui.thisWeek, &QAction::triggered, this, [this] { jumpToToday(); });
    connect(ui.nextWeek, &QAction::triggered, this, [this] { shiftWeek(7); });
    connect(ui.undo, &QAction::triggered, this, &RotaScreen::undo);
    connect(ui.redo, &QAction::triggered, this, &RotaScreen::redo);
    // The standard keys run the same actions anywhere on the planner (they follow the actions' enabled state).
    // Redo also answers Ctrl+Y on every platform, where people who plan rotas in spreadsheets expect it.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y); !redoKeys.contains(ctrlY))
        redoKeys << ctrlY;
    ui.undo->setShortcuts(QKeySequence::Undo);
    ui.redo->setShortcuts(redoKeys);
    // A WidgetWithChildren shortcut counts from the widgets its action was added to. Adding both
    // actions to the screen itself lets the keys work with the focus on any widget inside it.
    for (QAction *a : {ui.undo, ui.redo}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(ui.copyLastWeek, &QAction::triggered, this, [this] { copyLastWeek(); });
    connect(ui.filter, &QAction::triggered, this, [this] { openFilterSheet(); });
    connect(ui.customRange, &QAction::triggered, this, [this] { chooseCustomRange(); });
    connect(ui.refresh, &QAction::triggered, this, [this] { refreshPublished(); });
    connect(ui.previousDay, &QAction::triggered, this, [this] { shiftWindow(-1); });
    connect(ui.nextDay, &QAction::triggered, this, [this] { shiftWindow(1); });
    connect(m_print, &QAction::triggered, this, &RotaScreen::printRequested);
    connect(m_autoFill, &QAction::triggered, this, &RotaScreen::autoFillRequested);
    // While the load failed, save and publish refuse here; otherwise whoever handles them is asked.
    connect(m_save, &QAction::triggered, this, [this] {
        if (m_state->loadError)
            showLoadFailedBlock(u"save"_s);
        else
            Q_EMIT saveRequested();
    });
    connect(m_publishDraft, &QAction::triggered, this, [this] {
        if (m_state->loadError)
            showLoadFailedBlock(u"publish"_s);
        else
            Q_EMIT publishDraftRequested();
    });

    // The shell menu of compact and medium screens, its entries built when it opens.
    ui.menuPopup = new QMenu(this);
    ui.menuPopup->setObjectName(u"rotaMenuPopup"_s);
    connect(ui.menuPopup, &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_ui->menuPopup;
        // Clearing deletes the entries of the last opening, which belong to the menu. Building
        // them anew gives Undo and Redo the enabled state of this moment.
        menu->clear();
        const auto entry = [menu](const QString &value, const QString &label, bool enabled, auto slot) {
            QAction *a = menu->addAction(label);
            a->setObjectName(value);
            a->setEnabled(enabled);
            QObject::connect(a, &QAction::triggered, menu, slot);
        };
        entry(u"undo"_s, u"Undo"_s, m_state->history.canUndo(), [this] { undo(); });
        entry(u"redo"_s, u"Redo"_s, m_state->history.canRedo(), [this] { redo(); });
        entry(u"copy_last_week"_s, u"Copy last week's rota"_s, true, [this] { copyLastWeek(); });
        entry(u"filter"_s, u"Filter rota"_s, true, [this] { openFilterSheet(); });
        entry(u"jump_to_day"_s, u"Jump to day"_s, true, [this] { jumpToDayPicked(); });
        entry(u"print"_s, u"Print Rota"_s, true, [this] { m_print->trigger(); });
        entry(u"help"_s, u"Help"_s, true, [this] { m_ui->help->trigger(); });
    });
    connect(ui.menu, &QAction::triggered, this, [this] { m_ui->menuPopup->popup(QCursor::pos()); });
}

void RotaScreen::buildUi()
{
    Ui &ui = *m_ui;
    ui.stack = new QStackedWidget(this);
    bodyLayout()->addWidget(ui.stack, 1);

    ui.busyPage = new QWidget(ui.stack);
    // The publish extension looks this page up by its name to put the scheduler's progress into
    // its layout, so name and layout must stay.
    ui.busyPage->setObjectName(u"rotaBusy"_s);
    auto *busyLayout = new QVBoxLayout(ui.busyPage);
    busyLayout->addStretch();
    busyLayout->addWidget(new BusySpinner(ui.busyPage, 36), 0, Qt::AlignCenter);
    busyLayout->addStretch();
    ui.stack->addWidget(ui.busyPage);

    ui.bodyPage = new QWidget(ui.stack);
    ui.bodyPage->setObjectName(u"rotaBody"_s);
    auto *column = new QVBoxLayout(ui.bodyPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ui.stack->addWidget(ui.bodyPage);

    // The expanded app bar.
    ui.appBar = new QWidget(this);
    ui.appBar->setObjectName(u"screenTitleBar"_s);
    ui.appBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(ui.appBar);
    bar->setContentsMargins(20, 6, 12, 6);
    bar->setSpacing(2);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto *brand = new QLabel(u"Tavrin"_s, ui.appBar);
    brand->setProperty("role", u"strong"_s);
    titles->addWidget(brand);
    ui.caption = new QLabel(ui.appBar);
    ui.caption->setObjectName(u"rotaWeekCaption"_s);
    ui.caption->setProperty("role", u"rotaCaption"_s);
    titles->addWidget(ui.caption);
    bar->addLayout(titles);
    bar->addStretch();
    for (QAction *a : {ui.previousWeek, ui.thisWeek, ui.nextWeek})
        bar->addWidget(rotaToolButton(ui.appBar, a));
    bar->addWidget(rotaDivider(ui.appBar));
    for (QAction *a : {ui.undo, ui.redo, ui.copyLastWeek, ui.filter})
        bar->addWidget(rotaToolButton(ui.appBar, a));
    bar->addWidget(rotaDivider(ui.appBar));
    bar->addWidget(rotaToolButton(ui.appBar, ui.customRange));
    ui.printButton = rotaToolButton(ui.appBar, m_print);
    bar->addWidget(ui.printButton);
    ui.printSpinner = new BusySpinner(ui.appBar, 18);
    ui.printSpinner->setObjectName(u"rotaPrintSpinner"_s);
    ui.printSpinner->hide();
    bar->addWidget(ui.printSpinner);
    bar->addWidget(rotaDivider(ui.appBar));
    ui.liveSegment = new QPushButton(u"Live"_s, ui.appBar);
    ui.liveSegment->setObjectName(u"rotaModeLive"_s);
    ui.draftSegment = new QPushButton(u"Draft"_s, ui.appBar);
    ui.draftSegment->setObjectName(u"rotaModeDraft"_s);
    for (QPushButton *b : {ui.liveSegment, ui.draftSegment}) {
        b->setCheckable(true);
        b->setProperty("role", u"rotaSegment"_s);
        b->setProperty("mode", b == ui.liveSegment ? u"live"_s : u"draft"_s);
        bar->addWidget(b);
    }
    // Connected to clicked and not to toggled: refresh() sets the checked state from code, and
    // that must not start a mode change.
    connect(ui.liveSegment, &QPushButton::clicked, this, [this] { toggleMode(false); });
    connect(ui.draftSegment, &QPushButton::clicked, this, [this] { toggleMode(true); });
    bar->addWidget(rotaToolButton(ui.appBar, ui.help));
    ui.refreshButton = rotaToolButton(ui.appBar, ui.refresh);
    bar->addWidget(ui.refreshButton);
    ui.publishButton = rotaToolButton(ui.appBar, m_publishDraft);
    bar->addWidget(ui.publishButton);
    ui.saveButton = rotaToolButton(ui.appBar, m_save);
    bar->addWidget(ui.saveButton);
    // The app bar sits above the stack, so it stays while the body is busy.
    bodyLayout()->insertWidget(0, ui.appBar);

    // Banners above the working area.
    ui.placeholderBanner = rotaBanner(ui.bodyPage, u"rotaAmberBanner"_s, u"info"_s, ShellTheme::current().inkOnStrong,
                                      u"rotaPlaceholderBanner"_s, &ui.placeholderText);
    ui.placeholderText->setText(u"AM/PM below is a placeholder — add real shifts in Settings > Configure Shifts."_s);
    column->addWidget(ui.placeholderBanner);
    ui.branchBanner = rotaBanner(ui.bodyPage, u"rotaAmberBanner"_s, u"cloud_off"_s, ShellTheme::current().inkOnStrong,
                                 u"rotaBranchBanner"_s, &ui.branchText);
    ui.branchText->setWordWrap(false);
    ui.branchText->setText(u"Site information could not be loaded — Auto-Fill may roster staff across sites."_s);
    ui.branchRetry = new QPushButton(u"Retry"_s, ui.branchBanner);
    ui.branchRetry->setObjectName(u"rotaBranchRetry"_s);
    ui.branchBanner->layout()->addWidget(ui.branchRetry);
    connect(ui.branchRetry, &QPushButton::clicked, this, [this] { retryBranchLoad(); });
    column->addWidget(ui.branchBanner);
    // This layout and the draft bar's below stay empty here; extensions fill them through the
    // accessors for these areas.
    m_legalArea = new QVBoxLayout();
    m_legalArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_legalArea);
    m_draftBarArea = new QVBoxLayout();
    m_draftBarArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_draftBarArea);

    ui.filterBar = new QFrame(ui.bodyPage);
    ui.filterBar->setObjectName(u"rotaFilterBar"_s);
    ui.filterBar->setProperty("role", u"rotaFilterBar"_s);
    ui.filterChips = new QHBoxLayout(ui.filterBar);
    ui.filterChips->setContentsMargins(16, 6, 16, 6);
    ui.filterChips->setSpacing(8);
    ui.filterBar->hide();
    column->addWidget(ui.filterBar);

    // The working area: the staff list (or the sidebar that replaces it) and the main column.
    auto *work = new QHBoxLayout();
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(0);
    ui.sidebar = new QWidget(ui.bodyPage);
    ui.sidebar->setObjectName(u"rotaSidebar"_s);
    ui.sidebar->setAttribute(Qt::WA_StyledBackground);
    ui.sidebar->setFixedWidth(280);
    m_sidebarArea = new QVBoxLayout(ui.sidebar);
    m_sidebarArea->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(12, 12, 12, 4);
    auto *dragHint = new QLabel(u"Drag to Assign"_s, ui.sidebar);
    dragHint->setProperty("role", u"subdued"_s);
    header->addWidget(dragHint, 1);
    auto *manage = new QToolButton(ui.sidebar);
    manage->setObjectName(u"rotaManageEmployees"_s);
    manage->setAutoRaise(true);
    manage->setIcon(ShellIcons::icon(u"people"_s, ShellTheme::current().text, 20));
    manage->setToolTip(u"Manage Employees"_s);
    manage->setAccessibleName(u"Manage Employees"_s);
    connect(manage, &QToolButton::clicked, this, [this] { openPageThenReload(AppScreen::employees, u"Staff"_s); });
    header->addWidget(manage);
    m_sidebarArea->addLayout(header);
    m_staffList = new RotaStaffList(ui.sidebar);
    m_sidebarArea->addWidget(m_staffList, 1);
    connect(m_staffList, &RotaStaffList::staffActivated, this, &RotaScreen::staffCardActivated);
    work->addWidget(ui.sidebar);

    ui.mainColumn = new QWidget(ui.bodyPage);
    auto *main = new QVBoxLayout(ui.mainColumn);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    ui.loadFailureBanner = rotaBanner(ui.mainColumn, u"rotaErrorBanner"_s, u"error"_s, ShellTheme::current().rotaBlock,
                                      u"rotaLoadFailureBanner"_s, &ui.loadFailureText);
    ui.loadFailureText->setText(u"This rota didn't load — what's shown is not your real rota. Saving and Auto-Fill "
                                u"are disabled."_s);
    auto *retry = new QPushButton(u"Retry"_s, ui.loadFailureBanner);
    retry->setObjectName(u"rotaLoadRetry"_s);
    ui.loadFailureBanner->layout()->addWidget(retry);
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    main->addWidget(ui.loadFailureBanner);
    ui.orphanBanner = rotaBanner(ui.mainColumn, u"rotaOrphanBanner"_s, u"warning"_s, ShellTheme::current().rotaDraft,
                                 u"rotaOrphanBanner"_s, &ui.orphanText);
    main->addWidget(ui.orphanBanner);
    ui.legend = new RotaLegend(ui.mainColumn);
    main->addWidget(ui.legend);

    ui.gridStack = new QStackedWidget(ui.mainColumn);
    // The model keeps a plain pointer to the state and calls back for each slot's verdict, so
    // neither may go before it. The destructor takes the view down first for that reason.
    m_model = new RotaGridModel(
        m_state.get(), [this](const QString &slotId) { return validationFor(slotId); }, this);
    m_model->setToday([this] { return today(); });
    m_grid = new RotaGridView(ui.gridStack);
    m_grid->setGridModel(m_model);
    // Turns onDragCheck's out parameter into the return value that the view expects. It runs while
    // the drag is still under way, so a forbidden slot is refused before anything is dropped.
    m_grid->dragCheck = [this](const QString &slotId, const QString &staffId) {
        bool accepted = true;
        onDragCheck(slotId, staffId, &accepted);
        return accepted;
    };
    connect(m_grid, &RotaGridView::staffDropped, this, &RotaScreen::onDrop);
    connect(m_grid, &RotaGridView::slotClicked, this, &RotaScreen::slotTapped);
    connect(m_grid, &RotaGridView::slotClearRequested, this, &RotaScreen::clearSlot);
    connect(m_grid, &RotaGridView::addClientClicked, this, [this] { openClientsPage(); });
    ui.gridStack->addWidget(m_grid);
    ui.noMatch = new QWidget(ui.gridStack);
    ui.noMatch->setObjectName(u"rotaNoMatch"_s);
    auto *noMatch = new QVBoxLayout(ui.noMatch);
    noMatch->addStretch();
    auto *noMatchText = new QLabel(u"No clients match the current filters."_s, ui.noMatch);
    noMatchText->setObjectName(u"rotaNoMatchText"_s);
    noMatchText->setAlignment(Qt::AlignCenter);
    noMatch->addWidget(noMatchText);
    noMatch->addSpacing(8);
    auto *clear = new QPushButton(u"Clear filters"_s, ui.noMatch);
    clear->setObjectName(u"rotaNoMatchClear"_s);
    clear->setProperty("variant", u"text"_s);
    connect(clear, &QPushButton::clicked, this, [this] {
        // Each of the three filters can empty the grid, alone or combined, so all of them are
        // reset at once.
        m_state->staffFilter.reset();
        m_state->clientFilter.reset();
        m_state->siteFilter.reset();
        refresh();
    });
    noMatch->addWidget(clear, 0, Qt::AlignCenter);
    noMatch->addStretch();
    ui.gridStack->addWidget(ui.noMatch);
    main->addWidget(ui.gridStack, 1);
    work->addWidget(ui.mainColumn, 1);
    column->addLayout(work, 1);
    // A second list of the same staff for narrow screens, where the sidebar is hidden. showLoaded
    // fills both, and relayoutGrid shows one of the two.
    m_staffStrip = new RotaStaffList(ui.bodyPage);
    m_staffStrip->setObjectName(u"rotaStaffStrip"_s);
    m_staffStrip->setStrip(true);
    m_staffStrip->setFixedHeight(80);
    m_staffStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_staffStrip, &RotaStaffList::staffActivated, this, &RotaScreen::staffCardActivated);
    column->addWidget(m_staffStrip);

    m_conflictArea = new QVBoxLayout();
    m_conflictArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_conflictArea);

    // The floating Auto-Fill button.
    ui.autoFill =
        new QPushButton(ShellIcons::icon(u"auto_awesome"_s, ShellTheme::current().onPrimary, 20), u"Auto-Fill"_s, this);
    ui.autoFill->setObjectName(u"rotaAutoFillButton"_s);
    ui.autoFill->setProperty("role", u"rotaFab"_s);
    // The button only triggers the action, so a press here and any other use of the action take
    // the same path.
    connect(ui.autoFill, &QPushButton::clicked, m_autoFill, &QAction::trigger);
    // The button's parent is the screen and it sits in no layout; refresh() places it and raises
    // it again each time.
    ui.autoFill->raise();
}

// ---------------------------------------------------------------------------------------------- refresh

void RotaScreen::refresh()
{
    // Redraws the whole screen from the state without changing that state, so it may be called
    // after any change and as often as needed. It ends with stateChanged, which lets the
    // extensions follow; a handler of that signal must not call refresh() again without a
    // condition, or the two would call each other for ever.
    const RotaScreenState &s = *m_state;
    Ui &ui = *m_ui;
    const bool busy = s.isLoading;
    const bool expanded = width() == RotaScreenWindowLogic::Width::expanded;
    ui.stack->setCurrentWidget(busy ? ui.busyPage : ui.bodyPage);
    for (QAction *a : {ui.previousWeek, ui.thisWeek, ui.nextWeek, ui.copyLastWeek, ui.filter, ui.customRange, m_print,
                       ui.refresh, ui.previousDay, ui.nextDay})
        a->setEnabled(!busy);
    ui.undo->setEnabled(s.history.canUndo());
    ui.redo->setEnabled(s.history.canRedo());
    // Auto-Fill also stays off after a failed load, because the grid then does not show the real
    // rota and a run would build on it.
    m_autoFill->setEnabled(!busy && !s.loadError);
    ui.autoFill->setEnabled(m_autoFill->isEnabled());
    ui.liveSegment->setEnabled(!busy);
    ui.draftSegment->setEnabled(!busy);
    ui.liveSegment->setChecked(!s.isDraftMode);
    ui.draftSegment->setChecked(s.isDraftMode);
    ui.filter->setIcon(
        ShellIcons::icon(s.anyFilter() ? u"filter_alt"_s : u"filter_list"_s, ShellTheme::current().text, 22));
    m_save->setText(s.isDraftMode ? u"Save to Drafts"_s : u"Save to Cloud"_s);
    // Taken from the action's text, so the line above has to come first, or the tooltip would name
    // the previous mode.
    m_save->setToolTip(m_save->text());
    m_save->setIcon(ShellIcons::icon(
        u"cloud_upload"_s, s.isDraftMode ? ShellTheme::current().rotaDraft : ShellTheme::current().rotaLive, 22));
    m_publishDraft->setVisible(s.isDraftMode);
    ui.refresh->setVisible(!s.isDraftMode);
    ui.printButton->setVisible(!s.isPrinting);
    ui.printSpinner->setVisible(s.isPrinting);
    ui.caption->setText((s.isDraftMode ? u"DRAFT: "_s : QString())
                        + DateText::format(s.weekStart, DateText::WeekHeading, DateText::British));
    ShellTheme::setStyleProperty(ui.caption, "draft", s.isDraftMode);
    ui.appBar->setVisible(expanded);
    refreshBanners();
    relayoutGrid();
    refreshShellAppBar();
    // The Auto-Fill button floats over the bottom right corner.
    ui.autoFill->adjustSize();
    // On narrow screens the button must clear the staff strip at the bottom: with the strip's
    // fixed height of 80 the margin is 24 + 80 = 104 pixels, against 24 on an expanded one.
    const int bottom = expanded ? 24 : 24 + m_staffStrip->height();
    // With a screen 1000 pixels wide and a button 140 wide, the left edge lands at 1000 - 140 - 24
    // = 836. The size was adjusted just before, since a changed font or text would shift the edge.
    ui.autoFill->move(QWidget::width() - ui.autoFill->width() - 24, height() - ui.autoFill->height() - bottom);
    ui.autoFill->raise();
    Q_EMIT stateChanged();
}

void RotaScreen::refreshBanners()
{
    const RotaScreenState &s = *m_state;
    Ui &ui = *m_ui;
    // One pattern with the id am or pm is enough to show the placeholder notice, even beside real
    // patterns.
    const bool synthetic = std::any_of(s.shiftPatterns.cbegin(), s.shiftPatterns.cend(),
                                       [](const ShiftPattern &p) { return p.id() == u"am"_s || p.id() == u"pm"_s; });
    ui.placeholderBanner->setVisible(synthetic);
    ui.branchBanner->setVisible(s.branchLoadFailed);
    ui.branchRetry->setEnabled(!s.isRetryingBranchLoad);
    ui.loadFailureBanner->setVisible(s.loadError.has_value());
    const QList<ServiceUserModel> orphaned = RotaGridLogic::orphanedStaffingClients(s.clients, s.shiftPatterns);
    ui.orphanBanner->setVisible(!orphaned.isEmpty());
    if (!orphaned.isEmpty())
        ui.orphanText->setText(RotaGridLogic::orphanedStaffingText(orphaned));

    // The filter bar names every filter set.
    while (QLayoutItem *item = ui.filterChips->takeAt(0)) {
        // takeAt hands over the layout item but not the widget in it, so both are deleted. The
        // stretch at the end has no widget, and deleting a null pointer does nothing.
        delete item->widget();
        delete item;
    }
    ui.filterBar->setVisible(s.anyFilter());
    if (s.anyFilter()) {
        auto *icon = new QLabel(ui.filterBar);
        icon->setPixmap(ShellIcons::pixmap(u"filter_alt"_s, ShellTheme::current().text, 18, devicePixelRatioF()));
        ui.filterChips->addWidget(icon);
        const auto chip = [this, &ui](const QString &name, const QString &text, std::function<void()> clear) {
            auto *b = new QPushButton(text + u"  ✕"_s, ui.filterBar);
            b->setObjectName(name);
            b->setProperty("role", u"tag"_s);
            connect(b, &QPushButton::clicked, this, [this, clear] {
                clear();
                refresh();
            });
            ui.filterChips->addWidget(b);
        };
        if (s.staffFilter) {
            // The filter stores an id. The chip shows the name found for it, or the id itself when
            // no loaded person has it, for example after a reload without that person. The client
            // and site chips below do the same.
            QString name = *s.staffFilter;
            if (const EmployeeModel *e = staffById(*s.staffFilter))
                name = e->name();
            chip(u"rotaStaffChip"_s, u"Staff: "_s + name, [this] { m_state->staffFilter.reset(); });
        }
        if (s.clientFilter) {
            QString name = *s.clientFilter;
            for (const ServiceUserModel &c : s.clients)
                if (c.id() == *s.clientFilter)
                    name = c.name();
            chip(u"rotaClientChip"_s, u"Client: "_s + name, [this] { m_state->clientFilter.reset(); });
        }
        if (s.siteFilter) {
            QString name = *s.siteFilter;
            for (const SiteModel &site : s.sites)
                if (site.id() == *s.siteFilter)
                    name = site.name();
            chip(u"rotaSiteChip"_s, u"Site: "_s + name, [this] { m_state->siteFilter.reset(); });
        }
        auto *clear = new QPushButton(u"Clear filters"_s, ui.filterBar);
        clear->setObjectName(u"rotaClearFilters"_s);
        clear->setProperty("variant", u"text"_s);
        connect(clear, &QPushButton::clicked, this, [this] {
            m_state->staffFilter.reset();
            m_state->clientFilter.reset();
            m_state->siteFilter.reset();
            refresh();
        });
        ui.filterChips->addWidget(clear);
        ui.filterChips->addStretch();
    }
    QStringList overrides = s.shiftTypeOverrides.values();
    QStringList patternTypes;
    for (const ShiftPattern &p : s.shiftPatterns)
        patternTypes << p.shiftType();
    ui.legend->setCollapsible(width() != RotaScreenWindowLogic::Width::expanded);
    ui.legend->setShiftTypes(patternTypes, overrides);
}

void RotaScreen::relayoutGrid()
{
    const QList<ServiceUserModel> shown = visibleClients();
    const QList<QDate> dates = windowedDates();
    // The page that says nothing matches needs an active filter. A rota without any clients and
    // without filters still shows the grid, which offers to add a client.
    const bool noMatch = shown.isEmpty() && m_state->anyFilter();
    m_ui->gridStack->setCurrentWidget(noMatch ? m_ui->noMatch : static_cast<QWidget *>(m_grid));
    m_grid->setStacked(width() != RotaScreenWindowLogic::Width::expanded);
    const bool expanded = width() == RotaScreenWindowLogic::Width::expanded;
    m_ui->sidebar->setVisible(expanded);
    m_staffStrip->setVisible(!expanded);
    // The layout is set again only when the clients or dates differ; otherwise a repaint is
    // enough. The sizes are compared first because std::equal walks the second list for the length
    // of the first: with 5 shown clients against 3 in the model it would read past the end.
    // Clients are compared by id alone, so code that replaces their data under the same ids, as a
    // load does, calls setLayout itself.
    if (m_model->shownClients().size() != shown.size() || m_model->shownDates() != dates
        || !std::equal(shown.cbegin(), shown.cend(), m_model->shownClients().cbegin(),
                       [](const ServiceUserModel &a, const ServiceUserModel &b) { return a.id() == b.id(); }))
        m_model->setLayout(shown, dates);
    else
        m_grid->viewport()->update();
}

void RotaScreen::refreshShellAppBar()
{
    const ScreenSize size = ScreenSizeOf::of(this);
    if (size == ScreenSize::expanded) {
        // An expanded screen has its own bar. Forgetting the mark here makes the shell's bar be
        // written again when the window becomes narrow.
        m_ui->lastShell.reset();
        return;
    }
    ShellAppBarController *controller = ShellAppBarScope::maybeOf(this);
    if (!controller)
        return;
    // A controller without a title no longer shows what this screen put there, so the remembered
    // mark would wrongly stop the next write.
    if (!controller->content().title())
        m_ui->lastShell.reset();
    const QList<QDate> dates = windowedDates();
    QString title;
    // A single day is named with its weekday, several days as first and last date. With no dates
    // the title stays empty.
    if (dates.size() == 1)
        title = DateText::format(dates.first(), DateText::WeekdayDayMonthPadded);
    else if (!dates.isEmpty())
        title = DateText::format(dates.first(), DateText::DayMonthPadded) + u" - "_s
                + DateText::format(dates.last(), DateText::DayMonthPadded);
    // refresh() runs often, so the bar is written only when one of these values differs from the
    // last write.
    const Ui::ShellMark mark{m_state->history.canRedo(), m_state->history.canUndo(), m_state->isLoading, title, size};
    if (m_ui->lastShell == mark)
        return;
    m_ui->lastShell = mark;
    QPointer<RotaScreen> self(this);
    // The write waits for the next turn of the event loop and so happens outside the refresh or
    // resize that asked for it. The controller is looked up again there, because the screen may
    // have moved or closed meanwhile.
    QTimer::singleShot(0, this, [self, title] {
        if (!self)
            return;
        if (ShellAppBarController *c = ShellAppBarScope::maybeOf(self))
            c->set(title, {self->m_ui->previousDay, self->m_ui->nextDay, self->m_ui->menu});
    });
}

void RotaScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    // The width class and the place of the floating button both depend on the size, so each resize
    // redraws everything.
    refresh();
}

void RotaScreen::keyPressEvent(QKeyEvent *event)
{
    // Only the bare left and right arrows are taken, and not while a load runs. All other keys,
    // and arrows with a modifier, go on to the base class.
    if (m_state->isLoading || event->modifiers() != Qt::NoModifier
        || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
        ShellScreen::keyPressEvent(event);
        return;
    }
    const int direction = event->key() == Qt::Key_Left ? -1 : 1;
    // An expanded screen moves by a week, since Left gives 7 * -1 = -7 days. Narrow screens step
    // their smaller window by one.
    if (width() == RotaScreenWindowLogic::Width::expanded)
        shiftWeek(7 * direction);
    else
        shiftWindow(direction);
}

// ---------------------------------------------------------------------------------------------- lookups

QList<QDate> RotaScreen::windowedDates() const
{
    // The days on screen can be fewer than the days loaded: the width and the number of shift
    // patterns decide how many fit. Saving, printing and the rule checks use the whole loaded
    // window instead.
    return RotaScreenWindowLogic::windowedDates(
        RotaScreenWindowLogic::Window{m_state->weekStart, m_state->customRange, m_state->dayOffset}, width(),
        int(m_state->shiftPatterns.size()));
}

QList<ServiceUserModel> RotaScreen::visibleClients() const
{
    return RotaFilters::visibleClients(
        m_state->clients, m_state->assignments,
        RotaFilters::Filters{m_state->staffFilter, m_state->clientFilter, m_state->siteFilter},
        [this](const ServiceUserModel &c) { return branchForClient(c); });
}

RotaFilters::BranchLookup RotaScreen::branchForClient(const ServiceUserModel &client) const
{
    // There are three answers: not known when the client has no server id, known without a site,
    // and known with one. The filters and the scheduler lists need the first two kept apart, since
    // the first means that nothing can be said about the client.
    const std::optional<QString> serverId =
        m_sources.brokerClientId ? m_sources.brokerClientId(client.id()) : std::nullopt;
    if (!serverId)
        return {std::nullopt, false};
    const auto it = m_state->clientBranchIds.constFind(*serverId);
    return {it == m_state->clientBranchIds.cend() ? std::nullopt : std::optional<QString>(*it), true};
}

std::optional<QString> RotaScreen::branchIdForClient(const ServiceUserModel &client) const
{
    return branchForClient(client).siteId;
}

RotaFilters::BranchLookup RotaScreen::branchForStaff(const EmployeeModel &staff) const
{
    // Follows the same three answers as for clients: a person the source does not know is reported
    // as not known and not as belonging to no site.
    if (!m_sources.knowsStaff || !m_sources.knowsStaff(staff.id()))
        return {std::nullopt, false};
    const auto it = m_state->staffBranchIds.constFind(staff.id());
    return {it == m_state->staffBranchIds.cend() ? std::nullopt : std::optional<QString>(*it), true};
}

QList<std::pair<QString, std::optional<QString>>> RotaScreen::schedulerClientBranchIds() const
{
    QList<std::pair<QString, std::optional<QString>>> out;
    // Clients whose site cannot be told are left out, while those known to have none stay in the
    // list with an empty value.
    for (const ServiceUserModel &c : m_state->clients)
        if (const RotaFilters::BranchLookup b = branchForClient(c); b.known)
            out.append({c.id(), b.siteId});
    return out;
}

QList<std::pair<QString, std::optional<QString>>> RotaScreen::schedulerStaffBranchIds() const
{
    QList<std::pair<QString, std::optional<QString>>> out;
    for (const EmployeeModel &e : m_state->staff)
        if (const RotaFilters::BranchLookup b = branchForStaff(e); b.known)
            out.append({e.id(), b.siteId});
    return out;
}

QString RotaScreen::slotLabel(const QString &slotId) const
{
    return RotaGridLogic::slotLabel(slotId, m_state->clients, m_state->shiftPatterns);
}

const EmployeeModel *RotaScreen::staffById(const QString &staffId) const
{
    // The pointer leads into the state's staff list and holds only until that list is replaced. A
    // caller that changes the rota or waits in between must take a copy first, as onDrop does.
    for (const EmployeeModel &e : m_state->staff)
        if (e.id() == staffId)
            return &e;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------- validation

void RotaScreen::rebuildIndex()
{
    // Builds at once, for callers that have just replaced the whole rota. Where only facts have
    // changed, invalidateValidation leaves the building to the next question.
    m_indexStale = true;
    m_validationCache.clear();
    ensureIndex();
}

const RotaRulesEngine::RotaValidationIndex *RotaScreen::validationIndex()
{
    // The pointer is good until the next rebuild, which replaces the index object, so it should
    // not be kept across a load or an edit.
    ensureIndex();
    return m_index.get();
}

void RotaScreen::ensureIndex() const
{
    if (m_index && !m_indexStale)
        return;
    // The flag is cleared before the build. This method is const so that const checks can call it,
    // and it writes only to members that cache what the state already says.
    m_indexStale = false;
    const RotaScreenState &s = *m_state;
    RotaRulesEngine::RotaValidationIndex::Inputs in;
    in.adjustmentConstraints = s.adjustmentConstraints;
    in.trainings = s.trainings;
    in.breakMinutesByPattern = s.breakMinutesByPattern();
    in.complianceRecords = s.complianceRecords;
    in.contextAssignments = s.contextAssignments;
    in.currentAssignments = s.assignments;
    in.priorityConfigs = s.priorityConfigs;
    in.rightToWorkStatuses = s.rightToWorkStatuses;
    in.shiftPatterns = s.shiftPatterns;
    in.sponsorshipStatuses = s.sponsorshipStatuses;
    in.teamLeaderAssignments = s.teamLeaderAssignments;
    in.weekStart = s.weekStart;
    // New facts over the same rota keep what the old index read of the rota, and the workers' slots with it.
    m_index = m_index ? std::make_unique<RotaRulesEngine::RotaValidationIndex>(std::move(in), std::move(*m_index))
                      : std::make_unique<RotaRulesEngine::RotaValidationIndex>(std::move(in));
    // If the new index could take over the old one's reading of the rota, the assignments have not
    // changed and the workers' slot lists are still right. Otherwise they are collected again from
    // the state.
    if (!m_index->tookOverRota())
        m_workerSlots = slotsByWorker();
    // Maps each client id to its position in the list. With a duplicate id the first position
    // wins, which is also what the plain search in checkAssignmentHeldBy would find.
    m_clientIndex.clear();
    for (qsizetype i = 0; i < s.clients.size(); ++i)
        if (!m_clientIndex.contains(s.clients[i].id()))
            m_clientIndex.insert(s.clients[i].id(), i);
}

QHash<QString, QStringList> RotaScreen::slotsByWorker() const
{
    QHash<QString, QStringList> out;
    // The merged map is walked in key order, so each worker's list comes out sorted. setAssignment
    // relies on that when it looks for the place of a new slot by binary search. Slots outside the
    // visible window are included, since they count for the same worker's limits.
    const RotaAssignments merged = RotaRulesEngine::mergeAssignments(m_state->contextAssignments, m_state->assignments);
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        if (it.value())
            out[it.value()->id()] << it.key();
    return out;
}

void RotaScreen::invalidateValidation()
{
    // New facts: the index is built again when next asked, once however many facts arrive meanwhile.
    m_indexStale = true;
    m_validationCache.clear();
    // Verdicts already drawn may be wrong now, so the model is told as well; its next questions
    // rebuild the index.
    m_model->validationChanged();
}

ValidationResult RotaScreen::checkAssignment(const EmployeeModel &staff, const QString &slotId) const
{
    // The slot's present holder is passed along, so that the hours are worked out against the slot
    // as it stands. A slot that is absent or empty has no holder.
    std::optional<QString> holder;
    if (const auto it = m_state->assignments.constFind(slotId); it != m_state->assignments.cend() && *it)
        holder = (*it)->id();
    return checkAssignmentHeldBy(staff, slotId, holder);
}

ValidationResult RotaScreen::checkAssignmentHeldBy(const EmployeeModel &staff, const QString &slotId,
                                                   const std::optional<QString> &holder) const
{
    ensureIndex();
    const RotaScreenState &s = *m_state;
    // The index keeps every worker's hours per week, so no check walks their slots again.
    const double hours = m_index->weeklyHoursAfterTaking(staff.id(), slotId, holder);
    // A slot id begins with the client's id up to the first underscore: c1_ and what follows gives
    // c1. Without an underscore indexOf answers -1, and left(-1) returns the whole text.
    const QString clientId = slotId.left(slotId.indexOf(u'_'));
    const ServiceUserModel *client = nullptr;
    // The stored position is trusted only if it is still inside the list and the client there has
    // the wanted id, because the client list can change without the index being rebuilt.
    if (const auto found = m_clientIndex.constFind(clientId);
        found != m_clientIndex.cend() && *found < s.clients.size() && s.clients[*found].id() == clientId)
        client = &s.clients[*found];
    else
        // The clients changed since the index was built: look the client up the long way.
        for (const ServiceUserModel &c : s.clients)
            if (c.id() == clientId) {
                client = &c;
                break;
            }
    // The client's site goes with every check, so a hard permitted-sites adjustment is refused here too.
    // The person's own weekly maximum is a warning of the slot that takes them over it, as the conflict report
    // says of the week.
    return RotaRulesEngine::withMaxHoursWarning(
        m_index->validate(staff, client, slotId, hours, client ? branchIdForClient(*client) : std::nullopt), hours,
        staff, m_index->priorities());
}

ValidationResult RotaScreen::validationFor(const QString &slotId)
{
    const auto it = m_state->assignments.constFind(slotId);
    // An open slot has nobody to judge and counts as valid.
    if (it == m_state->assignments.cend() || !*it)
        return ValidationResult::valid();
    const EmployeeModel &staff = **it;
    // The cache keeps the staff id beside the verdict, so an answer for an earlier holder of the
    // slot is not given for the present one.
    if (const auto cached = m_validationCache.constFind(slotId);
        cached != m_validationCache.cend() && cached->first == staff.id())
        return cached->second;
    // The slot's holder is the one judged.
    const ValidationResult result = checkAssignmentHeldBy(staff, slotId, staff.id());
    if (m_validationCache.isEmpty())
        m_validationCache.reserve(m_state->assignments.size()); // one growth for a whole page's answers
    m_validationCache.insert(slotId, {staff.id(), result});
    return result;
}

// ---------------------------------------------------------------------------------------------- edits

void RotaScreen::pushUndoSnapshot()
{
    // Must come before the edit. setAssignment and replaceAssignments only record into the history
    // and begin no step themselves, so a flow can group several changes under one undo.
    m_state->history.beginStep();
}

QStringList RotaScreen::slotsTouchedBy(const QSet<QString> &workers) const
{
    // The result can name a slot more than once and is in no fixed order; its users only remove
    // cache entries and mark cells.
    QStringList out;
    for (const QString &w : workers)
        out += m_workerSlots.value(w);
    return out;
}

void RotaScreen::setAssignment(const QString &slotId, const std::optional<EmployeeModel> &staff)
{
    RotaScreenState &s = *m_state;
    // The index and the workers' slot lists must describe the rota as it was before the edit,
    // because they are updated in small steps below. A stale index is therefore rebuilt first.
    ensureIndex();
    // Holds both the person leaving the slot and the one coming in. A change in one slot alters
    // the hours and rest of these people, so all of their other slots need a new verdict.
    QSet<QString> workers;
    // Has to be read before the insert further down, after which the key would be there in every
    // case.
    const bool keyAdded = !s.assignments.contains(slotId);
    if (const auto it = s.assignments.constFind(slotId); it != s.assignments.cend() && *it)
        workers.insert((*it)->id());
    if (staff)
        workers.insert(staff->id());
    // Their slots before the change.
    QStringList touched = slotsTouchedBy(workers);
    // Records the old value, so it must precede the insert. The slot then leaves the context, so
    // that one slot is not held both inside and outside the window.
    s.history.record(slotId, RotaUndoHistory::valueOf(s.assignments, slotId));
    s.assignments.insert(slotId, staff);
    s.contextAssignments.remove(slotId);
    s.hasUnsavedChanges = true;
    if (m_index)
        m_index->setAssignment(slotId, staff);
    // The slot is taken out of both people's lists before it is added to the new holder's.
    // Assigning the same person again therefore leaves one entry and not two.
    for (const QString &w : workers)
        m_workerSlots[w].removeAll(slotId);
    if (staff) {
        QStringList &own = m_workerSlots[staff->id()];
        // lower_bound keeps the list sorted: a new slot c goes between b and d.
        own.insert(std::lower_bound(own.begin(), own.end(), slotId), slotId);
    }
    touched += slotsTouchedBy(workers);
    touched << slotId;
    // The other positions of the same shift: the role requirements read them.
    if (const auto parsed = RotaSlotId::tryParse(slotId)) {
        // Keys are sorted, so all that share this client, date and pattern lie together and
        // lowerBound jumps to the first. A pattern whose id merely begins with the same text
        // matches too, which costs no more than a few verdicts worked out again.
        const QString base = parsed->clientId + u'_' + parsed->date + u'_' + parsed->shiftPatternId;
        for (auto it = s.assignments.lowerBound(base); it != s.assignments.cend() && it.key().startsWith(base); ++it)
            touched << it.key();
    }
    afterAssignmentsChange(touched, keyAdded);
    Q_EMIT assignmentsChanged({slotId});
}

void RotaScreen::afterAssignmentsChange(const QStringList &touched, bool keysAdded)
{
    // The light path for one changed slot: only the named verdicts are dropped and only their
    // cells redrawn. A replaced rota goes through afterAssignmentsReplaced, which rebuilds
    // everything.
    for (const QString &id : touched)
        m_validationCache.remove(id);
    m_model->slotsChanged(touched, keysAdded);
    m_ui->undo->setEnabled(m_state->history.canUndo());
    m_ui->redo->setEnabled(m_state->history.canRedo());
    refreshShellAppBar();
}

void RotaScreen::assignFromDrop(const QString &slotId, const EmployeeModel &staff)
{
    pushUndoSnapshot();
    // The stored reason explained the scheduler's choice, which a drop by hand replaces. A
    // highlight on the slot has served its purpose too.
    m_state->autoFillReasons.remove(slotId);
    if (m_state->highlightedSlotId == slotId)
        m_state->highlightedSlotId.reset();
    setAssignment(slotId, staff);
}

void RotaScreen::replaceAssignments(const RotaAssignments &assignments)
{
    RotaScreenState &s = *m_state;
    // The history needs the old and the new rota, so it records before the state is overwritten.
    // The caller has to begin the step beforehand.
    s.history.recordReplacement(s.assignments, assignments);
    // Collects the keys of both versions, since a removed slot appears only in the old one. From
    // a, b to b, c the list becomes a, b, b, c; duplicates are left in.
    QStringList changed = s.assignments.keys();
    s.assignments = assignments;
    changed += s.assignments.keys();
    afterAssignmentsReplaced(changed);
}

void RotaScreen::afterAssignmentsReplaced(const QStringList &changed)
{
    RotaScreenState &s = *m_state;
    // Set for every replacement, even an undo; afterHistoryStep corrects it afterwards by
    // comparing with the saved rota.
    s.hasUnsavedChanges = true;
    rebuildIndex();
    // The layout is set here explicitly because refresh() skips it when clients and dates have the
    // same ids as before.
    m_model->setLayout(visibleClients(), windowedDates());
    refresh();
    Q_EMIT assignmentsChanged(changed);
}

void RotaScreen::setShiftTypeOverride(const QString &slotId, const std::optional<QString> &shiftType)
{
    // No value removes the override, and the slot falls back to its pattern's type. The change is
    // not recorded in the undo history. Rules are not checked again; only the cell and the legend,
    // which refreshBanners fills, are renewed.
    if (shiftType)
        m_state->shiftTypeOverrides.insert(slotId, *shiftType);
    else
        m_state->shiftTypeOverrides.remove(slotId);
    m_state->hasUnsavedChanges = true;
    m_model->slotsChanged({slotId});
    refreshBanners();
}

namespace {
/// Whether two sets of assignments put the same staff in the same slots (a slot absent and a slot left
/// empty read the same).
bool sameHolders(const RotaAssignments &a, const RotaAssignments &b)
{
    const auto holder = [](const RotaAssignments &m, const QString &slot) {
        const auto it = m.constFind(slot);
        return it != m.cend() && *it ? (*it)->id() : QString();
    };
    // Two passes are needed. If a has slot x with one person, and b has the same x plus a slot y,
    // the first pass finds no difference and only the second sees y.
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (holder(b, it.key()) != (*it ? (*it)->id() : QString()))
            return false;
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (holder(a, it.key()) != (*it ? (*it)->id() : QString()))
            return false;
    return true;
}
} // namespace

void RotaScreen::undo()
{
    RotaScreenState &s = *m_state;
    if (!s.history.canUndo())
        return;
    // Taken before and after the step, because undoing can remove slots as well as bring them
    // back, and both kinds must be reported. redo() does the same.
    QStringList changed = s.assignments.keys();
    s.history.undoInPlace(s.assignments);
    changed += s.assignments.keys();
    afterHistoryStep(changed);
}

void RotaScreen::redo()
{
    RotaScreenState &s = *m_state;
    if (!s.history.canRedo())
        return;
    QStringList changed = s.assignments.keys();
    s.history.redoInPlace(s.assignments);
    changed += s.assignments.keys();
    afterHistoryStep(changed);
}

void RotaScreen::afterHistoryStep(const QStringList &changed)
{
    afterAssignmentsReplaced(changed);
    // Back at what was loaded or saved: there is nothing left to lose.
    RotaScreenState &s = *m_state;
    // Undoing every edit since the last load or save clears the unsaved mark, and redoing one sets
    // it again. Overrides are compared as well: one changed by hand keeps the mark, as undo does
    // not take it back.
    s.hasUnsavedChanges =
        !sameHolders(s.assignments, s.savedAssignments) || s.shiftTypeOverrides != s.savedShiftTypeOverrides;
}

void RotaScreen::clearSlot(const QString &slotId)
{
    const auto it = m_state->assignments.constFind(slotId);
    if (it == m_state->assignments.cend() || !*it)
        return; // already open: no undo step for nothing
    pushUndoSnapshot();
    RotaAssignments next = m_state->assignments;
    next.remove(slotId);
    // The reason goes before the replacement, whose refresh would otherwise draw the empty slot
    // with its old explanation still stored.
    m_state->autoFillReasons.remove(slotId);
    replaceAssignments(next);
}

void RotaScreen::markSaved()
{
    // Besides clearing the mark, this makes the present rota the baseline against which undo and
    // redo judge whether there is unsaved work.
    m_state->hasUnsavedChanges = false;
    m_state->savedAssignments = m_state->assignments;
    m_state->savedShiftTypeOverrides = m_state->shiftTypeOverrides;
}

QPushButton *RotaScreen::autoFillButton() const
{
    return m_ui->autoFill;
}

void RotaScreen::focusGrid()
{
    // The grid can be hidden behind the busy page or the page for no matches, and a hidden widget
    // should not be handed the keyboard.
    if (m_grid && m_grid->isVisibleTo(window()))
        m_grid->setFocus(Qt::OtherFocusReason);
}

void RotaScreen::setBusy(bool busy)
{
    m_state->isLoading = busy;
    refresh();
}

void RotaScreen::setDraftMode(bool draft)
{
    // Changes only the label and the state, not the data: the grid keeps what it shows, so a
    // caller who wants the other rota must reload.
    m_state->isDraftMode = draft;
    refresh();
}

void RotaScreen::highlightSlot(const std::optional<QString> &slotId)
{
    // Both the old and the new slot are redrawn, or the old one would keep its highlight. Calling
    // this without a slot just removes the highlight.
    QStringList changed;
    if (m_state->highlightedSlotId)
        changed << *m_state->highlightedSlotId;
    m_state->highlightedSlotId = slotId;
    if (slotId)
        changed << *slotId;
    m_model->slotsChanged(changed);
}

void RotaScreen::scrollToSlot(const QString &slotId)
{
    // Rows and day columns have the sizes their positions and headings need, so the target comes from the
    // view's own measurements.
    const std::optional<QPoint> target = m_grid->scrollTargetOf(slotId);
    if (!target)
        return;
    for (const auto &[bar, value] :
         {std::pair(m_grid->horizontalScrollBar(), target->x()), std::pair(m_grid->verticalScrollBar(), target->y())}) {
        // The scroll bar is the animation's parent and the animation deletes itself when it stops,
        // so nothing here has to remember it.
        auto *move = new QPropertyAnimation(bar, "value", bar);
        move->setDuration(400);
        move->setEasingCurve(QEasingCurve::OutCubic);
        move->setEndValue(value);
        move->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// ---------------------------------------------------------------------------------------------- drag and drop

void RotaScreen::onDragCheck(const QString &slotId, const QString &staffId, bool *accepted)
{
    const EmployeeModel *staff = staffById(staffId);
    // An id that is not in the loaded staff is refused without a message. Of the verdicts only a
    // block refuses the drop; a warning lets it through, and onDrop then says why.
    if (!staff) {
        *accepted = false;
        return;
    }
    const ValidationResult result = checkAssignment(*staff, slotId);
    *accepted = result.severity != ValidationSeverity::block;
    if (!*accepted)
        SnackBar::show(this, result.message, SnackBar::Kind::error); // stays after the drag ends
}

void RotaScreen::onDrop(const QString &slotId, const QString &staffId)
{
    if (const EmployeeModel *staff = staffById(staffId)) {
        // A copy, because the pointer leads into the staff list, and the signals sent while
        // assigning may lead to code that replaces that list.
        const EmployeeModel copy = *staff;
        assignFromDrop(slotId, copy);
        // Allowed, but not clean: the drop says why, as the slot's mark does.
        if (const ValidationResult result = validationFor(slotId); result.severity == ValidationSeverity::warning)
            SnackBar::show(this, result.message, SnackBar::Kind::warning, 3000);
    }
}

// ---------------------------------------------------------------------------------------------- questions

bool RotaScreen::hasWorkToLose() const
{
    return m_state->hasUnsavedChanges;
}

QCoro::Task<bool> RotaScreen::confirmLeave()
{
    return askDiscardUnsaved();
}

QCoro::Task<bool> RotaScreen::askDiscardUnsaved()
{
    // With nothing unsaved the answer is yes at once and no dialog opens. Otherwise the screen may
    // be gone when the answer comes, so callers test a QPointer before they go on.
    if (!m_state->hasUnsavedChanges)
        co_return true;
    const bool discard = co_await ConfirmDialog::ask(
        this, ConfirmDialogOptions{u"Discard unsaved changes?"_s,
                                   u"The rota has changes that are not saved yet. They will be lost."_s,
                                   u"Keep editing"_s, u"Discard changes"_s, true});
    co_return discard;
}

QCoro::Task<void> RotaScreen::showLoadFailedBlock(const QString &action)
{
    QPointer<RotaScreen> self(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"rotaLoadFailedDialog"_s);
    // The action's word is built into the sentence, so it has to be a plain verb: save gives the
    // title Cannot save yet.
    dialog->setWindowTitle(u"Cannot "_s + action + u" yet"_s);
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(u"Cannot "_s + action + u" yet"_s, dialog);
    title->setObjectName(u"rotaLoadFailedTitle"_s);
    title->setProperty("role", u"dialogTitle"_s);
    column->addWidget(title);
    auto *text = new QLabel(u"The rota didn't finish loading, so what's on screen isn't your real rota. Reload "
                            u"before you "_s
                                + action + u", or you could overwrite it with a blank one.\n\n"_s
                                + m_state->loadError.value_or(QString()),
                            dialog);
    text->setObjectName(u"rotaLoadFailedText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(dialog);
    // OK has the reject role, so pressing it and closing the dialog both leave things as they are.
    // Only Reload accepts and starts a load.
    QPushButton *ok = buttons->addButton(u"OK"_s, QDialogButtonBox::RejectRole);
    ok->setObjectName(u"rotaLoadFailedOk"_s);
    QPushButton *reloadButton = buttons->addButton(u"Reload"_s, QDialogButtonBox::AcceptRole);
    reloadButton->setObjectName(u"rotaLoadFailedReload"_s);
    reloadButton->setProperty("variant", u"filled"_s);
    reloadButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (self && result == QDialog::Accepted)
        self->startLoad();
}

// ---------------------------------------------------------------------------------------------- loads

void RotaScreen::startLoad()
{
    reload();
}

QCoro::Task<void> RotaScreen::reload()
{
    return initialDataLoad();
}

QCoro::Task<void> RotaScreen::initialDataLoad()
{
    QPointer<RotaScreen> self(this);
    RotaScreenState &s = *m_state;
    // Each load takes the next number and checks after every wait that it is still the latest. If
    // load 4 is waiting when the user moves on and load 5 starts, load 4 returns without writing
    // anything and leaves the busy flag for load 5 to clear.
    const quint64 generation = ++s.loadGeneration;
    s.isLoading = true;
    s.loadError.reset();
    refresh();
    // Not awaited: the minutes arrive on their own and the rota does not wait for them.
    loadLiveInDailyMinutes(s.weekStart, generation);
    // What the requests need is copied before the first wait. The state may change or go during
    // it, and both reads must describe the same window and mode.
    const RotaSources sources = m_sources;
    const bool draft = s.isDraftMode;
    const QList<AdjustmentConstraint> constraints = s.adjustmentConstraints;
    const auto range = s.customRange;
    const QDate weekStart = s.weekStart;
    const Partial<RotaRoster> roster = co_await attempt(RotaPlannerLoad::roster(sources, constraints, range, weekStart),
                                                        u"Error loading initial data"_s, rotaLoadWords());
    if (!self || self->m_state->loadGeneration != generation)
        co_return;
    Partial<RotaWindowRead> window;
    if (const RotaRoster *read = roster.get()) {
        const QList<QDate> visible = RotaRulesEngine::getVisibleDates(range, weekStart);
        // The roster has to come first because its rule priorities, with the adjustments known so
        // far, decide how many days around the window the rules must see. The reach is kept so
        // that loadAdjustments can tell whether it was wide enough.
        const int reach =
            RotaRulesEngine::contextReachDays(constraints, RulePriorities::fromConfigs(read->priorityConfigs));
        self->m_state->loadedReachDays = reach;
        window = co_await attempt(RotaPlannerLoad::window(sources, *read, visible, reach, draft),
                                  u"Error loading initial data"_s, rotaLoadWords());
        if (!self || self->m_state->loadGeneration != generation)
            co_return;
    }
    // The window is also empty when the roster failed, as it was then not read at all. The message
    // comes from the step that failed: the roster's own error, or the window's if the roster is
    // there.
    if (const RotaWindowRead *loaded = window.get())
        self->showLoaded(*roster.get(), *loaded);
    else
        self->showLoadFailure(roster ? window.error() : roster.error());
    // Checked once more, since the signals and messages above may have closed the screen or
    // started a newer load, which then owns the busy flag.
    if (self && self->m_state->loadGeneration == generation) {
        self->m_state->isLoading = false;
        self->refresh();
        self->setFocus();
    }
}

void RotaScreen::showLoaded(const RotaRoster &roster, const RotaWindowRead &read)
{
    // The read covers more days than are shown. It is split at the first and last visible day: the
    // inner part can be edited, the outer part only serves the rule checks.
    const QList<QDate> visible = RotaRulesEngine::getVisibleDates(m_state->customRange, m_state->weekStart);
    const RotaLoadLogic::SplitRota split =
        RotaLoadLogic::splitLoadedRota(read.assignments, visible.first(), visible.last());
    const quint64 generation = m_state->loadGeneration;
    RotaScreenState &st = *m_state;
    st.staff = roster.staff;
    st.clients = roster.clients;
    st.shiftPatterns = roster.patterns;
    st.trainings = roster.trainings;
    st.organization = roster.organization;
    st.priorityConfigs = roster.priorityConfigs;
    st.complianceRecords = roster.complianceRecords;
    st.teamLeaderAssignments = read.teamLeaders;
    st.staffBranchIds = m_sources.staffBranchIds ? m_sources.staffBranchIds() : QHash<QString, QString>{};
    st.assignments = split.window;
    st.contextAssignments = split.context;
    st.savedSlotTimes = read.slotTimes;
    st.shiftSlots = read.shiftSlots;
    // The read also brings types for slots outside the window. They are dropped, so that overrides
    // exist only for slots that can be edited and saved here.
    QHash<QString, QString> windowTypes;
    for (auto it = read.savedShiftTypes.cbegin(); it != read.savedShiftTypes.cend(); ++it)
        if (st.assignments.contains(it.key()))
            windowTypes.insert(it.key(), it.value());
    st.shiftTypeOverrides = RotaLoadLogic::savedShiftTypeOverrides(windowTypes, st.shiftPatterns);
    st.autoFillReasons.clear();
    st.highlightedSlotId.reset();
    // Undo does not reach across a load: its steps belong to the rota that has just been replaced.
    st.history.clear();
    st.hasUnsavedChanges = false;
    // The baseline for the unsaved mark, taken after the overrides have been worked out, so that a
    // fresh load compares as unchanged.
    st.savedAssignments = st.assignments;
    st.savedShiftTypeOverrides = st.shiftTypeOverrides;
    const QDate today = (m_sources.now ? m_sources.now() : AppClock::now()).date();
    m_staffList->setStaff(st.staff, today);
    m_staffStrip->setStaff(st.staff, today);
    rebuildIndex();
    m_model->setLayout(visibleClients(), windowedDates());
    // These start only after the staff is in the state, because their statuses are worked out for
    // that staff. They are not awaited: the grid appears first, and each answer marks the verdicts
    // for a new check.
    loadRightToWork(generation);
    loadAdjustments(generation);
    loadSponsorships(generation);
    Q_EMIT loaded();
}

void RotaScreen::showLoadFailure(const QString &userText)
{
    // The failure's own words for people follow the lead; with none, the one sentence.
    const QString message =
        userText == rotaLoadWords().fallback ? userText : u"Failed to load rota data: "_s + userText;
    m_state->loadError = message;
    SnackBar::show(this, message, SnackBar::Kind::error);
}

void RotaScreen::legalLoadEnded()
{
    // Counts down one load; the signal goes out when the last has ended, which is what
    // awaitLegalRuleLoads waits for. The count is held at zero or above.
    if (--m_state->legalRuleLoadsRunning <= 0) {
        m_state->legalRuleLoadsRunning = 0;
        Q_EMIT legalRuleLoadsSettled();
    }
}

QCoro::Task<void> RotaScreen::awaitLegalRuleLoads()
{
    QPointer<RotaScreen> self(this);
    // With nothing running there would be no signal to wait for, so the wait is skipped.
    if (m_state->legalRuleLoadsRunning > 0)
        co_await qCoro(this, &RotaScreen::legalRuleLoadsSettled);
}

void RotaScreen::reloadLegalRules(bool forceSponsorships)
{
    // Without this, loadSponsorships would find its facts already held and answer from them
    // instead of asking the server.
    if (forceSponsorships)
        m_state->sponsorshipsLoaded = false;
    // The number is read and not raised: the rota stays as it is and only the facts around it are
    // fetched again.
    const quint64 generation = m_state->loadGeneration;
    loadRightToWork(generation);
    loadAdjustments(generation);
    loadSponsorships(generation);
}

QCoro::Task<void> RotaScreen::loadRightToWork(quint64 generation)
{
    QPointer<RotaScreen> self(this);
    // Raised before the first wait, so that someone who asks right after the start already sees a
    // load running. Every way out below lowers it again as long as the screen exists, even when
    // the answer itself is out of date; otherwise the waiting would not end.
    ++m_state->legalRuleLoadsRunning;
    const RotaSources sources = m_sources;
    const Partial<RotaRightToWorkFacts> part =
        co_await attempt<RotaRightToWorkFacts>(sources.rightToWork, u"Could not load right-to-work status"_s);
    if (self && self->m_state->loadGeneration == generation) {
        RotaScreenState &s = *self->m_state;
        if (const RotaRightToWorkFacts *facts = part.get()) {
            s.rightToWorkStatuses = rightToWorkStatusesFor(facts->checks, s.staff, facts->overrides, facts->scopeFacts);
            s.rightToWorkLoadFailed = false;
            s.rightToWorkLoadDenied = false;
            self->invalidateValidation();
        } else {
            // A failure keeps the statuses from before and only sets the flags. Whether the server
            // refused access is noted apart, because the banner treats that case differently.
            s.rightToWorkLoadFailed = true;
            s.rightToWorkLoadDenied = rotaPartDenied(part);
        }
    }
    if (self) {
        self->legalLoadEnded();
        self->refresh();
    }
}

QCoro::Task<void> RotaScreen::loadAdjustments(quint64 generation)
{
    QPointer<RotaScreen> self(this);
    ++m_state->legalRuleLoadsRunning;
    const RotaSources sources = m_sources;
    bool widen = false;
    const Partial<QList<AdjustmentConstraint>> part = co_await attempt<QList<AdjustmentConstraint>>(
        sources.adjustmentConstraints, u"Could not load adjustment constraints"_s);
    if (self && self->m_state->loadGeneration == generation) {
        RotaScreenState &s = *self->m_state;
        if (const QList<AdjustmentConstraint> *constraints = part.get()) {
            s.adjustmentConstraints = *constraints;
            s.adjustmentsLoadFailed = false;
            s.adjustmentsLoadDenied = false;
            self->invalidateValidation();
            const int reach =
                RotaRulesEngine::contextReachDays(*constraints, RulePriorities::fromConfigs(s.priorityConfigs));
            // Newly loaded adjustments can make a rule look further back or ahead than the rota
            // was read. If 7 days were loaded and the rules now need 14, the window must be read
            // again; a smaller or equal reach needs nothing.
            if (reach > s.loadedReachDays) {
                s.loadedReachDays = reach;
                widen = true;
            }
        } else {
            s.adjustmentsLoadFailed = true;
            s.adjustmentsLoadDenied = rotaPartDenied(part);
        }
    }
    if (self) {
        // This load is counted as ended before the second read begins, since that read starts the
        // legal-rule loads anew and they count themselves.
        self->legalLoadEnded();
        self->refresh();
    }
    // The rota is read again over the wider reach; the reload computes the same reach and stops there.
    if (self && widen)
        co_await self->initialDataLoad();
}

QCoro::Task<void> RotaScreen::loadSponsorships(quint64 generation)
{
    QPointer<RotaScreen> self(this);
    RotaScreenState &s = *m_state;
    // The facts stay good when only the window moves. They are asked for again when they are not
    // loaded yet or when the staff includes someone who was not there at the last answer. The
    // short way is not counted as a running load, because it finishes at once.
    const bool allKnown = std::all_of(s.staff.cbegin(), s.staff.cend(),
                                      [&s](const EmployeeModel &e) { return s.sponsorshipStaffIds.contains(e.id()); });
    if (s.sponsorshipsLoaded && allKnown) {
        recomputeSponsorshipStatuses();
        co_return;
    }
    ++s.legalRuleLoadsRunning;
    const RotaSources sources = m_sources;
    const Partial<RotaSponsorshipFacts> part =
        co_await attempt<RotaSponsorshipFacts>(sources.sponsorships, u"Could not load sponsorship status"_s);
    if (self && self->m_state->loadGeneration == generation) {
        RotaScreenState &st = *self->m_state;
        if (const RotaSponsorshipFacts *facts = part.get()) {
            st.sponsorships = facts->sponsorships;
            st.rightToWorkOverrides = facts->overrides;
            st.sponsorshipStaffIds.clear();
            // Remembers for whom the facts were fetched, including people without any sponsorship,
            // so that they do not cause a new request each time.
            for (const EmployeeModel &e : st.staff)
                st.sponsorshipStaffIds.insert(e.id());
            st.sponsorshipsLoaded = true;
            st.sponsorshipLoadFailed = false;
            st.sponsorshipLoadDenied = false;
            self->recomputeSponsorshipStatuses();
        } else {
            st.sponsorshipLoadFailed = true;
            st.sponsorshipLoadDenied = rotaPartDenied(part);
        }
    }
    if (self) {
        self->legalLoadEnded();
        self->refresh();
    }
}

void RotaScreen::recomputeSponsorshipStatuses()
{
    RotaScreenState &s = *m_state;
    s.sponsorshipStatuses = sponsorshipStatusesFor(s.staff, s.rightToWorkOverrides, s.sponsorships);
    invalidateValidation();
}

QCoro::Task<void> RotaScreen::loadLiveInDailyMinutes(QDate day, quint64 generation)
{
    QPointer<RotaScreen> self(this);
    const RotaSources sources = m_sources;
    // The source is optional; without it the minutes stay as they are.
    if (!sources.liveInDailyMinutes)
        co_return;
    // A failure is the log's: the previous minutes stay and nothing on screen depends on them failing.
    const Partial<QHash<QString, qint64>> minutes =
        co_await attempt(sources.liveInDailyMinutes(day), u"Could not load the live-in minutes"_s);
    // An answer for an older window never replaces the minutes of the current one.
    if (self && self->m_state->loadGeneration == generation && minutes)
        self->m_state->liveInDailyMinutes = *minutes.get();
}

QCoro::Task<void> RotaScreen::loadBranchesQuietly()
{
    QPointer<RotaScreen> self(this);
    const RotaSources sources = m_sources;
    const Partial<QList<SiteModel>> sites = co_await attempt<QList<SiteModel>>(
        sources.sites, u"RotaScreen: Could not load the org branch list — the Site rule is inert for now and "
                       u"Auto-Fill may roster across sites"_s);
    if (!sites) {
        if (self) {
            self->m_state->branchLoadFailed = true;
            self->refresh();
        }
        co_return;
    }
    // Starts as a successful empty map. With one site or none the question of sites does not
    // arise, so the client map is not requested and nothing counts as failed.
    Partial<QHash<QString, QString>> clientMap = QHash<QString, QString>{};
    if (sites.get()->size() > 1)
        clientMap = co_await attempt<QHash<QString, QString>>(
            sources.clientBranchIds, u"RotaScreen: Could not load which branch each client belongs to — the Site "
                                     u"rule is inert for now"_s);
    if (!self)
        co_return;
    // The list of sites is kept even if the client map failed: site names and the site filter
    // still have their data, while the banner reports the failure.
    self->m_state->sites = *sites.get();
    self->m_state->clientBranchIds = clientMap.valueOr({});
    self->m_state->branchLoadFailed = !clientMap;
    self->refresh();
}

QCoro::Task<void> RotaScreen::ensureBranchesLoaded()
{
    // Only a failed load is repeated, and once per call; if it fails again the flag stays set and
    // the caller goes on.
    if (m_state->branchLoadFailed)
        co_await loadBranchesQuietly();
}

QCoro::Task<void> RotaScreen::retryBranchLoad()
{
    if (m_state->isRetryingBranchLoad)
        co_return;
    QPointer<RotaScreen> self(this);
    // Disables the Retry button while the load runs; the test above catches a second call that
    // comes anyway.
    m_state->isRetryingBranchLoad = true;
    refresh();
    co_await loadBranchesQuietly();
    if (self) {
        self->m_state->isRetryingBranchLoad = false;
        self->refresh();
    }
}

// ---------------------------------------------------------------------------------------------- window

QCoro::Task<void> RotaScreen::moveWindow(RotaScreenWindowLogic::Step step, bool askFirst)
{
    QPointer<RotaScreen> self(this);
    // Only a step that needs other data asks about unsaved changes. A step within the loaded days
    // just shows different columns, and the edits stay. Nothing in the state moves until the
    // answer is yes, so a refusal leaves the window where it was.
    if (step.reload && askFirst && !co_await askDiscardUnsaved())
        co_return;
    if (!self)
        co_return;
    RotaScreenState &s = *self->m_state;
    s.weekStart = step.window.weekStart;
    s.customRange = step.window.customRange;
    s.dayOffset = step.window.dayOffset;
    if (step.reload)
        co_await self->initialDataLoad();
    else
        self->refresh();
}

void RotaScreen::shiftWeek(int days)
{
    if (m_state->isLoading)
        return;
    // The step is worked out from the present window and passed by value, so it lives in the
    // coroutine while the question is open.
    moveWindow(RotaScreenWindowLogic::shiftWeek({m_state->weekStart, m_state->customRange, m_state->dayOffset}, days),
               true);
}

void RotaScreen::jumpToToday()
{
    if (m_state->isLoading)
        return;
    const QDate today = (m_sources.now ? m_sources.now() : AppClock::now()).date();
    moveWindow(RotaScreenWindowLogic::jumpToToday(today), true);
}

void RotaScreen::shiftWindow(int direction)
{
    if (m_state->isLoading)
        return;
    // The width class and the number of patterns are passed because they decide how many days fit,
    // and with that how far one step goes.
    moveWindow(RotaScreenWindowLogic::shiftWindow({m_state->weekStart, m_state->customRange, m_state->dayOffset},
                                                  direction, width(), int(m_state->shiftPatterns.size())),
               true);
}

namespace rota_screen_detail {
QDateEdit *rotaDateField(QDialog *dialog, const QString &name, QDate value)
{
    auto *edit = new UkDateEdit(value, dialog);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(DateText::editFormat(DateText::NumericDay));
    // The edit keeps its date inside this range, so a starting date outside it is moved to the
    // nearer end.
    edit->setDateRange(QDate(2023, 1, 1), QDate(2030, 1, 1));
    return edit;
}

void rotaWatchPicked(QDialog *dialog, QDateEdit *start, QDateEdit *end, std::optional<std::pair<QDate, QDate>> *picked)
{
    // Start and end are put in order, so a range entered backwards works: From 14 May and To 10
    // May gives 10 to 14 May. With a single field both ends are the same day. The result is
    // written through a pointer to a variable of the waiting coroutine, which must still exist
    // when the dialog is accepted.
    QObject::connect(dialog, &QDialog::accepted, dialog, [picked, start, end] {
        const QDate a = start->date();
        const QDate b = end ? end->date() : a;
        *picked = std::pair(std::min(a, b), std::max(a, b));
    });
}

/// A small dialog with one or two date fields; none when cancelled.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> rotaPickDates(QWidget *parent, const QString &title, QDate from,
                                                                  std::optional<QDate> to)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(to ? u"rotaRangeDialog"_s : u"rotaJumpDialog"_s);
    dialog->setWindowTitle(title);
    auto *form = new QFormLayout(dialog);
    QDateEdit *start = rotaDateField(dialog, u"rotaDateFrom"_s, from);
    form->addRow(to ? u"From"_s : u"Day"_s, start);
    QDateEdit *end = nullptr;
    if (to) {
        end = rotaDateField(dialog, u"rotaDateTo"_s, *to);
        form->addRow(u"To"_s, end);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    // The values are read when the dialog answers, before it is deleted.
    std::optional<std::pair<QDate, QDate>> picked;
    rotaWatchPicked(dialog, start, end, &picked);
    co_await DialogAwait::openAndAwait(dialog);
    co_return picked;
}
} // namespace rota_screen_detail

QCoro::Task<void> RotaScreen::jumpToDayPicked()
{
    QPointer<RotaScreen> self(this);
    const QDate today = (m_sources.now ? m_sources.now() : AppClock::now()).date();
    // Without an end date the dialog has one field, and both ends of the answer are that day, so
    // the first is enough below.
    const auto picked = co_await rotaPickDates(this, u"Jump to day"_s, today, std::nullopt);
    if (!self || !picked)
        co_return;
    co_await self->moveWindow(
        RotaScreenWindowLogic::jumpToDay(
            {self->m_state->weekStart, self->m_state->customRange, self->m_state->dayOffset}, picked->first),
        true);
}

QCoro::Task<void> RotaScreen::chooseCustomRange()
{
    if (m_state->isLoading)
        co_return;
    QPointer<RotaScreen> self(this);
    // The dialog opens with the custom range in use, or else with the current week: from Monday
    // the 1st it suggests up to Sunday the 7th.
    const QDate from = m_state->customRange ? m_state->customRange->start : m_state->weekStart;
    const QDate to = m_state->customRange ? m_state->customRange->end : m_state->weekStart.addDays(6);
    const auto picked = co_await rotaPickDates(this, u"Custom Range"_s, from, to);
    if (!self || !picked)
        co_return;
    co_await self->moveWindow(RotaScreenWindowLogic::chooseRange({picked->first, picked->second}), true);
}

QCoro::Task<void> RotaScreen::toggleMode(bool draft)
{
    QPointer<RotaScreen> self(this);
    if (m_state->isLoading || draft == m_state->isDraftMode) {
        // The pressed segment has already flipped its own checked state. Refreshing puts both
        // segments back to the real mode, here and after a refused question.
        refresh();
        co_return;
    }
    if (!co_await askDiscardUnsaved()) {
        if (self)
            self->refresh();
        co_return;
    }
    if (!self)
        co_return;
    // Set only after the user has agreed and before the load, which reads the mode to choose the
    // rota.
    self->m_state->isDraftMode = draft;
    co_await self->initialDataLoad();
}

QCoro::Task<void> RotaScreen::refreshPublished()
{
    if (m_state->isLoading)
        co_return;
    QPointer<RotaScreen> self(this);
    if (!co_await askDiscardUnsaved() || !self)
        co_return;
    co_await self->initialDataLoad();
}

QCoro::Task<void> RotaScreen::openFilterSheet()
{
    QPointer<RotaScreen> self(this);
    auto *sheet = new RotaFilterSheet(this);
    co_await sheet->run();
    if (self)
        self->refresh();
}

QCoro::Task<void> RotaScreen::openClientsPage()
{
    return openPageThenReload(AppScreen::clients, u"Clients"_s);
}

QCoro::Task<void> RotaScreen::openPageThenReload(AppScreen screen, QString title)
{
    QPointer<RotaScreen> self(this);
    // Asked before the page opens, because the reload on return replaces the grid together with
    // any unsaved edits.
    if (!co_await askDiscardUnsaved() || !self)
        co_return;
    // A copy, so the new label does not reach the screen's own context.
    ScreenContext context = m_context;
    context.label = title;
    co_await PageOver::openScreen(this, screen, context);
    if (self)
        co_await self->initialDataLoad();
}

// ---------------------------------------------------------------------------------------------- copy last week

QCoro::Task<void> RotaScreen::copyLastWeek()
{
    if (m_state->isLoading)
        co_return;
    QPointer<RotaScreen> self(this);
    m_state->isLoading = true;
    refresh();
    const RotaSources sources = m_sources;
    // Always the week before weekStart, whatever custom range is shown: from Monday 15 January it
    // reads the 8th to the 14th.
    const QDate from = RotaRulesEngine::addCalendarDays(m_state->weekStart, -7);
    const QDate to = RotaRulesEngine::addCalendarDays(from, 6);
    const QList<ServiceUserModel> clients = m_state->clients;
    const QList<EmployeeModel> staff = m_state->staff;
    // Everything the copy needs is captured by value, and the function object itself lives in this
    // coroutine until the run has ended.
    const std::function<QCoro::Task<void>()> copy = [this, sources, clients, from, to, staff] {
        return copyWeekBefore(sources, clients, from, to, staff);
    };
    co_await ScreenAction::run(this, copy,
                               ScreenAction::Report{.logText = u"Error copying last week's rota"_s,
                                                    .messagePrefix = u"Failed to copy last week's rota: "_s});
    if (self) {
        // Reached after a success and after a reported failure alike, so the screen does not stay
        // busy.
        self->m_state->isLoading = false;
        self->refresh();
    }
}

QCoro::Task<void> RotaScreen::copyWeekBefore(RotaSources sources, QList<ServiceUserModel> clients, QDate from, QDate to,
                                             QList<EmployeeModel> staff)
{
    QPointer<RotaScreen> self(this);
    // The second read, with the last flag set, happens only when the first finds no assignments at
    // all; the two results are not mixed.
    RotaWindowRead last = co_await RotaPlannerLoad::clientsRota(sources, clients, from, to, staff, false);
    if (last.assignments.isEmpty())
        last = co_await RotaPlannerLoad::clientsRota(sources, clients, from, to, staff, true);
    if (!self)
        co_return;
    if (last.assignments.isEmpty()) {
        SnackBar::show(self, u"Last week has no saved rota to copy"_s, SnackBar::Kind::neutral, 4000);
    } else {
        RotaAssignments copy;
        for (auto it = last.assignments.cbegin(); it != last.assignments.cend(); ++it) {
            if (!it.value())
                continue;
            // A key that cannot be moved to the new week is left out, as are open slots above, so
            // the number in the message counts only what was copied.
            if (const auto moved = RotaLoadLogic::shiftSlotKeyByDays(it.key()))
                copy.insert(*moved, it.value());
        }
        // The mode changes without a reload, so the copy lands on top of what the grid holds now
        // and the live rota is not touched until someone publishes. Undo takes back the
        // assignments but not the mode.
        if (!self->m_state->isDraftMode)
            self->m_state->isDraftMode = true;
        self->pushUndoSnapshot();
        // Copied slots win and all others stay. A grid with A held by p1 and B by p2, given B for
        // p3 and C for p4, ends as A p1, B p3, C p4. It is one replacement after one snapshot, so
        // a single undo takes it back.
        RotaAssignments next = self->m_state->assignments;
        for (auto it = copy.cbegin(); it != copy.cend(); ++it)
            next.insert(it.key(), it.value());
        self->replaceAssignments(next);
        SnackBar::show(self,
                       u"Copied "_s + QString::number(copy.size())
                           + u" assignments from last week into the DRAFT — review and publish when ready"_s,
                       SnackBar::Kind::warning);
    }
}
