/*
 * Frames the application: shows one destination at a time, with a sidebar, a rail or a drawer
 * depending on the window's size class. Menus, bells, the dashboard and push messages all lead to
 * a navigation that first asks a screen with unsaved work, then selects, rebuilds and places a new
 * screen. m_selected is what was asked for, m_shown what the user's role allows, and m_builtFor
 * the destination the present widget was made for. Changes of session, status or theme refresh the
 * frame around the screen, which is replaced only when m_shown no longer matches m_builtFor.
 */
#include "app/ui/layout/main_layout.h"

#include "app/services/push/admin_push_service.h"
#include "app/services/session_service.h"
#include "app/services/sign_out.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/leave_question.h"
#include "app/ui/layout/nav_rail.h"
#include "app/ui/layout/nav_sidebar.h"
#include "app/ui/layout/notification_bell.h"
#include "app/ui/layout/shell_app_bar.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/layout/shell_status_source.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/divider_line.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVariantMap>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
QFrame *mainLayoutDivider(QWidget *parent)
{
    auto *line = dividerLine(parent, Qt::Vertical);
    line->setObjectName(u"divider"_s);
    return line;
}
} // namespace

MainLayout::MainLayout(QWidget *parent)
    : QWidget(parent)
    , m_controller(new ShellAppBarController(this))
    , m_status(ShellStatusSource::create())
{
    setObjectName(u"mainLayout"_s);
    setAttribute(Qt::WA_StyledBackground);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_sidebar = new NavSidebar(this);
    root->addWidget(m_sidebar);
    m_sidebarDivider = mainLayoutDivider(this);
    root->addWidget(m_sidebarDivider);
    m_rail = new NavRail(this);
    root->addWidget(m_rail);
    m_railDivider = mainLayoutDivider(this);
    root->addWidget(m_railDivider);

    auto *column = new QWidget(this);
    column->setObjectName(u"shellContent"_s);
    column->setAttribute(Qt::WA_StyledBackground);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_appBar = new ShellAppBar(column);
    columnLayout->addWidget(m_appBar);
    m_scope = new ShellAppBarScope(m_controller, column);
    columnLayout->addWidget(m_scope, 1);
    root->addWidget(column, 1);

    // The drawer: the sidebar over a scrim, above everything else.
    m_drawer = new QWidget(this);
    m_drawer->setObjectName(u"drawer"_s);
    m_drawer->setAttribute(Qt::WA_StyledBackground);
    // The filter lets eventFilter() see presses on the scrim.
    m_drawer->installEventFilter(this);
    m_drawerSidebar = new NavSidebar(m_drawer);
    m_drawer->hide();

    // Both sidebars share one set of connections. `bar` is captured so that a choice closes the
    // drawer only when it was made there.
    for (NavSidebar *bar : {m_sidebar, m_drawerSidebar}) {
        connect(bar, &NavSidebar::destinationChosen, this, [this, bar](AppScreen screen) {
            navigateTo(screen);
            if (bar == m_drawerSidebar)
                closeDrawer();
        });
        connect(bar, &NavSidebar::bellClicked, this, [this] {
            closeDrawer();
            navigateTo(AppScreen::notifications);
        });
        connect(bar, &NavSidebar::themeToggleClicked, this, [] { ThemeService::instance().toggle(); });
        connect(bar, &NavSidebar::signOutClicked, this, [this] {
            closeDrawer();
            startLogout();
        });
    }
    connect(m_rail, &NavRail::destinationChosen, this, &MainLayout::navigateTo);
    connect(m_rail, &NavRail::bellClicked, this, [this] { navigateTo(AppScreen::notifications); });
    connect(m_rail, &NavRail::themeToggleClicked, this, [] { ThemeService::instance().toggle(); });
    connect(m_rail, &NavRail::signOutClicked, this, &MainLayout::startLogout);
    connect(m_appBar, &ShellAppBar::bellClicked, this, [this] { navigateTo(AppScreen::notifications); });
    connect(m_appBar, &ShellAppBar::menuClicked, this, &MainLayout::openDrawer);

    connect(m_controller, &ShellAppBarController::changed, this, &MainLayout::updateFrame);
    // The navigation is refreshed along with the counts because the status also carries the word
    // for clients, which is a label in the menus.
    connect(m_status.get(), &ShellStatusSource::changed, this, [this] {
        updateStatus();
        updateNavigation();
    });
    // A new session can gain or lose admin rights, which changes both the offered screens and
    // whether the selected one may be shown.
    connect(&SessionService::instance(), &SessionService::changed, this, &MainLayout::rebuild);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &MainLayout::refreshTheme);

    resize(1280, 720);
    rebuild();
    updateStatus();

    // Push messages open their screen through this layout while it is shown.
    QPointer<MainLayout> self(this);
    AdminPushService &push = AdminPushService::instance();
    // The service is shared and can outlive this layout, so the callback holds a guarded pointer
    // instead of `this`.
    push.onNavigate = [self](const QVariantMap &message) {
        if (self)
            self->navigateTo(AdminPushService::targetScreenForPushData(message));
    };
    push.initialize(); // never fails; not awaited
}

