// The staff collection: organizations/{orgId}/employees.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class DocMap;
class EmployeeModel;

/// The answer of "bulkCreateEmployees": the new document ids in the order the members were sent, and the
/// number it says it created.
struct BulkCreatedEmployees
{
    QStringList ids;
    qint64 createdCount = 0;
};

class EmployeesMixin : public virtual FirestoreServiceBase
{
public:
    /// Every staff document in the store's order (at most 10 s); logs "Error fetching staff" and re-raises.
    QCoro::Task<QList<EmployeeModel>> fetchEmployees();
    /// The member, or none when the document does not exist; a refused or late read logs and yields none.
    QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id);
    StoreValueStream<QList<EmployeeModel>> *streamEmployees(QObject *owner);
    /// Updates the member's keys; StoreOperationError "Failed to update employee: ..." on failure.
    QCoro::Task<void> updateEmployee(QString id, EmployeeModel employee);
    /// Creates the member through the "createEmployee" function with the member's callable map; the id it
    /// answered, or empty when none. Throws std::runtime_error when no organisation account is signed in.
    QCoro::Task<QString> createEmployee(EmployeeModel employee);
    /// Creates the members in one call of the "bulkCreateEmployees" function with their callable maps.
    /// Throws when no organisation account is signed in, when the call fails, and when the answer has no
    /// whole-number "createdCount"; a missing or malformed "ids" reads as none.
    QCoro::Task<BulkCreatedEmployees> bulkCreateEmployees(QList<EmployeeModel> employees);
    /// StoreOperationError "Failed to delete employee: ..." on failure.
    QCoro::Task<void> deleteEmployee(QString id);

    /// The member's `toMap` without the keys other clients keep up to date themselves (push tokens and
    /// availability lock overrides), so a copy read earlier never overwrites them.
    static DocMap employeeWriteMap(const EmployeeModel &employee);
};
