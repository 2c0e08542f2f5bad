/*
 * Answers the Identity Toolkit account calls and the refresh-token call from local storage, and
 * checks ID tokens for the rest of the back end. The two request handlers validate step by step
 * and leave through a thrown IdentityError, which each turns into one JSON error reply at its end.
 * Both kinds of sign-in open a session: a signed ID token plus a stored refresh grant, from which
 * later ID tokens are minted with the original provider, claims and sign-in time. Checking an ID
 * token has two halves: the signature and fixed claims, cached by token text under a mutex, and
 * the expiry, account state and staff standing, which are looked up at every use.
 */
#include "server/cloud/identity_service.h"

#include "server/cloud/account_store.h"
#include "server/cloud/backend_context.h"
#include "server/cloud/document_store.h"
#include "server/core/crypto.h"
#include "server/core/json_input.h"
#include "server/core/sign_in_throttle.h"
#include "server/core/sql_database.h"
#include "server/core/token_signer.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace backend {

using Json = nlohmann::ordered_json;

namespace {

Q_LOGGING_CATEGORY(lcIdentity, "tavrin.backend.identity")

const char kIdentityAudience[] =
    "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit";
// How far ahead of this clock a token's "iat" may lie. With now = 1000, an "iat" of 1300 is
// accepted and 1301 refused. Expiry gets no such allowance.
constexpr qint64 kIdentityClockSkewSeconds = 300;

/// The identity-toolkit error body: the machine-readable code is the message. Errors of the front end
/// (API key, content type) carry prose and a status instead.
struct IdentityError
{
    // Becomes the reply's "message" and is repeated in its "errors" list, so it holds prose when
    // the error is a front-end one.
    QString code;
    int http = 400;
    // Empty for toolkit errors, and the reply then has no "status" member.
    QString status;
};

// Throws instead of returning, so a helper or lambda deep inside a call can end it. The handlers'
// own catch blocks build the reply, so this must run inside their try. Because it never returns,
// code after a failed check may use the checked value without an else branch.
[[noreturn]] void identityFail(const QString &code, int http = 400)
{
    throw IdentityError{code, http, QString()};
}

[[noreturn]] void identityFail(const char *code, int http = 400)
{
    identityFail(QString::fromLatin1(code), http);
}

[[noreturn]] void identityFrontEndFail(int http, const char *status, const char *message)
{
    // Both texts are copied into QStrings before the throw, so a pointer into a temporary, as the
    // nesting-depth error passes, lives long enough.
    throw IdentityError{QString::fromLatin1(message), http, QString::fromLatin1(status)};
}

// Builds the reply from the thrown error. INVALID_EMAIL with 400, for example, gives code 400, the
// message twice, reason "invalid" and no "status". Just 403 gets the reason "forbidden"; 404 and
// 409 also say "invalid".
HttpResponse identityErrorResponse(const IdentityError &e)
{
    Json body;
    const std::string code = e.code.toStdString();
    const char *reason = e.http == 403 ? "forbidden" : "invalid";
    body["error"] = {{"code", e.http},
                     {"message", code},
                     {"errors", Json::array({{{"message", code}, {"domain", "global"}, {"reason", reason}}})}};
    if (!e.status.isEmpty())
        body["error"]["status"] = e.status.toStdString();
    return HttpResponse::json(e.http, body);
}

// Every call names the project's API key, in "?key=" or the "X-Goog-Api-Key" header; any non-empty key
// is this back end's.
void identityRequireApiKey(const HttpRequest &request)
{
    if (request.queryValue(QStringLiteral("key")).isEmpty() && request.header("X-Goog-Api-Key").trimmed().isEmpty())
        identityFrontEndFail(403, "PERMISSION_DENIED", "The request is missing a valid API key.");
}

// Compares the bare media type, without parameters or letter case: "Application/JSON;
// charset=utf-8" matches "application/json". Callers must therefore pass `type` in lower case.
bool identityContentTypeIs(const HttpRequest &request, const char *type)
{
    const QByteArray contentType = request.header("Content-Type").trimmed().toLower();
    const qsizetype parameters = contentType.indexOf(';');
    const QByteArray bare = (parameters < 0 ? contentType : contentType.left(parameters)).trimmed();
    return bare == type;
}

/// The body of a call: JSON always, a form too where `formAllowed` (the token refresh).
Json identityParseBody(const HttpRequest &request, bool formAllowed)
{
    const bool isForm = identityContentTypeIs(request, "application/x-www-form-urlencoded");
    // Runs before the body is read. Past this test, a form body implies that the caller allowed
    // forms, so the branch below needs no second check.
    if (!identityContentTypeIs(request, "application/json") && !(formAllowed && isForm))
        identityFrontEndFail(400, "INVALID_ARGUMENT",
                             "Invalid JSON payload received. The request's Content-Type must be application/json.");
    if (isForm) {
        Json out = Json::object();
        QUrlQuery form(QString::fromUtf8(request.body));
        // The items stay percent-encoded so that '+' can become a space before decoding: "a+b%2Bc"
        // turns into "a b%2Bc" and then "a b+c". Decoding first would make both pluses spaces. If
        // a field is repeated, the last one wins.
        for (const auto &item : form.queryItems(QUrl::FullyEncoded)) {
            QString value = item.second;
            value.replace(QLatin1Char('+'), QLatin1Char(' '));
            out[QUrl::fromPercentEncoding(item.first.toUtf8()).toStdString()] =
                QUrl::fromPercentEncoding(value.toUtf8()).toStdString();
        }
        return out;
    }
    // Too deep nesting gets its own message naming the limit. Whatever else is not an object,
    // valid JSON such as an array included, ends in the common payload error, so callers can rely
    // on an object.
    JsonFault fault = JsonFault::None;
    Json body = readJsonBody(request, &fault);
    if (fault == JsonFault::TooDeep)
        identityFrontEndFail(400, "INVALID_ARGUMENT", jsonTooDeepText(request.maxJsonDepth).toUtf8().constData());
    if (!body.is_object())
        identityFail("INVALID_JSON_PAYLOAD");
    return body;
}

// A missing field, a null and a value of another type all read as empty, so a numeric "email" is
// reported as MISSING_EMAIL. The contains test must come first, because operator[] on a const Json
// requires the key to exist.
QString identityText(const Json &body, const char *key)
{
    if (!body.contains(key) || !body[key].is_string())
        return {};
    return QString::fromStdString(body[key].get<std::string>());
}

// A check of shape, not of deliverability: exactly one '@' with something on both sides and no
// space. "a@b" passes; "@b", "a@" and "a@b@c" do not. Callers trim the text first.
bool identityLooksLikeEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1
           && !email.contains(QLatin1Char(' '));
}

