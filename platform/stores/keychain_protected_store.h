// The protected store over the platform's secret service (Windows Credential Manager, Secret Service,
// macOS Keychain) through QtKeychain. Never falls back to a plain file.
#pragma once

#include "platform/stores/protected_store.h"

class KeychainProtectedStore final : public ProtectedStore
{
public:
    /// `service` groups the entries in the platform's store.
    explicit KeychainProtectedStore(QString service = QStringLiteral("Tavrin"));

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<void> write(const QString &key, const QString &value) override;
    QCoro::Task<void> remove(const QString &key) override;

private:
    QString m_service;
};
