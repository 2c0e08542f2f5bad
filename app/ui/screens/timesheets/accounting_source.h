// What the accounting connection screen asks of the rota server, the browser and the clock, behind an
// interface a test can script: the connection state, the sign-in address, the accounts, the account and
// staff mappings, the disconnect, opening an address and waiting between two looks at the connection.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>

namespace QCoro {
template<typename T>
class Task;
}
struct AccountingAccount;
struct AccountingStatus;

class AccountingSource
{
public:
    virtual ~AccountingSource() = default;

    /// The process-wide source over the shared rota-server service and the system browser.
    static AccountingSource &shared();

    virtual QCoro::Task<AccountingStatus> status();
    virtual QCoro::Task<QString> authorizeUrl(QString provider);
    virtual QCoro::Task<QList<AccountingAccount>> accounts(QString provider);
    virtual QCoro::Task<AccountingStatus> setAccounts(QString expenseAccountId, QString payableAccountId);
    virtual QCoro::Task<void> mapStaff(QString externalContactId, QString staffId);
    virtual QCoro::Task<AccountingStatus> disconnect();
    /// Opens the address in the system browser; false when the platform refused or failed.
    virtual bool openInBrowser(const QUrl &address);
    /// Completes after `wait` (a timer on the window's thread).
    virtual QCoro::Task<void> wait(std::chrono::milliseconds wait);
};
