// How a workbook cell's stored value becomes the text the imports read.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace workbook_cells {

/// Decodes the _xHHHH_ escapes a workbook writes for characters XML cannot carry; "_x005F_" keeps a
/// literal underscore before text that looks like an escape.
QString decodeEscapes(std::string_view utf8);

/// A whole value as an integer ("20", "-3"), any other finite value as its shortest decimal text ("37.5").
QString numberText(double value);

/// Whether a number format shows a date or time: built-in ids 14-22 and 45-47, or a custom code with
/// y, m, d, h or s outside quotes, brackets and escapes.
bool isDateFormat(int formatId, const QString &code);
/// Whether such a format shows only a time of day (no year, month or day part).
bool isTimeOnlyFormat(int formatId, const QString &code);

enum class DateSystem {
    From1900,
    From1904,
};

/// A date serial as an ISO-8601 UTC date-time with milliseconds and "Z"; nothing for serial 60 of the
/// 1900 system (29 February 1900, a day that never was), a negative serial or one past 9999-12-31.
std::optional<QString> serialDateTimeText(double serial, DateSystem system);
/// The time-of-day part of a serial as "HH:mm:ss".
QString serialTimeText(double serial);

} // namespace workbook_cells
