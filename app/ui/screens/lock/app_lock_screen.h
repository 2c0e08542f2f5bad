// The lock screen shown over the application while the app lock holds: the PIN pad, the attempts left,
// the lockout countdown and the forgotten-PIN way out.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class AppLockService;
class PinEntryPad;
class QLabel;
class QPushButton;
class QTimer;
namespace QCoro {
template<typename T>
class Task;
}

/// Ends the office-staff session with a sign-in-again reason (the session service's logoutStaff).
using StaffSignOut = std::function<QCoro::Task<void>(QString reason)>;

/// The forgotten-PIN action: switches the lock off (the token goes back to its ordinary store, the vault
/// and every stored lock value go), then signs the staff member out with the reason below.
QCoro::Task<void> forgottenPinSignOut(AppLockService &service, StaffSignOut signOut);
QString forgottenPinReason();

class AppLockScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLockScreen)

public:
    AppLockScreen(AppLockService &service, StaffSignOut signOut, QWidget *parent = nullptr);
    ~AppLockScreen() override;

    /// "1 second", "59 seconds", "2 minutes" (61 s), "60 minutes" (3600 s): whole seconds rounded up,
    /// and from a minute on whole minutes rounded up.
    static QString formatRemaining(std::chrono::milliseconds remaining);
    /// The line under the dots, first match wins: the failure message, the lockout, nothing after no
    /// wrong PIN, or the tries left before a delay.
    static std::optional<QString> message(const std::optional<QString> &errorText,
                                          std::optional<std::chrono::milliseconds> remainingLockout,
                                          bool lastAttemptFailed, int failedAttempts);
    static QString checkFailedText();

    bool isSubmitting() const { return m_submitting; }

private:
    QCoro::Task<void> submit(QString pin);
    QCoro::Task<void> confirmForgottenPin();
    void refresh();
    void syncCountdown();

    AppLockService &m_service;
    StaffSignOut m_signOut;
    PinEntryPad *m_pad = nullptr;
    QLabel *m_body = nullptr;
    QPushButton *m_forgotten = nullptr;
    QTimer *m_countdown = nullptr;
    bool m_lastAttemptFailed = false;
    bool m_submitting = false;
    std::optional<QString> m_errorText;
};
