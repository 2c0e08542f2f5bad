// Statutory leave records (regulation 16B) below "/v1/ostrail/admin/annual-leave-records": the record of
// one worker's previous completed leave year, composed from what this server holds (the worker's terms,
// approved leave and the operative holiday pay calculations), previewed, saved, corrected (a new record
// for the same year, the old one withdrawn in the same transaction) and withdrawn; records are kept six
// years after their leave year. Irregular-hours and part-year workers accrue 12.07 % of the hours of
// their approved timesheets in each pay period of the year; what the server cannot know is named as a
// gap, never filled in.
#pragma once

#include "server/rota/rota_http.h"

#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;

const RecordKind &annualLeaveRecordKind();

/// The record of the staff member for the leave year firstDay..lastDay, as the wire carries it (no id).
RotaJson composeAnnualLeaveRecord(RotaServer &server, const QString &orgUid, const QString &staffId,
                                  const QString &firstDay, const QString &lastDay);

/// Adds the family's routes to `routes` and registers its kind with `server`.
void addAnnualLeaveRecordRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
