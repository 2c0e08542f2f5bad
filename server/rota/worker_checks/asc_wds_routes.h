// The workforce data set (ASC-WDS) routes below "/v1/ostrail/admin/asc-wds": how complete the current
// workers' fifteen answers are, exports kept as a snapshot of the records at the time with their staff
// and workplace files as CSV in this server's own columns (not the Skills for Care bulk-upload layout),
// and the code lists, of which this server holds none.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &ascWdsExportKind();

class AscWdsRoutes
{
public:
    explicit AscWdsRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse completeness(const RotaCall &call);
    HttpResponse reference(const RotaCall &call);
    HttpResponse listExports(const RotaCall &call);
    HttpResponse createExport(const RotaCall &call);
    HttpResponse download(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
