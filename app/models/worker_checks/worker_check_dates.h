// Calendar dates as the worker-check records hold them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace workerchecks {

/// The calendar date of an ISO 8601 date or date-time text. A text with "Z" or an offset is taken to UTC
/// first, so its UTC date counts ("2024-03-06T00:30:00+01:00" gives 5 March 2024); a text without a zone
/// gives its own date. None when the text is not ISO 8601.
std::optional<QDate> calendarDateOf(const QString &text);

/// An ISO 8601 date-time held as sent: a text without a zone is a local date-time, one with "Z" or an offset
/// the UTC instant (so its date is the UTC date). None when the text is not ISO 8601.
std::optional<QDateTime> dateTimeAsSent(const QString &text);

} // namespace workerchecks
