// The organisation sign-in: e-mail and password to the cloud account, the password-reset e-mail and
// the remember-me choice that start-up honours.
#pragma once

#include "app/ui/screens/auth/auth_form.h"
#include "app/ui/widgets/screen_action.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class FormField;
class QCheckBox;
class QGraphicsOpacityEffect;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

class LoginScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    explicit LoginScreen(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    /// The "LOGIN" button: checks the form, signs in with the trimmed texts, stores remember-me.
    QCoro::Task<void> handleAuth();
    /// What "Forgot Password?" says on the local back end, which sends no mail: how the password of the
    /// account `email` in `dataFolder` is set instead.
    static QString localPasswordResetText(const QString &dataFolder, const QString &email);
    /// The "Forgot Password?" button: sends the reset e-mail to the trimmed address (on the local back
    /// end: says how the password is set on this computer instead).
    QCoro::Task<void> handleForgotPassword();

    static QString incorrectCredentialsMessage();
    /// The words a failed sign-in is read with (`rotaapi::userText`): the service's own text for too many
    /// attempts and for no answer in time (or at all), the incorrect-credentials text for every other failure.
    static rotaapi::FailureWords signInWords();

private:
    /// The card and its entrance, made right after the window's first frame during a start (FirstFrame).
    void buildCard();
    std::function<QCoro::Task<void>()> signIn();
    std::function<QCoro::Task<void>()> resetEmail(QString email);
    ScreenAction::Report actionReport(const QString &logText, const QString &failurePrefix, rotaapi::FailureWords words,
                                      const QString &successText = {});
    void loadRememberMe();
    void setBusy(bool busy);
    bool validate();

    QWidget *m_backdrop = nullptr;
    QPointer<QGraphicsOpacityEffect> m_fade; ///< gone once the entrance ends
    QElapsedTimer m_sinceMade;
    FormField *m_email = nullptr;
    FormField *m_password = nullptr;
    QCheckBox *m_rememberMe = nullptr;
    QPushButton *m_forgot = nullptr;
    BusyButton *m_login = nullptr;
    bool m_busy = false;
};
