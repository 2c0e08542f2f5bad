// Office-staff accounts of the rota server: the list, creation, changes and removal.
#pragma once

#include "app/models/office_staff_model.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// The account fields sent when office staff are created or changed. `password` none: an update keeps
/// the old password (creation needs one).
struct OfficeStaffFields
{
    QString username;
    std::optional<QString> password;
    QString role;
    bool isAdmin = false;
    bool canViewSensitiveHr = false;
};

class RotaApiOfficeStaff final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiOfficeStaff &instance();

    QCoro::Task<QList<OfficeStaffModel>> getOfficeStaff();
    QCoro::Task<OfficeStaffModel> createOfficeStaff(OfficeStaffFields fields);
    QCoro::Task<OfficeStaffModel> updateOfficeStaff(QString accountId, OfficeStaffFields fields);
    QCoro::Task<void> deleteOfficeStaff(QString accountId);
    /// A new polling stream of `getOfficeStaff`; it emits when the list changes, order included.
    std::unique_ptr<PollStream<QList<OfficeStaffModel>>> streamOfficeStaff();
};