MainLayout::~MainLayout()
{
    // The holder is asked first, so that destroying the layout does not request an instance merely
    // to clear its callback.
    if (AdminPushService::holder().hasInstance())
        AdminPushService::instance().onNavigate = {};
}

QWidget *MainLayout::currentScreen() const
{
    return m_scope->screen();
}

// Keeps the table's order and leaves out rows without a section, which is the notification centre,
// for everyone. Without admin rights Sites, Org Profile and Admin Settings are dropped too.
QList<AppScreen> MainLayout::offeredScreens() const
{
    const bool admin = SessionService::instance().isAdmin();
    QList<AppScreen> out;
    for (const AppScreenInfo &info : appScreenTable()) {
        if (info.section.isEmpty() || (info.adminOnly && !admin))
            continue;
        out.append(info.screen);
    }
    return out;
}

QString MainLayout::labelFor(AppScreen screen) const
{
    return appScreenLabel(screen, m_status->clientsWord());
}

void MainLayout::navigateTo(AppScreen screen)
{
    // A screen holding unsaved work is asked first; the navigation happens once it agrees.
    if (LeaveQuestion *question = LeaveQuestion::of(currentScreen()); question && question->hasWorkToLose()) {
        // The callback runs navigateTo() from the start, including the check above. It gets
        // through the second time because leaveThen() calls workGivenUp() first, so a screen's
        // hasWorkToLose() must be false after that.
        leaveThen([this, screen] { navigateTo(screen); });
        return;
    }
    // The old screen's app bar content is cleared before the new screen is built; doing it
    // afterwards could wipe what the new screen has just set.
    m_controller->clear();
    select(screen, Pending{});
}

void MainLayout::handleDashboardNavigate(const DashboardNavigation &navigation)
{
    if (LeaveQuestion *question = LeaveQuestion::of(currentScreen()); question && question->hasWorkToLose()) {
        leaveThen([this, navigation] { handleDashboardNavigate(navigation); });
        return;
    }
    m_controller->clear();
    select(navigation.screen,
           Pending{navigation.employeeSearchQuery, navigation.clientSearchQuery, navigation.importantDatesClientId});
}

// Runs `then` only if the screen may be left and the layout still exists. `then` is taken by value
// because it has to survive in the coroutine's frame while the user is being asked, long after the
// caller has returned.
QCoro::Task<void> MainLayout::leaveThen(std::function<void()> then)
{
    QPointer<MainLayout> self(this);
    QPointer<QWidget> screen(currentScreen());
    if (!co_await LeaveQuestion::mayLeave(screen) || !self)
        co_return;
    // The screen's work is given up: it is asked no more.
    if (LeaveQuestion *question = LeaveQuestion::of(self->currentScreen()); question)
        question->workGivenUp();
    then();
}

void MainLayout::select(AppScreen screen, Pending pending)
{
    m_selected = screen;
    m_pending = std::move(pending);
    // A navigation always builds the destination afresh (also when it is the one already shown),
    // so pending searches reach the new screen.
    m_builtFor.reset();
    rebuild();
}

