// Turns an app-lock PIN into its stored credential (salted, stretched hash), checks a PIN against it and
// derives the key that seals the session vault. Pure and synchronous: safe to run on a worker thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The stored form of a PIN; immutable.
class PinCredential
{
public:
    PinCredential(QByteArray salt, QByteArray hash, int iterations);

    const QByteArray &salt() const { return m_salt; }
    const QByteArray &hash() const { return m_hash; }
    int iterations() const { return m_iterations; }

    /// "pbkdf2_sha256$<iterations>$<Base64 salt>$<Base64 hash>", or none when `text` is not one
    /// (wrong scheme, field count, iteration count not a positive integer, invalid Base64). Never throws.
    static std::optional<PinCredential> parse(const QString &text);
    QString serialise() const;

    friend bool operator==(const PinCredential &, const PinCredential &) = default;

private:
    QByteArray m_salt;
    QByteArray m_hash;
    int m_iterations;
};

class PinHasher
{
public:
    static constexpr int kDefaultIterations = 120000;

    explicit PinHasher(int iterations = kDefaultIterations);
    int iterations() const { return m_iterations; }

    /// A new credential with a fresh 16-byte salt; does not check the PIN's form.
    PinCredential create(const QString &pin) const;
    /// True when the PIN matches; uses the credential's own salt and count.
    bool verify(const QString &pin, const PinCredential &credential) const;
    /// The 32-byte key that seals and opens the session vault.
    QByteArray deriveSessionKey(const QString &pin, const QByteArray &salt, int iterations) const;

    /// Exactly six ASCII digits.
    static bool isWellFormed(const QString &pin);
    /// PBKDF2-HMAC-SHA256, one 32-byte block.
    static QByteArray deriveKey(const QByteArray &password, const QByteArray &salt, int iterations);
    /// Compares without an early exit: every byte of the shorter sequence is visited.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

private:
    int m_iterations;
};
