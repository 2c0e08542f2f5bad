/*
 * Passes the message to std::runtime_error and keeps the offending key beside it.
 */
#include "app/models/record_error.h"

RecordError::RecordError(const QString &key, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_key(key)
{
}
