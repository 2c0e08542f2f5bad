// Records for tests: a staff member or a client with the few fields most tests need, and a tweak for the
// rest, so that a test names only what matters to it.
//
//   const EmployeeModel ann = testsupport::employee(u"e1"_s, u"Ann"_s, [](auto &f) { f.maxHours = 20; });
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/worker_checks/right_to_work_records.h"

#include <QString>

#include <functional>

namespace testsupport {

/// A staff member with the id, name (default "Name <id>") and role (default "Carer"), contracted for 37.5 hours.
inline EmployeeModel employee(const QString &id, const QString &name = {},
                              const QString &role = QStringLiteral("Carer"),
                              const std::function<void(EmployeeModel::Fields &)> &tweak = {})
{
    EmployeeModel::Fields f =
        EmployeeModel(id, name.isEmpty() ? QStringLiteral("Name ") + id : name, role, 37.5).fields();
    if (tweak)
        tweak(f);
    return EmployeeModel(f);
}

/// A numbered staff member, "emp-<n>" called "Worker <n>", a carer paid £12.50 an hour.
inline EmployeeModel numberedEmployee(int n, const std::function<void(EmployeeModel::Fields &)> &tweak = {})
{
    return employee(QStringLiteral("emp-%1").arg(n), QStringLiteral("Worker %1").arg(n), QStringLiteral("Carer"),
                    [&](EmployeeModel::Fields &f) {
                        f.hourlyRate = 12.5;
                        if (tweak)
                            tweak(f);
                    });
}

/// A passed right-to-work check of the staff member, made in January 2025 and good until `expires`.
inline RightToWorkCheckModel passedRightToWorkCheck(const QString &staffId, const QDate &expires = QDate(2026, 5, 10))
{
    RightToWorkCheckModel c;
    c.id = QStringLiteral("rtw-") + staffId;
    c.staffId = staffId;
    c.checkType = QStringLiteral("manual_document");
    c.checkedOn = QDate(2025, 1, 6);
    c.permissionType = QStringLiteral("time_limited");
    c.outcome = QStringLiteral("pass");
    c.statutoryExcuseEstablished = true;
    c.permissionExpiresOn = expires;
    return c;
}

/// A client with the id and name (default "Client <id>").
inline ServiceUserModel client(const QString &id, const QString &name = {},
                               const std::function<void(ServiceUserModel::Fields &)> &tweak = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name.isEmpty() ? QStringLiteral("Client ") + id : name;
    if (tweak)
        tweak(f);
    return ServiceUserModel(f);
}

} // namespace testsupport
