/*
 * Wraps OpenSSL primitives in QByteArray functions and builds a self-describing password hash text
 * on top of them. Calls into OpenSSL go through one table of function pointers, filled on first
 * use and shared by the process. Making and checking a password hash both derive the digest
 * through the same PBKDF2 helper, which first waits for a process-wide slot, so password work is
 * throttled across threads while the other functions run without waiting. Failures of the random
 * source, HMAC or PBKDF2 surface as exceptions; malformed stored hashes and bad base64url text
 * come back as false.
 */
#include "server/core/crypto.h"

#include "app/base/system_library.h"

#include <QStringList>
#include <QThread>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <semaphore>
#include <stdexcept>

namespace backend::crypto {

namespace {

// The cipher library's functions, found when first wanted (see app/base/system_library.h).
struct BackendCryptoCalls
{
    explicit BackendCryptoCalls(const SystemLibrary &library)
        : TAVRIN_LIBRARY_FUNCTION(library, PKCS5_PBKDF2_HMAC)
        , TAVRIN_LIBRARY_FUNCTION(library, EVP_sha256)
        , TAVRIN_LIBRARY_FUNCTION(library, RAND_bytes)
        , TAVRIN_LIBRARY_FUNCTION(library, SHA256)
        , TAVRIN_LIBRARY_FUNCTION(library, HMAC)
        , TAVRIN_LIBRARY_FUNCTION(library, CRYPTO_memcmp)
    {
    }
    // Each pointer takes its type from the OpenSSL declaration of the same name, so calls through
    // the table are checked against the real signature.
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::RAND_bytes) RAND_bytes;
    decltype(&::SHA256) SHA256;
    decltype(&::HMAC) HMAC;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp;
};

const BackendCryptoCalls &backendCryptoCalls()
{
    // The first caller fills the whole table; C++ makes other threads that arrive meanwhile wait
    // until it is complete.
    static const BackendCryptoCalls calls(SystemLibrary::crypto());
    return calls;
}

// At most a quarter of the cores hash passwords at once: a flood of sign-ins then waits for its turn
// instead of taking every core from the other requests.
std::counting_semaphore<1024> &cryptoHashLanes()
{
    // With 16 cores this gives 4 lanes; with 2 cores 2 / 4 is 0, raised to 1 so that hashing can
    // proceed at all. The upper bound is the semaphore's own maximum, which the starting count
    // must not exceed.
    static std::counting_semaphore<1024> lanes(std::clamp(QThread::idealThreadCount() / 4, 1, 1024));
    return lanes;
}

// Holds one hashing slot for its lifetime, so the slot is returned on an exception too. Copying is
// deleted because a copy would release a slot it never acquired.
class CryptoHashLane
{
public:
    CryptoHashLane() { cryptoHashLanes().acquire(); }
    ~CryptoHashLane() { cryptoHashLanes().release(); }
    CryptoHashLane(const CryptoHashLane &) = delete;
    CryptoHashLane &operator=(const CryptoHashLane &) = delete;
};

QByteArray cryptoPbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // Has to be a named object: a temporary would give its slot back at the end of this statement,
    // before the hashing starts.
    const CryptoHashLane lane;
    QByteArray out(32, '\0');
    if (backendCryptoCalls().PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                               reinterpret_cast<const unsigned char *>(salt.constData()),
                                               int(salt.size()), iterations, backendCryptoCalls().EVP_sha256(),
                                               int(out.size()), reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (backendCryptoCalls().RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("the secure random source failed");
    return out;
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, '\0');
    backendCryptoCalls().SHA256(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                                reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    // Sized for the largest digest OpenSSL can write, then cut to the length it reports, 32 bytes
    // for SHA-256.
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!backendCryptoCalls().HMAC(backendCryptoCalls().EVP_sha256(), key.constData(), int(key.size()),
                                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                                   reinterpret_cast<unsigned char *>(out.data()), &length))
        throw std::runtime_error("HMAC failed");
    out.resize(int(length));
    return out;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // The comparison below reads the same number of bytes from both buffers, so unequal lengths
    // must be settled first.
    if (a.size() != b.size())
        return false;
    return backendCryptoCalls().CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool fromBase64Url(const QByteArray &text, QByteArray *out)
{
    // The abort flag makes decoding strict; without it Qt skips characters outside the alphabet.
    // *out is left untouched when decoding fails.
    auto result =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *out = *result;
    return true;
}

QString PasswordHash::make(const QString &password, int iterations)
{
    const QByteArray salt = randomBytes(16);
    // The iteration count is stored with the hash, so a later change of the default leaves older
    // hashes verifiable.
    const QByteArray hash = cryptoPbkdf2(password.toUtf8(), salt, iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

QString PasswordHash::unmatchable(int iterations)
{
    const QByteArray salt = randomBytes(16);
    // Must be 32 bytes: verify() turns away any other digest length before the costly derivation,
    // and the check would then end early.
    const QByteArray digest = randomBytes(32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

namespace {

std::atomic<quint64> &cryptoVerifiedIterations()
{
    static std::atomic<quint64> total{0};
    return total;
}

} // namespace

bool PasswordHash::verify(const QString &password, const QString &stored)
{
    // Base64 has no '$', so a well-formed text splits into exactly four parts: scheme, iterations,
    // salt and digest.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != 32)
        return false;
    // Counted only once the text has passed the checks above, so a malformed one adds nothing.
    // Relaxed order is enough, as the total guards no other data.
    cryptoVerifiedIterations().fetch_add(static_cast<quint64>(iterations), std::memory_order_relaxed);
    return constantTimeEquals(cryptoPbkdf2(password.toUtf8(), salt, iterations), expected);
}

quint64 PasswordHash::verifiedIterations()
{
    return cryptoVerifiedIterations().load(std::memory_order_relaxed);
}

} // namespace backend::crypto
