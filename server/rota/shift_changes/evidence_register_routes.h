// The evidence registers below "/v1/ostrail/admin/compliance" and the guaranteed-hours operations of a
// staff member: the cancellation register and the offer ledger of the days asked for (by when each entry
// was recorded, on the UK calendar), the notice summary computed from that ledger, and guaranteed-hours
// assessments made from the published hours of the reference period that ends yesterday, with the
// append-only events of the offers recorded after them.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"

#include <QDate>
#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
class RouteTable;
struct CancellationRow;
struct OfferLedgerRow;
struct RotaCall;

/// One register entry in its wire shape, as the registers and the evidence packs send it.
RotaJson cancellationRowJson(const CancellationRow &row);
RotaJson offerLedgerRowJson(const OfferLedgerRow &row);

/// One guaranteed-hours assessment, computed from plain figures.
struct GuaranteedHoursFigures
{
    QDate periodStart;
    QDate periodEnd;
    double avgWeeklyHours = 0; ///< two decimals
    bool qualifies = false;
    std::optional<double> suggestedWeeklyHours;
    QString rationale;
};

/// The reference period of `weeks` weeks ending `yesterday`, the weekly average of `workedMinutes` over
/// it, and whether a worker contracted for `contractedHours` (none: unknown) qualifies: contracted below
/// `lowHoursThreshold` and the average above the contracted hours.
GuaranteedHoursFigures assessGuaranteedHours(const QDate &yesterday, int weeks, double lowHoursThreshold,
                                             std::optional<double> contractedHours, qint64 workedMinutes);

class EvidenceRegisterRoutes
{
public:
    explicit EvidenceRegisterRoutes(RotaServer &server) : m_server(server) {}

    /// Adds the routes (any office-staff member).
    void addRoutes(RouteTable &routes);

private:
    HttpResponse cancellationRegister(const RotaCall &call);
    HttpResponse offerLedger(const RotaCall &call);
    HttpResponse noticeSummary(const RotaCall &call);
    HttpResponse guaranteedHours(const RotaCall &call);
    HttpResponse guaranteedHoursOffers(const RotaCall &call);
    HttpResponse assess(const RotaCall &call);
    HttpResponse recordOffer(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
