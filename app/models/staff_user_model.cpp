/*
 * Stores the constructor's arguments as they come, so trimming the username is up to the caller.
 */
#include "app/models/staff_user_model.h"

StaffUserModel::StaffUserModel(QString staffId, QString username, bool isDefaultAdmin, QString role,
                               QDateTime createdAt)
    : m_staffId(std::move(staffId))
    , m_username(std::move(username))
    , m_isDefaultAdmin(isDefaultAdmin)
    , m_role(std::move(role))
    , m_createdAt(std::move(createdAt))
{
}
