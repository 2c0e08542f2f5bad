// Leave requests below "/v1/ostrail/admin/leave": the list (by staff member and status), leave the office
// adds on a member's behalf (stored pending), a change of dates, paid amount or response note, the
// decision (approve or decline) and the member's published shifts the request clashes with. Approving
// releases every clash that has not started, in the same transaction as the decision; so does a change
// that adds days to approved leave. Nothing reaches the staff member: notices are kept, marked not sent.
#pragma once

namespace backend::rota {

class RotaServer;
class RouteTable;

/// Adds the family's routes to `routes` and registers its kinds with `server`, with the holiday pay and
/// annual leave record families that build on leave.
void addLeaveRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
