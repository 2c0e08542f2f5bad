/*
 * Talks to the Google Places service: autocomplete() posts the typed text and placeDetails()
 * fetches one place. Both build their address with placesUrl(), refuse redirects, cap the answer's
 * size and wait in placesFinish(), which gives the body or throws. The JSON is then read by the
 * fromAutocompleteJson() and fromDetailsJson() factories, which answer none for an object lacking
 * what they need. A body that is not valid JSON throws from the parser, so callers must expect its
 * exceptions besides the Places ones.
 */
#include "app/services/places_autocomplete_service/google_places_api.h"

#include "app/services/rota_api/rota_api_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

/// An answer larger than this is not an address list; the reply is dropped unread.
constexpr qint64 kPlacesMaxAnswerBytes = 1024 * 1024;

/// The text at the end of a chain of objects ("structuredFormat" → "mainText" → "text"), "" when any step is missing.
QString placesTextAt(const Json &from, std::initializer_list<const char *> path)
{
    // A pointer walks down the tree, so no subtree is copied on the way.
    const Json *at = &from;
    for (const char *key : path) {
        if (!at->is_object())
            return {};
        const auto it = at->find(key);
        if (it == at->end())
            return {};
        at = &*it;
    }
    // A value of another type, such as a number, gives "" just as a missing one does.
    return at->is_string() ? QString::fromStdString(at->get<std::string>()) : QString();
}

std::optional<double> placesNumber(const Json &object, const char *key)
{
    // A whole number is accepted and widened to double, but a number written as a string gives
    // none.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// The key travels in a header: a redirect is answered as a failure rather than followed, so the key is
// never sent to an address other than the configured one.
void placesNoRedirects(QNetworkRequest &request)
{
    // With the manual policy a 302 comes back as an ordinary reply, and the status check in
    // placesFinish() turns it into a PlacesApiException.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

// Stops reading an answer once it passes the cap, whatever its headers announced.
QNetworkReply *placesCapped(QNetworkReply *reply)
{
    // Qt gives -1 as the total while the size is unknown, so the received count needs its own
    // test. An answer of exactly 1048576 bytes is still within the cap. The reply is also the
    // context object, so the connection goes away with it.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kPlacesMaxAnswerBytes || total > kPlacesMaxAnswerBytes)
            reply->abort();
    });
    return reply;
}

// The service's address with `encodedPath` after the base's own path.
QUrl placesUrl(const QUrl &base, const QString &encodedPath, const QString &encodedQuery = {})
{
    // Kept percent-encoded, because it is joined to a path that is already encoded. The trailing
    // slash is removed since `encodedPath` brings its own: "/base/" and "/v1/places" give
    // "/base/v1/places", not a double slash.
    QString prefix = base.path(QUrl::FullyEncoded);
    if (prefix.endsWith(u'/'))
        prefix.chop(1);
    QUrl url = base;
    // StrictMode takes the escapes as they stand. In setPath()'s default mode a "%2F" in a place
    // id would have its percent sign encoded once more.
    url.setPath(prefix + encodedPath, QUrl::StrictMode);
    if (!encodedQuery.isEmpty())
        url.setQuery(encodedQuery, QUrl::StrictMode);
    return url;
}

/// Waits for the answer and gives its body; throws on a time-out, a failed transfer or a non-2xx status.
QCoro::Task<QByteArray> placesFinish(QNetworkReply *reply)
{
    // Frees the reply on each way out, thrown exceptions included. deleteLater() is used because
    // the coroutine may be resumed from one of the reply's own signals, where deleting it directly
    // is not allowed.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    const bool inTime = co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(GooglePlacesApi::timeoutMs));
    if (!inTime) {
        reply->abort();
        throw PlacesTimeoutError();
    }
    // Tells a refusal from an unreachable service. Without a status no HTTP answer came, so it is
    // a network error; a 403 has a status and is reported below with its code and text.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    if (!status.isValid())
        throw PlacesNetworkError("The address lookup could not be reached: " + reply->errorString().toStdString());
    const int code = status.toInt();
    // 200 and 204 pass, 302 and 404 throw. Only the first 4096 bytes of the body go into the
    // exception, which keeps its message short.
    if (code < 200 || code > 299)
        throw PlacesApiException(code, QString::fromUtf8(body.left(4096)));
    co_return body;
}

} // namespace

QString PlaceSuggestion::toString() const
{
    return u"PlaceSuggestion("_s + placeId + u", "_s + description + u')';
}

