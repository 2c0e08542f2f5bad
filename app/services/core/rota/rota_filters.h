// The rota planner's filters: which client rows are shown, and which clients and staff the filter choices
// offer under a site. Filters only narrow what is seen; loads, saves and Auto-Fill ignore them.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class EmployeeModel;
class ServiceUserModel;

namespace RotaFilters {

/// A site lookup: the site id (or none) and whether the identity bridge knows the person or client.
struct BranchLookup
{
    std::optional<QString> siteId;
    bool known = false;
    bool operator==(const BranchLookup &) const = default;
};

struct Filters
{
    std::optional<QString> staffId;
    std::optional<QString> clientId;
    std::optional<QString> siteId;
};

using ClientBranch = std::function<BranchLookup(const ServiceUserModel &)>;
using StaffBranch = std::function<BranchLookup(const EmployeeModel &)>;

/// The clients shown, in loaded order: a staff filter keeps the clients that person holds a visible slot of;
/// a site filter never hides a client whose site is not known.
QList<ServiceUserModel> visibleClients(const QList<ServiceUserModel> &clients, const RotaAssignments &assignments,
                                       const Filters &filters, const ClientBranch &branchForClient);

/// All clients without a site filter, else those in no site or in that site.
QList<ServiceUserModel> clientsForFilter(const QList<ServiceUserModel> &clients,
                                         const std::optional<QString> &siteFilter, const ClientBranch &branchForClient);
/// The same for staff.
QList<EmployeeModel> staffForFilter(const QList<EmployeeModel> &staff, const std::optional<QString> &siteFilter,
                                    const StaffBranch &branchForStaff);

} // namespace RotaFilters
