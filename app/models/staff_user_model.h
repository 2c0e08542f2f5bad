// The signed-in office-staff member held by the staff session.
#pragma once

#include <QDateTime>
#include <QString>

/// Plain immutable value: who signed in, with which admin flag and role, and when the session began.
class StaffUserModel
{
public:
    StaffUserModel(QString staffId, QString username, bool isDefaultAdmin, QString role, QDateTime createdAt);

    const QString &staffId() const { return m_staffId; }   ///< the member's id on the rota server
    const QString &username() const { return m_username; } ///< without surrounding blanks
    bool isDefaultAdmin() const { return m_isDefaultAdmin; }
    const QString &role() const { return m_role; }
    const QDateTime &createdAt() const { return m_createdAt; } ///< local time

    bool operator==(const StaffUserModel &other) const = default;

private:
    QString m_staffId;
    QString m_username;
    bool m_isDefaultAdmin = false;
    QString m_role;
    QDateTime m_createdAt;
};