std::optional<PlaceSuggestion> PlaceSuggestion::fromAutocompleteJson(const Json &item)
{
    if (!item.is_object())
        return std::nullopt;
    const auto prediction = item.find("placePrediction");
    if (prediction == item.end() || !prediction->is_object())
        return std::nullopt;
    // The place id is what a later placeDetails() call asks with, so a prediction without one
    // could not be picked and is left out.
    const QString placeId = placesTextAt(*prediction, {"placeId"});
    if (placeId.isEmpty())
        return std::nullopt;
    const QString main = placesTextAt(*prediction, {"structuredFormat", "mainText", "text"});
    const QString secondary = placesTextAt(*prediction, {"structuredFormat", "secondaryText", "text"});
    const QString full = placesTextAt(*prediction, {"text", "text"});
    // The service's full text is preferred. Without it the non-empty parts are joined: "A" and "B"
    // give "A, B", and "A" alone gives "A" with no stray comma.
    QString description = full;
    if (description.isEmpty()) {
        QStringList parts;
        for (const QString &p : {main, secondary})
            if (!p.isEmpty())
                parts << p;
        description = parts.join(u", "_s);
    }
    // When the structured main text is missing, the full text takes its place, so an item with
    // only "text" still has a main line.
    return PlaceSuggestion{placeId, description, main.isEmpty() ? full : main, secondary};
}

QString PlaceDetails::toString() const
{
    return u"PlaceDetails("_s + placeId + u", "_s + formattedAddress + u')';
}

std::optional<PlaceDetails> PlaceDetails::fromDetailsJson(const Json &answer, const QString &requestedPlaceId)
{
    if (!answer.is_object())
        return std::nullopt;
    // The address is the one required field; a missing id or location does not reject the answer.
    const QString address = placesTextAt(answer, {"formattedAddress"});
    if (address.isEmpty())
        return std::nullopt;
    PlaceDetails details;
    const auto id = answer.find("id");
    // The id in the answer wins over the requested one, which only fills in when the answer has no
    // id string.
    details.placeId =
        id != answer.end() && id->is_string() ? QString::fromStdString(id->get<std::string>()) : requestedPlaceId;
    details.formattedAddress = address;
    const auto location = answer.find("location");
    if (location != answer.end() && location->is_object()) {
        // Each coordinate is read on its own, so one may be set while the other is none.
        details.latitude = placesNumber(*location, "latitude");
        details.longitude = placesNumber(*location, "longitude");
    }
    return details;
}

// The base class is initialised before the members, so the message is built from `body` before the
// last initialiser moves it away.
PlacesApiException::PlacesApiException(int statusCode, QString body)
    : std::runtime_error("PlacesApiException(" + std::to_string(statusCode) + "): " + body.toStdString())
    , m_statusCode(statusCode)
    , m_body(std::move(body))
{
}

QString PlacesApiException::toString() const
{
    return QString::fromStdString(what());
}

GooglePlacesApi::GooglePlacesApi(QUrl baseUrl, QString apiKey)
    : m_base(std::move(baseUrl))
    , m_key(std::move(apiKey))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

GooglePlacesApi::GooglePlacesApi() = default;

GooglePlacesApi::~GooglePlacesApi() = default;

QCoro::Task<QList<PlaceSuggestion>> GooglePlacesApi::autocomplete(QString input, QString sessionToken)
{
    QNetworkRequest request(placesUrl(m_base, u"/v1/places:autocomplete"_s));
    placesNoRedirects(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("X-Goog-Api-Key"), m_key.toUtf8());
    Json body = Json::object();
    body["input"] = input.toStdString();
    body["sessionToken"] = sessionToken.toStdString();
    QNetworkReply *reply = placesCapped(m_network->post(request, QByteArray::fromStdString(body.dump())));
    const QByteArray answer = co_await placesFinish(reply);
    // Parses the bytes in place. An empty body is not valid JSON, so it throws even after a 2xx
    // status.
    const Json decoded = Json::parse(answer.constData(), answer.constData() + answer.size());
    QList<PlaceSuggestion> out;
    if (decoded.is_object()) {
        const auto list = decoded.find("suggestions");
        // A missing or differently typed list gives an empty result rather than an error, and an
        // unusable item is skipped without losing the others.
        if (list != decoded.end() && list->is_array())
            for (const Json &item : *list)
                if (auto suggestion = PlaceSuggestion::fromAutocompleteJson(item))
                    out << *suggestion;
    }
    co_return out;
}

QCoro::Task<std::optional<PlaceDetails>> GooglePlacesApi::placeDetails(QString placeId, QString sessionToken)
{
    // The id is escaped as a single path segment, so a slash in it cannot change the path.
    // setQuery() expects no leading question mark, hence the mid(1).
    QNetworkRequest request(placesUrl(m_base, u"/v1/places/"_s + rotaapi::pathSegment(placeId),
                                      rotaapi::queryString({{u"sessionToken"_s, sessionToken}}).mid(1)));
    placesNoRedirects(request);
    request.setRawHeader(QByteArrayLiteral("X-Goog-Api-Key"), m_key.toUtf8());
    // Asks for just the fields that fromDetailsJson() reads. A field added there has to be named
    // here as well, or the answer will not carry it.
    request.setRawHeader(QByteArrayLiteral("X-Goog-FieldMask"), QByteArrayLiteral("id,formattedAddress,location"));
    QNetworkReply *reply = placesCapped(m_network->get(request));
    const QByteArray answer = co_await placesFinish(reply);
    const Json decoded = Json::parse(answer.constData(), answer.constData() + answer.size());
    co_return PlaceDetails::fromDetailsJson(decoded, placeId);
}
