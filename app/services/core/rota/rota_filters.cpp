/*
 * Narrows client and staff lists to the chosen filters, keeping the input order and leaving the
 * input lists untouched. One site test serves all three functions, so a row and the choices
 * offered for it agree on who belongs to a site. Branch lookups come from the caller's functions
 * and run only under a site filter.
 */
#include "app/services/core/rota/rota_filters.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"

#include <QSet>

namespace RotaFilters {

namespace {
bool rotaFilterSiteAdmits(const std::optional<QString> &filter, const BranchLookup &lookup)
{
    // Only siteId decides; the lookup's known flag plays no part here.
    return !filter || !lookup.siteId || *lookup.siteId == *filter;
}
} // namespace

QList<ServiceUserModel> visibleClients(const QList<ServiceUserModel> &clients, const RotaAssignments &assignments,
                                       const Filters &filters, const ClientBranch &branchForClient)
{
    if (!filters.staffId && !filters.clientId && !filters.siteId)
        return clients;
    QSet<QString> heldBy;
    if (filters.staffId) {
        // Slot keys begin with the client id, so the text before the first underscore is the
        // client. Keys without a worker are skipped, and the set absorbs several slots of one
        // client.
        for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
            if (it.value() && it.value()->id() == *filters.staffId)
                heldBy.insert(it.key().section(u'_', 0, 0));
    }
    QList<ServiceUserModel> out;
    for (const ServiceUserModel &c : clients) {
        if (filters.clientId && c.id() != *filters.clientId)
            continue;
        // The filters combine: a client must pass each one that is set.
        if (filters.staffId && !heldBy.contains(c.id()))
            continue;
        if (filters.siteId && !rotaFilterSiteAdmits(filters.siteId, branchForClient(c)))
            continue;
        out.append(c);
    }
    return out;
}

QList<ServiceUserModel> clientsForFilter(const QList<ServiceUserModel> &clients,
                                         const std::optional<QString> &siteFilter, const ClientBranch &branchForClient)
{
    if (!siteFilter)
        return clients;
    QList<ServiceUserModel> out;
    for (const ServiceUserModel &c : clients)
        if (rotaFilterSiteAdmits(siteFilter, branchForClient(c)))
            out.append(c);
    return out;
}

QList<EmployeeModel> staffForFilter(const QList<EmployeeModel> &staff, const std::optional<QString> &siteFilter,
                                    const StaffBranch &branchForStaff)
{
    if (!siteFilter)
        return staff;
    QList<EmployeeModel> out;
    for (const EmployeeModel &e : staff)
        if (rotaFilterSiteAdmits(siteFilter, branchForStaff(e)))
            out.append(e);
    return out;
}

} // namespace RotaFilters
