// The accounting connection below "/admin/billing/accounting". No accounting system can be reached from
// this machine: a sign-in attempt is recorded and refused (503), the connection stays "not connected", and
// the account lists and account mapping are refused (409). Staff contact links are kept. A period's export
// is refused (409 "EXPORT_BLOCKED", the missing connection and account choice first) and marks nothing.
#pragma once

#include "server/rota/rota_http.h"

#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
class RouteTable;

/// Every route but the status, which the timesheet routes answer with accountingStatusAnswer().
void addAccountingRoutes(RouteTable &routes, RotaServer &server);

/// The connection state, with the export state of start..end ("yyyy-MM-dd") when one is given.
RotaJson accountingStatusAnswer(RotaServer &server, const QString &orgUid,
                                const std::optional<std::pair<QString, QString>> &period);

} // namespace backend::rota
