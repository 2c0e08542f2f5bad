// Live-in agreements on the rota server: an agreed average of daily working minutes for a live-in worker
// from a date on ("/admin/staff/{staffId}/live-in-agreements", the staff member addressed by the
// document-store id it was resolved under), ended by setting its last day ("PATCH
// /admin/live-in-agreements/{agreementId}"), and the minutes agreed for one day across the organisation
// ("GET /admin/live-in-agreements/daily-minutes?on=yyyy-MM-dd"), keyed by the id each agreement was made under.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

class LiveInRoutes
{
public:
    explicit LiveInRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse create(const RotaCall &call);
    HttpResponse dailyMinutes(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
