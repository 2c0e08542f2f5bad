// The failures of a rota-server call: a refusal by the server (non-2xx status) and the four transport failures.
#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

/// The server answered with a status outside 200 to 299. `detail` is the server's text detail, or the
/// whole answer body when the detail is structured (so that structured refusals can still be read).
class RotaApiException : public std::runtime_error
{
public:
    RotaApiException(int statusCode, const QString &detail);

    int statusCode() const noexcept { return m_statusCode; }
    const QString &detail() const noexcept { return m_detail; }
    /// The best text for people: a structured detail's "message" when there is one, else `detail`.
    QString displayDetail() const;
    /// "RotaApiException(<status>): <detail>", for logs.
    QString toString() const;

private:
    int m_statusCode;
    QString m_detail;
};

/// The answer did not arrive within the client's time limit.
class RotaApiTimeoutException : public std::runtime_error
{
public:
    RotaApiTimeoutException();
    QString toString() const { return QString::fromUtf8(what()); }
};

/// The connection failed at the socket level (refused, reset, host not found).
class RotaApiNetworkUnavailableException : public std::runtime_error
{
public:
    RotaApiNetworkUnavailableException();
    QString toString() const { return QString::fromUtf8(what()); }
};

/// The TLS handshake failed or the server certificate was refused.
class RotaApiSslException : public std::runtime_error
{
public:
    RotaApiSslException();
    QString toString() const { return QString::fromUtf8(what()); }
};

/// Any other failure while sending or reading the answer (a success body that is not JSON, for instance).
/// `cause` is the object raised; `causeText` its text.
class RotaApiUnknownException : public std::runtime_error
{
public:
    RotaApiUnknownException(std::exception_ptr cause, const QString &causeText);

    std::exception_ptr cause() const { return m_cause; }
    const QString &causeText() const noexcept { return m_causeText; }
    QString toString() const { return QString::fromUtf8(what()); }

private:
    std::exception_ptr m_cause;
    QString m_causeText;
};

/// The server and the application disagree about a format, or a caller skipped a required step (an id
/// that was never resolved). A programming error, never a user message.
class RotaApiStateError : public std::logic_error
{
public:
    explicit RotaApiStateError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The text of any raised object: the developer text of the family above, else `what()`.
QString rotaApiFailureText(const std::exception &failure);
