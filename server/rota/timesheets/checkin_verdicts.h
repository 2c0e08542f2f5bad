// The verdicts fixed on a check-in or check-out when it is recorded: whether the phone's position lay
// inside the shift's check-in area (and how far from its centre), and how many minutes early or late it
// was against the shift's start or end beyond the organisation's tolerances. Pure functions.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace backend::rota {

/// The radius of a site that sets a position but no radius of its own.
constexpr double kDefaultBranchRadiusMeters = 150;

/// The circle a check is measured against: the client's own, else its site's.
struct CheckinArea
{
    double latitude = 0;
    double longitude = 0;
    double radiusMeters = 0;
    QString source; ///< "client" or "branch"
};

struct GeofenceVerdict
{
    std::optional<bool> within; ///< none: no verdict
    std::optional<double> distanceMeters;
    QString source; ///< "client", "branch", "disabled", "no_fix" or "none"
};

/// What the organisation's switches say about checks.
struct CheckinRules
{
    bool geofence = false;  ///< "geofence_checkin_enabled"
    bool enforce = false;   ///< "checkin_enforce_geofence": a check outside the area is refused
    bool tolerance = false; ///< "checkin_tolerance_enabled"
    qint64 earlyToleranceMinutes = 0;
    qint64 lateToleranceMinutes = 0;
};

struct TimingVerdict
{
    std::optional<qint64> minutesEarly;
    std::optional<qint64> minutesLate;
};

/// The great-circle distance between two positions, in metres (mean Earth radius).
double greatCircleMeters(double lat1, double lon1, double lat2, double lon2);

/// "disabled" while the switch is off; "no_fix" without a position; "none" without an area; otherwise
/// inside when the distance is at most the radius.
GeofenceVerdict geofenceVerdict(bool enabled, const std::optional<CheckinArea> &area,
                                const std::optional<std::pair<double, double>> &position);

/// Whole minutes early or late of `at` against `scheduled`, only beyond the tolerances; nothing while off.
TimingVerdict timingVerdict(const CheckinRules &rules, const QDateTime &at, const QDateTime &scheduled);

} // namespace backend::rota
