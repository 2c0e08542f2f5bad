/*
 * Connects the licence screens to the running services. The staff id lookup goes to the org
 * directory, and the reads and writes go to the rota API's worker check service, which returns the
 * tasks the caller awaits. The adapter class is visible only in this file; callers reach it as a
 * `DrivingLicenceSource` through `instance()`, which asks the shared holder for it.
 */
#include "app/ui/widgets/worker_checks/driving_licence_source.h"

#include "app/models/worker_checks/driving_licence_records.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_worker_checks.h"

#include <qcoro/qcorotask.h>

namespace {

class ServerDrivingLicenceSource final : public DrivingLicenceSource
{
public:
    QString staffIdOf(const QString &employeeId) const override
    {
        return OrgDirectory::instance().brokerStaffId(employeeId);
    }
    QCoro::Task<QList<DrivingLicenceCheck>> checksOf(QString staffId) override
    {
        // Not a coroutine: the service's own task goes straight back to the caller, so this object
        // keeps no state for a call under way.
        return RotaApiWorkerChecks::instance().listDrivingLicenceChecks(std::move(staffId));
    }
    QCoro::Task<QList<DrivingLicenceCodeRequest>> requestsOf(QString staffId) override
    {
        return RotaApiWorkerChecks::instance().listDrivingLicenceCodeRequests(std::move(staffId));
    }
    QCoro::Task<DrivingLicenceCheck> recordCheck(DrivingLicenceCheckInput check) override
    {
        return RotaApiWorkerChecks::instance().recordDrivingLicenceCheck(std::move(check));
    }
    QCoro::Task<DrivingLicenceCheck> withdrawCheck(QString checkId, QString reason) override
    {
        return RotaApiWorkerChecks::instance().withdrawDrivingLicenceCheck(std::move(checkId), std::move(reason));
    }
    QCoro::Task<DrivingLicenceCodeRequest> askForCode(QString staffId, QString note) override
    {
        return RotaApiWorkerChecks::instance().requestDrivingLicenceCode(std::move(staffId), std::move(note));
    }
    QCoro::Task<DrivingLicenceCodeRequest> cancelRequest(QString requestId) override
    {
        return RotaApiWorkerChecks::instance().cancelDrivingLicenceCodeRequest(std::move(requestId));
    }
};

} // namespace

ServiceHolder<DrivingLicenceSource> &DrivingLicenceSource::holder()
{
    // The static local is made on the first call and shared by later ones, so `instance()` and
    // anyone asking for the holder reach the same object.
    static ServiceHolder<DrivingLicenceSource> h(AppServices::Tier::screens,
                                                 [] { return std::make_unique<ServerDrivingLicenceSource>(); });
    return h;
}

DrivingLicenceSource &DrivingLicenceSource::instance()
{
    return holder().instance();
}
