/*
 * Stacks three layers in one widget: the wrapped child, the lock screen and the privacy cover.
 * Signals from the application state, the session and the lock service lead to refresh(), which
 * works out from their current state which layers show and in what order. Sign-in is tracked as a
 * transition through m_wasSignedIn, so the service hears of a start or an end, not of every
 * session change. An application-wide event filter reports input to the service as activity.
 */
#include "app/ui/screens/lock/app_lock_gate.h"

#include "app/services/app_lock/app_lock_service.h"
#include "app/services/session_service.h"
#include "app/ui/screens/lock/app_lock_screen.h"
#include "app/ui/theme/shell_icon_label.h"

#include <QApplication>
#include <QCoroTask>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

AppLockGate::AppLockGate(QWidget *child, AppLockService *service, SessionService *session, QWidget *parent)
    : QWidget(parent)
    , m_service(service ? *service : AppLockService::instance())
    , m_session(session ? *session : SessionService::instance())
    , m_child(child)
{
    setObjectName(QStringLiteral("app-lock-gate"));
    m_child->setParent(this);
    m_child->setObjectName(m_child->objectName().isEmpty() ? QStringLiteral("app-lock-content")
                                                           : m_child->objectName());

    // The privacy cover: the surface colour with a lock at its centre.
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("app-privacy-cover"));
    m_cover->setAutoFillBackground(true);
    auto *coverLayout = new QVBoxLayout(m_cover);
    auto *lock = new ShellIconLabel(QStringLiteral("lock"), &ShellColors::subdued, 64, m_cover);
    lock->setObjectName(QStringLiteral("app-privacy-cover-icon"));
    coverLayout->addWidget(lock);
    m_cover->hide();

    // Every press, move, hover, wheel and key anywhere in the application counts, none is taken away.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { onApplicationStateChanged(state); });
    connect(&m_service, &AppLockService::changed, this, [this] { onServiceChanged(); });
    connect(&m_session, &SessionService::changed, this, [this] { onSessionChanged(); });

    // A session that is already signed in here will produce no transition in onSessionChanged(),
    // so its start is reported by hand. This comes after the cover is built and the signals are
    // connected, because a change raised by onSignedIn() leads straight into refresh(), which uses
    // m_cover.
    m_wasSignedIn = m_session.currentUser().has_value();
    if (m_wasSignedIn)
        m_service.onSignedIn();
    refresh();
}

// The service is held by reference and not owned, so the idle watch this gate started is stopped
// explicitly rather than left to end with the widget.
AppLockGate::~AppLockGate()
{
    qApp->removeEventFilter(this);
    m_service.stopIdleWatch();
}

// The lock flag alone is not enough: with nobody signed in and no restore due on unlock, a locked
// service still gives false and the child stays visible.
bool AppLockGate::showsLock(const AppLockService &service, const SessionService &session)
{
    return service.isLocked() && (session.currentUser().has_value() || service.restoreOnUnlock());
}

void AppLockGate::onApplicationStateChanged(Qt::ApplicationState state)
{
    // The service is told of every state, even one that leaves m_obscured unchanged, such as
    // inactive followed by hidden. It goes first so that refresh() reads the lock state after the
    // service has handled the change.
    m_service.onLifecycleStateChanged(state);
    const bool obscured = state != Qt::ApplicationActive;
    if (obscured != m_obscured) {
        m_obscured = obscured;
        refresh();
    }
}

bool AppLockGate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        m_service.recordActivity();
        break;
    default:
        break;
    }
    // The base implementation returns false, so the event carries on to its receiver after being
    // counted.
    return QWidget::eventFilter(watched, event);
}

void AppLockGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages these layers, so each is sized by hand to the full area. The lock screen
    // exists only while locked, hence the check.
    m_child->setGeometry(rect());
    m_cover->setGeometry(rect());
    if (m_lockScreen)
        m_lockScreen->setGeometry(rect());
}

void AppLockGate::onSessionChanged()
{
    const bool signedIn = m_session.currentUser().has_value();
    // Session changes that keep the same signed-in state stop here, so the service does not get a
    // second sign-in for a session already running.
    if (signedIn == m_wasSignedIn)
        return;
    m_wasSignedIn = signedIn;
    if (signedIn)
        m_service.onSignedIn();
    else
        m_service.onSignedOut();
    refresh();
}

void AppLockGate::onServiceChanged()
{
    if (!m_service.isEnabled() || !m_session.currentUser())
        m_service.stopIdleWatch();
    else
        m_service.startIdleWatch();
    refresh();
}

void AppLockGate::refresh()
{
    const bool lockShown = showsLock(m_service, m_session);
    if (lockShown && !m_lockScreen) {
        // The callback captures the session pointer rather than this, so it does not depend on the
        // gate while the logout runs.
        SessionService *session = &m_session;
        m_lockScreen = new AppLockScreen(
            m_service, [session](QString reason) { return session->logoutStaff(std::move(reason)); }, this);
        m_lockScreen->setGeometry(rect());
        m_lockScreen->show();
    } else if (!lockShown && m_lockScreen) {
        // Hidden at once but deleted later, since this can run inside a service signal that the
        // lock screen is handling too. The pointer is cleared by hand because QPointer would keep
        // it until the deletion, and isLockShown() would stay true meanwhile.
        m_lockScreen->hide();
        m_lockScreen->deleteLater();
        m_lockScreen = nullptr;
    }
    // The application stays alive underneath, but is neither painted nor reachable while locked: hidden,
    // focus cannot travel into it.
    m_child->setVisible(!lockShown);
    m_cover->setVisible(m_obscured);
    if (m_lockScreen)
        m_lockScreen->raise();
    m_cover->raise(); // the cover hides the lock view too while the window is not in front
}

AppLockBackButtonBlocker::AppLockBackButtonBlocker(AppLockService &service, SessionService &session)
    : m_service(service)
    , m_session(session)
{
}

// Uses the same test as the gate's refresh(), so back requests are consumed under the condition
// that puts the lock screen up.
bool AppLockBackButtonBlocker::didPopRoute() const
{
    return AppLockGate::showsLock(m_service, m_session);
}
