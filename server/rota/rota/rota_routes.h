// The rota of each client on the rota server ("/v1/ostrail/admin/rota/{clientSiteId}", the client's server
// id): the working copy and the published rota read by range, the copy of a range replaced whole by the
// planner's save (every item checked first: one bad item refuses all), publishing a range (kept shifts
// keep their id and publication time, new ones are entered in the offer ledger with the notice they give,
// dropped ones in the cancellation register; nothing is sent to anyone from here), and the checks before a
// publish: the notice each newly offered shift would give, the same for unsaved proposals, and each
// worker's 48-hour weekly average over the reference period with and without this rota. Every figure is
// computed from the stored shifts, with starts and lengths on the UK wall clock.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

class RotaRoutes
{
public:
    explicit RotaRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse getRota(const RotaCall &call);
    HttpResponse saveRota(const RotaCall &call);
    HttpResponse publish(const RotaCall &call);
    HttpResponse noticeCheck(const RotaCall &call);
    HttpResponse noticePreview(const RotaCall &call);
    HttpResponse wtrCheck(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
