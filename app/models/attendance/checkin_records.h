// What the staff phone app's check-ins look like when the rota server lists them: one shift's check-in
// and check-out with the server's verdicts (inside the area or not, how far away, how early or late), and
// a published shift whose start passed with nobody checked in. Strict readers: a value of the wrong JSON
// kind, a missing required key or a date-time that does not parse throws, failing the whole list.
#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>

/// Which area a check was measured against, or why there was none.
enum class GeofenceSource { client, branch, disabled, noFix, none, unknown };

namespace geofence_source {
/// None for null or missing; the value's text form compared case-sensitively; anything else `unknown`.
std::optional<GeofenceSource> fromWire(const nlohmann::ordered_json *value);
} // namespace geofence_source

struct ShiftCheckinRecord
{
    QString id;
    QString shiftId;
    QString staffId;
    std::optional<QString> staffName;
    QString siteId;
    std::optional<QString> siteName;
    QDateTime shiftStartsAt; ///< local time
    QDateTime shiftEndsAt;   ///< local time
    std::optional<QDateTime> checkedInAt;
    std::optional<double> checkInLatitude;
    std::optional<double> checkInLongitude;
    std::optional<bool> checkInWithinGeofence; ///< none: no verdict; only false is outside
    std::optional<double> checkInDistanceMeters;
    std::optional<GeofenceSource> checkInGeofenceSource;
    std::optional<qint64> checkInMinutesEarly;
    std::optional<qint64> checkInMinutesLate;
    std::optional<QDateTime> checkedOutAt;
    std::optional<double> checkOutLatitude;
    std::optional<double> checkOutLongitude;
    std::optional<bool> checkOutWithinGeofence;
    std::optional<double> checkOutDistanceMeters;
    std::optional<GeofenceSource> checkOutGeofenceSource;
    std::optional<qint64> checkOutMinutesEarly;
    std::optional<qint64> checkOutMinutesLate;
    std::optional<double> workedHours;

    static ShiftCheckinRecord fromJson(const nlohmann::ordered_json &value);
    bool operator==(const ShiftCheckinRecord &) const = default;
};

struct MissedCheckinRecord
{
    QString shiftId;
    QString staffId;
    std::optional<QString> staffName;
    QString siteId;
    std::optional<QString> siteName;
    QDateTime shiftStartsAt; ///< local time
    QDateTime shiftEndsAt;   ///< local time

    static MissedCheckinRecord fromJson(const nlohmann::ordered_json &value);
    /// `now` minus the shift's start; negative while the start is still ahead.
    std::chrono::milliseconds lateBy(const QDateTime &now) const;
    bool operator==(const MissedCheckinRecord &) const = default;
};
