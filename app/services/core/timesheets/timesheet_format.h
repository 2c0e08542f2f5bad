// How time and attendance writes money and durations, so every screen and printed report reads alike.
#pragma once

#include <QString>

#include <optional>

namespace TimesheetFormat {

/// "—" for none; otherwise pence / 100 with two decimals and no grouping after "£" (GBP), "€" (EUR) or
/// "$" (USD), the code compared in upper case, else after the upper-cased code and a space.
QString money(std::optional<qint64> pence, const QString &currency);

/// "—" for none; whole minutes as "45m", "2h" or "1h 5m" (hours never become days), a leading "-" when
/// negative.
QString duration(std::optional<qint64> minutes);

/// A variance: "0m", "+" and the duration when positive, the duration (already "-") when negative.
QString signedDuration(qint64 minutes);

} // namespace TimesheetFormat
