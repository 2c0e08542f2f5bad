/*
 * Writes a client and its staff in a single batch, either as full model maps or as just the
 * membership keys, so both sides of a membership change together.
 */
#include "app/services/firestore_service/groups_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/employees_mixin.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/write_batch.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QCoro::Task<void> GroupsMixin::batchUpdateGroupMembership(ServiceUserModel client, QList<EmployeeModel> members)
{
    WriteBatch batch;
    batch.update(orgCollection(u"service_users"_s).child(client.fields().id), client.toMap());
    const StorePath employees = orgCollection(u"employees"_s);
    // Members go through employeeWriteMap, while the client's toMap() is sent whole, so client
    // keys changed elsewhere since it was read can be overwritten.
    for (const EmployeeModel &member : members)
        batch.update(employees.child(member.fields().id), EmployeesMixin::employeeWriteMap(member));
    co_await store().commit(batch);
}

QCoro::Task<void> GroupsMixin::batchUpdateGroupMembershipFields(QString clientId, QStringList assignedStaffIds,
                                                                QList<QPair<QString, QStringList>> memberGroups)
{
    WriteBatch batch;
    batch.update(orgCollection(u"service_users"_s).child(clientId),
                 DocMap{{u"assigned_staff_ids"_s, DocValue::fromStringList(assignedStaffIds)}});
    const StorePath employees = orgCollection(u"employees"_s);
    // The const view keeps the loop from detaching a shared QList. With no members the batch still
    // updates the client.
    for (const auto &[staffId, groups] : std::as_const(memberGroups))
        batch.update(employees.child(staffId), DocMap{{u"assigned_groups"_s, DocValue::fromStringList(groups)}});
    co_await store().commit(batch);
}
