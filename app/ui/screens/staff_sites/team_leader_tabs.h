// The two tabs of the team leaders screen: each client's team leader (a drop-down per client over one
// shared staff list) and the general team leader flag of each staff member. Both write the document
// store first and then the rota server; a failed push leaves the store changed and warns.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"

#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
class QComboBox;
class QLabel;
class QListView;
class TeamsSource;

/// "None" and then every staff member in the order delivered: the one list behind every drop-down. A new
/// staff list becomes precise row changes, never a reset.
class StaffChoiceModel final : public RecordTableModel<EmployeeModel>
{
public:
    static constexpr int staffIdRole = RecordTableRoles::idRole; ///< "" on the "None" row
    explicit StaffChoiceModel(QObject *parent = nullptr);

    void setStaff(const QList<EmployeeModel> &staff);
    /// The row of `staffId` (0 for none or an id not in the list).
    int rowOf(const std::optional<QString> &staffId) const;
    /// The staff member's name, or none when the id is not in the list.
    std::optional<QString> nameOf(const QString &staffId) const;

private:
    QHash<QString, int> m_rows;
};

/// One card of the client tab: the client and what its drop-down shows.
struct ClientLeaderRow
{
    ServiceUserModel client;
    std::optional<QString> leaderName; ///< none: the hint "Select Team Leader" shows
};

/// Warns that the rota server kept the previous value ("team leader" or "team leaders").
void warnTeamLeaderNotMirrored(QWidget *context, const QString &wording);

class ClientAssignmentsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientAssignmentsTab)

public:
    using Report = std::function<void(const QList<ServiceUserModel> &, const QList<EmployeeModel> &)>;
    ClientAssignmentsTab(TeamsSource &source, Report report, QWidget *parent = nullptr);
    ~ClientAssignmentsTab() override;

    /// Subscribes to the live staff list and then the live client list (again on Retry).
    void subscribe();
    /// What choosing an item on the client's drop-down does; none is "None".
    QCoro::Task<void> chooseLeader(ServiceUserModel client, std::optional<QString> staffId);

    ScreenLoad *screenLoad() const { return m_load; }
    QListView *list() const { return m_list; }
    RecordTableModel<ClientLeaderRow> *model() const { return m_model; }
    StaffChoiceModel *staffModel() const { return m_staffModel; }
    QComboBox *picker() const { return m_picker; }

private:
    void showClients(const ScreenLoad::Ticket &ticket);
    void openPicker(const QModelIndex &index, const QRect &rect);

    TeamsSource &m_source;
    Report m_report;
    QPointer<LiveValue<QList<EmployeeModel>>> m_staffLive;
    QPointer<LiveValue<QList<ServiceUserModel>>> m_clientsLive;
    QList<EmployeeModel> m_staff;
    QList<ServiceUserModel> m_clients;
    bool m_staffArrived = false;
    StaffChoiceModel *m_staffModel;
    RecordTableModel<ClientLeaderRow> *m_model;
    QListView *m_list;
    ScreenLoad *m_load;
    QComboBox *m_picker;
    QString m_pickerClientId;
};

class GeneralTeamLeadersTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralTeamLeadersTab)

public:
    using Report = std::function<void(const QList<EmployeeModel> &)>;
    GeneralTeamLeadersTab(TeamsSource &source, Report report, QWidget *parent = nullptr);
    ~GeneralTeamLeadersTab() override;

    void subscribe();
    /// What toggling the staff member's switch does.
    QCoro::Task<void> setGeneralTeamLeader(EmployeeModel employee, bool on);

    ScreenLoad *screenLoad() const { return m_load; }
    QListView *list() const { return m_list; }
    RecordTableModel<EmployeeModel> *model() const { return m_model; }
    QLabel *note() const { return m_note; }

private:
    TeamsSource &m_source;
    Report m_report;
    QPointer<LiveValue<QList<EmployeeModel>>> m_live;
    RecordTableModel<EmployeeModel> *m_model;
    QListView *m_list;
    QLabel *m_note;
    ScreenLoad *m_load;
};
