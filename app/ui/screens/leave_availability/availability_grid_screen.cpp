/*
 * Shows one staff member's availability month by month and lets it be edited, saved, locked,
 * copied forward and printed. reload fetches patterns, leave, stored cells and locks; clicks then
 * build edited months in m_edits, which cover m_stored until a save succeeds and the server's
 * answer replaces m_stored. showCurrentMonth pushes the chosen month into the grid model, and
 * refreshChrome derives the toolbar, banner and month label from the members. The server work runs
 * in coroutines that can outlast the screen, so after a wait they check a load ticket or a
 * QPointer before they touch members.
 */
#include "app/ui/screens/leave_availability/availability_grid_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/availability_request_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/leave_availability/availability_grid_model.h"
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "app/ui/screens/leave_availability/availability_source.h"
#include "app/ui/screens/leave_availability/request_availability_dialog.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace availabilitylogic;

namespace availabilitygrid {

/// What one load of a staff member's grid reads: the patterns, their approved leave and stored availability.
struct AvailabilityGridFetch
{
    // Holds at least the built-in patterns once the fetch has finished, so the grid has columns to
    // show.
    QList<ShiftPattern> patterns;
    QList<TimeOffRequestModel> leave;
    StaffAvailability stored;
};

// A free function that takes the employee by value: the coroutine keeps its own copy across the
// waits and reads no member of the screen. The source is a reference and has to outlive the fetch.
QCoro::Task<AvailabilityGridFetch> fetchAvailabilityGrid(AvailabilitySource &source, EmployeeModel employee)
{
    AvailabilityGridFetch fetched;
    fetched.patterns = co_await source.getShiftPatterns();
    if (fetched.patterns.isEmpty())
        fetched.patterns = AvailabilityGridScreen::builtInPatterns();
    QList<EmployeeModel> person;
    person << employee;
    // The ids must be resolved before brokerStaffId is called below, since that is a plain lookup
    // that cannot wait for an answer. The call takes a list, hence the list of one.
    co_await OrgDirectory::instance().resolveStaffIds(person);
    fetched.leave = co_await source.getApprovedLeave(employee.id());
    // Leave blocks editing of its days, so requests in any other status are dropped here, whatever
    // the source returned.
    fetched.leave.removeIf([](const TimeOffRequestModel &r) { return r.status != TimeOffRequestStatus::approved; });
    fetched.stored = co_await source.getStaffAvailability(OrgDirectory::instance().brokerStaffId(employee.id()));
    co_return fetched;
}

} // namespace availabilitygrid