// Names that custom claims may not use, because they carry a token's own meaning. The match is
// exact and case-sensitive.
bool identityReservedClaim(const std::string &name)
{
    static const char *const reserved[] = {"acr", "amr",    "at_hash", "aud",      "auth_time", "azp",
                                           "cnf", "c_hash", "exp",     "iat",      "iss",       "jti",
                                           "nbf", "nonce",  "sub",     "firebase", "user_id"};
    return std::any_of(std::begin(reserved), std::end(reserved), [&](const char *r) { return name == r; });
}

// Used when a custom token is minted, when a grant is stored and again when an ID token is built.
// Anything but an object counts as no claims.
Json identityFilterClaims(const Json &claims)
{
    Json out = Json::object();
    if (!claims.is_object())
        return out;
    for (auto it = claims.begin(); it != claims.end(); ++it) {
        if (!identityReservedClaim(it.key()))
            out[it.key()] = it.value();
    }
    return out;
}

// Crosses from Qt to nlohmann by way of JSON text. Parsing is told not to throw; a failed parse is
// not an object and so gives an empty one.
Json identityJsonFromVariant(const QVariantMap &map)
{
    const QByteArray text = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    Json j = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return j.is_object() ? j : Json::object();
}

// Where the office-staff member that `claims` (the custom claims, at the top level) speak for stands now;
// tokens of the organisation account itself carry no "staffId" and are always active here.
StaffStanding identityStaffStanding(const BackendContext &ctx, const QString &uid, const Json &claims)
{
    // With no staff gate set there is nobody to ask, so each token counts as active.
    if (!ctx.staffGate || !claims.is_object())
        return StaffStanding::Active;
    const auto staff = claims.find("staffId");
    if (staff == claims.end())
        return StaffStanding::Active;
    if (!staff->is_string())
        return StaffStanding::Gone;
    // A missing "tokenGeneration" is put to the gate as 0. One that is present but not an integer
    // counts as revoked without asking the gate.
    qint64 generation = 0;
    if (const auto gen = claims.find("tokenGeneration"); gen != claims.end()) {
        if (!gen->is_number_integer())
            return StaffStanding::Revoked;
        generation = gen->get<qint64>();
    }
    return ctx.staffGate->standing(uid, QString::fromStdString(staff->get<std::string>()), generation);
}

