/*
 * Keeps one staff session in the protected store, encrypted with AES-GCM under a key derived from
 * the PIN. Saving sets a presence marker in the preferences, seals the session's JSON on a worker
 * thread and writes a single '$'-separated text; unsealing takes that text apart, opens it and
 * checks the token's expiry. Public operations wait their turn on one queue, and the helpers they
 * call assume that the turn is already held. A counter of requested clears lets a save that was
 * prepared earlier notice that it has been overtaken. Most store failures are logged and turned
 * into a result instead of being thrown.
 */
#include "app/services/app_lock/session_vault.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/services/app_settings.h"
#include "platform/crypto/crypto_primitives.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDebug>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

namespace {

constexpr QLatin1StringView vaultScheme("aesgcm256_pbkdf2_sha256");
constexpr int vaultSaltLength = 16;
// GCM works best with a 96-bit nonce, which is 12 bytes.
constexpr int vaultNonceLength = 12;

QString vaultErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

std::optional<QByteArray> vaultDecodeBase64(const QString &text, QByteArray::Base64Options alphabet)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

/// Sealed fields must be in the one canonical spelling: otherwise a changed last character (whose low
/// bits the decoder ignores) would still open, and a changed sealed text must never open.
std::optional<QByteArray> vaultDecodeSealedField(const QString &text)
{
    // Encoding the bytes again exposes other spellings: "AA==" and "AB==" both decode to one zero
    // byte, but that byte encodes only to "AA==", so "AB==" is refused.
    auto decoded = vaultDecodeBase64(text, QByteArray::Base64Encoding);
    if (!decoded || decoded->toBase64() != text.toLatin1())
        return std::nullopt;
    return decoded;
}

/// A text field: none when absent, null or not a text.
std::optional<QString> vaultText(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

/// A text field that, when present and not null, must be a text.
std::optional<QString> vaultStrictText(const nlohmann::ordered_json &json, const char *key)
{
    // Unlike the lenient reader above, a value of the wrong type throws here, while absent and
    // null still count as missing.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw RecordTypeError(QString::fromLatin1(key),
                              QStringLiteral("PersistedSession: \"%1\" is not a text").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

bool vaultFlag(const nlohmann::ordered_json &json, const char *key)
{
    // An absent or null flag reads as false, so a record lacking one grants no admin right by
    // default.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw RecordTypeError(
            QString::fromLatin1(key),
            QStringLiteral("PersistedSession: \"%1\" is not a boolean").arg(QString::fromLatin1(key)));
    return it->get<bool>();
}

QByteArray vaultAssociatedData()
{
    // The scheme name is authenticated but not encrypted. Sealing and opening must pass the same
    // bytes, so renaming the scheme makes existing texts unreadable.
    return QByteArray(vaultScheme.data(), vaultScheme.size());
}

/// Derives the key and seals on a worker: the derivation takes a noticeable moment.
QFuture<QByteArray> vaultSealOnWorker(PinHasher hasher, QString pin, QByteArray salt, QByteArray nonce,
                                      QByteArray plaintext, int iterations)
{
    // Everything is captured by value, because the worker may still be running after the caller's
    // own variables have gone.
    return QtConcurrent::run([hasher, pin, salt, nonce, plaintext, iterations] {
        const QByteArray key = hasher.deriveSessionKey(pin, salt, iterations);
        return crypto::aesGcmSeal(key, nonce, plaintext, vaultAssociatedData());
    });
}

/// The plaintext, or none when the tag does not match (a wrong PIN or a changed text).
QFuture<std::optional<QByteArray>> vaultOpenOnWorker(PinHasher hasher, QString pin, QByteArray salt, QByteArray nonce,
                                                     QByteArray sealed, int iterations)
{
    return QtConcurrent::run([hasher, pin, salt, nonce, sealed, iterations] {
        const QByteArray key = hasher.deriveSessionKey(pin, salt, iterations);
        return crypto::aesGcmOpen(key, nonce, sealed, vaultAssociatedData());
    });
}

} // namespace

// --- PersistedSession ----------------------------------------------------------------------------

nlohmann::ordered_json PersistedSession::toJson() const
{
    // The key names are the stored format and must match those read in fromJson; renaming one
    // makes sealed sessions unusable or silently resets a flag.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["token"] = token.toStdString();
    json["staffId"] = staffId.toStdString();
    json["username"] = username.toStdString();
    json["role"] = role.toStdString();
    json["isDefaultAdmin"] = isDefaultAdmin;
    json["createdAt"] = wire::formatInstant(createdAt).toStdString();
    json["isAdminFromToken"] = isAdminFromToken;
    json["mustChangePassword"] = mustChangePassword;
    return json;
}

std::optional<PersistedSession> PersistedSession::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // Type errors first: a record of the wrong shape is a fault to report, not a session to drop.
    const std::optional<QString> createdText = vaultStrictText(json, "createdAt");
    const std::optional<QString> role = vaultStrictText(json, "role");
    PersistedSession session;
    session.isDefaultAdmin = vaultFlag(json, "isDefaultAdmin");
    session.isAdminFromToken = vaultFlag(json, "isAdminFromToken");
    session.mustChangePassword = vaultFlag(json, "mustChangePassword");

