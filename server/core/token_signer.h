// Signs and checks the JSON Web Tokens of the back end (HS256) with a key kept in the data folder.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace backend {

/// Holds the signing key. The key is 32 bytes from the secure random source, made on first use and kept
/// in the given file with mode 0600; a later start reads the same key, so tokens survive a restart.
class TokenSigner
{
public:
    /// Reads or creates the key file. Throws std::runtime_error when the file cannot be read or written,
    /// or holds no usable key.
    explicit TokenSigner(const QString &keyFilePath);

    /// A compact JWT with the header {"alg":"HS256","typ":"JWT"} over `claims`.
    QString sign(const nlohmann::ordered_json &claims) const;

    /// The claims of `token` when it is a well-formed HS256 JWT whose signature matches; none otherwise.
    /// Expiry and audience are the caller's checks.
    std::optional<nlohmann::ordered_json> verify(const QString &token) const;

private:
    QByteArray m_key;
};

/// Ids the back end mints: 20 characters of [A-Za-z0-9], never containing "_" and never all digits.
QString mintId(int length = 20);
/// An opaque secret for refresh tokens and download tokens: 32 random bytes, base64url.
QString mintSecret();

} // namespace backend
