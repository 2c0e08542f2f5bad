// Typed failures of the cloud clients. Each carries the protocol's own code so callers can word it.
#pragma once

#include <QString>

#include <stdexcept>

/// Base of every cloud failure. `code()` is the service's machine-readable code; `httpStatus()` is 0
/// when no HTTP answer arrived (network failure, time-out). The message never holds a token or body.
class CloudError : public std::runtime_error
{
public:
    CloudError(const QString &code, const QString &message, int httpStatus = 0);
    /// With its own text form (what()).
    CloudError(const QString &code, const QString &message, int httpStatus, const QString &text);

    QString code() const { return m_code; }
    QString message() const { return m_message; }
    int httpStatus() const { return m_httpStatus; }

private:
    QString m_code;
    QString m_message;
    int m_httpStatus;
};

/// Accounts: the code is the identity service's upper-case code with any " : detail" cut off
/// ("EMAIL_NOT_FOUND", "INVALID_PASSWORD", "INVALID_LOGIN_CREDENTIALS", "USER_DISABLED",
/// "INVALID_CUSTOM_TOKEN", ...), "NETWORK_REQUEST_FAILED" when no answer came, "NO_CURRENT_USER"
/// when an operation needs a signed-in user and there is none.
class CloudAuthError : public CloudError
{
public:
    using CloudError::CloudError;
};

/// Document database: the status name ("NOT_FOUND", "PERMISSION_DENIED", "UNAUTHENTICATED",
/// "ALREADY_EXISTS", "INVALID_ARGUMENT", ...); "DEADLINE_EXCEEDED" when a read outlasts its limit,
/// "UNAVAILABLE" when no answer came.
class DocumentStoreError : public CloudError
{
public:
    using CloudError::CloudError;
    bool isTimeout() const { return code() == QStringLiteral("DEADLINE_EXCEEDED"); }
};

/// File storage: "object-not-found", "unauthenticated", "unauthorized", "quota-exceeded",
/// "no-download-url", "unknown", "network-request-failed".
class FileStorageError : public CloudError
{
public:
    using CloudError::CloudError;
};

/// Callable functions: the lower-case code ("invalid-argument", "unauthenticated", "not-found",
/// "permission-denied", "internal", "deadline-exceeded", ...). Its text is
/// "[firebase_functions/{code}] {message}".
class CallableError : public CloudError
{
public:
    CallableError(const QString &code, const QString &message, int httpStatus = 0);
    static QString plugin() { return QStringLiteral("firebase_functions"); }
};
