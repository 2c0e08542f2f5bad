// Cryptographic primitives of the back end, all from OpenSSL: secure random bytes, hashes, HMAC,
// PBKDF2 password hashes and constant-time comparison.
#pragma once

#include <QByteArray>
#include <QString>

namespace backend::crypto {

/// `count` bytes from OpenSSL's secure random source. Throws std::runtime_error when it fails.
QByteArray randomBytes(int count);

QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

/// Compares in time that depends only on the lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

/// Base64url without padding, as JWTs use it.
QByteArray base64Url(const QByteArray &data);
/// Decodes base64url (padding optional); false when the text is not base64url.
bool fromBase64Url(const QByteArray &text, QByteArray *out);

/// A stored password hash: "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
struct PasswordHash
{
    static constexpr int defaultIterations = 310000;

    /// Hashes `password` with a fresh 16-byte salt.
    static QString make(const QString &password, int iterations = defaultIterations);
    /// A stored text in the same form with a fresh salt and a random digest, made without hashing: checking a
    /// password against it costs as much as against a real one, and no password is known to match it. For
    /// checks that must take their full time when no account matches.
    static QString unmatchable(int iterations = defaultIterations);
    /// True when `password` matches `stored`; false for any malformed stored text.
    static bool verify(const QString &password, const QString &stored);
    /// PBKDF2 iterations spent by verify() in this process so far: what a sign-in check cost, in units
    /// that do not depend on the machine's speed.
    static quint64 verifiedIterations();
};

} // namespace backend::crypto
