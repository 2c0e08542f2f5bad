#include "app/services/rota_api/rota_api_client.h"

#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_exceptions.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <coroutine>

using namespace Qt::StringLiterals;

struct RotaApiClient::Answer
{
    QByteArray body;
    QByteArray contentType;
    bool truncated = false;
};

namespace rotaapi::detail {

/// Resumes the awaiting coroutine when the reply finished (or, for `headersSuffice`, when its status
/// arrived) or when `timeout` elapsed, whichever comes first; yields false on the time-out. A negative
/// timeout waits without limit. The reply is never aborted: a late answer simply finds nobody waiting.
/// With `progressRestarts` the time-out counts from the last bytes that went out or came in, so a long
/// upload on a slow link lasts as long as it keeps moving.
class ClientReplyStage
{
public:
    ClientReplyStage(QNetworkReply *reply, std::chrono::milliseconds timeout, bool headersSuffice,
                     bool progressRestarts = false)
        : m_reply(reply)
        , m_timeout(timeout)
        , m_headersSuffice(headersSuffice)
        , m_progressRestarts(progressRestarts)
    {
    }

    bool await_ready() const
    {
        return !m_reply || m_reply->isFinished()
               || (m_headersSuffice && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_awaiting = awaiting;
        m_connections << QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { wake(true); });
        if (m_headersSuffice)
            m_connections << QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply,
                                              [this] { wake(true); });
        if (m_timeout.count() >= 0) {
            m_timer = new QTimer;
            m_timer->setSingleShot(true);
            m_connections << QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { wake(false); });
            m_timer->start(m_timeout);
            if (m_progressRestarts) {
                const auto moved = [this] {
                    if (m_timer)
                        m_timer->start(m_timeout);
                };
                m_connections << QObject::connect(m_reply, &QNetworkReply::uploadProgress, m_timer, moved);
                m_connections << QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_timer, moved);
            }
        }
    }

    bool await_resume() const { return m_inTime; }

private:
    void wake(bool inTime)
    {
        for (const auto &c : std::as_const(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
            m_timer = nullptr;
        }
        m_inTime = inTime;
        m_awaiting.resume();
    }

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout;
    bool m_headersSuffice;
    bool m_progressRestarts;
    QTimer *m_timer = nullptr;
    QList<QMetaObject::Connection> m_connections;
    std::coroutine_handle<> m_awaiting;
    bool m_inTime = true;
};

} // namespace rotaapi::detail

