// Staff availability on the rota server: the organisation's month overview ("GET /admin/availability",
// optionally "?month_key=yyyy-MM"), one staff member's months and their change
// ("GET/PATCH /admin/staff/{staffId}/availability"), the member's own month lock
// ("PUT /admin/staff/{staffId}/availability/lock/{monthKey}") and the months locked for everyone
// ("GET /admin/availability/locks", "PUT /admin/availability/locks/{monthKey}"). Storage in
// availability_store.h.
#pragma once

namespace backend::rota {

class RotaServer;
class RouteTable;

/// Adds the family's routes to `routes` and registers its kinds with `server`.
void addAvailabilityRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
