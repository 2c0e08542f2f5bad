/*
 * Sends one callable request and turns its outcome into a JSON result or a CallableError. call()
 * first gets an ID token and stops before any request when there is none. It then posts the data
 * and reads the answer by its declared charset. HTTP 200 yields the "result" member; any other
 * status becomes an error whose code comes from the body, or from the HTTP status when the body
 * names none.
 */
#include "platform/cloud/rest_callable_functions.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_http.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

const QString &callableUnreachable()
{
    static const QString text = QStringLiteral("Could not reach the server. Check your connection and try again.");
    return text;
}

// Used only when the error body carries no status of its own. A status outside the list, such as
// 500, becomes "internal".
QString callableCodeForHttp(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("invalid-argument");
    case 401:
        return QStringLiteral("unauthenticated");
    case 403:
        return QStringLiteral("permission-denied");
    case 404:
        return QStringLiteral("not-found");
    case 409:
        return QStringLiteral("already-exists");
    case 429:
        return QStringLiteral("resource-exhausted");
    case 503:
        return QStringLiteral("unavailable");
    case 504:
        return QStringLiteral("deadline-exceeded");
    default:
        return QStringLiteral("internal");
    }
}

/// The body as JSON, read by the charset of its content type (UTF-8 when none is named); null
/// when it cannot be read or is not an object.
Json callableDecode(const cloudhttp::Answer &answer)
{
    QByteArray utf8 = answer.body;
    // Lower-cased as a whole, so that the parameter name and the charset match in any case.
    const QByteArray type = answer.contentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        // Skips the 8 characters of "charset=" and cuts at the next parameter: from
        // charset="iso-8859-1"; x=y, what is left after removing the quotes is iso-8859-1.
        QByteArray charset = type.mid(at + 8);
        if (const qsizetype end = charset.indexOf(';'); end >= 0)
            charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
            QStringDecoder decoder(charset.constData());
            if (!decoder.isValid())
                return Json();
            const QString text = decoder(answer.body);
            if (decoder.hasError())
                return Json();
            utf8 = text.toUtf8();
        }
    }
    // Parsing without exceptions gives a discarded value on bad input; that is not an object, so
    // it comes out as null like other unusable bodies.
    Json json = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    return json.is_object() ? json : Json();
}

QString callableText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return (it != object.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

RestCallableFunctions::RestCallableFunctions(const CloudOptions &options, CloudAuth *auth, int timeoutMs)
    : m_options(options)
    , m_auth(auth)
    , m_timeoutMs(timeoutMs)
{
}

QCoro::Task<Json> RestCallableFunctions::call(const QString &name, const Json &data, Result expected)
{
    // Copies: the caller's arguments and this client may be gone when the answer arrives.
    const Json payload = data;
    const QUrl url = m_options.functionUrl(name);
    const int timeoutMs = m_timeoutMs;
    const QPointer<CloudAuth> auth = m_auth;

    QString token;
    // With no auth object or no user the token stays empty and the check below refuses the call.
    if (auth && auth->currentUser()) {
        try {
            token = co_await auth->idToken();
        } catch (const CloudAuthError &e) {
            // A lost connection must not look like a sign-out, so it is told apart here. Other
            // token errors leave the token empty and end as "unauthenticated".
            if (e.code() == u"NETWORK_REQUEST_FAILED")
                throw CallableError(QStringLiteral("unavailable"), callableUnreachable());
            token.clear();
        }
    }
    if (token.isEmpty())
        throw CallableError(QStringLiteral("unauthenticated"),
                            QStringLiteral("You are signed out. Sign in again and retry."));

    Json body = Json::object();
    body["data"] = payload;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    // One client per call, closed with it, so calls may overlap freely.
    auto network = std::make_unique<QNetworkAccessManager>();
    const auto answer =
        co_await cloudhttp::send(*network, request, "POST", QByteArray::fromStdString(body.dump()), timeoutMs);
    network.reset();
    if (!answer.reached())
        throw CallableError(QStringLiteral("unavailable"), callableUnreachable());

    const Json decoded = callableDecode(answer);
    if (answer.status == 200) {
        // An unreadable body and a missing "result" both give null. That is an error only when the
        // caller expects an object; otherwise the null is returned as the result.
        Json result = decoded.is_object() && decoded.contains("result") ? decoded["result"] : Json();
        if (result.is_null() && expected == Result::Object)
            throw CallableError(QStringLiteral("internal"),
                                QStringLiteral("The server returned an unexpected response."), 200);
        co_return result;
    }
    QString status;
    QString message;
    if (decoded.is_object()) {
        // The error object is optional: an HTML page from a proxy, for instance, leaves both texts
        // empty and the fallbacks below take over.
        if (const auto it = decoded.find("error"); it != decoded.end() && it->is_object()) {
            status = callableText(*it, "status");
            message = callableText(*it, "message");
        }
    }
    QString code;
    // The body's status wins over the HTTP one: "PERMISSION_DENIED" becomes "permission-denied",
    // the same spelling as callableCodeForHttp() uses.
    if (!status.isEmpty())
        code = status.toLower().replace(u'_', u'-');
    else
        code = callableCodeForHttp(answer.status);
    if (message.isEmpty())
        message = QStringLiteral("The server rejected the request (HTTP %1).").arg(answer.status);
    throw CallableError(code, message, answer.status);
}
