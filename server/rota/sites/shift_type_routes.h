// The shift-type routes: the static catalogue "/v1/ostrail/taxonomy" of how each shift type counts for
// working time, minimum wage and night work, and the organisation's flat allowance per shift type below
// "/v1/ostrail/admin/shift-type-allowances", kept as dated rates so that a change can be scheduled ahead.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

class ShiftTypeRoutes
{
public:
    explicit ShiftTypeRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the catalogue and the allowance routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    /// GET "/taxonomy": {"shift_types": [...]} in the catalogue's order.
    HttpResponse taxonomy(const RotaCall &call);
    HttpResponse list(const RotaCall &call);
    HttpResponse set(const RotaCall &call, const QString &shiftType);
    HttpResponse clear(const RotaCall &call, const QString &shiftType);

    RotaServer &m_server;
};

} // namespace backend::rota
