/*
 * Backs the adjustments register with the real services: server reads and writes go to
 * RotaApiLiability and RotaApiSites, printing goes to PdfReportService. The forwarding class holds
 * no state, so calls share nothing through it and need no set order. Callers reach it through
 * instance(), which asks the one ServiceHolder that holder() keeps.
 */
#include "app/ui/screens/worker_checks/workplace_adjustments_source.h"

#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

class ServerAdjustmentsSource final : public WorkplaceAdjustmentsSource
{
public:
    QCoro::Task<QList<WorkplaceAdjustment>> adjustments() override
    {
        // Not a coroutine: the service's task is handed straight to the caller, so no extra
        // coroutine frame is made here.
        return RotaApiLiability::instance().getWorkplaceAdjustments();
    }
    QCoro::Task<WorkplaceAdjustment> adjustment(QString adjustmentId) override
    {
        return RotaApiLiability::instance().getWorkplaceAdjustment(std::move(adjustmentId));
    }
    QCoro::Task<QList<AdjustmentConstraint>> constraints() override
    {
        return RotaApiLiability::instance().getAdjustmentConstraints();
    }
    QCoro::Task<QList<std::pair<QString, QString>>> sites() override
    {
        // This read has to be awaited here because the models are cut down to (id, name) pairs
        // before they are returned. Server order is kept, and an empty reply gives an empty list.
        const QList<SiteModel> all = co_await RotaApiSites::instance().getSites();
        QList<std::pair<QString, QString>> out;
        out.reserve(all.size());
        for (const SiteModel &s : all)
            out.append({s.id(), s.name()});
        co_return out;
    }
    QCoro::Task<QList<std::pair<QString, QString>>> shiftPatterns() override
    {
        const QList<ShiftPattern> all = co_await RotaApiSites::instance().getShiftPatterns();
        QList<std::pair<QString, QString>> out;
        out.reserve(all.size());
        for (const ShiftPattern &p : all)
            out.append({p.id(), p.name()});
        co_return out;
    }
    QCoro::Task<void> decide(QString adjustmentId, QString decision, QString reason) override
    {
        // The arguments are taken by value, so they live in this coroutine's frame and can be
        // moved on. A failure thrown by the call passes through co_await to whoever awaits this
        // task, so nothing is swallowed here.
        co_await RotaApiLiability::instance().decideWorkplaceAdjustment(std::move(adjustmentId), std::move(decision),
                                                                        std::move(reason));
    }
    QCoro::Task<void> review(QString adjustmentId, QDate nextReviewDueOn) override
    {
        co_await RotaApiLiability::instance().reviewWorkplaceAdjustment(std::move(adjustmentId), nextReviewDueOn);
    }
    QCoro::Task<void> createConstraint(AdjustmentConstraintDraft draft) override
    {
        co_await RotaApiLiability::instance().createAdjustmentConstraint(std::move(draft));
    }
    QCoro::Task<void> endConstraint(QString constraintId) override
    {
        co_await RotaApiLiability::instance().endAdjustmentConstraint(std::move(constraintId));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<WorkplaceAdjustmentsSource> &WorkplaceAdjustmentsSource::holder()
{
    // A function-local static is built on the first call and initialised once even if threads
    // race. The holder gets a factory rather than a finished object, so the concrete class stays
    // private to this file.
    static ServiceHolder<WorkplaceAdjustmentsSource> h(AppServices::Tier::screens,
                                                       [] { return std::make_unique<ServerAdjustmentsSource>(); });
    return h;
}

WorkplaceAdjustmentsSource &WorkplaceAdjustmentsSource::instance()
{
    return holder().instance();
}
