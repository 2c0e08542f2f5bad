// Important dates of a client on the rota server: dated events (a day or a run of days) with a type, a
// description, a staffing requirement and the staff nominated for them, kept per client below
// "/admin/clients/{siteId}/important-dates", and the organisation-wide list over a range of days
// ("GET /admin/important-dates?from_date=&to_date=", each date carrying its client's id and name).
#pragma once

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;

const RecordKind &importantDateKind();

/// Adds the family's routes to `routes` and registers its kind with `server`.
void addImportantDateRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