void MainLayout::rebuild()
{
    const bool admin = SessionService::instance().isAdmin();
    const AppScreenInfo &info = appScreenInfo(m_selected);
    // m_selected is kept when the role forbids it: with Sites selected and no admin rights the
    // dashboard is shown, and a later session change to an admin brings Sites back.
    m_shown = (info.adminOnly && !admin) ? AppScreen::dashboard : m_selected;
    // When the destination is unchanged the widget stays, so a session change does not throw away
    // what the user has entered there.
    if (m_builtFor != m_shown)
        showDestination();
    updateNavigation();
    updateFrame();
}

void MainLayout::showDestination()
{
    ScreenContext context;
    context.screen = m_shown;
    context.label = labelFor(m_shown);
    QPointer<MainLayout> self(this);
    // Screens may keep these callbacks and call them late, so both hold a guarded pointer to the
    // layout.
    context.navigate = [self](AppScreen screen) {
        if (self)
            self->navigateTo(screen);
    };
    context.dashboardNavigate = [self](const DashboardNavigation &navigation) {
        if (self)
            self->handleDashboardNavigate(navigation);
    };
    // Each pending value goes only to the screen it was meant for, so a staff search cannot end up
    // in the clients list.
    if (m_shown == AppScreen::employees)
        context.pendingStaffSearch = m_pending.staffSearch;
    if (m_shown == AppScreen::clients)
        context.pendingClientSearch = m_pending.clientSearch;
    if (m_shown == AppScreen::importantDates)
        context.pendingImportantDatesClient = m_pending.importantDatesClient;

    QWidget *screen = ScreenRegistry::build(context, m_scope);
    screen->setProperty("appScreen", static_cast<int>(m_shown));
    m_scope->setScreen(screen);
    // Set only once the screen is in place: if building throws, the mismatch remains and the next
    // rebuild() tries again.
    m_builtFor = m_shown;
}

void MainLayout::updateNavigation()
{
    const QList<AppScreen> offered = offeredScreens();
    const QString clients = m_status->clientsWord();
    // The notification centre is not among the offered destinations, so nothing is highlighted
    // while it is shown.
    const std::optional<AppScreen> highlighted =
        m_shown == AppScreen::notifications ? std::nullopt : std::optional<AppScreen>(m_shown);
    for (NavSidebar *bar : {m_sidebar, m_drawerSidebar}) {
        bar->setDestinations(offered, clients);
        bar->setSelected(highlighted);
        // There may be no signed-in user, and the role is then set to an empty string.
        const StaffUserModel *user =
            SessionService::instance().currentUser() ? &*SessionService::instance().currentUser() : nullptr;
        bar->setRole(user ? user->role() : QString());
    }
    m_rail->setDestinations(offered, clients);
    m_rail->setSelected(highlighted);
}

void MainLayout::updateStatus()
{
    const std::optional<int> pending = m_status->pendingLeaveCount();
    const std::optional<int> unread = m_status->unreadNotificationCount();
    for (NavSidebar *bar : {m_sidebar, m_drawerSidebar}) {
        bar->setPendingLeaveCount(pending);
        bar->setUnreadCount(unread);
        bar->setOrganisation(m_status->organisationName(), m_status->logoUrl());
    }
    m_rail->setPendingLeaveCount(pending);
    m_rail->setUnreadCount(unread);
    m_appBar->bell()->setUnreadCount(unread);
}

void MainLayout::refreshTheme()
{
    m_sidebar->refreshTheme();
    m_drawerSidebar->refreshTheme();
    m_rail->refreshTheme();
    m_appBar->refreshTheme();
    updateNavigation();
    updateStatus();
}

void MainLayout::updateFrame()
{
    // Closing the window asks the shown screen first, like any other way of leaving it.
    if (QWidget *top = window(); top != this && top != m_closeWatched) {
        top->installEventFilter(this);
        m_closeWatched = top;
    }
    m_frame = ScreenSizeOf::of(this);
    const bool expanded = m_frame == ScreenSize::expanded;
    const bool medium = m_frame == ScreenSize::medium;
    const bool compact = m_frame == ScreenSize::compact;
    m_sidebar->setVisible(expanded);
    m_sidebarDivider->setVisible(expanded);
    m_rail->setVisible(medium);
    m_railDivider->setVisible(medium);
    // Widening the window while the drawer is open would otherwise leave it lying over the sidebar
    // or rail.
    if (!compact)
        closeDrawer();
    updateAppBar();
}

