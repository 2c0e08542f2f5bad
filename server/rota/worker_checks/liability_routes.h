// The extended liability routes below "/v1/ostrail/admin/extended-liability": labour-supply arrangements
// with a status worked out from their latest current scope answer and their current requirement
// records, the requirements and scope answers themselves (never edited: withdrawn with a reason, once),
// and the summary. No maximum re-verification interval is known here, so none is judged.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &liabilityArrangementKind();
const RecordKind &liabilityRequirementKind();
const RecordKind &liabilityScopeAnswerKind();

class LiabilityRoutes
{
public:
    explicit LiabilityRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse summary(const RotaCall &call);
    HttpResponse list(const RotaCall &call);
    HttpResponse detail(const RotaCall &call);
    HttpResponse create(const RotaCall &call);
    HttpResponse close(const RotaCall &call);
    HttpResponse recordRequirement(const RotaCall &call);
    HttpResponse withdrawRequirement(const RotaCall &call);
    HttpResponse recordScopeAnswer(const RotaCall &call);
    HttpResponse withdrawScopeAnswer(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
