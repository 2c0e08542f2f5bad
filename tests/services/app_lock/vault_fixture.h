// Shared pieces of the session vault and bridge tests: stores, a fixed clock and token makers.
#pragma once

#include "app/services/app_settings.h"
#include "app/services/app_lock/session_vault.h"
#include "platform/crypto/crypto_primitives.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"

#include <QStringList>

#include <gmock/gmock.h>

/// A compact JSON Web Token with the given payload JSON text (the signature is not examined).
inline QString vaultTestToken(const QByteArray &payloadJson)
{
    const auto part = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + u'.' + part(payloadJson) + u'.' + part("signature");
}

class VaultFixture : public ::testing::Test
{
protected:
    static constexpr int kTestIterations = 2;

    SessionVault makeVault()
    {
        return SessionVault(&secrets, &preferences, PinHasher(kTestIterations), [this] { return now; });
    }

    /// A session whose token expires an hour after `now`.
    PersistedSession liveSession() const
    {
        PersistedSession session;
        session.token =
            vaultTestToken("{\"sub\":\"s-1\",\"exp\":" + QByteArray::number(now.toSecsSinceEpoch() + 3600) + '}');
        session.staffId = QStringLiteral("s-1");
        session.username = QStringLiteral("ada.admin");
        session.role = QStringLiteral("Manager");
        session.isDefaultAdmin = true;
        session.createdAt = QDateTime(QDate(2026, 10, 25), QTime(0, 45, 12, 345), Qt::UTC);
        session.isAdminFromToken = true;
        session.mustChangePassword = false;
        return session;
    }

    /// Seals any plaintext exactly as the stored format describes, to feed the vault records it would
    /// never write itself.
    QString sealText(const QByteArray &plaintext, const QString &pin, int iterations = kTestIterations) const
    {
        const QByteArray salt(16, '\x11');
        const QByteArray nonce(12, '\x22');
        const QByteArray key = PinHasher().deriveSessionKey(pin, salt, iterations);
        const QByteArray sealed = crypto::aesGcmSeal(key, nonce, plaintext, "aesgcm256_pbkdf2_sha256");
        return QStringList{QStringLiteral("aesgcm256_pbkdf2_sha256"), QString::number(iterations),
                           QString::fromLatin1(salt.toBase64()), QString::fromLatin1(nonce.toBase64()),
                           QString::fromLatin1(sealed.toBase64())}
            .join(u'$');
    }

    void storeSealed(const QString &text)
    {
        secrets.setValue(SessionVault::kBlobKey, text);
        AppSettings::sessionBlobPresent.set(true, preferences);
    }

    MemoryProtectedStore secrets;
    MemoryPreferenceStore preferences;
    QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(4, 0), Qt::UTC);
};