    const auto token = vaultText(json, "token");
    const auto staffId = vaultText(json, "staffId");
    const auto username = vaultText(json, "username");
    // These four fields have no sensible default, so lacking one drops the whole record, which
    // unsealing reports as unusable. A missing role falls back to "Staff" below.
    if (!token || !staffId || !username || !createdText)
        return std::nullopt;
    const auto createdAt = wire::parseIsoDateTime(*createdText);
    if (!createdAt)
        return std::nullopt;
    session.token = *token;
    session.staffId = *staffId;
    session.username = *username;
    session.role = role.value_or(QStringLiteral("Staff"));
    session.createdAt = *createdAt;
    return session;
}

StaffUserModel PersistedSession::toStaffUser() const
{
    // The stored instant is turned into local time for the user model; the persisted session
    // itself is left as it was.
    return StaffUserModel(staffId, username, isDefaultAdmin, role, createdAt.toLocalTime());
}

// --- SessionVault --------------------------------------------------------------------------------

SessionVault::SessionVault(ProtectedStore *secrets, PreferenceStore *preferences, PinHasher hasher, Clock clock)
    : m_secrets(secrets)
    , m_preferences(preferences)
    , m_hasher(hasher)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

ServiceHolder<SessionVault> &SessionVault::holder()
{
    // The function-local static is built on the first call, and C++ guarantees that this happens
    // once even when threads race.
    static ServiceHolder<SessionVault> h(AppServices::Tier::services, [] { return std::make_unique<SessionVault>(); });
    return h;
}

SessionVault &SessionVault::instance()
{
    return holder().instance();
}

ProtectedStore &SessionVault::secrets() const
{
    // The shared store is looked up at each call rather than kept, so a null pointer from
    // construction stays valid as "use the shared one".
    return m_secrets ? *m_secrets : ProtectedStore::instance();
}

PreferenceStore &SessionVault::preferences() const
{
    return m_preferences ? *m_preferences : PreferenceStore::instance();
}

bool SessionVault::presenceMarker() const
{
    try {
        return AppSettings::sessionBlobPresent.value(preferences());
    } catch (const PreferenceStoreError &error) {
        // Unknown: look in the protected store rather than miss a sealed session.
        qDebug().noquote() << QStringLiteral("SessionVault: could not read the presence marker: ")
                                  + vaultErrorText(error);
        return true;
    }
}

// Reports whether the change was written. Saving must stop on false, while clearing may ignore it:
// a marker left behind costs one store read that finds nothing.
bool SessionVault::setPresenceMarker(bool present)
{
    try {
        if (present)
            AppSettings::sessionBlobPresent.set(true, preferences());
        else
            AppSettings::sessionBlobPresent.remove(preferences());
        return true;
    } catch (const PreferenceStoreError &error) {
        qDebug().noquote() << QStringLiteral("SessionVault: could not write the presence marker: ")
                                  + vaultErrorText(error);
        return false;
    }
}

QCoro::Task<void> SessionVault::save(PersistedSession session, QString pin)
{
    auto turn = co_await m_queue.next();
    // The result is dropped, so a caller of this method does not learn that a save failed, and no
    // ticket is compared.
    co_await saveInTurn(std::move(session), std::move(pin));
}