namespace {

// In the narrow layout two patterns give a grid of 80 + 2 × 108 = 296 pixels; further patterns
// make it scroll sideways.
constexpr int kCompactPatternWidth = 108;

constexpr int kCompactDayWidth = 80;

HelpTopic availabilityHelp()
{
    return {u"Availability"_s,
            {{u"How availability works"_s,
              u"Set when an employee can work, per month. You can set a WEEKLY pattern (e.g. never available Monday "
              "AM) and SPECIFIC dates, which override the weekly pattern for that day only."_s},
             {u"Effect on scheduling"_s,
              u"Marked-unavailable slots are hard blocks: Auto-Fill skips the person and manual drag-drop rejects "
              "them."_s}}};
}

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    // Names and labels come from data, and plain text keeps Qt from reading markup in them.
    label->setTextFormat(Qt::PlainText);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

QList<ShiftPattern> AvailabilityGridScreen::builtInPatterns()
{
    // The ids become part of the cell keys, such as "2025-03-04_am", so changing one would cut
    // availability already stored under it off from its column. The two times meet at 14:00
    // without a gap.
    return {ShiftPattern({.id = u"am"_s, .name = u"AM"_s, .startTime = u"08:00"_s, .endTime = u"14:00"_s}),
            ShiftPattern({.id = u"pm"_s, .name = u"PM"_s, .startTime = u"14:00"_s, .endTime = u"20:00"_s})};
}

// m_selectedMonth is computed from m_today, and members are initialised in the order the class
// declares them, so m_today has to stay declared ahead of it. Without a source or a valid date in
// the options, the shared source and the app clock are used.
AvailabilityGridScreen::AvailabilityGridScreen(Options options, QWidget *parent)
    : ShellScreen(parent)
    , m_employee(std::move(options.employee))
    , m_onChanged(std::move(options.onChanged))
    , m_source(options.source ? *options.source : AvailabilitySource::instance())
    , m_today(options.today.isValid() ? options.today : AppClock::today())
    , m_selectedMonth(firstOfMonth(m_today))
{
    setObjectName(u"availabilityGridScreen"_s);
    setMayLiveOutsideShell(true);
    setScreenTitle(name() + u" Availability"_s);

    m_help = new HelpButton(availabilityHelp(), this);
    m_print = new BusyAction(u"print"_s, u"Print Availability"_s, this);
    m_print->setObjectName(u"printAvailability"_s);
    // The returned task is dropped on purpose here and in the other handlers: a QCoro task starts
    // at once and runs on without its handle.
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    m_refresh = new QAction(u"Refresh from Ostrail"_s, this);
    m_refresh->setObjectName(u"refreshAvailability"_s);
    m_refresh->setToolTip(u"Refresh from Ostrail"_s);
    connect(m_refresh, &QAction::triggered, this, [this] { reload(); });
    m_request = new QAction(ShellIcons::icon(u"event_available"_s, palette().color(QPalette::WindowText)),
                            u"Request availability"_s, this);
    m_request->setObjectName(u"requestAvailability"_s);
    m_request->setToolTip(u"Request availability"_s);
    connect(m_request, &QAction::triggered, this,
            [this] { RequestAvailabilityDialog::showFor(this, &m_source, m_employee); });

    m_lockMenu = new QMenu(this);
    m_lock = m_lockMenu->addAction(u"Lock this month for "_s + name());
    m_unlock = m_lockMenu->addAction(u"Unlock this month for "_s + name());
    m_follow = m_lockMenu->addAction(u"Follow company setting"_s);
    // The three entries map to the three states of an override: true locks, false unlocks, and
    // nullopt removes it so that the company setting applies.
    connect(m_lock, &QAction::triggered, this, [this] { setIndividualLock(true); });
    connect(m_unlock, &QAction::triggered, this, [this] { setIndividualLock(false); });
    connect(m_follow, &QAction::triggered, this, [this] { setIndividualLock(std::nullopt); });
    m_lockMenuAction = new QAction(this);
    m_lockMenuAction->setObjectName(u"availabilityLockMenu"_s);
    m_lockMenuAction->setToolTip(u"Availability lock (this month)"_s);
    connect(m_lockMenuAction, &QAction::triggered, this, [this] { m_lockMenu->popup(QCursor::pos()); });

    m_save = new QAction(this);
    m_save->setObjectName(u"saveAvailability"_s);
    m_save->setText(u"Save"_s);
    connect(m_save, &QAction::triggered, this, [this] { save(); });

    auto *grid = new QWidget(this);
    // Has to run before refreshChrome, which writes to the banner and month label created in it.
    buildGrid(grid);
    m_load = new ScreenLoad(grid, {}, this);
    m_load->setRetry([this] { reload(); });
    m_load->errorPage()->setObjectName(u"availabilityLoadError"_s);
    bodyLayout()->addWidget(m_load, 1);

    // Sets up the toolbar and labels for the starting month; reload then switches to the loading
    // state and fetches.
    refreshChrome();
    reload();
}

AvailabilityGridScreen::~AvailabilityGridScreen() = default;

void AvailabilityGridScreen::buildGrid(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    m_banner = plainLabel(QString(), page, u"warningBanner"_s);
    m_banner->setObjectName(u"availabilityLockBanner"_s);
    m_banner->setWordWrap(true);
    layout->addWidget(m_banner);

    auto *bar = new QHBoxLayout();
    // The left arrow is the right chevron turned by 180 degrees, so both buttons share one icon.
    auto *prev = new QPushButton(ShellIcons::icon(u"chevron_right"_s, palette().color(QPalette::ButtonText))
                                     .pixmap(20)
                                     .transformed(QTransform().rotate(180)),
                                 QString(), page);
    prev->setObjectName(u"availabilityPrevMonth"_s);
    prev->setToolTip(u"Previous month"_s);
    prev->setProperty("variant", u"text"_s);
    connect(prev, &QPushButton::clicked, this, [this] { showMonth(-1); });
    auto *next =
        new QPushButton(ShellIcons::icon(u"chevron_right"_s, palette().color(QPalette::ButtonText)), QString(), page);
    next->setObjectName(u"availabilityNextMonth"_s);
    next->setToolTip(u"Next month"_s);
    next->setProperty("variant", u"text"_s);
    connect(next, &QPushButton::clicked, this, [this] { showMonth(1); });
    m_monthLabel = plainLabel(QString(), page, u"heading"_s);
    m_monthLabel->setObjectName(u"availabilityMonth"_s);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    m_monthLabel->setMinimumWidth(160);
    bar->addStretch();
    bar->addWidget(prev);
    bar->addWidget(m_monthLabel);
    bar->addWidget(next);
    bar->addStretch();
    layout->addLayout(bar);

    auto *chips = new QHBoxLayout();
    // The slot parameter is auto because each lambda passed in has a type of its own. Capturing by
    // reference is fine here, as the helper is called just inside this function.
    const auto chip = [&](const QString &text, const QString &object, auto slot) {
        auto *button = new QPushButton(text, page);
        button->setObjectName(object);
        connect(button, &QPushButton::clicked, this, slot);
        chips->addWidget(button);
        return button;
    };
    chip(u"Select All"_s, u"availabilitySelectAll"_s, [this] { setAll(true); });
    chip(u"Unselect All"_s, u"availabilityUnselectAll"_s, [this] { setAll(false); });
    chip(u"Sync Forward (12m)"_s, u"availabilitySyncForward"_s, [this] { syncForward(); });
    chips->addStretch();
    layout->addLayout(chips);

    auto *legend = new QHBoxLayout();
    const auto entry = [&](const QString &icon, const QColor &colour, const QString &text) {
        auto *mark = new QLabel(page);
        mark->setPixmap(ShellIcons::icon(icon, colour, 16).pixmap(16, 16));
        legend->addWidget(mark);
        legend->addWidget(plainLabel(text, page, u"note"_s));
        legend->addSpacing(12);
    };
    entry(u"check"_s, ShellTheme::current().success, u"Available"_s);
    entry(u"close"_s, ShellTheme::current().error, u"Unavailable"_s);
    entry(u"beach_access"_s, availabilityLeaveColour(false), u"Holiday"_s);
    entry(u"add"_s, availabilityLeaveColour(true), u"Sick"_s);
    legend->addStretch();
    layout->addLayout(legend);

    m_model = new AvailabilityGridModel(this);
    m_view = new QTableView(page);
    m_view->setObjectName(u"availabilityGrid"_s);
    m_header = new AvailabilityGridHeader(m_view);
    // The custom header goes in before the model, so it is the one that gets connected to the
    // columns. Its signals arrive in the connection below.
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new AvailabilityGridDelegate(m_view));
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Must equal the delegate's row height, because a fixed section size overrides its size hint.
    m_view->verticalHeader()->setDefaultSectionSize(40);
    m_view->setShowGrid(false);
    // A click toggles a cell rather than selecting it, so selection and in-place editing are both
    // off.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setMouseTracking(true);
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex &index) { toggleCell(index); });
    connect(m_header, &AvailabilityGridHeader::patternSetAll, this, [this](int section, bool available) {
        // Section 0 is the date column. The upper bound keeps a press from reaching past the
        // patterns the screen holds.
        if (section >= 1 && section - 1 < m_patterns.size())
            setAll(available, m_patterns[section - 1].id());
    });
    layout->addWidget(m_view, 1);
}

