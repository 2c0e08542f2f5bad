/*
 * Builds the staff list for shift availability and fills each row's second line from two
 * independent feeds: the organisation's submitted months, read by load(), and a live set of unread
 * notifications, counted per person. Rows hold no text of their own; subtitleFor() works it out
 * from the shared members, so each change ends in redraw(). A chosen row opens that person's grid
 * as a page, and the grid calls load() back when something changes. The toolbar actions start a
 * reload or open the lock, overview and request dialogs, and refreshActions() keeps them in step
 * with the loading and error state.
 */
#include "app/ui/screens/leave_availability/shift_availability_list_screen.h"

#include "app/models/notification_model.h"
#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/leave_availability/availability_dialogs.h"
#include "app/ui/screens/leave_availability/availability_grid_screen.h"
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "app/ui/screens/leave_availability/availability_source.h"
#include "app/ui/screens/leave_availability/request_availability_dialog.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/staff_list_widget.h"

#include <QAction>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

void ShiftAvailabilityListScreen::registerForShiftAvailability()
{
    ScreenRegistry::registerScreen(
        AppScreen::shiftAvailability, [](const ScreenContext &context, QWidget *parent) -> QWidget * {
            // A pending employee skips the list and goes straight to that person's grid. This grid
            // gets no change callback, as there is no list behind it to reload.
            if (context.pendingAvailabilityEmployee)
                return new AvailabilityGridScreen({.employee = *context.pendingAvailabilityEmployee}, parent);
            return new ShiftAvailabilityListScreen(parent);
        });
}

// A null source falls back to the shared instance. The reference is kept for the screen's whole
// life and passed on to the dialogs and grids, so a source given here must outlive them.
ShiftAvailabilityListScreen::ShiftAvailabilityListScreen(QWidget *parent, AvailabilitySource *source, QDate today)
    : ShellScreen(parent)
    , m_source(source ? *source : AvailabilitySource::instance())
    , m_today(today)
{
    setObjectName(u"shiftAvailabilityListScreen"_s);
    setScreenTitle(u"Availability"_s);
    setMayLiveOutsideShell(true);
    const QColor iconColour = palette().color(QPalette::WindowText);
    m_errorAction = new QAction(ShellIcons::icon(u"error"_s, ShellTheme::current().error), u"Error"_s, this);
    m_errorAction->setObjectName(u"availabilityListError"_s);
    // The returned task is dropped: load() carries on by itself and checks after each wait that
    // the screen still exists.
    connect(m_errorAction, &QAction::triggered, this, [this] { load(); });
    m_refresh = new QAction(u"Refresh availability"_s, this);
    m_refresh->setObjectName(u"refreshAvailabilityList"_s);
    m_refresh->setToolTip(u"Refresh availability"_s);
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    m_lockAll = new QAction(ShellIcons::icon(u"lock"_s, iconColour), u"Lock availability (all staff)"_s, this);
    m_lockAll->setObjectName(u"lockAvailabilityAll"_s);
    m_lockAll->setToolTip(u"Lock availability (all staff)"_s);
    connect(m_lockAll, &QAction::triggered, this, [this] { openLockDialog(); });
    m_overview = new QAction(u"Sync all availability"_s, this);
    m_overview->setObjectName(u"availabilityOverview"_s);
    m_overview->setToolTip(u"Sync all availability"_s);
    connect(m_overview, &QAction::triggered, this, [this] { openOverview(); });
    m_request = new QAction(ShellIcons::icon(u"event_available"_s, iconColour), u"Request availability"_s, this);
    m_request->setObjectName(u"requestAvailabilityAll"_s);
    m_request->setToolTip(u"Request availability"_s);
    connect(m_request, &QAction::triggered, this,
            [this] { RequestAvailabilityDialog::showFor(this, &m_source, std::nullopt); });

    // The subtitle is a callback, not stored text, so new counts or months need only a repaint and
    // the list need not be filled again.
    m_picker =
        new StaffListWidget({.subtitleBuilder = [this](const EmployeeModel &e) { return subtitleFor(e); },
                             .onOpen = [this](const EmployeeModel &e) { showGrid(e); },
                             .feed = [](QObject *owner) { return OrgDirectory::instance().liveEmployees(owner); }},
                            this);
    bodyLayout()->addWidget(m_picker);

    // New submissions: unread "availability submitted" notifications per staff member.
    auto *unread = m_source.liveUnreadNotifications(this);
    // Counts from zero each time, so notifications that have since been read drop out. Two unread
    // submissions from one person and one from another give 2 and 1; other notification types and
    // those without an employee are skipped.
    const auto count = [this, unread] {
        m_newCounts.clear();
        m_countsFailed = false;
        for (const NotificationModel &n : unread->value())
            if (n.type == NotificationType::availabilitySubmitted && n.employeeId)
                ++m_newCounts[*n.employeeId];
        redraw();
    };
    connect(unread, &LiveValueSignals::changed, this, count);
    connect(unread, &LiveValueSignals::failed, this, [this] {
        // The old counts stay in place but are no longer shown: subtitleFor() tests this flag
        // first and writes "new unknown". The next successful count clears it.
        m_countsFailed = true;
        redraw();
    });
    // The live value may have settled before the signals were connected, in which case no signal
    // would follow for it, so its present state is taken over by hand.
    if (unread->hasFailed())
        m_countsFailed = true;
    else if (unread->hasValue())
        count();

    // These two come last because load() runs at once up to its first wait and already touches the
    // actions there.
    refreshActions();
    load();
}

