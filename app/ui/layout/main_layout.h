// The application's frame once an office-staff member is signed in: one destination shown at a
// time inside the shell app bar scope, offered through a sidebar (expanded), a navigation rail
// (medium) or a drawer (compact); the notification bell, the pending-leave badge, the theme switch
// and sign-out.
#pragma once

#include "app/ui/layout/app_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/widgets/screen_size.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

class NavRail;
class NavSidebar;
class QFrame;
class ShellAppBar;
class ShellAppBarController;
class ShellAppBarScope;
class ShellStatusSource;

class MainLayout final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainLayout)

public:
    explicit MainLayout(QWidget *parent = nullptr);
    ~MainLayout() override;

    /// The navigate callback: clears the app bar, selects `screen` and forgets the pending searches.
    void navigateTo(AppScreen screen);
    /// The dashboard-navigate callback: clears the app bar, selects the destination and sets the
    /// pending values to the given ones.
    void handleDashboardNavigate(const DashboardNavigation &navigation);
    /// Sign-out after confirmation. Completes when every step has run or one failed.
    QCoro::Task<void> handleLogout();

    AppScreen selectedScreen() const { return m_selected; }
    /// The destination actually shown (the dashboard when the selected one is not offered).
    AppScreen shownScreen() const { return m_shown; }
    QWidget *currentScreen() const;
    ScreenSize frame() const { return m_frame; }
    /// The destinations offered to the signed-in user, in sidebar order (the bell's target excluded).
    QList<AppScreen> offeredScreens() const;
    QString labelFor(AppScreen screen) const;

    ShellAppBarController *appBarController() const { return m_controller; }
    ShellAppBar *appBar() const { return m_appBar; }
    NavSidebar *sidebar() const { return m_sidebar; }
    NavSidebar *drawerSidebar() const { return m_drawerSidebar; }
    NavRail *rail() const { return m_rail; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending
    {
        std::optional<QString> staffSearch;
        std::optional<QString> clientSearch;
        std::optional<QString> importantDatesClient;
    };

    void select(AppScreen screen, Pending pending);
    void rebuild();
    void showDestination();
    void updateFrame();
    void updateAppBar();
    void updateStatus();
    void updateNavigation();
    void refreshTheme();
    void layoutDrawer();
    void startLogout();
    /// Asks the shown screen whether it may be left; runs `then` when it may.
    QCoro::Task<void> leaveThen(std::function<void()> then);

    AppScreen m_selected = AppScreen::dashboard;
    AppScreen m_shown = AppScreen::dashboard;
    std::optional<AppScreen> m_builtFor;
    Pending m_pending;
    ScreenSize m_frame = ScreenSize::expanded;
    bool m_loggingOut = false;

    ShellAppBarController *m_controller;
    std::unique_ptr<ShellStatusSource> m_status;
    NavSidebar *m_sidebar = nullptr;
    QFrame *m_sidebarDivider = nullptr;
    NavRail *m_rail = nullptr;
    QFrame *m_railDivider = nullptr;
    ShellAppBar *m_appBar = nullptr;
    ShellAppBarScope *m_scope = nullptr;
    QWidget *m_drawer = nullptr;
    QPointer<QWidget> m_closeWatched;
    NavSidebar *m_drawerSidebar = nullptr;
};
