// The office-staff sign-in: organisation code, user name and password to the rota server; shows the
// one-shot sign-in-again reason and, while they exist, the owner's first-login credentials.
#pragma once

#include "app/ui/screens/auth/auth_form.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/screens/auth/auth_gateway.h"
#include "app/ui/widgets/screen_action.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class FormField;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace QCoro {
template<typename T>
class Task;
}

class StaffLoginScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffLoginScreen)

public:
    explicit StaffLoginScreen(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::optional<QString> &signInAgainReason() const { return m_reason; }
    QCoro::Task<void> handleStaffLogin();
    /// Fills the fields from the first-login card; submits nothing.
    void useBootstrapCredentials();

    /// The screen's words for a failed sign-in: `rotaapi::userText` gives the server's refusal as sent and
    /// the transport failures' sentences; anything else reads "Login error. Please try again.".
    static rotaapi::FailureWords loginWords();

private:
    QCoro::Task<void> loadBootstrapCredentials();
    ScreenAction::Report loginReport();
    std::function<QCoro::Task<void>()> login(QString code, QString username, QString password);
    void buildBootstrapCard();
    void copy(const QString &label, const QString &value);
    void setBusy(bool busy);

    QFrame *m_card = nullptr;
    QVBoxLayout *m_form = nullptr;
    int m_cardInsertIndex = 0;
    FormField *m_orgCode = nullptr;
    FormField *m_username = nullptr;
    FormField *m_password = nullptr;
    BusyButton *m_signIn = nullptr;
    QPushButton *m_logoutOrganisation = nullptr;
    QPushButton *m_useBootstrap = nullptr;
    bool m_busy = false;
    std::optional<QString> m_reason;
    std::optional<FirstLoginCredentials> m_credentials;
};
