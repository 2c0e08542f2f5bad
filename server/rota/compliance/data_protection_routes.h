// The data-protection documents below "/v1/ostrail/admin/data-protection", for admins only: the draft of
// the appropriate policy document (the server's built-in template filled from its records, with a marked
// blank for everything it cannot know), its adopted versions and the adoption of a new one (numbered,
// fingerprinted with SHA-256, superseding the last, due for review a year on; the adopter's typed name is
// kept beside the signed-in office-staff id), and the facts for a data-protection impact assessment:
// counts of the records held, what this server does as safeguards and what it does not as known gaps.
#pragma once

namespace backend::rota {

class RotaServer;
class RouteTable;

/// Adds the family's routes to `routes` (admins of the organisation only).
void addDataProtectionRoutes(RouteTable &routes, RotaServer &server);

} // namespace backend::rota
