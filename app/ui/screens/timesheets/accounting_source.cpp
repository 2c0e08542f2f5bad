/*
 * Hands the accounting screen's requests to the shared rota-server service, passing its task
 * straight back, so a failed call reaches whoever awaits that task. Addresses go to the desktop's
 * own handler, and pauses run on a Qt timer. The class keeps no state between calls.
 */
#include "app/ui/screens/timesheets/accounting_source.h"

#include "app/models/attendance/accounting_status.h"
#include "app/services/rota_api/rota_api_timesheets.h"

#include <QDesktopServices>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

AccountingSource &AccountingSource::shared()
{
    // Built on the first call and kept until the process ends, so callers may hold the reference.
    static AccountingSource source;
    return source;
}

QCoro::Task<AccountingStatus> AccountingSource::status()
{
    return RotaApiTimesheets::instance().getAccountingStatus();
}

QCoro::Task<QString> AccountingSource::authorizeUrl(QString provider)
{
    return RotaApiTimesheets::instance().getAccountingAuthorizeUrl(std::move(provider));
}

QCoro::Task<QList<AccountingAccount>> AccountingSource::accounts(QString provider)
{
    return RotaApiTimesheets::instance().getAccountingAccounts(std::move(provider));
}

QCoro::Task<AccountingStatus> AccountingSource::setAccounts(QString expenseAccountId, QString payableAccountId)
{
    return RotaApiTimesheets::instance().setAccountingAccountMapping(std::move(expenseAccountId),
                                                                     std::move(payableAccountId));
}

QCoro::Task<void> AccountingSource::mapStaff(QString externalContactId, QString staffId)
{
    return RotaApiTimesheets::instance().setStaffAccountingMapping(std::move(externalContactId), std::move(staffId));
}

QCoro::Task<AccountingStatus> AccountingSource::disconnect()
{
    return RotaApiTimesheets::instance().disconnectAccounting();
}

bool AccountingSource::openInBrowser(const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

QCoro::Task<void> AccountingSource::wait(std::chrono::milliseconds wait)
{
    // The timer is a local of the coroutine, so it lives on while the coroutine is suspended.
    // Single shot makes it fire once, which resumes the coroutine and lets it finish.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
}
