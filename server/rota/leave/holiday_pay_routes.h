// Holiday pay calculations below "/v1/ostrail/admin/holiday-pay": the figure of one annual leave request
// worked out from the worker's approved pay records and contracted terms (previewed, saved, corrected,
// withdrawn), and the list over a range of leave dates. A calculation is never changed in place: a
// correction saves a new one naming the one it replaces and withdraws that one in the same transaction.
//
// The average is taken over the last 52 weeks with pay records, looking back no more than 104 weeks;
// weeks without pay are skipped. With no pay records at all it says "noData" and only the contracted
// figure can be given.
#pragma once

#include "server/rota/rota_http.h"

#include <QList>
#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;

const RecordKind &holidayPayKind();

/// The live (not withdrawn) calculations of the staff member whose leave starts within from..to, as
/// their wire records, newest first per request.
RotaJson operativeHolidayPayOf(RotaServer &server, const QString &orgUid, const QString &staffId,
                               const QString &fromDate, const QString &toDate);

/// Adds the family's routes to `routes` and registers its kind with `server`.
void addHolidayPayRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
