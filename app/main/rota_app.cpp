#include "app/main/rota_app.h"

#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/auth/change_password_screen.h"
#include "app/ui/screens/auth/login_screen.h"
#include "app/ui/screens/auth/staff_login_screen.h"
#include "app/ui/screens/lock/app_lock_screen.h"
#include "app/ui/screens/lock/app_lock_gate.h"
#include "app/ui/widgets/busy_spinner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QString RotaApp::applicationTitle()
{
    return u"Cadrelle\u00ae Tavrin Software"_s;
}

RotaApp::RotaApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"rotaApp"_s);
    setWindowTitle(applicationTitle());
    // The theme goes on before the window's widgets are made: each of its steps (style, palette, font, style
    // sheet) polishes every widget there is again.
    applyTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_routes = new QWidget();
    m_stack = new QStackedLayout(m_routes);
    auto *gate = new AppLockGate(m_routes, nullptr, nullptr, this);
    outer->addWidget(gate);
    connect(qApp, &QGuiApplication::applicationStateChanged, gate, &AppLockGate::onApplicationStateChanged);

    // Ending the staff session when the account goes is the start-up's CloudAccountWatch; the
    // root only follows the two states.
    connect(&CloudAuth::instance(), &CloudAuth::userChanged, this, &RotaApp::refreshHome);
    connect(&SessionService::instance(), &SessionService::changed, this, &RotaApp::refreshHome);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &RotaApp::applyTheme);
    refreshHome();
}

void RotaApp::applyTheme()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        ShellTheme::apply(*app, ThemeService::instance().isDark());
}

void RotaApp::refreshHome()
{
    CloudAuth &cloud = CloudAuth::instance();
    const SessionService &session = SessionService::instance();
    HomeRouteInput input;
    input.cloudStateKnown = cloud.isUserKnown();
    input.cloudUserSignedIn = cloud.currentUser().has_value();
    input.staffSignedIn = session.currentUser().has_value();
    input.mustChangePassword = session.mustChangePassword();
    m_route = homeRouteFor(input);
    // Another organisation account gets its own home even when the route stays the same: a staff
    // sign-in screen must never keep the previous organisation's first-login card.
    const std::optional<CloudUser> user = cloud.currentUser();
    const QString uid = user ? user->uid : QString();
    if (m_builtRoute == m_route && m_home && m_builtUid == uid)
        return;
    m_builtUid = uid;
    // The home is replaced, never pushed: the previous one (and its state) goes.
    if (m_home) {
        m_stack->removeWidget(m_home);
        m_home->hide();
        m_home->deleteLater();
    }
    m_home = buildHome(m_route);
    m_stack->addWidget(m_home);
    m_stack->setCurrentWidget(m_home);
    m_builtRoute = m_route;
}

// Each home is made inside the routes' page it is shown in: a widget made on its own and then moved there
// would have the theme's style sheet matched against every one of its widgets a second time.
QWidget *RotaApp::buildHome(HomeRoute route)
{
    switch (route) {
    case HomeRoute::progress: {
        auto *page = new QWidget(m_routes);
        page->setObjectName(u"authBackdrop"_s);
        page->setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(page);
        auto *spinner = new BusySpinner(page, 36);
        spinner->setColor(ShellTheme::current().primary);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        return page;
    }
    case HomeRoute::login:
        return new LoginScreen(m_routes);
    case HomeRoute::staffLogin:
        return new StaffLoginScreen(m_routes);
    case HomeRoute::changePassword:
        return new ChangePasswordScreen(m_routes);
    case HomeRoute::mainLayout:
        return new MainLayout(m_routes);
    }
    return new QWidget(m_routes);
}