// The sign-in failure of a member that is no longer active.
[[noreturn]] void identityFailStaff(StaffStanding standing)
{
    // Revoked and Active leave the switch and end as TOKEN_EXPIRED below. Callers come here just
    // for a standing other than Active, so that case is there to complete the switch.
    switch (standing) {
    case StaffStanding::Gone:
        identityFail("USER_NOT_FOUND");
    case StaffStanding::Locked:
        identityFail("USER_DISABLED");
    case StaffStanding::Revoked:
    case StaffStanding::Active:
        break;
    }
    identityFail("TOKEN_EXPIRED");
}

// The opposite crossing, used to give callers of verifyIdToken the claims as Qt values.
QVariantMap identityVariantFromJson(const Json &j)
{
    const std::string text = j.dump();
    return QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size()))).toVariant().toMap();
}

// What a sign-in hands to the client. The ID token proves itself by its signature, while the
// refresh token is looked up among the stored grants.
struct IdentitySession
{
    QString idToken;
    QString refreshToken;
};

} // namespace

// The throttle's clock is a callback that holds the context by reference, so the context must
// outlive this service.
IdentityService::IdentityService(BackendContext &context)
    : m_context(context)
    , m_throttle(std::make_unique<SignInThrottle>(context.signInLimits, [&context] { return context.nowMillis(); }))
{
}

// Defined here because SignInThrottle is a complete type in this place, which deleting it through
// the owning pointer requires.
IdentityService::~IdentityService() = default;

// Gives the password check something to work on when an address has no hash of its own. It is
// built on first use, once even if several threads ask together. It takes the configured iteration
// count, or the default if that is not positive, so that checking it costs as much as checking a
// real hash of that count.
const QString &IdentityService::dummyHash() const
{
    std::call_once(m_dummyOnce, [this] {
        m_dummyHash = crypto::PasswordHash::unmatchable(
            m_context.passwordIterations > 0 ? m_context.passwordIterations : crypto::PasswordHash::defaultIterations);
    });
    return m_dummyHash;
}

namespace {

QString identityMintIdToken(const BackendContext &ctx, const Account &account, const QString &provider,
                            const Json &customClaims, qint64 authTime)
{
    // Never before the second the account's tokens are valid from: a token issued in the second of a
    // password change, after it, carries the next second (those issued before it are revoked).
    const qint64 now = std::max(ctx.nowSeconds(), account.validSinceSeconds);
    // Custom claims go in first, at the top level of the token, so the assignments below win over
    // a custom claim of the same name.
    Json claims = identityFilterClaims(customClaims);
    claims["iss"] = "https://securetoken.google.com/" + ctx.projectId.toStdString();
    claims["aud"] = ctx.projectId.toStdString();
    claims["auth_time"] = authTime;
    claims["user_id"] = account.uid.toStdString();
    claims["sub"] = account.uid.toStdString();
    // Example: the clock says 1000 and the account's tokens are valid from 1001. The token gets
    // "iat" 1001, which verifyIdToken accepts, since it refuses just what is below 1001 and
    // tolerates a slightly early "iat". A token issued at 1000 is revoked.
    claims["iat"] = now;
    claims["exp"] = now + IdentityService::idTokenLifetimeSeconds;
    Json identities = Json::object();
    if (!account.email.isEmpty()) {
        claims["email"] = account.email.toStdString();
        claims["email_verified"] = false;
        identities["email"] = Json::array({account.email.toStdString()});
    }
    // verifyIdToken takes the sign-in provider from this object. For an account without an email,
    // "identities" stays an empty object.
    claims["firebase"] = {{"identities", identities}, {"sign_in_provider", provider.toStdString()}};
    return ctx.signer->sign(claims);
}

// Shared end of both sign-ins, to be called after every check on the account has passed, since it
// makes none itself.
IdentitySession identityOpenSession(BackendContext &ctx, const Account &account, const QString &provider,
                                    const Json &customClaims)
{
    const qint64 now = ctx.nowSeconds();
    IdentitySession s;
    s.idToken = identityMintIdToken(ctx, account, provider, customClaims, now);
    // The grant keeps the provider, the filtered claims and the sign-in time, because the refresh
    // call receives nothing but the token and must rebuild the ID token from this record.
    RefreshGrant grant;
    grant.uid = account.uid;
    grant.provider = provider;
    grant.claimsJson = QString::fromStdString(identityFilterClaims(customClaims).dump());
    grant.authTimeSeconds = now;
    // Compared with the account's validSinceSeconds at each refresh, which is how a later password
    // change ends the grant.
    grant.createdSeconds = now;
    s.refreshToken = ctx.accounts->issueRefreshToken(grant);
    // Comes last, so a failure to sign or to store the grant leaves the last login unchanged.
    ctx.accounts->recordLogin(account.uid, ctx.nowMillis());
    return s;
}

// Units and types differ by field: "validSince" is in seconds, "lastLoginAt" and "createdAt" are
// in milliseconds, and all three are strings, while "passwordUpdatedAt" is a number in
// milliseconds. An account without an email lists no provider.
Json identityUserInfo(const Account &a)
{
    Json u;
    u["localId"] = a.uid.toStdString();
    if (!a.email.isEmpty()) {
        u["email"] = a.email.toStdString();
        u["emailVerified"] = false;
        u["providerUserInfo"] = Json::array({{{"providerId", "password"},
                                              {"email", a.email.toStdString()},
                                              {"federatedId", a.email.toStdString()},
                                              {"rawId", a.email.toStdString()}}});
        u["passwordUpdatedAt"] = double(a.passwordUpdatedMs);
    } else {
        u["providerUserInfo"] = Json::array();
    }
    u["validSince"] = std::to_string(a.validSinceSeconds);
    u["disabled"] = a.disabled;
    u["lastLoginAt"] = std::to_string(a.lastLoginMs);
    u["createdAt"] = std::to_string(a.createdMs);
    u["customAuth"] = a.customAuth;
    return u;
}

} // namespace