namespace {

/// The MIME type (lower case) and the charset parameter of a Content-Type header.
std::pair<QByteArray, QByteArray> clientSplitContentType(const QByteArray &header)
{
    const QList<QByteArray> parts = header.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    return {mime, charset};
}

/// Decodes an answer body by its Content-Type: the named charset when known, UTF-8 for JSON without
/// one, Latin-1 otherwise. `strict` throws on bytes that are invalid in the charset.
QString clientDecodeBody(const QByteArray &body, const QByteArray &contentType, bool strict)
{
    const auto [mime, charset] = clientSplitContentType(contentType);
    QStringDecoder decoder;
    if (!charset.isEmpty())
        decoder = QStringDecoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(mime == "application/json" && charset.isEmpty() ? QStringDecoder::Utf8
                                                                                 : QStringDecoder::Latin1);
    QString text = decoder.decode(body);
    if (strict && decoder.hasError())
        throw std::runtime_error("The answer body is not valid in its charset");
    return text;
}

/// An answer body as UTF-8 text, checked against its charset. A UTF-8 body (declared, or JSON without a
/// charset) is kept as it is: the JSON parser checks the bytes of every text, and outside texts only ASCII
/// is JSON, so nothing is copied twice. Any other charset is decoded strictly and written as UTF-8.
QByteArray clientUtf8Body(const QByteArray &body, const QByteArray &contentType)
{
    const auto [mime, charset] = clientSplitContentType(contentType);
    const QByteArray name = charset.toLower();
    if ((charset.isEmpty() && mime == "application/json") || name == "utf-8" || name == "utf8")
        return body;
    return clientDecodeBody(body, contentType, true).toUtf8();
}

/// The detail of a refusal: "Unknown error" for an empty body, a text "detail" unwrapped, else the body.
QString clientErrorDetail(const QByteArray &body, const QByteArray &contentType)
{
    if (body.isEmpty())
        return u"Unknown error"_s;
    const QString text = clientDecodeBody(body, contentType, false);
    const auto parsed = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_object()) {
        const auto it = parsed.find("detail");
        if (it != parsed.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return text;
}

/// The failure a reply without an HTTP status stands for.
[[noreturn]] void clientThrowTransportFailure(QNetworkReply &reply)
{
    const auto error = reply.error();
    if (error == QNetworkReply::SslHandshakeFailedError)
        throw RotaApiSslException();
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        throw RotaApiNetworkUnavailableException();
    default:
        throw std::runtime_error(reply.errorString().toStdString());
    }
}

/// Runs `step`, turning every failure that is not already one of the family into RotaApiUnknownException.
template<typename Step>
auto clientConvertUnknown(Step &&step)
{
    try {
        return step();
    } catch (const RotaApiException &) {
        throw;
    } catch (const RotaApiTimeoutException &) {
        throw;
    } catch (const RotaApiNetworkUnavailableException &) {
        throw;
    } catch (const RotaApiSslException &) {
        throw;
    } catch (const std::exception &e) {
        throw RotaApiUnknownException(std::current_exception(), QString::fromUtf8(e.what()));
    } catch (...) {
        throw RotaApiUnknownException(std::current_exception(), u"unknown failure"_s);
    }
}

QString &clientConfiguredBaseUrl()
{
    static QString url;
    return url;
}

/// Keeps a form-data header parameter inside its quotes: no quote, backslash or line break gets through.
QByteArray clientQuotedParam(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace('"', "%22").replace('\\', "%5C").replace('\r', "").replace('\n', "");
    return out;
}

} // namespace

