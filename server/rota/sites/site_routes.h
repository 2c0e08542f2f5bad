// The organisation's shift patterns (below "/v1/ostrail/admin/shift-patterns"), sites ("/admin/sites",
// each answered with its setup flags; the default site is made on first use and never deleted) and
// locations ("/admin/locations": the sites as id and name). Plain storage through the record store;
// the rules across keys are the kinds' checks.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

/// The kinds, for the server's registration and the tests.
const RecordKind &shiftPatternKind();
const RecordKind &siteKind();

class SiteRoutes
{
public:
    explicit SiteRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse listPatterns(const RotaCall &call);
    HttpResponse createPattern(const RotaCall &call);
    HttpResponse patchPattern(const RotaCall &call, const QString &patternId);
    HttpResponse deletePattern(const RotaCall &call, const QString &patternId);
    HttpResponse listSites(const RotaCall &call);
    HttpResponse createSite(const RotaCall &call);
    HttpResponse patchSite(const RotaCall &call, const QString &siteId);
    HttpResponse deleteSite(const RotaCall &call, const QString &siteId);
    HttpResponse listLocations(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
