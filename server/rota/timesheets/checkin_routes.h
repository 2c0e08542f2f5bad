// The staff app's check-ins as the office reads them: the checks of the shifts starting (UK date) in a
// range, with the verdicts fixed when each was recorded, and the published, assigned shifts whose start
// passed with nobody checked in. Read only; any office-staff member of the organisation.
#pragma once

#include "server/rota/timesheets/checkin_verdicts.h"

#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;

/// GET /admin/shift-checkins and /admin/shift-checkins/missed.
void addCheckinRoutes(RouteTable &routes, RotaServer &server);

/// The organisation's switches and tolerances for checks, as recordCheckin applies them.
CheckinRules checkinRulesOf(RotaServer &server, const QString &orgUid);

} // namespace backend::rota
