// The travel-time minimum wage check: every timesheet period of a window that was not rejected, measured
// against the national minimum wage with the travel between consecutive visits of a UK day counted as
// working time. Reads the periods, their pay records, the published shifts, the staff and the travel
// minutes through their stores, once per check.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QString>

#include <optional>

namespace backend::rota {

struct TravelTimeNmwCheck
{
    RotaJson rows = RotaJson::array(); ///< one row per period, in the periods' order
    QString rateBasis;                 ///< the rate rows and regulations applied, in plain words
};

/// The check over the periods that share a day with from..to ("yyyy-MM-dd"). `defaultTravelMinutes` stands
/// for a pair of clients without minutes of its own.
TravelTimeNmwCheck travelTimeNmwCheck(SqlDatabase &db, const QString &orgUid, const QString &fromDate,
                                      const QString &toDate, std::optional<qint64> defaultTravelMinutes);

} // namespace backend::rota
