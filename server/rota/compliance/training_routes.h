// The training and compliance-record routes below "/v1/ostrail/admin": trainings and staff credentials
// as plain records (their staff must be the organisation's), the credential-expiry report judged on the
// UK calendar, and the catalogue of built-in credential types.
#pragma once

#include "server/core/http_frame.h"

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &trainingKind();
const RecordKind &complianceRecordKind();
/// The list query of the compliance records still current (neither superseded nor withdrawn): what every
/// count and report reads.
struct RecordQuery;
RecordQuery currentComplianceRecords();

class TrainingRoutes
{
public:
    explicit TrainingRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse createTraining(const RotaCall &call);
    HttpResponse patchTraining(const RotaCall &call);
    HttpResponse createRecord(const RotaCall &call);
    HttpResponse patchRecord(const RotaCall &call);
    HttpResponse withdrawRecord(const RotaCall &call);
    /// GET "/admin/credential-expiry?lookahead_days=N" (0 to 366, default 30).
    HttpResponse credentialExpiry(const RotaCall &call);
    HttpResponse credentialTypes(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