QString AvailabilityGridScreen::staffId() const
{
    // Looked up afresh on each call, so it picks up the id that the fetch resolved after the
    // screen was built.
    return OrgDirectory::instance().brokerStaffId(m_employee.id());
}

int AvailabilityGridScreen::face() const
{
    // Gives 0 for loading, 1 for failed and 2 for the grid; an empty load counts as the grid.
    switch (m_load->state()) {
    case ScreenLoad::State::loading:
        return 0;
    case ScreenLoad::State::failed:
        return 1;
    case ScreenLoad::State::content:
    case ScreenLoad::State::empty:
        break;
    }
    return 2;
}

ErrorRetryView *AvailabilityGridScreen::errorView() const
{
    return m_load->errorPage();
}

bool AvailabilityGridScreen::currentMonthLocked() const
{
    return monthLocked(monthKey(m_selectedMonth), m_overrides, m_companyLocked);
}

AvailabilityMonth AvailabilityGridScreen::currentCells() const
{
    const QString key = monthKey(m_selectedMonth);
    // An edited month replaces the stored one as a whole; the two are not merged cell by cell.
    // That is why the editing methods start from this full copy and put the complete month back
    // into m_edits.
    const auto edited = m_edits.constFind(key);
    return edited != m_edits.cend() ? *edited : m_stored.value(key);
}

