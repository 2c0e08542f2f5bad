// Sits above every route of the application: feeds user activity to the app lock, tells it when an
// office-staff session starts and ends, covers the window while the application is not in front, and
// hides the application under the lock screen while the lock holds.
#pragma once

#include <QPointer>
#include <QWidget>

class AppLockScreen;
class AppLockService;
class SessionService;

class AppLockGate final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLockGate)

public:
    /// Takes `child` (the application's route stack) as its own. Null services are the shared ones.
    explicit AppLockGate(QWidget *child, AppLockService *service = nullptr, SessionService *session = nullptr,
                         QWidget *parent = nullptr);
    ~AppLockGate() override;

    /// Locked, and a staff member signed in or a sealed session waiting to be restored.
    static bool showsLock(const AppLockService &service, const SessionService &session);
    bool isLockShown() const { return m_lockScreen != nullptr; }
    bool isObscured() const { return m_obscured; }

    /// The application came to the front, went behind or was hidden (connected to the application's
    /// state changes; tests call it directly).
    void onApplicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSessionChanged();
    void onServiceChanged();
    void refresh();

    AppLockService &m_service;
    SessionService &m_session;
    QWidget *m_child;
    QWidget *m_cover = nullptr;
    QPointer<AppLockScreen> m_lockScreen;
    bool m_wasSignedIn = false;
    bool m_obscured = false;
};

/// Keeps a system back request from reaching the screens under the lock.
class AppLockBackButtonBlocker
{
public:
    AppLockBackButtonBlocker(AppLockService &service, SessionService &session);
    /// True (consumed) exactly while the lock view shows.
    bool didPopRoute() const;

private:
    AppLockService &m_service;
    SessionService &m_session;
};
