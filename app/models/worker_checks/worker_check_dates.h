// Calendar dates as the worker-check records hold them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace wire {
class JsonReader;
}

namespace workerchecks {

/// The calendar date of an ISO 8601 date or date-time text. A text with "Z" or an offset is taken to UTC
/// first, so its UTC date counts ("2024-03-06T00:30:00+01:00" gives 5 March 2024); a text without a zone
/// gives its own date. None when the text is not ISO 8601.
std::optional<QDate> calendarDateOf(const QString &text);

/// An ISO 8601 date-time held as sent: a text without a zone is a local date-time, one with "Z" or an offset
/// the UTC instant (so its date is the UTC date). None when the text is not ISO 8601.
std::optional<QDateTime> dateTimeAsSent(const QString &text);

/// The member `key` as a calendar date (calendarDateOf()); none when it is missing or null. A value that
/// is not a text is the reader's type error, a text that is not ISO 8601 a format error naming the key.
std::optional<QDate> optDate(const wire::JsonReader &reader, const char *key);
/// As optDate(), and a missing or null member is the reader's type error too.
QDate requireDate(const wire::JsonReader &reader, const char *key);
/// The member `key` as a calendar date when it is an ISO 8601 text (blanks around it ignored); none for
/// anything else, with no error: for records that show what they can of a date.
std::optional<QDate> lenientDate(const wire::JsonReader &reader, const char *key);

} // namespace workerchecks
