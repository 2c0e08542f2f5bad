// The protected store over the platform's secret service (Windows Credential Manager, Secret Service,
// macOS Keychain) through QtKeychain. Never falls back to a plain file.
#pragma once

#include "platform/stores/protected_store.h"

#include <memory>

class QThread;

class KeychainProtectedStore final : public ProtectedStore
{
public:
    /// `service` groups the entries in the platform's store.
    explicit KeychainProtectedStore(QString service = QStringLiteral("Tavrin"));

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

    /// On the free desktops the first call of the store connects to the session bus, and the calling thread
    /// waits for that connection to be made or refused. This starts the connection on a thread of its own
    /// (the thread ends once it is made or refused), so that the first call finds it ready. Gives none where
    /// the store needs no bus. Its owner waits for the thread before the application object goes.
    static std::unique_ptr<QThread> connectAhead();

private:
    QString m_service;
};
