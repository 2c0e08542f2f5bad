// Timesheets and pay below "/v1/ostrail/admin": timesheets generated from the published rota and the staff
// app's check-ins (one period per staff member and range, a shift on one timesheet only), their approval
// and rejection, the hours entered for a shift nobody checked out of, pay records priced from approved
// timesheets, and the accounting connection's status (never connected here: no accounting system can be
// reached from this machine). Every figure is computed here; the application only shows it.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

/// The most rows one timesheet or pay-record list answers; a longer one is cut there and carries
/// "x-result-truncated: true".
constexpr qsizetype kTimesheetListCap = 1000;

class TimesheetRoutes
{
public:
    explicit TimesheetRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member of the organisation) and registers the tables.
    void addRoutes(RouteTable &routes);

private:
    HttpResponse listTimesheets(const RotaCall &call);
    HttpResponse getTimesheet(const RotaCall &call);
    HttpResponse generateTimesheets(const RotaCall &call);
    HttpResponse approveTimesheet(const RotaCall &call);
    HttpResponse rejectTimesheet(const RotaCall &call);
    HttpResponse adjustEntry(const RotaCall &call);
    HttpResponse listPayRecords(const RotaCall &call);
    HttpResponse generatePayRecords(const RotaCall &call);
    HttpResponse deletePayRecord(const RotaCall &call);
    HttpResponse accountingStatus(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
