// The clients collection: organizations/{orgId}/service_users.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QList>

namespace QCoro {
template<typename T>
class Task;
}
class ServiceUserModel;

class ServiceUsersMixin : public virtual FirestoreServiceBase
{
public:
    /// Every client in the store's order (at most 10 s); logs "Error fetching service users" and re-raises.
    QCoro::Task<QList<ServiceUserModel>> fetchServiceUsers();
    StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner);
    /// Adds the client under a new id and gives that id; "Failed to add service user: ..." on failure.
    QCoro::Task<QString> addServiceUser(ServiceUserModel client);
    QCoro::Task<void> updateServiceUser(QString id, ServiceUserModel client);
    /// Writes only the given keys of one client (a merge, dotted paths allowed); keys changed elsewhere since the
    /// caller read the client stay as stored. "Failed to update service user: ..." on failure.
    QCoro::Task<void> updateServiceUserFields(QString id, DocMap fields);
    QCoro::Task<void> deleteServiceUser(QString id);
    /// Adds every client under a new id, which is also stored under "id", in batches of at most 500
    /// writes committed in order; a failed batch reaches the caller and leaves the earlier ones stored.
    QCoro::Task<void> batchAddServiceUsers(QList<ServiceUserModel> clients);
};
