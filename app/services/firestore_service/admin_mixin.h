// Maintenance tools of the admin settings: a read-only integrity check of the organisation's
// documents, the step-wise clean-up of the collections left at the database root by the layout from
// before data was kept per organisation, and the deletion of the organisation's data.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace QCoro {
template<typename T>
class Task;
}

/// Messages of the integrity check by section; the four sections are always there, in this order.
class IntegrityReport
{
public:
    static QString employeesSection();    ///< "Employees"
    static QString serviceUsersSection(); ///< "ServiceUsers"
    static QString organizationSection(); ///< "Organization"
    static QString legacyRotaSection();   ///< "Legacy rota data (pre-migration)"

    IntegrityReport();

    /// The section names in report order.
    QStringList sections() const;
    /// The messages of `section` (empty for a name that is not a section).
    QStringList messages(const QString &section) const;
    void add(const QString &section, const QString &message);
    /// No section holds a message.
    bool isClean() const;

private:
    std::vector<std::pair<QString, QStringList>> m_sections;
};

/// What one clean-up run did to each root collection, in the order they are cleaned.
struct LegacyCleanupReport
{
    struct Collection
    {
        QString name;
        int deleted = 0;
        int failed = 0; ///< documents found whose deletion failed
        QString error;  ///< why the collection could not be read or cleaned; empty when it could
    };
    std::vector<Collection> collections;

    int deletedTotal() const;
    int failedTotal() const;
};

class AdminMixin : public virtual FirestoreServiceBase
{
public:
    /// The collections of the old layout at the database root, in the order they are cleaned.
    static const QStringList &legacyRootCollections();
    /// Documents one clean-up run takes from each root collection at most.
    static constexpr int legacyCleanupSlice = 50;
    /// The key under which a root document names the organisation it belongs to; the clean-up
    /// deletes only documents whose value there is the signed-in account's uid.
    static QString legacyOwnerKey();

    /// Reads the organisation document, staff, clients and the legacy rota days from 30 days ago (at
    /// most 10) and reports what is missing or points nowhere. Writes nothing and never fails: a
    /// failure ends the check with a "Critical Error during verification: " message.
    QCoro::Task<IntegrityReport> verifyDataIntegrity();
    /// Deletes, per root collection, at most 50 documents that belong to the signed-in organisation,
    /// in one batch. Never fails: a collection that cannot be read or cleaned is a debug line and its
    /// row of the report carries the error (a failed batch counts all its documents as failed).
    QCoro::Task<LegacyCleanupReport> cleanupLegacyRootData();
    /// Signed out: nothing. Otherwise the cloud function deletes the organisation's documents (its
    /// failure is logged and raised again, and no file is touched), then the logo files go one by one
    /// (failures logged and passed over). Answers the logo files left behind (the folder itself when it
    /// could not be listed).
    QCoro::Task<QStringList> deleteOrganizationData();

    /// The current time of the integrity check (tests replace it).
    std::function<QDateTime()> integrityClock;
};
