// The right-to-work and driving licence routes below "/v1/ostrail/admin". Checks are never edited: a
// wrong one is withdrawn with a reason, a change is a new check superseding the old. The server sets
// whether a check establishes the statutory excuse and when its follow-up falls due, counts the gaps of
// the organisation's staff on the UK calendar, and keeps driving licence code requests (the driver's
// message goes to the outbox, unsent: this server has no staff app to notify).
#pragma once

#include "server/core/http_frame.h"

#include <nlohmann/json_fwd.hpp>

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace backend::rota {

class AdjustmentRoutes;
class AscWdsRoutes;
class LiabilityRoutes;
class RotaServer;
class RouteTable;
class SponsorshipRoutes;
struct RecordKind;
struct RotaCall;

const RecordKind &rightToWorkCheckKind();
const RecordKind &rightToWorkOverrideKind();
const RecordKind &drivingLicenceCheckKind();
const RecordKind &drivingLicenceRequestKind();

/// Stands in for the driver answering a code request from the staff app: stores the code and the day
/// it was generated (it lasts 21 days). False when the request is not the organisation's or not open.
bool provideDrivingLicenceCode(RotaServer &server, const QString &orgUid, const QString &requestId, const QString &code,
                               const QDate &generatedOn);

/// The gap summary of the organisation's staff on `today`: the staff rows of the people store, every
/// right-to-work check and override of the organisation as the record store lists them.
nlohmann::ordered_json rightToWorkGaps(const nlohmann::ordered_json &staff, const nlohmann::ordered_json &checks,
                                       const nlohmann::ordered_json &overrides, const QDate &today,
                                       const QString &orgUid);

/// The worker-check families in one owner: right to work and driving licences here; the workforce data
/// set, sponsorship, extended liability and workplace adjustments in their own files.
class WorkerCheckRoutes
{
public:
    explicit WorkerCheckRoutes(RotaServer &server);
    ~WorkerCheckRoutes();

    /// Adds the routes: right to work and driving licences for any office-staff member, sponsorship for
    /// admins (it also asks for sensitive HR access).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse listChecks(const RotaCall &call);
    HttpResponse recordCheck(const RotaCall &call);
    HttpResponse supersedeCheck(const RotaCall &call);
    HttpResponse withdrawCheck(const RotaCall &call);
    HttpResponse listOverrides(const RotaCall &call);
    HttpResponse createOverride(const RotaCall &call);
    HttpResponse revokeOverride(const RotaCall &call);
    HttpResponse gaps(const RotaCall &call);

    HttpResponse listLicenceChecks(const RotaCall &call);
    HttpResponse recordLicenceCheck(const RotaCall &call);
    HttpResponse withdrawLicenceCheck(const RotaCall &call);
    HttpResponse listLicenceRequests(const RotaCall &call);
    HttpResponse requestLicenceCode(const RotaCall &call);
    HttpResponse cancelLicenceRequest(const RotaCall &call);

    RotaServer &m_server;
    std::unique_ptr<AscWdsRoutes> m_ascWds;
    std::unique_ptr<SponsorshipRoutes> m_sponsorship;
    std::unique_ptr<LiabilityRoutes> m_liability;
    std::unique_ptr<AdjustmentRoutes> m_adjustments;
};

} // namespace backend::rota
