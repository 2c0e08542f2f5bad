/*
 * Builds the failure objects that rota-server calls raise. Each constructor composes its whole log
 * line once and hands it to the standard base class, so `what()` holds the text that the readers
 * here decode again as UTF-8.
 */
#include "app/services/rota_api/rota_api_exceptions.h"

#include "app/services/rota_api/rota_api_error_texts.h"

using namespace Qt::StringLiterals;

// A 404 with detail "Not found" gives `what()` "RotaApiException(404): Not found". The detail is
// also kept without that prefix, because `displayDetail` has to parse it as the server sent it.
RotaApiException::RotaApiException(int statusCode, const QString &detail)
    : std::runtime_error(
        QString(u"RotaApiException("_s + QString::number(statusCode) + u"): "_s + detail).toStdString())
    , m_statusCode(statusCode)
    , m_detail(detail)
{
}

QString RotaApiException::displayDetail() const
{
    return rotaapi::displayDetail(m_detail);
}

QString RotaApiException::toString() const
{
    return QString::fromUtf8(what());
}

RotaApiTimeoutException::RotaApiTimeoutException() : std::runtime_error("RotaApiTimeoutException: request timed out") {}

RotaApiNetworkUnavailableException::RotaApiNetworkUnavailableException()
    : std::runtime_error("RotaApiNetworkUnavailableException: no internet connection")
{
}

RotaApiSslException::RotaApiSslException()
    : std::runtime_error("RotaApiSslException: secure connection could not be established")
{
}

// The original exception stays reachable through `m_cause`; the base class holds only text.
RotaApiUnknownException::RotaApiUnknownException(std::exception_ptr cause, const QString &causeText)
    : std::runtime_error(QString(u"RotaApiUnknownException: "_s + causeText).toStdString())
    , m_cause(std::move(cause))
    , m_causeText(causeText)
{
}

RotaApiStateError::RotaApiStateError(const QString &message) : std::logic_error(message.toStdString()) {}

QString rotaApiFailureText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}
