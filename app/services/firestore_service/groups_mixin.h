// A group's membership change: the client and its added or removed staff in one atomic batch.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace QCoro {
template<typename T>
class Task;
}
class EmployeeModel;
class ServiceUserModel;

class GroupsMixin : public virtual FirestoreServiceBase
{
public:
    /// Updates service_users/{client id} and employees/{member id} of each member at once: all or none.
    /// Members' push tokens and lock overrides are not written. The error reaches the caller.
    QCoro::Task<void> batchUpdateGroupMembership(ServiceUserModel client, QList<EmployeeModel> members);
    /// The same batch carrying only the membership keys: the client's "assigned_staff_ids" and each given
    /// member's "assigned_groups" (staff id, new list), so keys changed elsewhere since the read stay.
    QCoro::Task<void> batchUpdateGroupMembershipFields(QString clientId, QStringList assignedStaffIds,
                                                       QList<QPair<QString, QStringList>> memberGroups);
};