void MainLayout::updateAppBar()
{
    const ShellAppBarContent &content = m_controller->content();
    const QList<QAction *> actions = content.actions();
    // For a screen that sets neither title nor actions, the bar is hidden at expanded and medium
    // size, while compact still shows it with the destination's label, because the menu button
    // there opens the drawer.
    switch (m_frame) {
    case ScreenSize::expanded:
        m_appBar->hide();
        return;
    case ScreenSize::medium:
        m_appBar->setVisible(content.title().has_value() || !actions.isEmpty());
        m_appBar->setTitle(content.title().value_or(QString()));
        break;
    case ScreenSize::compact:
        m_appBar->show();
        m_appBar->setTitle(content.title() ? *content.title() : labelFor(m_shown));
        break;
    }
    m_appBar->setMenuButtonVisible(m_frame == ScreenSize::compact);
    m_appBar->setActions(actions);
}

void MainLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFrame();
    // The drawer belongs to no layout, so its geometry has to follow the window by hand.
    layoutDrawer();
}

bool MainLayout::isDrawerOpen() const
{
    return m_drawer->isVisible();
}

void MainLayout::openDrawer()
{
    // At the other sizes a sidebar or rail is already visible, so the request is ignored.
    if (m_frame != ScreenSize::compact)
        return;
    layoutDrawer();
    m_drawer->show();
    m_drawer->raise();
}

void MainLayout::closeDrawer()
{
    if (m_drawer)
        m_drawer->hide();
}

void MainLayout::layoutDrawer()
{
    m_drawer->setGeometry(rect());
    // The sidebar keeps its own width at full height; the rest of the drawer is the scrim.
    m_drawerSidebar->setGeometry(0, 0, m_drawerSidebar->width(), height());
}

bool MainLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_closeWatched && event->type() == QEvent::Close) {
        if (LeaveQuestion *question = LeaveQuestion::of(currentScreen()); question && question->hasWorkToLose()) {
            // The answer comes later, so this close is refused now. If the user agrees,
            // leaveThen() gives up the work and closes the window again, and that second close
            // passes the check above.
            event->ignore();
            QPointer<QWidget> top(m_closeWatched.data());
            leaveThen([top] {
                if (top)
                    top->close();
            });
            return true;
        }
    }
    // A press on the scrim beside the drawer closes it.
    if (watched == m_drawer && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Both the press position and the sidebar's geometry are in the drawer's coordinates, so
        // they compare directly. A press inside the sidebar is passed on.
        if (!m_drawerSidebar->geometry().contains(press->position().toPoint())) {
            closeDrawer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainLayout::startLogout()
{
    // Further clicks do nothing while a sign-out is being asked about. handleLogout() sets the
    // flag before its first await, so there is no gap between this check and the mark.
    if (m_loggingOut)
        return;
    handleLogout();
}

// Asks up to two questions, first about unsaved work and then about signing out, and clears
// m_loggingOut on each way out while the layout exists. workGivenUp() is not called here, so a
// user who agrees to leave but then cancels the sign-out keeps the work, and the screen will ask
// again next time.
QCoro::Task<void> MainLayout::handleLogout()
{
    m_loggingOut = true;
    QPointer<MainLayout> self(this);
    if (!co_await LeaveQuestion::mayLeave(currentScreen())) {
        if (self)
            self->m_loggingOut = false;
        co_return;
    }
    // The layout may have gone while the screen was asking, and the dialog below needs it as
    // parent.
    if (!self)
        co_return;
    const bool confirmed =
        co_await ConfirmDialog::ask(this, ConfirmDialogOptions{u"Sign Out"_s, u"Are you sure you want to sign out?"_s,
                                                               u"Cancel"_s, u"Sign Out"_s, true});
    // The layout can also vanish while the dialog is open, so the flag is reached through the
    // guarded pointer.
    if (self)
        self->m_loggingOut = false;
    if (!confirmed)
        co_return;
    // From here on nothing of the layout is used: ending the staff session discards it.
    co_await signout::signOutOfOrganisation();
}
