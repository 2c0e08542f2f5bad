// Instants of the back end as microseconds since the Unix epoch, and their RFC 3339 texts.
#pragma once

#include <QString>

#include <optional>

namespace backend {

/// The system clock in microseconds since the epoch.
qint64 systemMicros();

/// Whether the instant lies in the years 1 to 9999 (UTC), the range of RFC 3339 texts and of stored
/// time stamps.
bool rfc3339InRange(qint64 micros);

/// "2024-05-01T09:30:00Z", "...00.123Z" or "...00.123456Z": no fraction for whole seconds, three digits for
/// whole milliseconds, six otherwise (always UTC). Throws std::out_of_range outside rfc3339InRange().
QString formatRfc3339(qint64 micros);

/// Parses RFC 3339 with "Z" or a numeric offset and up to nine fraction digits (cut to microseconds).
/// None when malformed or when the instant falls outside rfc3339InRange().
std::optional<qint64> parseRfc3339(const QString &text);

} // namespace backend
