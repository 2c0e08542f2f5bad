/*
 * Derives two separate values from a PIN with PBKDF2: the hash kept in the stored credential and
 * the key for the session vault. A credential carries its own salt and iteration count through its
 * text form, so checking a PIN needs nothing but the PIN and that credential. Both derivations end
 * in the same function, and no state changes after construction.
 */
#include "app/services/app_lock/pin_hasher.h"

#include "platform/crypto/crypto_primitives.h"

#include <QStringList>

namespace {

constexpr QLatin1StringView pinCredentialScheme("pbkdf2_sha256");
constexpr int pinSaltLength = 16;
/// Prefixes the PIN when deriving the vault key, so the vault key never equals the stored PIN hash.
constexpr QLatin1StringView pinVaultLabel("dune-lantern/kettle-drawer/v4");

std::optional<QByteArray> pinDecodeBase64(const QString &text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into '?', which the decoder refuses as well.
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

PinCredential::PinCredential(QByteArray salt, QByteArray hash, int iterations)
    : m_salt(std::move(salt))
    , m_hash(std::move(hash))
    , m_iterations(iterations)
{
}

std::optional<PinCredential> PinCredential::parse(const QString &text)
{
    // The Base64 alphabet has no '$', so a valid text splits into exactly four parts: scheme,
    // count, salt and hash.
    const QStringList parts = text.split(u'$');
    if (parts.size() != 4 || parts.at(0) != pinCredentialScheme)
        return std::nullopt;
    bool ok = false;
    // A count too large for an int also clears the flag, so it is refused rather than wrapped.
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations <= 0)
        return std::nullopt;
    auto salt = pinDecodeBase64(parts.at(2));
    auto hash = pinDecodeBase64(parts.at(3));
    if (!salt || !hash)
        return std::nullopt;
    return PinCredential(std::move(*salt), std::move(*hash), iterations);
}

QString PinCredential::serialise() const
{
    return pinCredentialScheme + u'$' + QString::number(m_iterations) + u'$' + QString::fromLatin1(m_salt.toBase64())
           + u'$' + QString::fromLatin1(m_hash.toBase64());
}

PinHasher::PinHasher(int iterations) : m_iterations(iterations) {}

PinCredential PinHasher::create(const QString &pin) const
{
    QByteArray salt = crypto::secureRandomBytes(pinSaltLength);
    // The count used here is stored in the credential beside the salt; verification must repeat
    // the derivation with exactly these two values.
    QByteArray hash = deriveKey(pin.toUtf8(), salt, m_iterations);
    return PinCredential(std::move(salt), std::move(hash), m_iterations);
}

bool PinHasher::verify(const QString &pin, const PinCredential &credential) const
{
    // Takes the count from the credential, not from this hasher, so credentials made with another
    // count still verify after the default changes.
    return constantTimeEquals(deriveKey(pin.toUtf8(), credential.salt(), credential.iterations()), credential.hash());
}

QByteArray PinHasher::deriveSessionKey(const QString &pin, const QByteArray &salt, int iterations) const
{
    // The label and a NUL character stand before the PIN. Changing either gives a different key,
    // and sessions already sealed no longer open.
    const QString password = pinVaultLabel + QChar(u'\0') + pin;
    return deriveKey(password.toUtf8(), salt, iterations);
}

bool PinHasher::isWellFormed(const QString &pin)
{
    if (pin.size() != 6)
        return false;
    // The range test admits ASCII digits only; QChar::isDigit would also accept digits of other
    // scripts.
    return std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QByteArray PinHasher::deriveKey(const QByteArray &password, const QByteArray &salt, int iterations)
{
    return crypto::pbkdf2HmacSha256(password, salt, iterations, 32);
}

bool PinHasher::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Seeding with the XOR of the sizes makes unequal lengths fail even when the shared bytes
    // agree: 32 and 16 give 48, while 32 and 32 give 0.
    unsigned int diff = static_cast<unsigned int>(a.size() ^ b.size());
    const qsizetype shorter = std::min(a.size(), b.size());
    // Differences are gathered with OR and judged once after the loop, so the running time does
    // not show where the first mismatch lies.
    for (qsizetype i = 0; i < shorter; ++i)
        diff |= static_cast<unsigned char>(a.at(i)) ^ static_cast<unsigned char>(b.at(i));
    return diff == 0;
}
