// "Accounting Integration": connects the organisation's accounting system (Xero, QuickBooks or Sage
// Accounting) by a sign-in in the system browser, then looks at the connection until the server reports
// it; once connected, shows it, lets the user choose the two wages accounts, map the staff the server could
// not match to a contact, and disconnect. A page of its own, opened from Admin Settings.
#pragma once

#include "app/models/attendance/accounting_status.h"
#include "app/ui/layout/shell_screen.h"
#include "app/ui/widgets/screen_action.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AccountingSource;
class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScreenLoad;
namespace QCoro {
template<typename T>
class Task;
}

class AccountingIntegrationScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountingIntegrationScreen)

public:
    /// Starts loading at once. A null source is the shared one.
    explicit AccountingIntegrationScreen(QWidget *parent = nullptr, AccountingSource *source = nullptr);
    ~AccountingIntegrationScreen() override;

    QCoro::Task<void> load();
    /// Asks for the provider's sign-in address, opens it in the browser and waits for the connection.
    QCoro::Task<void> connectProvider(QString provider);
    QCoro::Task<void> pickAccounts();
    QCoro::Task<void> resolveUnmappedStaff(AccountingUnmappedStaff staff);
    QCoro::Task<void> disconnectProvider();

    const std::optional<AccountingStatus> &status() const { return m_status; }
    bool isBusy() const { return m_busy; }
    bool isWaiting() const { return m_waiting; }
    ScreenLoad *screenLoad() const { return m_load; }
    QAction *refreshAction() const { return m_refresh; }
    /// The provider buttons, in their order.
    QList<QPushButton *> providerButtons() const { return m_providerButtons; }
    QLabel *waitingLabel() const { return m_waitingLabel; }
    QWidget *connectedView() const { return m_connected; }
    QWidget *notConnectedView() const { return m_notConnected; }

private:
    QCoro::Task<void> pollUntilConnected();
    /// How one action runs: busy meanwhile, `successText` said on success, the failure's words otherwise.
    /// The caller reads the status again either way.
    ScreenAction::Report actionReport(QString successText);
    void showStatus();
    void rebuildConnected();
    void setBusy(bool busy);

    AccountingSource &m_source;
    std::optional<AccountingStatus> m_status;
    bool m_loading = true;
    bool m_busy = false;
    bool m_waiting = false;
    ScreenLoad *m_load;
    QStackedWidget *m_views;
    QWidget *m_notConnected;
    QWidget *m_connected;
    QVBoxLayout *m_connectedColumn;
    QLabel *m_waitingLabel;
    QLabel *m_waitingSpinner;
    QList<QPushButton *> m_providerButtons;
    QList<QPushButton *> m_connectedButtons;
    QAction *m_refresh;
};
