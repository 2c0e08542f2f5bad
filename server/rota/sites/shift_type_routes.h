// The shift-type routes: the static catalogue "/v1/ostrail/taxonomy" of how each shift type counts for
// working time, minimum wage and night work, and the organisation's flat allowance per shift type below
// "/v1/ostrail/admin/shift-type-allowances", kept as dated rates so that a change can be scheduled ahead.
#pragma once

#include "server/core/http_frame.h"

#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

/// How a shift type is paid for minimum wage: "hourly", "awake_time_only", "call_out_time" or
/// "daily_average_agreement"; a type the catalogue does not know is paid by the hour.
QString shiftTypeNmwModel(const QString &shiftType);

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
