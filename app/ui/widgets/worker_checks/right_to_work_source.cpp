/*
 * Passes each right-to-work read and write straight on to the RotaApiWorkerChecks singleton,
 * behind an interface whose implementation a ServiceHolder supplies. Callers go through
 * instance(), which asks holder() for the current source. Nothing is cached, checked or caught
 * here: the task the API gives is the one the caller awaits.
 */
#include "app/ui/widgets/worker_checks/right_to_work_source.h"

#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/rota_api/rota_api_worker_checks.h"

#include <qcoro/qcorotask.h>

namespace {

class ServerRightToWorkSource final : public RightToWorkSource
{
public:
    QCoro::Task<QList<RightToWorkCheckModel>> checksOf(QString employeeId) override
    {
        // Both flags are fixed here, so a caller of checksOf cannot choose them; the interface
        // promises withdrawn checks in the answer.
        return RotaApiWorkerChecks::instance().getRightToWorkChecks(std::move(employeeId), false, true);
    }
    QCoro::Task<QList<RightToWorkOverrideRecord>> overridesOf(QString employeeId) override
    {
        return RotaApiWorkerChecks::instance().getRightToWorkOverrides(std::move(employeeId));
    }
    QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() override
    {
        return RotaApiWorkerChecks::instance().getStaffRightToWorkScopeFacts();
    }
    QCoro::Task<RightToWorkCheckModel> recordCheck(RightToWorkCheckDraft draft, QString employeeId) override
    {
        // The draft goes first and the employee id second, while supersedeCheck gives its id
        // first.
        return RotaApiWorkerChecks::instance().recordRightToWorkCheck(std::move(draft), std::move(employeeId));
    }
    QCoro::Task<RightToWorkCheckModel> supersedeCheck(QString checkId, RightToWorkCheckDraft draft) override
    {
        return RotaApiWorkerChecks::instance().supersedeRightToWorkCheck(std::move(checkId), std::move(draft));
    }
    QCoro::Task<RightToWorkCheckModel> withdrawCheck(QString checkId, QString reason) override
    {
        return RotaApiWorkerChecks::instance().withdrawRightToWorkCheck(std::move(checkId), std::move(reason));
    }
    QCoro::Task<RightToWorkOverrideRecord> createOverride(QString employeeId, QString reason, QString createdByName,
                                                          QDate effectiveFrom,
                                                          std::optional<QDate> effectiveTo) override
    {
        return RotaApiWorkerChecks::instance().createRightToWorkOverride(
            std::move(employeeId), std::move(reason), std::move(createdByName), effectiveFrom, effectiveTo);
    }
    QCoro::Task<RightToWorkOverrideRecord> revokeOverride(QString overrideId, QString reason) override
    {
        // An empty reason is forwarded as it stands; sending it as none is left to the API call.
        return RotaApiWorkerChecks::instance().revokeRightToWorkOverride(std::move(overrideId), std::move(reason));
    }
};

} // namespace

ServiceHolder<RightToWorkSource> &RightToWorkSource::holder()
{
    // Built on the first call and kept until the program ends, so all callers share one holder.
    static ServiceHolder<RightToWorkSource> h(AppServices::Tier::screens,
                                              [] { return std::make_unique<ServerRightToWorkSource>(); });
    return h;
}

RightToWorkSource &RightToWorkSource::instance()
{
    return holder().instance();
}