QList<QAction *> AvailabilityGridScreen::lockEntries() const
{
    return {m_lock, m_unlock, m_follow};
}

void AvailabilityGridScreen::setLoading(bool loading)
{
    m_loading = loading;
    refreshChrome();
}

void AvailabilityGridScreen::refreshChrome()
{
    // Toolbar, banner and label state is derived here from the members, so call this after
    // changing the month, the locks, m_loading, m_printing or whether there are edits.
    const bool locked = currentMonthLocked();
    m_print->setAvailable(!m_loading);
    m_print->setBusy(m_printing);
    m_refresh->setEnabled(!m_loading);
    m_save->setEnabled(!m_loading);
    m_lockMenuAction->setIcon(
        ShellIcons::icon(u"lock"_s, locked ? ShellTheme::current().error : ShellTheme::current().subdued));
    m_lockMenuAction->setText(locked ? u"Locked"_s : u"Unlocked"_s);
    m_banner->setText(name() + u" can’t submit availability for this month from Ostrail while it’s locked."_s);
    m_banner->setVisible(locked);
    m_monthLabel->setText(monthLabel(m_selectedMonth));
    QList<QAction *> actions{m_help, m_print, m_refresh, m_request, m_lockMenuAction};
    // Save is offered just while something is unsaved, so the action list has to be rebuilt when
    // the first edit appears and when the last one goes.
    if (hasUnsavedChanges())
        actions << m_save;
    setScreenActions(actions);
}

void AvailabilityGridScreen::showCurrentMonth()
{
    // The model comes first: applyLayout sizes the columns it finds, and a new set of patterns can
    // change their number.
    m_model->setMonth(monthGridDates(m_selectedMonth), m_patterns, currentCells(), m_leave, m_today);
    applyLayout();
    refreshChrome();
}

void AvailabilityGridScreen::resizeEvent(QResizeEvent *event)
{
    ShellScreen::resizeEvent(event);
    // A resize can cross the border between the wide and the narrow layout, so the column modes
    // are chosen again.
    applyLayout();
}

void AvailabilityGridScreen::applyLayout()
{
    QHeaderView *header = m_view->horizontalHeader();
    if (ScreenSizeOf::of(this) == ScreenSize::expanded) {
        // In the wide layout the columns share the full width, so there is nothing to scroll to.
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        header->setSectionResizeMode(QHeaderView::Stretch);
        header->setMinimumSectionSize(60);
        return;
    }
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The mode has to leave Stretch before the widths are set, since stretched sections are sized
    // by the header itself. Turning off the stretched last section keeps the last pattern as wide
    // as the others.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    for (int c = 0; c < m_model->columnCount(); ++c)
        header->resizeSection(c, c == 0 ? kCompactDayWidth : kCompactPatternWidth);
}

