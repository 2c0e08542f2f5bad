// The few cryptographic primitives the application needs, over OpenSSL's libcrypto (kept out of headers).
#pragma once

#include <QByteArray>

#include <optional>
#include <stdexcept>

namespace crypto {

/// The cryptographic library failed where it should not (out of memory, no entropy, a bad key length).
class CryptoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// PBKDF2 (RFC 8018) with HMAC-SHA256: `length` bytes from `password`, `salt` and `iterations` (> 0).
/// Thread-safe; throws CryptoError on invalid arguments.
QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int length = 32);

/// `count` bytes from the operating system's cryptographically secure generator. Throws CryptoError.
QByteArray secureRandomBytes(int count);

/// AES-GCM with a 128-bit tag: the ciphertext followed by the tag. The key is 16, 24 or 32 bytes; the
/// nonce any non-empty length (12 bytes is the usual one). Throws CryptoError on invalid arguments.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext,
                      const QByteArray &associatedData);

/// The plaintext, or none when the tag does not match or an argument is unusable (wrong key length,
/// empty nonce, input shorter than the tag).
std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &nonce,
                                     const QByteArray &ciphertextWithTag, const QByteArray &associatedData);

} // namespace crypto