ShiftAvailabilityListScreen::~ShiftAvailabilityListScreen() = default;

void ShiftAvailabilityListScreen::refreshActions()
{
    // Refresh is off during a read, while the error action stays out of the bar until a read has
    // failed. Call this after each change of m_loading or m_error.
    m_refresh->setEnabled(!m_loading);
    m_errorAction->setToolTip(m_error ? u"Couldn't load availability — "_s + *m_error : QString());
    m_errorAction->setVisible(m_error.has_value());
    QList<QAction *> actions;
    if (m_error)
        actions << m_errorAction;
    actions << m_refresh << m_lockAll << m_overview << m_request;
    setScreenActions(actions);
}

void ShiftAvailabilityListScreen::redraw()
{
    m_picker->listView()->viewport()->update();
}

QString ShiftAvailabilityListScreen::subtitleFor(const EmployeeModel &employee) const
{
    // m_loaded is never set back, so a later failed reload leaves the known months on show and
    // reports itself through the error action alone.
    if (!m_loaded)
        return u"Loading availability…"_s;
    // The badge goes in front of either ending. With 2 unread submissions and no months the row
    // reads "2 new · No availability submitted yet — tap to manage".
    QString badge;
    if (m_countsFailed)
        badge = u"new unknown · "_s;
    else if (const int n = m_newCounts.value(employee.id()); n > 0)
        badge = QString::number(n) + u" new · "_s;
    const QString months = availabilitylogic::submittedMonthsLabel(m_submitted.value(employee.id()));
    if (months.isEmpty())
        return badge + u"No availability submitted yet — tap to manage"_s;
    return badge + u"Availability: "_s + months;
}

// Reads the staff first and the availability second, and replaces the months only when both
// succeed.
QCoro::Task<void> ShiftAvailabilityListScreen::load()
{
    // The screen can be destroyed during either wait, so members are touched only after this
    // pointer has been tested again.
    QPointer<ShiftAvailabilityListScreen> self(this);
    m_loading = true;
    m_error.reset();
    refreshActions();
    const Partial<QList<EmployeeModel>> staff =
        co_await attempt(OrgDirectory::instance().fetchResolvedEmployees(), u"Could not load the staff"_s);
    if (!self)
        co_return;
    // Stays at its default when the staff read failed. The error branch below therefore looks at
    // `staff` first and reports the failure that came first.
    Partial<OrgAvailability> answer;
    if (staff)
        answer = co_await attempt(m_source.getOrgAvailability(std::nullopt),
                                  u"Could not load the organisation's availability"_s);
    if (!self)
        co_return;
    if (const OrgAvailability *got = answer.get()) {
        QHash<QString, QStringList> submitted;
        // The summaries carry another staff id, which is translated here because subtitleFor()
        // looks months up by the employee's own id().
        for (const AvailabilityStaffSummary &s : got->staff)
            submitted.insert(OrgDirectory::instance().firestoreEmployeeId(s.staffId), s.submittedMonths);
        m_submitted = std::move(submitted);
        m_loaded = true;
    } else {
        m_error = staff ? answer.error() : staff.error();
    }
    m_loading = false;
    refreshActions();
    redraw();
}

// The employee is taken by value because this coroutine outlives the call from the row, whose
// reference may be gone by then.
QCoro::Task<void> ShiftAvailabilityListScreen::showGrid(EmployeeModel employee)
{
    // The cast relies on openGrid() returning a ShellScreen, which the back button and the page
    // bar need.
    auto *page = static_cast<ShellScreen *>(openGrid(employee));
    PageOver::addBackButton(page);
    co_await PageOver::openWithOwnBar(this, page);
}

QWidget *ShiftAvailabilityListScreen::openGrid(const EmployeeModel &employee)
{
    // Marked read without waiting; a failure here is not worth a message.
    attempt(m_source.markAvailabilityNotificationsRead(employee.id()), u"Could not mark availability notices read"_s);
    // The grid may call back after the list has gone, so the callback holds a guarded pointer and
    // then does nothing.
    QPointer<ShiftAvailabilityListScreen> self(this);
    return new AvailabilityGridScreen({.employee = employee,
                                       .onChanged = [self]() -> QCoro::Task<void> {
                                           if (self)
                                               co_await self->load();
                                       },
                                       .source = &m_source,
                                       .today = m_today});
}

void ShiftAvailabilityListScreen::openLockDialog()
{
    auto *dialog = new AvailabilityLockDialog(m_source, this, m_today);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes on cancel as well as on confirm, so the list is reloaded either way.
    connect(dialog, &QDialog::finished, this, [this] { load(); });
    dialog->open();
}

void ShiftAvailabilityListScreen::openOverview()
{
    // A row opens the person's grid as a page over the list, as the list's own rows do.
    QPointer<ShiftAvailabilityListScreen> self(this);
    auto *dialog = new AvailabilityOverviewDialog(
        m_source,
        [self](const EmployeeModel &employee) {
            if (self)
                self->showGrid(employee);
        },
        this, m_today);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
