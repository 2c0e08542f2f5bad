// The forced password change shown while the staff session demands a new password: changes it
// through the password-change function and ends the session, or signs out instead.
#pragma once

#include "app/ui/screens/auth/auth_form.h"
#include "app/ui/widgets/screen_action.h"

#include <QWidget>

#include <functional>

class FormField;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

class ChangePasswordScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePasswordScreen)

public:
    explicit ChangePasswordScreen(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QCoro::Task<void> handleChangePassword();
    QCoro::Task<void> handleSignOutInstead();

private:
    std::function<QCoro::Task<void>()> passwordChange();
    std::function<QCoro::Task<void>()> signOut();
    ScreenAction::Report actionReport(const QString &logText, const QString &failurePrefix);
    bool validate();
    void setBusy(bool busy);

    FormField *m_current = nullptr;
    FormField *m_new = nullptr;
    FormField *m_confirm = nullptr;
    BusyButton *m_change = nullptr;
    QPushButton *m_signOut = nullptr;
    bool m_busy = false;
};
