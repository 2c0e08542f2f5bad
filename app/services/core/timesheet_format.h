// How time and attendance writes money and durations, so every screen and printed report reads alike.
#pragma once

#include <QString>

#include <optional>

namespace TimesheetFormat {

/// "—" for none; otherwise pence / 100 with two decimals and no grouping after "£" (GBP), "€" (EUR) or
/// "$" (USD), the code compared in upper case, else after the upper-cased code and a space.
QString money(std::optional<qint64> pence, const QString &currency);

} // namespace TimesheetFormat
