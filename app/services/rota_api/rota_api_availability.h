// The rota server's staff availability: the organisation's month overview, one staff member's months
// and their change, the member's own month lock and the months locked for everyone. The staff-level
// calls take the server staff id (callers map it with brokerStaffId). withBrokerAvailability copies the
// server's availability of some months into staff records for the rota planner.
#pragma once

#include "app/models/availability/availability_records.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class EmployeeModel;
namespace QCoro {
template<typename T>
class Task;
}

class RotaApiAvailability final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiAvailability &instance();

    /// GET "/admin/availability", with "?month_key=" and the key as given when a month is named.
    QCoro::Task<OrgAvailability> getOrgAvailability(std::optional<QString> monthKey = std::nullopt);
    QCoro::Task<StaffAvailability> getStaffAvailability(QString staffId);
    /// Replaces each month named in `months` (month key to cells); answers all that is stored.
    QCoro::Task<StaffAvailability> patchStaffAvailability(QString staffId, AvailabilityGrid months);
    /// Sets (true, false) or clears (none: follow the organisation) the member's lock of the month; true
    /// when the answer's "locked" is true.
    QCoro::Task<bool> setStaffAvailabilityLock(QString staffId, QString monthKey, std::optional<bool> locked);
    /// The organisation's locked months.
    QCoro::Task<QStringList> getAvailabilityLocks();
    /// Locks or unlocks the month for everyone; answers the organisation's locked months.
    QCoro::Task<QStringList> setGlobalAvailabilityLock(QString monthKey, bool locked);

    /// The staff, in order, each with its availability replaced by the server's months among `monthKeys`
    /// (one request per distinct month, all at once; one failure fails the call). An employee the answers
    /// do not name gets an empty map; a month the server holds nothing for gives an empty month. No request
    /// when either list is empty.
    QCoro::Task<QList<EmployeeModel>> withBrokerAvailability(QList<EmployeeModel> staff, QStringList monthKeys);
};
