// The office-staff account routes below "/v1/ostrail/admin/office-staff": list, create, change (user
// name, password, role, admin and sensitive-HR access) and delete, for admins of the caller's
// organisation only. Passwords are kept only as slow salted hashes.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RotaCall;

class OfficeStaffRoutes
{
public:
    explicit OfficeStaffRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the family's routes, every one for admins only.
    void addRoutes(RouteTable &routes);

private:
    HttpResponse list(const RotaCall &call);
    HttpResponse create(const RotaCall &call);
    HttpResponse update(const RotaCall &call, const QString &accountId);
    HttpResponse remove(const RotaCall &call, const QString &accountId);

    RotaServer &m_server;
};

} // namespace backend::rota
