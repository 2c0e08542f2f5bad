// The workplace adjustment routes below "/v1/ostrail/admin": adjustment requests (kept by
// recordWorkplaceAdjustment; the list carries only markers of the confidential fields, the single
// read their values) with their reviews and decisions, the rota constraints made from agreed
// adjustments (ended, never erased) and the breaches recorded when a planner overrides one.
#pragma once

#include "server/core/http_frame.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct RecordKind;
struct RotaCall;

const RecordKind &workplaceAdjustmentKind();
const RecordKind &adjustmentConstraintKind();
const RecordKind &adjustmentBreachKind();

/// Stores an adjustment request of one of the organisation's staff ("staff_id", "requested_on",
/// optionally "requested_by", "summary", "detail", "review_due_on", "access_to_work_reference",
/// "access_to_work_award_pence"), status "requested"; gives it as stored. Throws RotaRefusal on a staff
/// member of another organisation or an unreadable value.
nlohmann::ordered_json recordWorkplaceAdjustment(RotaServer &server, const QString &orgUid,
                                                 const nlohmann::ordered_json &request);

class AdjustmentRoutes
{
public:
    explicit AdjustmentRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse list(const RotaCall &call);
    HttpResponse get(const RotaCall &call);
    HttpResponse review(const RotaCall &call);
    HttpResponse decide(const RotaCall &call);
    HttpResponse listConstraints(const RotaCall &call);
    HttpResponse createConstraint(const RotaCall &call);
    HttpResponse endConstraint(const RotaCall &call);
    HttpResponse listBreaches(const RotaCall &call);
    HttpResponse recordBreach(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