RotaApiClient::RotaApiClient(RotaApiSessionSource &session, std::optional<QString> baseUrl)
    : m_session(session)
    , m_baseUrl(baseUrl.value_or(configuredBaseUrl()))
    , m_http(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are not followed: the bearer token must never travel to another address.
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

RotaApiClient::~RotaApiClient() = default;

QString RotaApiClient::configuredBaseUrl()
{
    return clientConfiguredBaseUrl();
}

void RotaApiClient::setConfiguredBaseUrl(const QString &baseUrl)
{
    clientConfiguredBaseUrl() = baseUrl;
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::get(QString path)
{
    co_return co_await sendJson("GET", std::move(path), std::nullopt);
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::deleteResource(QString path)
{
    co_return co_await sendJson("DELETE", std::move(path), std::nullopt);
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::post(QString path)
{
    co_return co_await sendJson("POST", std::move(path), QByteArray("{}"));
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::post(QString path, Json body)
{
    co_return co_await sendJson("POST", std::move(path), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::patch(QString path, Json body)
{
    co_return co_await sendJson("PATCH", std::move(path), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::put(QString path, Json body)
{
    co_return co_await sendJson("PUT", std::move(path), QByteArray::fromStdString(body.dump()));
}

QCoro::Task<QNetworkRequest> RotaApiClient::prepare(QString path, bool jsonContentType)
{
    const QUrl url(m_baseUrl + path, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw std::invalid_argument("Malformed rota server address: " + url.errorString().toStdString());
    const std::optional<QString> token = co_await m_session.resolveSessionToken();
    QNetworkRequest request(url);
    if (jsonContentType)
        request.setRawHeader("Content-Type", "application/json");
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("X-Client-Version", clientVersion);
    co_return request;
}

QCoro::Task<RotaApiClient::Answer> RotaApiClient::finish(QNetworkReply *reply, Wait wait)
{
    // The reply frees itself once it finishes, also after a time-out when nobody is waiting any more.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    const QPointer<QNetworkReply> guard(reply);
    const bool headersSuffice = wait == Wait::Headers || wait == Wait::HeadersWhileMoving;
    const bool inTime =
        co_await rotaapi::detail::ClientReplyStage(reply, m_timeout, headersSuffice, wait == Wait::HeadersWhileMoving);
    if (!inTime)
        throw RotaApiTimeoutException();
    if (headersSuffice)
        co_await rotaapi::detail::ClientReplyStage(reply, std::chrono::milliseconds(-1), false);
    if (!guard)
        throw RotaApiUnknownException(nullptr, u"the answer was lost"_s);

    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Network and proxy failures have codes below 200; above lie the HTTP refusals, read by status.
    if ((error != QNetworkReply::NoError && error < 200) || !status.isValid())
        clientConvertUnknown([&] { clientThrowTransportFailure(*reply); });
    Answer answer;
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    const int code = status.toInt();
    if (code < 200 || code > 299)
        throw RotaApiException(code, clientErrorDetail(answer.body, answer.contentType));
    answer.truncated = reply->rawHeader("x-result-truncated").toLower() == "true";
    co_return answer;
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::sendJson(QByteArray verb, QString path, std::optional<QByteArray> body)
{
    const QNetworkRequest request = co_await prepare(std::move(path), true);
    QNetworkReply *reply =
        body ? m_http->sendCustomRequest(request, verb, *body) : m_http->sendCustomRequest(request, verb);
    const Answer answer = co_await finish(reply, Wait::WholeAnswer);
    Json value = clientConvertUnknown([&] {
        if (answer.body.isEmpty())
            return Json();
        return Json::parse(clientDecodeBody(answer.body, answer.contentType, true).toStdString());
    });
    m_lastResultTruncated = answer.truncated;
    co_return value;
}

QCoro::Task<QByteArray> RotaApiClient::getListText(QString path)
{
    const QNetworkRequest request = co_await prepare(std::move(path), true);
    const Answer answer = co_await finish(m_http->sendCustomRequest(request, "GET"), Wait::WholeAnswer);
    QByteArray text = clientConvertUnknown([&] { return clientUtf8Body(answer.body, answer.contentType); });
    m_lastResultTruncated = answer.truncated;
    co_return text;
}

QCoro::Task<QByteArray> RotaApiClient::getBytes(QString path)
{
    const QNetworkRequest request = co_await prepare(std::move(path), false);
    const Answer answer = co_await finish(m_http->get(request), Wait::WholeAnswer);
    co_return answer.body;
}

QCoro::Task<RotaApiClient::Json> RotaApiClient::postMultipart(QByteArray bytes, QString fileName, QString contentType,
                                                              QString path, FormFields fields)
{
    static const QRegularExpression mimePattern(
        u"^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+\\s*(;\\s*[A-Za-z0-9!#$&^_.+-]+=(\"[^\"]*\"|[^;\\s]+)\\s*)*$"_s);
    if (!mimePattern.match(contentType).hasMatch())
        throw RecordFormatError(QString(), u"Malformed content type: "_s + contentType);

    const QNetworkRequest request = co_await prepare(std::move(path), false);
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : std::as_const(fields)) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + clientQuotedParam(name) + '"');
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    QHttpPart file;
    file.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + clientQuotedParam(fileName) + '"');
    file.setRawHeader("Content-Type", contentType.toUtf8());
    file.setBody(bytes);
    multipart->append(file);

    QNetworkReply *reply = m_http->post(request, multipart);
    multipart->setParent(reply);
    const Answer answer = co_await finish(reply, Wait::HeadersWhileMoving);
    co_return clientConvertUnknown([&] {
        if (answer.body.isEmpty())
            return Json();
        return Json::parse(clientDecodeBody(answer.body, answer.contentType, true).toStdString());
    });
}
