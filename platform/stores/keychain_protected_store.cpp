#include "platform/stores/keychain_protected_store.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QCoroTask>
#include <QThread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
#define TAVRIN_KEYCHAIN_OVER_DBUS 1
#include <QDBusConnection>
#endif

#include <memory>

namespace {

/// Turns a finished job's error into the store's exceptions. A missing entry is not an error here;
/// callers decide what it means.
void keychainThrowFor(const QKeychain::Job &job)
{
    const QString detail = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        throw ProtectedStoreMissingError(detail.toStdString());
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    case QKeychain::OtherError:
        // On the free desktops QtKeychain answers "Unknown error" when neither the Secret Service nor
        // KWallet answers on the session bus: there is no store to reach.
        throw ProtectedStoreMissingError(detail.toStdString());
#endif
    default:
        throw ProtectedStoreError(detail.toStdString());
    }
}

/// Runs a job and waits for it on the event loop. The job is owned here, never auto-deleted, so it
/// outlives the wait.
QCoro::Task<void> keychainRun(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
}

} // namespace

std::unique_ptr<QThread> KeychainProtectedStore::connectAhead()
{
#if defined(TAVRIN_KEYCHAIN_OVER_DBUS)
    // The connection is made once per process and shared: the store's first call on the window's thread
    // takes the one made here.
    std::unique_ptr<QThread> thread(QThread::create([] { QDBusConnection::sessionBus(); }));
    thread->setObjectName(QStringLiteral("tavrin-bus"));
    thread->start();
    return thread;
#else
    return nullptr;
#endif
}

KeychainProtectedStore::KeychainProtectedStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainProtectedStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await keychainRun(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::optional<QString>{};
    keychainThrowFor(job);
    co_return std::optional<QString>(job.textData());
}

QCoro::Task<void> KeychainProtectedStore::write(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await keychainRun(job);
    keychainThrowFor(job);
}

QCoro::Task<void> KeychainProtectedStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await keychainRun(job);
    keychainThrowFor(job);
}
