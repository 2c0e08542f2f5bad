// The failures of reading a record: a key missing or of the wrong type, or a text in the wrong format.
#pragma once

#include <QString>

#include <stdexcept>

/// Base of every record-reading failure. `key()` names the offending key (empty for the whole value).
class RecordError : public std::runtime_error
{
public:
    RecordError(const QString &key, const QString &message);
    const QString &key() const noexcept { return m_key; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString m_key;
};

/// A required key is missing, or a value has the wrong type.
class RecordTypeError : public RecordError
{
public:
    using RecordError::RecordError;
};

/// A text that must be a date, date-time or other fixed format is not.
class RecordFormatError : public RecordError
{
public:
    using RecordError::RecordError;
};
