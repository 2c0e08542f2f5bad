// The organisation document: read, live stream, merged field writes, the logo file and the owner's
// first-login credentials.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DocMap;
class OrganizationModel;
struct BootstrapCredentials;

class OrganizationMixin : public virtual FirestoreServiceBase
{
public:
    /// organizations/{orgId}, waiting at most 10 s; `OrganizationModel::empty()` when it does not exist
    /// or has no data. Failures reach the caller.
    QCoro::Task<OrganizationModel> fetchOrganization();
    /// One value per snapshot of the organisation document.
    StoreValueStream<OrganizationModel> *getOrganizationStream(QObject *owner);
    /// Writes exactly these keys with merge, keeping every other key.
    QCoro::Task<void> updateOrganizationFields(DocMap fields);
    /// Stores the JPEG as organization_logos/{orgId}/logo_{epoch ms}.jpg and gives its download URL.
    /// Fails with StoreOperationError ("Failed to upload logo: ..." or the storage-permission text).
    QCoro::Task<QString> uploadOrganizationLogo(QByteArray jpeg);
    /// The owner's seeded credentials, or none (non-owner session, password already changed, any failure).
    QCoro::Task<std::optional<BootstrapCredentials>> fetchBootstrapCredentials();

    /// Asks the cloud to drop the push documents left by a deleted office-staff account; never fails.
    QCoro::Task<void> cleanupOrphanedStaffPushDocs(QString staffId, QString username);

    /// Milliseconds since the epoch used to name logo files (tests replace it).
    std::function<qint64()> logoClock;
};