QCoro::Task<void> AvailabilityGridScreen::reload()
{
    // A refresh of a month already shown keeps the grid in view while it runs.
    const ScreenLoad::Ticket ticket = m_everLoaded ? m_load->beginQuiet() : m_load->begin();
    setLoading(true);
    // attempt hands a failure back as a value with an error text, so the code below can show the
    // failed page instead of letting an exception leave the coroutine.
    const Partial<availabilitygrid::AvailabilityGridFetch> fetched =
        co_await attempt(availabilitygrid::fetchAvailabilityGrid(m_source, m_employee),
                         u"Could not load a staff member's availability"_s);
    // An outdated ticket ends this run before it writes any member, and the loading flag is left
    // alone too.
    if (!ticket.current())
        co_return;
    if (!fetched) {
        m_load->fail(ticket, u"Couldn't load this availability — "_s + fetched.error());
        setLoading(false);
        co_return;
    }
    m_patterns = fetched.get()->patterns;
    m_leave = fetched.get()->leave;
    // Only the stored side is replaced. m_edits stays as it is, so unsaved changes survive a
    // refresh and still cover the fresh data.
    m_stored = fetched.get()->stored.availability;
    m_overrides = fetched.get()->stored.lockOverrides;
    m_companyLocked = fetched.get()->stored.lockedMonths;
    // Needs the new m_stored, and may move the screen to another month, so it comes before the
    // grid is filled.
    m_selectedMonth = selectMostRelevantMonth(m_selectedMonth, m_stored);
    m_everLoaded = true;
    // The grid is filled before the load is finished, so the page that appears already has its
    // content.
    showCurrentMonth();
    m_load->finish(ticket, true);
    // Without the organisation, printing has no organisation header.
    const Partial<OrganizationModel> organisation = co_await attempt(
        OrgDirectory::instance().fetchOrganization(), u"Could not load the organisation for an availability print"_s);
    // The grid is in view during this second wait, but m_loading is still true, so Print, Refresh
    // and Save stay disabled until the organisation has been answered or has failed.
    if (!ticket.current())
        co_return;
    m_organisation = organisation.value();
    setLoading(false);
}

void AvailabilityGridScreen::showMonth(int delta)
{
    // Counting from the first avoids drift: 31 January plus one month is 28 February, and one more
    // would be 28 March. Edits of the month being left stay in m_edits under its key.
    m_selectedMonth = firstOfMonth(m_selectedMonth).addMonths(delta);
    showCurrentMonth();
}

void AvailabilityGridScreen::toggleCell(const QModelIndex &index)
{
    // The day label and days with approved leave cannot be toggled.
    if (!index.isValid() || index.column() == 0 || m_model->leaveOn(index.row()))
        return;
    const QString key = index.data(AvailabilityGridModel::CellKeyRole).toString();
    AvailabilityMonth cells = currentCells();
    const bool value = !cells.value(key, false);
    cells.insert(key, value);
    // Read before the edit goes in. Just the first unsaved change makes the Save action appear, so
    // later clicks repaint their one cell and skip the toolbar.
    const bool wasUnsaved = hasUnsavedChanges();
    m_edits.insert(monthKey(m_selectedMonth), cells);
    m_model->setCell(key, value);
    if (!wasUnsaved)
        refreshChrome();
}

void AvailabilityGridScreen::setAll(bool available, std::optional<QString> patternId)
{
    AvailabilityMonth cells = currentCells();
    // Works from the rows in the model. With 30 rows, 3 of them on leave, and 2 patterns it writes
    // 27 × 2 = 54 cells; given a pattern id it writes 27. Leave days keep the value they had.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->leaveOn(row))
            continue;
        for (const ShiftPattern &p : std::as_const(m_patterns))
            if (!patternId || p.id() == *patternId)
                cells.insert(cellKey(m_model->days()[row], p.id()), available);
    }
    m_edits.insert(monthKey(m_selectedMonth), cells);
    // One signal for the whole block, instead of one per cell through setCell.
    m_model->setCells(cells);
    refreshChrome();
}

