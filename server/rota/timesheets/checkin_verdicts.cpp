/*
 * Judges a check by place and by time from the values passed in: geofenceVerdict measures with
 * greatCircleMeters, and timingVerdict compares two moments.
 */
#include "server/rota/timesheets/checkin_verdicts.h"

#include <cmath>
#include <numbers>

namespace backend::rota {

// Haversine formula on a sphere, with input in degrees; one degree of latitude comes to about
// 111,195 metres.
double greatCircleMeters(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthRadius = 6371008.8;
    const auto rad = [](double degrees) { return degrees * std::numbers::pi / 180.0; };
    const double dLat = rad(lat2 - lat1), dLon = rad(lon2 - lon1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(rad(lat1)) * std::cos(rad(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * earthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

GeofenceVerdict geofenceVerdict(bool enabled, const std::optional<CheckinArea> &area,
                                const std::optional<std::pair<double, double>> &position)
{
    // The order of the tests picks the source: switched off and without a position gives
    // "disabled", not "no_fix".
    if (!enabled)
        return {std::nullopt, std::nullopt, QStringLiteral("disabled")};
    if (!position)
        return {std::nullopt, std::nullopt, QStringLiteral("no_fix")};
    if (!area)
        return {std::nullopt, std::nullopt, QStringLiteral("none")};
    const double distance = greatCircleMeters(area->latitude, area->longitude, position->first, position->second);
    return {distance <= area->radiusMeters, distance, area->source};
}

TimingVerdict timingVerdict(const CheckinRules &rules, const QDateTime &at, const QDateTime &scheduled)
{
    if (!rules.tolerance || !at.isValid() || !scheduled.isValid())
        return {};
    // Part minutes are dropped: 5 min 59 s early counts as 5 and passes a tolerance of 5. At 6
    // minutes the full 6 is reported, not the 1 beyond.
    const qint64 minutes = at.secsTo(scheduled) / 60; // positive: before the scheduled time
    if (minutes > rules.earlyToleranceMinutes)
        return {minutes, std::nullopt};
    if (-minutes > rules.lateToleranceMinutes)
        return {std::nullopt, -minutes};
    return {};
}

} // namespace backend::rota
