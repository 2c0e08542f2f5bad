// What happens to published shifts after publication, below "/v1/ostrail/admin": open-shift offers to
// other staff and their withdrawal, the staff swap and give-away requests and the office's decision on
// them, and the cancellation, shortening or move of a published shift with the notice given, entered in
// the cancellation register. The published rota and its working copy change together, so no later
// publish brings the old state back. Nobody is told from here: offers and decisions are recorded only.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace backend::rota {

class AwakePeriodRoutes;
class EvidenceRegisterRoutes;
class RotaServer;
class RotaShiftStore;
class RouteTable;
struct RotaCall;
struct RotaShift;
struct StaffCaller;

// --- shared by the shift-change families ---
/// The published shift of the organisation; 404 "Shift not found." when it is none (a working-copy
/// shift included), 409 when `live` and it was cancelled.
RotaShift shiftChangePublished(RotaShiftStore &store, const QString &orgUid, const QString &shiftId, bool live);
/// The name the signed-in office-staff member goes by (display name, else user name), or none.
std::optional<QString> shiftChangeRecordedBy(RotaServer &server, const StaffCaller &caller);
/// An instant text as the stores keep it (UTC ISO 8601); invalid when it does not parse.
QDateTime shiftChangeInstant(const QString &text);
/// Hours from `now` to `startsAt`, two decimals; negative once the shift has begun.
double shiftChangeNoticeHours(const QString &startsAt, const QDateTime &now);

class ShiftChangeRoutes
{
public:
    explicit ShiftChangeRoutes(RotaServer &server);
    ~ShiftChangeRoutes();

    /// Adds the routes (any office-staff member), with the evidence registers and awake periods.
    void addRoutes(RouteTable &routes);

private:
    HttpResponse listOffers(const RotaCall &call);
    HttpResponse createOffer(const RotaCall &call);
    HttpResponse withdrawOffer(const RotaCall &call);
    HttpResponse listSwaps(const RotaCall &call);
    HttpResponse decideSwap(const RotaCall &call);
    HttpResponse cancelShift(const RotaCall &call);

    RotaServer &m_server;
    std::unique_ptr<EvidenceRegisterRoutes> m_registers;
    std::unique_ptr<AwakePeriodRoutes> m_awake;
};

} // namespace backend::rota