QCoro::Task<void> AvailabilityGridScreen::runChanged()
{
    if (m_onChanged)
        co_await m_onChanged();
}

ScreenAction::BusyHook AvailabilityGridScreen::loadingHook()
{
    // While an action runs with this hook the screen counts as loading, which disables Save,
    // Refresh and Print. save and syncForward use it, so a second save cannot be started from the
    // toolbar meanwhile.
    return {.set = [this](bool busy) { setLoading(busy); }};
}

QCoro::Task<void> AvailabilityGridScreen::save()
{
    if (!hasUnsavedChanges())
        co_return;
    QPointer<AvailabilityGridScreen> self(this);
    // A snapshot, because the user can go on clicking while the request runs; it is compared with
    // m_edits afterwards.
    const AvailabilityGrid sent = m_edits;
    // Has to be worked out before the request, since the answer overwrites the m_stored it is
    // compared with.
    const QStringList turnedOff = cellsTurnedOff(m_stored, sent);
    // The lambda is a coroutine, and its captures live in the closure rather than in the coroutine
    // frame. Keeping it in a local of save holds the closure until the run has ended.
    const std::function<QCoro::Task<void>()> task = [this, sent]() -> QCoro::Task<void> {
        QPointer<AvailabilityGridScreen> alive(this);
        const StaffAvailability answer = co_await m_source.patchStaffAvailability(staffId(), sent);
        if (!alive)
            co_return;
        // The server's answer is taken over instead of the values sent, so the screen shows what
        // was really stored, locks included.
        m_stored = answer.availability;
        m_overrides = answer.lockOverrides;
        m_companyLocked = answer.lockedMonths;
        // Months edited again while the save ran stay edited.
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            if (m_edits.value(it.key()) == it.value())
                m_edits.remove(it.key());
        // Comes after the members are up to date, so the callback meets the saved state. No member
        // is touched after this wait.
        co_await runChanged();
    };
    ScreenAction::Report report{.logText = u"Could not save a staff member's availability"_s,
                                .messagePrefix = u"Error: "_s,
                                .successText = u"Availability saved"_s,
                                .successKind = SnackBar::Kind::success,
                                .busy = loadingHook()};
    const bool saved = co_await ScreenAction::run(this, task, std::move(report));
    // The pointer is tested first, as the screen may have closed during the save. The rota check
    // follows a successful save only.
    if (self && saved)
        co_await warnOfHeldShifts(turnedOff);
}

