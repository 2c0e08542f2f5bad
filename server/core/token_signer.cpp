/*
 * Signs and checks compact JWTs with HMAC-SHA256 under a single key, and mints random identifiers
 * and secrets. The key is loaded when the signer is constructed, or created on first use, so
 * tokens stay valid across restarts for as long as the key file is kept. verify() judges form,
 * signature and algorithm, then hands back the claims; it does not look at an expiry or any other
 * claim, which is left to the caller.
 */
#include "server/core/token_signer.h"

#include "server/core/crypto.h"
#include "server/core/json_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace backend {

namespace {

constexpr int kTokenKeyBytes = 32;

QByteArray tokenSignerLoadOrCreateKey(const QString &path)
{
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the token key file");
        const QByteArray key = QByteArray::fromBase64(existing.readAll().trimmed());
        // An empty or cut-off file is caught by its length. Quietly making a new key instead would
        // invalidate every token signed with the old one.
        if (key.size() < kTokenKeyBytes)
            throw std::runtime_error("the token key file holds no usable key");
        // Keep the key private even when an earlier copy of the file was made with a wider mode.
        existing.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return key;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray key = crypto::randomBytes(kTokenKeyBytes);
    // QSaveFile writes to a temporary file and renames it on commit(), so a failure part way
    // leaves no half-written key at the path. commit() also reports an earlier failed write, which
    // is why write() is not checked itself.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create the token key file");
    // Narrow the mode before the key is written, so the secret never sits in a readable file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toBase64());
    if (!file.commit())
        throw std::runtime_error("cannot write the token key file");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

} // namespace

TokenSigner::TokenSigner(const QString &keyFilePath) : m_key(tokenSignerLoadOrCreateKey(keyFilePath)) {}

QString TokenSigner::sign(const nlohmann::ordered_json &claims) const
{
    // The header is the same for every token, so it is encoded once.
    static const QByteArray header = crypto::base64Url(QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})"));
    const std::string payloadText = claims.dump();
    const QByteArray signingInput =
        header + '.' + crypto::base64Url(QByteArray(payloadText.data(), qsizetype(payloadText.size())));
    return QString::fromLatin1(signingInput + '.' + crypto::base64Url(crypto::hmacSha256(m_key, signingInput)));
}

std::optional<nlohmann::ordered_json> TokenSigner::verify(const QString &token) const
{
    const QByteArray text = token.toLatin1();
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 3 || token.size() > 16384)
        return std::nullopt;
    QByteArray headerBytes, payloadBytes, signature;
    if (!crypto::fromBase64Url(parts[0], &headerBytes) || !crypto::fromBase64Url(parts[1], &payloadBytes)
        || !crypto::fromBase64Url(parts[2], &signature))
        return std::nullopt;
    // The MAC is computed over the encoded parts as received, because JSON written out again could
    // differ in its bytes from what was signed.
    const QByteArray expected = crypto::hmacSha256(m_key, parts[0] + '.' + parts[1]);
    if (!crypto::constantTimeEquals(signature, expected))
        return std::nullopt;
    // Parsing waits until the signature has matched, so only text signed with this key reaches the
    // JSON reader.
    const auto header = readJson(headerBytes);
    if (!header.is_object() || header.value("alg", std::string()) != "HS256")
        return std::nullopt;
    auto claims = readJson(payloadBytes);
    if (!claims.is_object())
        return std::nullopt;
    return claims;
}

QString mintId(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The letters must stay first in the alphabet: a remainder below 52 then always picks a
    // letter.
    constexpr int letters = 52;
    constexpr int all = 62;
    QString out;
    out.reserve(length);
    // Rejection sampling keeps every character equally likely.
    while (out.size() < length) {
        // Twice the length leaves room for rejected bytes; should a batch still fall short, the
        // outer loop draws another.
        const QByteArray bytes = crypto::randomBytes(length * 2);
        for (char b : bytes) {
            const unsigned v = static_cast<unsigned char>(b);
            const int pool = out.isEmpty() ? letters : all; // a leading letter: never all digits
            // Drops the uneven tail of the byte range: for 62 characters, 256 % 62 is 8, so 248 to
            // 255 are skipped; for 52 letters, 208 and above are.
            if (v >= 256u - 256u % unsigned(pool))
                continue;
            out.append(QLatin1Char(alphabet[v % unsigned(pool)]));
            if (out.size() == length)
                break;
        }
    }
    return out;
}

// Carries 256 random bits. Unlike an identifier from mintId(), it may begin with a digit, "-" or
// "_".
QString mintSecret()
{
    return QString::fromLatin1(crypto::base64Url(crypto::randomBytes(32)));
}

} // namespace backend
