// The compliance centre's registers and reports below "/v1/ostrail/admin": the dashboard, the 48-hour
// working-time report and the register of opt-outs (with the setting of one), the Schedule 3 staff-file
// status, the regulator-aligned report and the evidence packs of a period (for an inspection and for the
// Fair Work Agency). Every figure is worked out here from the server's own records (published shifts,
// the offer ledger and cancellation register, assessments, notifications, candour records, right-to-work
// checks, compliance records and documents); a source this server does not hold yet is named as such,
// never filled with a made-up figure. Nothing is filed with any authority.
#pragma once

namespace backend::rota {

class RotaServer;
class RouteTable;

/// Adds the family's routes to `routes` (any office-staff member of the organisation) and registers its
/// kinds with `server`.
void addComplianceRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