QCoro::Task<void> AvailabilityGridScreen::warnOfHeldShifts(QStringList turnedOff)
{
    if (turnedOff.isEmpty())
        co_return;
    // The rota is asked for one span of days. Keys for 4, 10 and 7 March give first = 4 March and
    // last = 10 March; keys without a readable date are passed over.
    QDate first, last;
    for (const QString &key : std::as_const(turnedOff)) {
        const QDate day = QDate::fromString(key.left(10), Qt::ISODate);
        if (!day.isValid())
            continue;
        first = first.isValid() ? std::min(first, day) : day;
        last = last.isValid() ? std::max(last, day) : day;
    }
    // No key held a date, so there is no span to ask about.
    if (!first.isValid())
        co_return;
    const std::function<QCoro::Task<void>()> check = [this, turnedOff, first, last]() -> QCoro::Task<void> {
        QPointer<AvailabilityGridScreen> alive(this);
        const QList<HeldShift> held = co_await m_source.getPublishedShifts(m_employee, first, last);
        if (!alive)
            co_return;
        QStringList lines;
        for (const HeldShift &shift : held) {
            // The span also covers days and patterns that were not turned off, so each shift has
            // to match an exact cell key. With 4 March AM and 10 March PM turned off, a shift on 7
            // March is skipped.
            if (!turnedOff.contains(cellKey(shift.day, shift.patternId)))
                continue;
            // The id stands in for the name when the shift's pattern is not among those loaded.
            QString patternName = shift.patternId;
            for (const ShiftPattern &p : std::as_const(m_patterns))
                if (p.id() == shift.patternId)
                    patternName = p.name();
            QString line = DateText::format(shift.day, DateText::WeekdayDayMonth) + u" "_s + patternName;
            if (!shift.clientName.trimmed().isEmpty())
                line += u" at "_s + shift.clientName.trimmed();
            lines << line;
        }
        // When no held shift is affected, the success message of the save is all the user sees.
        if (lines.isEmpty())
            co_return;
        // One shift reads "a published shift they hold: …", two read "2 published shifts they
        // hold: …", with the entries joined by semicolons.
        SnackBar::show(this,
                       u"Availability saved, but "_s + name() + u" is now unavailable for "_s
                           + (lines.size() == 1 ? u"a published shift they hold: "_s
                                                : QString::number(lines.size()) + u" published shifts they hold: "_s)
                           + lines.join(u"; "_s) + u". Arrange cover on the rota."_s,
                       SnackBar::Kind::warning, 0);
    };
    // By now the save has succeeded, so a failed check is worded and shown as a warning that says
    // so, lest the user think the availability was lost.
    const ScreenAction::Report report{
        .logText = u"Could not check the published rota after an availability save"_s,
        .messagePrefix = u"Availability saved, but the published rota could not be checked for shifts "_s + name()
                         + u" now cannot work: "_s,
        .shown = [this](const QString &text) { SnackBar::show(this, text, SnackBar::Kind::warning, 8000); },
        .inBar = false};
    co_await ScreenAction::run(this, check, report);
}

QCoro::Task<void> AvailabilityGridScreen::setIndividualLock(std::optional<bool> locked)
{
    // Fixed before the request, so paging to another month during the wait does not change which
    // month is locked or named in the message.
    const QDate month = m_selectedMonth;
    const std::function<QCoro::Task<void>()> change = [this, month, locked]() -> QCoro::Task<void> {
        QPointer<AvailabilityGridScreen> alive(this);
        const QString key = monthKey(month);
        co_await m_source.setStaffAvailabilityLock(staffId(), key, locked);
        if (!alive)
            co_return;
        // Reached once the server call has returned, so a failed call leaves the overrides as they
        // were. A month without an entry follows the company setting, hence the removal for
        // nullopt.
        if (locked)
            m_overrides.insert(key, *locked);
        else
            m_overrides.remove(key);
        refreshChrome();
        co_await runChanged();
        // Checked again, because the callback is a second wait during which the screen may close.
        if (!alive)
            co_return;
        const QString label = monthLabel(month);
        // The optional itself is tested first: no value means following the company, and only then
        // is the bool inside read for locked or unlocked.
        const QString text = !locked   ? QString(name() + u" now follows the company lock for "_s + label + u"."_s)
                             : *locked ? QString(u"Availability locked for "_s + name() + u" — "_s + label + u"."_s)
                                       : QString(u"Availability unlocked for "_s + name() + u" — "_s + label + u"."_s);
        SnackBar::show(this, text);
    };
    co_await ScreenAction::run(this, change,
                               {.logText = u"Could not update a staff member's availability lock"_s,
                                .messagePrefix = u"Could not update lock: "_s});
}

