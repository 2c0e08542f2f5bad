// The members of one client's group: the staff whose ids are in the client's "assigned_staff_ids",
// with a remove button each and "Manage Members", which picks the staff in the staff list picker. A
// change writes the client's member list and the touched staff's group lists in one batch. The list sits
// in a ScreenLoad: its loading page while the staff arrive or a change is written, then the members or
// the line that says why there are none.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
template<typename T>
class RecordTableModel;
class QDialog;
class QLabel;
class QListView;
class QPushButton;
class ScreenLoad;
class TeamsSource;
struct GroupMemberGroups;

namespace groupmembers {
/// The ids added to and removed from `current` by `next`.
QStringList addedIds(const QStringList &current, const QStringList &next);
QStringList removedIds(const QStringList &current, const QStringList &next);
/// The staff writes of a membership change: for each distinct id added or removed (added first) whose
/// staff member's groups hold the client's id, that list without its first occurrence.
QList<GroupMemberGroups> memberWrites(const QString &clientId, const QStringList &current, const QStringList &next,
                                      const QList<EmployeeModel> &staff);
/// `ids` without the first occurrence of `id`.
QStringList withoutFirst(QStringList ids, const QString &id);
} // namespace groupmembers

class GroupMembersManager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupMembersManager)

public:
    using Updated = std::function<void(const ServiceUserModel &)>;
    GroupMembersManager(ServiceUserModel client, TeamsSource &source, Updated onUpdated, QWidget *parent = nullptr);
    ~GroupMembersManager() override;

    const ServiceUserModel &client() const { return m_client; }
    /// Writes the new member list (order and duplicates kept) and the touched staff in one batch.
    QCoro::Task<void> updateGroupMembers(QStringList newIds);
    /// The member dialog: the staff list picker in selection mode; "Save Changes" runs the update.
    QCoro::Task<void> showAddMembersDialog();

    bool isUpdating() const { return m_updating; }
    QListView *list() const { return m_list; }
    RecordTableModel<EmployeeModel> *model() const { return m_model; }
    QLabel *message() const { return m_message; }
    ScreenLoad *load() const { return m_load; }
    QPushButton *manageButton() const { return m_manage; }
    /// The member dialog while it is open (tests).
    QDialog *memberDialog() const { return m_memberDialog; }

private:
    void subscribe();
    void showMembers();
    /// The batch write itself, for ScreenAction.
    QCoro::Task<void> writeMembership(QStringList newIds);

    ServiceUserModel m_client;
    TeamsSource &m_source;
    Updated m_onUpdated;
    bool m_updating = false;
    bool m_staffFailed = false;
    QPointer<LiveValue<QList<EmployeeModel>>> m_live;
    QLabel *m_heading;
    QPushButton *m_manage;
    ScreenLoad *m_load = nullptr;
    QLabel *m_message;
    RecordTableModel<EmployeeModel> *m_model;
    QListView *m_list;
    QPointer<QDialog> m_memberDialog;
};