QCoro::Task<bool> SessionVault::saveUnlessClearedSince(PersistedSession session, QString pin, quint64 ticket)
{
    auto turn = co_await m_queue.next();
    // Compared only once the turn has come, so clears asked for during the wait count too. With
    // ticket 3, one clear makes the counter 4 and the save is given up. A clear asked for after
    // this check waits in the queue and deletes the text once it is written.
    if (m_clearsAsked != ticket)
        co_return false;
    co_return co_await saveInTurn(std::move(session), std::move(pin));
}

// The caller must already hold the turn. Taking it again here would wait for a turn that ends only
// when this method does.
QCoro::Task<bool> SessionVault::saveInTurn(PersistedSession session, QString pin)
{
    // The marker goes first, so a sealed text is never stored without it.
    if (!setPresenceMarker(true))
        co_return false;
    // Salt and nonce are drawn anew for each save. GCM loses its protection when a nonce repeats
    // under one key, and a new salt also gives the same PIN a new key.
    const QByteArray salt = crypto::secureRandomBytes(vaultSaltLength);
    const QByteArray nonce = crypto::secureRandomBytes(vaultNonceLength);
    const QByteArray plaintext = wire::serialize(session.toJson());
    const int iterations = m_hasher.iterations();
    const QByteArray sealed = co_await vaultSealOnWorker(m_hasher, pin, salt, nonce, plaintext, iterations);
    // Joins five fields in the order unseal expects: scheme, count, salt, nonce, sealed bytes. The
    // 16-byte salt takes 24 Base64 characters and the 12-byte nonce takes 16.
    const QString text = QStringList{vaultScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                                     QString::fromLatin1(nonce.toBase64()), QString::fromLatin1(sealed.toBase64())}
                             .join(u'$');
    try {
        co_await secrets().write(kBlobKey, text);
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("SessionVault: no secure store to write to: ") + vaultErrorText(error);
        co_return false;
    } catch (const ProtectedStoreError &error) {
        // The marker stays set after a failed write, so an older sealed text that is still in the
        // store can be found.
        qDebug().noquote() << QStringLiteral("SessionVault: write failed: ") + vaultErrorText(error);
        co_return false;
    }
    co_return true;
}

// Needs the caller to hold the turn. An unset marker, a missing store and a failed read all give
// none, so callers cannot tell them from an empty vault.
QCoro::Task<std::optional<QString>> SessionVault::readRaw()
{
    if (!presenceMarker())
        co_return std::optional<QString>{};
    try {
        co_return co_await secrets().read(kBlobKey);
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("SessionVault: no secure store to read from: ") + vaultErrorText(error);
    } catch (const ProtectedStoreError &error) {
        qDebug().noquote() << QStringLiteral("SessionVault: read failed: ") + vaultErrorText(error);
    }
    co_return std::optional<QString>{};
}

QCoro::Task<bool> SessionVault::hasSession()
{
    auto turn = co_await m_queue.next();
    const auto raw = co_await readRaw();
    // Says only that a text is stored; whether it opens or its token has expired is known after
    // unsealing with the PIN.
    co_return raw.has_value();
}

QCoro::Task<void> SessionVault::clear()
{
    // Counted before waiting for the turn, so a save already queued ahead sees the new number when
    // it starts and gives up. Moving this below the wait would let that save run first and report
    // success.
    ++m_clearsAsked;
    auto turn = co_await m_queue.next();
    // The sealed text is deleted even when the marker says there is none: a marker lost on its own
    // must not leave a sealed session behind.
    try {
        co_await secrets().remove(kBlobKey);
    } catch (const ProtectedStoreMissingError &error) {
        qDebug().noquote() << QStringLiteral("SessionVault: no secure store to delete from: ") + vaultErrorText(error);
        co_return;
    } catch (const ProtectedStoreError &error) {
        qDebug().noquote() << QStringLiteral("SessionVault: delete failed: ") + vaultErrorText(error);
        // Leaves the marker set, because the sealed text may still be there and readers should go
        // on finding it.
        co_return;
    }
    // Removed last, the reverse of saving, so that a text still in the store is not hidden by a
    // marker dropped too soon.
    setPresenceMarker(false);
}