// Takes what follows the first space, whatever the letter case of the scheme: "bearer abc" gives
// "abc". A missing header, a lone word or another scheme gives an empty string, which
// verifyIdToken reports as Missing rather than Invalid.
QString IdentityService::bearerToken(const HttpRequest &request)
{
    const QByteArray header = request.header("Authorization").trimmed();
    const qsizetype space = header.indexOf(' ');
    if (space <= 0)
        return {};
    const QByteArray scheme = header.left(space);
    if (scheme.compare("Bearer", Qt::CaseInsensitive) != 0 && scheme.compare("Firebase", Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromLatin1(header.mid(space + 1).trimmed());
}

// The part of a checked token that cannot change while its text stays the same. Entries are shared
// as pointers to const, so a caller can go on using one after the cache has been emptied.
struct IdentityService::SignedToken
{
    Json claims;
    QString uid;
    qint64 issuedAt = 0;
    qint64 expires = 0;
    QString signInProvider;
    QVariantMap variantClaims;
};

// Returns null for a token that is refused. Refusals are not cached, so they take no room, and a
// bad token is verified afresh each time. A non-null result says nothing yet about expiry or the
// account.
std::shared_ptr<const IdentityService::SignedToken> IdentityService::signedToken(const QString &token) const
{
    {
        // The lock covers just the lookup, so a signature check does not hold up other threads.
        // Two threads may then verify the same new token at once; the second insert replaces an
        // equal entry.
        const std::lock_guard<std::mutex> guard(m_signedMutex);
        if (const auto it = m_signedTokens.constFind(token); it != m_signedTokens.cend())
            return *it;
    }
    const auto claims = m_context.signer->verify(token);
    if (!claims)
        return nullptr;
    const Json &c = *claims;
    const auto text = [&](const char *key) {
        return c.contains(key) && c[key].is_string() ? c[key].get<std::string>() : std::string();
    };
    // Tells a missing or non-integer value from a real 0, so a token without a usable "iat" or
    // "exp" is refused instead of being read as very old.
    const auto number = [&](const char *key) -> std::optional<qint64> {
        if (c.contains(key) && c[key].is_number_integer())
            return c[key].get<qint64>();
        return std::nullopt;
    };
    // A custom token is signed with the same key; its audience tells it apart and refuses it here.
    if (text("iss") != "https://securetoken.google.com/" + m_context.projectId.toStdString()
        || text("aud") != m_context.projectId.toStdString() || text("sub").empty() || !number("iat") || !number("exp"))
        return nullptr;
    auto read = std::make_shared<SignedToken>();
    read->uid = QString::fromStdString(text("sub"));
    read->issuedAt = *number("iat");
    read->expires = *number("exp");
    read->signInProvider = c.contains("firebase") && c["firebase"].is_object()
                               ? QString::fromStdString(c["firebase"].value("sign_in_provider", std::string()))
                               : QString();
    read->variantClaims = identityVariantFromJson(c);
    read->claims = std::move(*claims);
    const std::lock_guard<std::mutex> guard(m_signedMutex);
    // A full cache is dropped whole, which bounds its size and costs each token still in use one
    // more signature check. Expired entries can stay until then, because verifyIdToken tests the
    // expiry itself.
    if (m_signedTokens.size() >= signedTokensKept)
        m_signedTokens.clear();
    m_signedTokens.insert(token, read);
    return read;
}

// The first failing check decides the answer, so an expired token of a deleted account is Expired,
// not UserNotFound. `out` may be null and is written just on Ok.
TokenCheck IdentityService::verifyIdToken(const QString &token, VerifiedToken *out) const
{
    if (token.isEmpty())
        return TokenCheck::Missing;
    const std::shared_ptr<const SignedToken> signedPart = signedToken(token);
    if (!signedPart)
        return TokenCheck::Invalid;
    // What changes with time and with the account is checked on every use.
    const qint64 now = m_context.nowSeconds();
    // The second of expiry itself is too late: a token with "exp" 5000 passes at 4999 and fails at
    // 5000.
    if (signedPart->expires <= now)
        return TokenCheck::Expired;
    if (signedPart->issuedAt > now + kIdentityClockSkewSeconds)
        return TokenCheck::Invalid;
    const QString &uid = signedPart->uid;
    const auto account = m_context.accounts->byUid(uid);
    if (!account)
        return TokenCheck::UserNotFound;
    if (account->disabled)
        return TokenCheck::UserDisabled;
    // A strict comparison, so a token issued in the very second validity starts still passes. This
    // matches the minting, which never goes below that second.
    if (signedPart->issuedAt < account->validSinceSeconds)
        return TokenCheck::Revoked;
    // An ID token carries its custom claims at the top level, so the whole claim set can be
    // passed. Removing or locking a member thus takes effect at the next use of the token, without
    // waiting for it to expire.
    switch (identityStaffStanding(m_context, uid, signedPart->claims)) {
    case StaffStanding::Active:
        break;
    case StaffStanding::Gone:
        return TokenCheck::UserNotFound;
    case StaffStanding::Locked:
        return TokenCheck::UserDisabled;
    case StaffStanding::Revoked:
        return TokenCheck::Revoked;
    }
    if (out) {
        out->uid = uid;
        out->signInProvider = signedPart->signInProvider;
        out->claims = signedPart->variantClaims;
    }
    return TokenCheck::Ok;
}

TokenCheck IdentityService::verifyRequest(const HttpRequest &request, VerifiedToken *out) const
{
    return verifyIdToken(bearerToken(request), out);
}

// Makes the token that accounts:signInWithCustomToken exchanges for a session. Its audience
// differs from that of an ID token, so neither can stand in for the other. Bad input reaches the
// caller as std::invalid_argument, not as an HTTP reply.
QString IdentityService::mintCustomToken(const QString &uid, const QVariantMap &claims) const
{
    if (uid.isEmpty() || uid.size() > 128)
        throw std::invalid_argument("a custom token needs a uid of 1 to 128 characters");
    const qint64 now = m_context.nowSeconds();
    const std::string issuer = "tavrin-local-backend@" + m_context.projectId.toStdString();
    Json c;
    c["iss"] = issuer;
    c["sub"] = issuer;
    c["aud"] = kIdentityAudience;
    c["iat"] = now;
    // One hour is also the longest lifetime the exchange accepts, so a larger value here would
    // make each custom token fail there.
    c["exp"] = now + 3600;
    c["uid"] = uid.toStdString();
    // Nested under "claims" here; they move to the top level when the ID token is minted.
    Json custom = identityFilterClaims(identityJsonFromVariant(claims));
    if (!custom.empty())
        c["claims"] = custom;
    return m_context.signer->sign(c);
}

// handleAccounts has no sign-up call, so accounts with a password come from direct callers. They
// get std::invalid_argument with the toolkit's code as its text.
QString IdentityService::createPasswordAccount(const QString &email, const QString &password)
{
    if (!identityLooksLikeEmail(email.trimmed()))
        throw std::invalid_argument("INVALID_EMAIL");
    if (password.size() < 6)
        throw std::invalid_argument("WEAK_PASSWORD");
    return m_context.accounts->createWithPassword(email, password, m_context.passwordIterations, m_context.nowMillis())
        .uid;
}

// The third path segment, colon included, selects the call. Path, API key and body are checked
// before it is looked at, so an unknown call without a key is answered 403 and not 404. Exceptions
// other than IdentityError pass on to the caller.
HttpResponse IdentityService::handleAccounts(const HttpRequest &request)
{
    try {
        if (request.method != "POST" || request.segments.size() != 3)
            identityFail("NOT_FOUND", 404);
        identityRequireApiKey(request);
        const QString method = request.segments[2];
        const Json body = identityParseBody(request, false);
        AccountStore &accounts = *m_context.accounts;

        // Shared by the calls that act on the signed-in account. Expired and Invalid both fall to
        // the default and give INVALID_ID_TOKEN, while TOKEN_EXPIRED stands for a revoked token.
        // The failing cases need no break, because identityFail does not return.
        const auto accountOfIdToken = [&]() -> Account {
            const QString token = identityText(body, "idToken");
            if (token.isEmpty())
                identityFail("MISSING_ID_TOKEN");
            VerifiedToken verified;
            switch (verifyIdToken(token, &verified)) {
            case TokenCheck::Ok:
                break;
            case TokenCheck::UserNotFound:
                identityFail("USER_NOT_FOUND");
            case TokenCheck::UserDisabled:
                identityFail("USER_DISABLED");
            case TokenCheck::Revoked:
                identityFail("TOKEN_EXPIRED");
            default:
                identityFail("INVALID_ID_TOKEN");
            }
            return *accounts.byUid(verified.uid);
        };

        if (method == QLatin1String("accounts:signInWithPassword")) {
            const QString email = identityText(body, "email").trimmed();
            const QString password = identityText(body, "password");
            if (email.isEmpty())
                identityFail("MISSING_EMAIL");
            if (!identityLooksLikeEmail(email))
                identityFail("INVALID_EMAIL");
            if (password.isEmpty())
                identityFail("MISSING_PASSWORD");
            // Failures are counted per address. Past the free failures the address's passwords are checked
            // one per turn: an attempt waits briefly for its turn (so the holder's right password still gets
            // in under a flood), and one whose turn is too far off is refused before any hash is checked.
            // Other addresses are never held back by it.
            const QString throttleKey = email.toLower();
            // The message starts with the code, and the prose with the waiting time follows after
            // " : ".
            const auto throttled = [](qint64 waitMs) {
                identityFail(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER : Too many failed sign-in attempts for this "
                                            "account. Please try again in %1.")
                                 .arg(SignInThrottle::describeWait(waitMs)));
            };
            // Kept in a variable because it is needed twice: refusedMs if the attempt is turned
            // away now, paced and nextCheckMs if the password proves wrong.
            const SignInThrottle::Admission admission = m_throttle->admitAndHold(throttleKey);
            if (!admission.admitted())
                throttled(admission.refusedMs);
            const auto account = accounts.byEmail(email);
            // The hash is checked even when no account (or no password) matches, so an unknown address
            // costs as much as a wrong password.
            const bool hasPassword = account && !account->passwordHash.isEmpty();
            // The order of the operands matters: verify has to run first. With hasPassword in
            // front, && would skip the hash for an unknown address and the reply would come back
            // faster.
            const bool passwordOk =
                crypto::PasswordHash::verify(password, hasPassword ? account->passwordHash : dummyHash())
                && hasPassword;
            // Stands before the EMAIL_NOT_FOUND test, so a paced failure gets the same kind of
            // answer whether or not the address exists.
            if (!passwordOk && admission.paced)
                throttled(admission.nextCheckMs);
            if (!account)
                identityFail("EMAIL_NOT_FOUND");
            if (!passwordOk)
                identityFail("INVALID_PASSWORD");
            // Comes before the disabled test, since what the throttle follows is the password: a
            // right one counts as a success even on a disabled account.
            m_throttle->recordSuccess(throttleKey);
            if (account->disabled)
                identityFail("USER_DISABLED");
            // A password session carries no custom claims, hence no "staffId", so it speaks for
            // the organisation account itself and needs no staff check.
            const IdentitySession s =
                identityOpenSession(m_context, *account, QStringLiteral("password"), Json::object());
            Json out;
            out["kind"] = "identitytoolkit#VerifyPasswordResponse";
            out["localId"] = account->uid.toStdString();
            out["email"] = account->email.toStdString();
            out["displayName"] = "";
            out["idToken"] = s.idToken.toStdString();
            out["registered"] = true;
            out["refreshToken"] = s.refreshToken.toStdString();
            out["expiresIn"] = std::to_string(idTokenLifetimeSeconds);
            return HttpResponse::json(200, out);
        }

        if (method == QLatin1String("accounts:signInWithCustomToken")) {
            const QString token = identityText(body, "token");
            if (token.isEmpty())
                identityFail("MISSING_CUSTOM_TOKEN");
            const auto claims = m_context.signer->verify(token);
            if (!claims)
                identityFail("INVALID_CUSTOM_TOKEN");
            const Json &c = *claims;
            const qint64 now = m_context.nowSeconds();
            // The presence and type tests come before each read, so get() meets integers alone.
            // With now = 10000, "iat" 10200 and "exp" 13800 pass; "iat" 10301 is too far ahead,
            // and "exp" 13801 with "iat" 10200 lasts a second too long.
            if (c.value("aud", std::string()) != kIdentityAudience || !c.contains("exp")
                || !c["exp"].is_number_integer() || c["exp"].get<qint64>() <= now || !c.contains("iat")
                || !c["iat"].is_number_integer() || c["iat"].get<qint64>() > now + kIdentityClockSkewSeconds
                || c["exp"].get<qint64>() > c["iat"].get<qint64>() + 3600)
                identityFail("INVALID_CUSTOM_TOKEN");
            const QString uid = QString::fromStdString(c.value("uid", std::string()));
            if (uid.isEmpty() || uid.size() > 128)
                identityFail("INVALID_CUSTOM_TOKEN");
            auto account = accounts.byUid(uid);
            // Noted before the account is created, because the reply's "isNewUser" needs the state
            // from before.
            const bool isNew = !account;
            // A deleted account stays deleted: a custom token minted for its uid does not bring it back.
            if (isNew && accounts.wasDeleted(uid))
                identityFail("USER_NOT_FOUND");
            if (isNew)
                account = accounts.createForCustomToken(uid, m_context.nowMillis());
            if (account->disabled)
                identityFail("USER_DISABLED");
            // The same claims are judged here and then stored in the session. A member locked
            // after the custom token was minted therefore gets no session from it.
            const Json customClaims = c.value("claims", Json::object());
            if (const StaffStanding standing = identityStaffStanding(m_context, uid, customClaims);
                standing != StaffStanding::Active)
                identityFailStaff(standing);
            const IdentitySession s = identityOpenSession(m_context, *account, QStringLiteral("custom"), customClaims);
            Json out;
            out["kind"] = "identitytoolkit#VerifyCustomTokenResponse";
            out["idToken"] = s.idToken.toStdString();
            out["refreshToken"] = s.refreshToken.toStdString();
            out["expiresIn"] = std::to_string(idTokenLifetimeSeconds);
            out["isNewUser"] = isNew;
            return HttpResponse::json(200, out);
        }

        if (method == QLatin1String("accounts:sendOobCode")) {
            const QString type = identityText(body, "requestType");
            if (type != QLatin1String("PASSWORD_RESET"))
                identityFail("OPERATION_NOT_ALLOWED");
            const QString email = identityText(body, "email").trimmed();
            if (email.isEmpty())
                identityFail("MISSING_EMAIL");
            if (!identityLooksLikeEmail(email))
                identityFail("INVALID_EMAIL");
            const auto account = accounts.byEmail(email);
            if (!account)
                identityFail("EMAIL_NOT_FOUND");
            // No mail leaves this machine: the request is recorded for the operator, and the log names the
            // account by its id only.
            accounts.recordPasswordResetRequest(account->uid, m_context.nowMillis());
            qCInfo(lcIdentity) << "password reset requested for account" << account->uid;
            Json out;
            out["kind"] = "identitytoolkit#GetOobConfirmationCodeResponse";
            // The address as the account stores it, not as the request spelled it.
            out["email"] = account->email.toStdString();
            return HttpResponse::json(200, out);
        }

        if (method == QLatin1String("accounts:lookup")) {
            const Account account = accountOfIdToken();
            Json out;
            out["kind"] = "identitytoolkit#GetAccountInfoResponse";
            out["users"] = Json::array({identityUserInfo(account)});
            return HttpResponse::json(200, out);
        }

        if (method == QLatin1String("accounts:delete")) {
            // A copy, so the uid is still at hand for the steps and the log line after the account
            // is gone.
            const Account account = accountOfIdToken();
            // What other parts keep for the account goes first: should that fail, the account is still
            // there to delete again.
            try {
                if (m_context.accountDeleted)
                    m_context.accountDeleted(account.uid);
            } catch (const AccountKept &kept) {
                // Thrown inside the inner handler but still within the outer try, so it becomes an
                // ordinary reply: 409 with the callback's own text. Neither documents nor account
                // have been touched by then.
                throw IdentityError{QString::fromUtf8(kept.what()), 409, QStringLiteral("FAILED_PRECONDITION")};
            }
            // The organisation's documents go with it (its one-time bootstrap password among them).
            m_context.db->transaction([&] {
                // Shares one transaction with the account's removal, so neither the documents nor
                // the account can go without the other.
                m_context.documents->deleteTree(m_context.documentsRoot() + QStringLiteral("/organizations/")
                                                + account.uid);
                // From here on byUid finds no account, so ID tokens that have not expired, cached
                // ones included, are answered UserNotFound.
                accounts.remove(account.uid, m_context.nowMillis());
            });
            qCInfo(lcIdentity) << "account deleted" << account.uid;
            return HttpResponse::json(200, Json{{"kind", "identitytoolkit#DeleteAccountResponse"}});
        }

        identityFail("NOT_FOUND", 404);
    } catch (const IdentityError &e) {
        return identityErrorResponse(e);
    }
}

// Exchanges a refresh token for a fresh ID token and, alone among the calls here, also takes a
// form body. It opens no new session: the grant is left as it is and no login is recorded.
HttpResponse IdentityService::handleToken(const HttpRequest &request)
{
    try {
        if (request.method != "POST" || request.segments.size() != 3)
            identityFail("NOT_FOUND", 404);
        identityRequireApiKey(request);
        const Json body = identityParseBody(request, true);
        if (identityText(body, "grant_type") != QLatin1String("refresh_token"))
            identityFail("INVALID_GRANT_TYPE");
        const QString token = identityText(body, "refresh_token");
        if (token.isEmpty())
            identityFail("MISSING_REFRESH_TOKEN");
        const auto grant = m_context.accounts->findRefreshToken(token);
        if (!grant)
            identityFail("INVALID_REFRESH_TOKEN");
        const auto account = m_context.accounts->byUid(grant->uid);
        if (!account)
            identityFail("USER_NOT_FOUND");
        if (account->disabled)
            identityFail("USER_DISABLED");
        // A grant from second 999 fails if validity starts at 1000; one from 1000 passes.
        if (grant->createdSeconds < account->validSinceSeconds)
            identityFail("TOKEN_EXPIRED");
        const QByteArray claimsText = grant->claimsJson.toUtf8();
        // Parsed without exceptions. A result that is not an object counts as no custom claims,
        // both in the staff check and in the minting.
        Json claims = Json::parse(claimsText.constData(), claimsText.constData() + claimsText.size(), nullptr, false);
        // A refresh token of an office-staff member ends with the member: removed, locked, or given a new
        // password by an admin since it was issued.
        if (const StaffStanding standing = identityStaffStanding(m_context, account->uid, claims);
            standing != StaffStanding::Active)
            identityFailStaff(standing);
        // Passing the grant's sign-in time keeps "auth_time" fixed: after a sign-in at 1000 and a
        // refresh at 4000 the token has "auth_time" 1000 and "iat" 4000.
        const QString idToken = identityMintIdToken(
            m_context, *account, grant->provider, claims.is_object() ? claims : Json::object(), grant->authTimeSeconds);
        Json out;
        out["expires_in"] = std::to_string(idTokenLifetimeSeconds);
        out["token_type"] = "Bearer";
        // The client gets back the refresh token it sent, so that token keeps working for later
        // refreshes.
        out["refresh_token"] = token.toStdString();
        out["id_token"] = idToken.toStdString();
        out["user_id"] = account->uid.toStdString();
        out["project_id"] = "0";
        out["access_token"] = idToken.toStdString();
        return HttpResponse::json(200, out);
    } catch (const IdentityError &e) {
        return identityErrorResponse(e);
    }
}

} // namespace backend
