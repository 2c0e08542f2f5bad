// The organisation's shift patterns, sites and locations on the rota server, with the built-in AM/PM
// pair for an organisation that has no pattern yet and the check of a typed break length.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QList>
#include <QString>

#include <optional>

class LocationModel;
class ShiftPattern;
class SiteModel;
namespace QCoro {
template<typename T>
class Task;
}

/// "A shift break of N minutes is not allowed — ..." for a break outside 0 to 1440 minutes.
QString breakMinutesRangeError(qint64 minutes);

/// The fields of a site change: each sent only when given; the clear flags send a null radius and an
/// empty sector (and win over a given value).
struct SiteChange
{
    std::optional<QString> name;
    std::optional<QString> address;
    std::optional<QString> timeZone;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<int> geofenceRadiusMeters;
    std::optional<QString> sector;
    bool clearRadius = false;
    bool clearSector = false;
};

class RotaApiSites final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiSites &instance();

    /// The built-in patterns "am" (08:00 to 14:00) and "pm" (14:00 to 20:00).
    static QList<ShiftPattern> fallbackShiftPatterns();
    /// None when valid (0 to 1440); none in: the whole-number message.
    static std::optional<QString> validateBreakMinutes(std::optional<qint64> minutes);

    QCoro::Task<QList<ShiftPattern>> getShiftPatterns();
    /// The server's patterns, or the built-in pair when it has none (nothing is written).
    QCoro::Task<QList<ShiftPattern>> getShiftPatternsWithFallback();
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern);
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern);
    QCoro::Task<void> deleteShiftPattern(QString patternId);

    QCoro::Task<QList<SiteModel>> getSites();
    QCoro::Task<SiteModel> createSite(QString name, QString address, QString timeZone, double latitude,
                                      double longitude, std::optional<int> geofenceRadiusMeters = std::nullopt,
                                      std::optional<QString> sector = std::nullopt);
    /// Throws std::invalid_argument before sending when exactly one coordinate is given.
    QCoro::Task<SiteModel> updateSite(QString siteId, SiteChange change);
    QCoro::Task<void> deleteSite(QString siteId);
    QCoro::Task<QList<LocationModel>> getLocations();
};
