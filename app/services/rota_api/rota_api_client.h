// The one road to the rota server: a path below the base URL becomes one HTTP request with the standard
// headers and a JSON body; every unsuccessful answer or transport failure becomes one RotaApi exception.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
namespace QCoro {
template<typename T>
class Task;
}

/// Supplies the bearer token before every request (the server service is the application's source).
class RotaApiSessionSource
{
public:
    virtual ~RotaApiSessionSource() = default;
    /// The current session token, or none. May wait for a one-time load; its failures reach the caller.
    virtual QCoro::Task<std::optional<QString>> resolveSessionToken() = 0;
};

class RotaApiClient final
{
public:
    using Json = nlohmann::ordered_json;
    using FormFields = QList<QPair<QString, QString>>;

    static constexpr const char *clientVersion = "tavrin/2.0.5+57";

    /// `baseUrl` none: the configured base URL (`setConfiguredBaseUrl`). The session source must outlive
    /// the client.
    explicit RotaApiClient(RotaApiSessionSource &session, std::optional<QString> baseUrl = std::nullopt);
    ~RotaApiClient();
    RotaApiClient(const RotaApiClient &) = delete;
    RotaApiClient &operator=(const RotaApiClient &) = delete;

    /// The server base URL used by clients built without one: a deployment setting, given at start-up.
    static QString configuredBaseUrl();
    static void setConfiguredBaseUrl(const QString &baseUrl);

    const QString &baseUrl() const { return m_baseUrl; }
    /// The limit on one answer; 10 seconds unless a test sets a shorter one.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Each JSON verb yields the decoded answer, or a null JSON value when the answer body is empty.
    // Throws RotaApiException (non-2xx), RotaApiTimeoutException, RotaApiNetworkUnavailableException,
    // RotaApiSslException or RotaApiUnknownException; a malformed address or a failing token read is
    // raised as it is.
    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> deleteResource(QString path);
    QCoro::Task<Json> post(QString path); ///< sends "{}"
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    QCoro::Task<Json> put(QString path, Json body);

    /// A GET of a list: the successful answer's text as UTF-8, to be read row by row
    /// (rotaapi::readList) rather than parsed into one tree. Sets `lastResultTruncated` as the JSON verbs
    /// do; fails as they do, an answer that is not valid in its charset included.
    QCoro::Task<QByteArray> getListText(QString path);

    /// A GET whose successful answer comes back as raw bytes; leaves `lastResultTruncated` alone.
    QCoro::Task<QByteArray> getBytes(QString path);

    /// One file as multipart form data (field "file") after the text `fields`. A malformed `contentType`
    /// throws RecordFormatError before anything is sent. The time limit counts from the last bytes sent or
    /// received until the answer's headers arrive, so an upload that keeps moving is never cut short.
    QCoro::Task<Json> postMultipart(QByteArray bytes, QString fileName, QString contentType, QString path,
                                    FormFields fields = {});

    /// Whether the last successful JSON-verb answer carried "x-result-truncated: true". Read it right
    /// after your own request completes.
    bool lastResultTruncated() const { return m_lastResultTruncated; }

private:
    struct Answer;
    /// HeadersWhileMoving: as Headers, with the time limit counted from the last progress of the transfer.
    enum class Wait { WholeAnswer, Headers, HeadersWhileMoving };

    QCoro::Task<Json> sendJson(QByteArray verb, QString path, std::optional<QByteArray> body);
    QCoro::Task<QNetworkRequest> prepare(QString path, bool jsonContentType);
    /// Waits for the reply and yields a 2xx answer; every failure leaves as a RotaApi exception.
    QCoro::Task<Answer> finish(QNetworkReply *reply, Wait wait);

    RotaApiSessionSource &m_session;
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout{10000};
    std::unique_ptr<QNetworkAccessManager> m_http;
    bool m_lastResultTruncated = false;
};