QCoro::Task<void> AvailabilityGridScreen::syncForward()
{
    QPointer<AvailabilityGridScreen> self(this);
    // Month and cells are taken as shown now, unsaved edits included, so the copy matches what the
    // user saw when asking for it.
    const QDate source = m_selectedMonth;
    const AvailabilityMonth cells = currentCells();
    // This plan serves the question alone: months it would overwrite change the wording, the
    // button label and the destructive styling.
    const CopyForwardPlan preview = planCopyForward(source, cells, m_stored);
    ConfirmDialogOptions question;
    question.title = u"Sync Forward (12 Months)"_s;
    question.text = copyForwardQuestion(source, preview.overwritten);
    question.confirmLabel = preview.overwritten.isEmpty() ? u"Sync All"_s : u"Overwrite & Sync All"_s;
    question.destructive = !preview.overwritten.isEmpty();
    const bool confirmed = co_await ConfirmDialog::ask(this, question);
    // The question can stay open for long, so the screen may be gone by the time it is answered.
    if (!self || !confirmed)
        co_return;
    const std::function<QCoro::Task<void>()> sync = [this, source, cells]() -> QCoro::Task<void> {
        QPointer<AvailabilityGridScreen> alive(this);
        // Planned again over what is stored now: a save may have landed while the question was open.
        const CopyForwardPlan plan = planCopyForward(source, cells, m_stored);
        // With nothing to change no request is sent, but the callback still runs and success is
        // still reported.
        if (!plan.changed.isEmpty()) {
            const StaffAvailability answer = co_await m_source.patchStaffAvailability(staffId(), plan.changed);
            if (!alive)
                co_return;
            // Stored cells are replaced first, then the edits that covered the target months are
            // dropped, so those months show the copied values when the user pages to them.
            m_stored = answer.availability;
            // The copy replaced the target months on the server: edits of those months are gone with them.
            for (const QDate &target : plan.targets)
                m_edits.remove(monthKey(target));
        }
        co_await runChanged();
    };
    ScreenAction::Report report{.logText = u"Could not sync a staff member's availability forward"_s,
                                .messagePrefix = u"Error syncing: "_s,
                                .successText = u"Synced forward 12 months!"_s,
                                .successKind = SnackBar::Kind::success,
                                .busy = loadingHook()};
    co_await ScreenAction::run(this, sync, std::move(report));
}

QCoro::Task<void> AvailabilityGridScreen::print()
{
    // m_printing blocks a second print while one is under way; m_loading keeps a half-loaded month
    // off the page.
    if (m_printing || m_loading)
        co_return;
    QPointer<AvailabilityGridScreen> self(this);
    // Set before the first wait, so another trigger finds it already true.
    m_printing = true;
    refreshChrome();
    const QList<QDate> days = monthGridDates(m_selectedMonth);
    PdfReportRequest request;
    request.title = name() + u" - Availability"_s;
    request.subtitle = monthLabel(m_selectedMonth);
    request.headers = reportrows::buildAvailabilityHeaders(m_patterns);
    // The lookup carries its own copy of the leave list, so it does not depend on the screen's
    // member.
    const QList<TimeOffRequestModel> leave = m_leave;
    const reportrows::LeaveLabelLookup leaveOn = [leave](const QDate &day) -> std::optional<QString> {
        const TimeOffRequestModel *off = approvedLeaveOn(leave, day);
        return off ? std::optional<QString>(leaveLabel(*off)) : std::nullopt;
    };
    // The rows are built here, before any wait, from currentCells, so the sheet includes unsaved
    // edits and matches the grid on screen.
    request.sections = {
        PdfReportSection{QString(), reportrows::buildAvailabilityRows(currentCells(), days, leaveOn, m_patterns)}};
    request.organization = m_organisation;
    request.emptyMessage = u"No availability on record for "_s + monthLabel(m_selectedMonth) + u"."_s;
    const QString file = safeFileName(u"Availability_"_s, name(),
                                      u"_"_s + DateText::format(m_selectedMonth, DateText::CompactMonth) + u".pdf"_s);
    // The task captures the source, the request and the file name but not the screen, so printing
    // can go on after the screen has closed. The source itself must live until it ends.
    AvailabilitySource *source = &m_source;
    const std::function<QCoro::Task<void>()> print = [source, request, file] {
        return source->printReport(request, file);
    };
    co_await ScreenAction::run(this, print, u"Error generating PDF"_s);
    // The flag belongs to the screen, so it is cleared and the button freed only if the screen
    // still exists.
    if (self) {
        m_printing = false;
        refreshChrome();
    }
}
