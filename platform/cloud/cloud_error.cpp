/*
 * Builds the what() text of cloud failures while keeping code, message and status apart, so
 * callers need not parse the text.
 */
#include "platform/cloud/cloud_error.h"

// "NOT_FOUND" with "gone" reads "NOT_FOUND: gone"; with an empty message the code stands alone.
CloudError::CloudError(const QString &code, const QString &message, int httpStatus)
    : std::runtime_error((message.isEmpty() ? code : code + QStringLiteral(": ") + message).toStdString())
    , m_code(code)
    , m_message(message)
    , m_httpStatus(httpStatus)
{
}

CloudError::CloudError(const QString &code, const QString &message, int httpStatus, const QString &text)
    : std::runtime_error(text.toStdString())
    , m_code(code)
    , m_message(message)
    , m_httpStatus(httpStatus)
{
}

CallableError::CallableError(const QString &code, const QString &message, int httpStatus)
    : CloudError(code, message, httpStatus,
                 QStringLiteral("[") + plugin() + QStringLiteral("/") + code + QStringLiteral("] ") + message)
{
}