QCoro::Task<SessionUnsealResult> SessionVault::unseal(QString pin)
{
    auto turn = co_await m_queue.next();
    const std::optional<QString> raw = co_await readRaw();
    if (!raw)
        co_return SessionUnsealResult{SessionUnsealStatus::absent, std::nullopt};

    const SessionUnsealResult wrongPin{SessionUnsealStatus::wrongPin, std::nullopt};
    const SessionUnsealResult unusable{SessionUnsealStatus::unusable, std::nullopt};
    const QStringList fields = raw->split(u'$');
    // A text with the wrong shape gets the same answer as a wrong PIN. Only content that opened
    // under the PIN can be called unusable, which is the status on which the bridge ends the staff
    // session.
    if (fields.size() != 5 || fields.at(0) != vaultScheme)
        co_return wrongPin;
    bool ok = false;
    const int iterations = fields.at(1).toInt(&ok);
    if (!ok || iterations <= 0)
        co_return wrongPin;
    const auto salt = vaultDecodeSealedField(fields.at(2));
    const auto nonce = vaultDecodeSealedField(fields.at(3));
    const auto sealed = vaultDecodeSealedField(fields.at(4));
    if (!salt || !nonce || !sealed)
        co_return wrongPin;

    // Uses the count stored in the text, not the hasher's own, so sessions sealed with another
    // count still open. The derivation runs on a worker while this coroutine keeps its turn.
    const std::optional<QByteArray> plaintext =
        co_await vaultOpenOnWorker(m_hasher, pin, *salt, *nonce, *sealed, iterations);
    if (!plaintext)
        co_return wrongPin;

    nlohmann::ordered_json json;
    try {
        // The parser refuses ill-formed UTF-8 as well as malformed JSON.
        json = nlohmann::ordered_json::parse(plaintext->constData(), plaintext->constData() + plaintext->size());
    } catch (const nlohmann::ordered_json::exception &) {
        // The tag has matched by now, so the PIN was right and the content itself is at fault.
        co_return unusable;
    }
    std::optional<PersistedSession> session = PersistedSession::fromJson(json); // type errors pass on
    // An expired token makes the session unusable, but the text is not deleted here; that is left
    // to the caller.
    if (!session || !tokenIsStillValid(session->token, m_clock()))
        co_return unusable;
    co_return SessionUnsealResult{SessionUnsealStatus::ok, std::move(session)};
}

bool SessionVault::tokenIsStillValid(const QString &token, const QDateTime &now)
{
    // Expects the three dot-separated parts of a JWT; the claims are in the middle one.
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return false;
    QString payloadText = parts.at(1);
    // JWTs leave out Base64 padding, so it is put back to a multiple of four: 10 characters get
    // two '=' and become 12.
    while (payloadText.size() % 4 != 0)
        payloadText.append(u'=');
    const auto payload = vaultDecodeBase64(payloadText, QByteArray::Base64UrlEncoding);
    if (!payload)
        return false;
    nlohmann::json claims;
    try {
        claims = nlohmann::json::parse(payload->constData(), payload->constData() + payload->size());
    } catch (const nlohmann::json::exception &) {
        return false;
    }
    if (!claims.is_object())
        return false;
    const auto exp = claims.find("exp");
    // An expiry written as text or with a fraction counts as missing, and a token without a usable
    // expiry is refused.
    if (exp == claims.end() || !exp->is_number_integer())
        return false;
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    // The parser keeps non-negative integers as unsigned, so they are compared as unsigned; a cast
    // to signed could turn a huge expiry negative. A clock before 1970 lies below any such value.
    // The expiry second itself is already too late: with exp 1000, 999 passes and 1000 fails.
    if (exp->is_number_unsigned())
        return exp->get<std::uint64_t>() > static_cast<std::uint64_t>(std::max<qint64>(nowSeconds, 0))
               || nowSeconds < 0;
    // Parsed claims reach this line only with a negative expiry, which passes just when the clock
    // stands even earlier.
    return exp->get<std::int64_t>() > nowSeconds;
}
