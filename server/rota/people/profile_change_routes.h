// The office's side of profile change requests: "GET /admin/profile-edit-requests" (by "status", paged
// with "limit" and "offset", answered as {"requests": [...]}) and "POST .../{requestId}/decide" with
// "action" approve, amend_approve or reject. An approval writes the final values onto the server staff
// record and, merged, onto the staff member's document (name, email, phone, address).
#pragma once

namespace backend::rota {

class RotaServer;
class RouteTable;

/// Adds the family's routes to `routes` and registers its kind with `server`.
void addProfileChangeRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
