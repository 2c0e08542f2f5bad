// The address lookup's web client: the Places web service's autocomplete and place details, with the
// two answers read into plain values. A non-2xx answer is a PlacesApiException; a request that takes
// longer than `timeoutMs` is a PlacesTimeoutError. The key goes only into its request header: never
// into a log, an error text or the screen.
//
//     GooglePlacesApi api(QUrl(u"https://places.googleapis.com"_s), key);
//     const QList<PlaceSuggestion> found = co_await api.autocomplete(u"10 Down"_s, token);
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <stdexcept>

namespace QCoro {
template<typename T>
class Task;
}
class QNetworkAccessManager;

/// One prediction of an autocomplete answer.
struct PlaceSuggestion
{
    QString placeId; ///< never empty
    QString description;
    QString mainText;
    QString secondaryText;

    bool operator==(const PlaceSuggestion &) const = default;
    QString toString() const;

    /// One item of the answer's "suggestions"; none unless it is a place prediction with a place id.
    static std::optional<PlaceSuggestion> fromAutocompleteJson(const nlohmann::ordered_json &item);
};

/// A picked place: its formatted address and, when the answer had one, its position.
struct PlaceDetails
{
    QString placeId;
    QString formattedAddress; ///< never empty
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const PlaceDetails &) const = default;
    QString toString() const;

    /// The decoded answer of a details request; none without a non-empty "formattedAddress".
    static std::optional<PlaceDetails> fromDetailsJson(const nlohmann::ordered_json &answer,
                                                       const QString &requestedPlaceId);
};

/// The service answered outside 200-299.
class PlacesApiException : public std::runtime_error
{
public:
    PlacesApiException(int statusCode, QString body);
    int statusCode() const { return m_statusCode; }
    const QString &body() const { return m_body; }
    QString toString() const;

private:
    int m_statusCode;
    QString m_body;
};

/// The service did not answer in time.
class PlacesTimeoutError : public std::runtime_error
{
public:
    PlacesTimeoutError() : std::runtime_error("The address lookup did not answer in time.") {}
};

/// The service could not be reached (no connection, refused, TLS...).
class PlacesNetworkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class GooglePlacesApi
{
public:
    static constexpr int timeoutMs = 8000;

    /// `baseUrl` is the scheme and host of the service (a path on it is kept as a prefix).
    GooglePlacesApi(QUrl baseUrl, QString apiKey);
    virtual ~GooglePlacesApi();
    GooglePlacesApi(const GooglePlacesApi &) = delete;
    GooglePlacesApi &operator=(const GooglePlacesApi &) = delete;

    /// The predictions for `input` in the answer's order (an answer of another shape gives none).
    virtual QCoro::Task<QList<PlaceSuggestion>> autocomplete(QString input, QString sessionToken);
    /// The details of one place, none when the answer has no usable address.
    virtual QCoro::Task<std::optional<PlaceDetails>> placeDetails(QString placeId, QString sessionToken);

protected:
    GooglePlacesApi(); ///< for test doubles that answer without a network

private:
    QUrl m_base;
    QString m_key;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
