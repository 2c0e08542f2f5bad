// The groups destination: every client is a group of the staff who regularly support it. The list shows
// each client with its member count; a client's members are managed beside the list on a wide window, on
// a page of their own otherwise; printing lists every group with its members.
#pragma once

#include "app/models/service_user_model.h"
#include "app/ui/screens/staff_sites/group_members_manager.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
template<typename T>
class RecordListPane;
template<typename T>
class RecordTableModel;
class BusyAction;
class QLabel;
class QListView;
class ScreenLoad;
class TeamsSource;

class GroupsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupsScreen)

public:
    /// A null source is the shared one.
    explicit GroupsScreen(QWidget *parent = nullptr, TeamsSource *source = nullptr);
    ~GroupsScreen() override;

    static void registerForGroups();

    /// Shows the members of the client (the list's tap).
    void openClient(const ServiceUserModel &client);
    QCoro::Task<void> printGroups();

    bool clientsLoaded() const { return m_clientsLoaded; }
    const QList<ServiceUserModel> &clients() const { return m_clients; }
    const std::optional<ServiceUserModel> &selectedClient() const { return m_selected; }
    ScreenLoad *screenLoad() const;
    QListView *list() const;
    RecordTableModel<ServiceUserModel> *model() const;
    GroupMembersManager *manager() const { return m_manager; }
    BusyAction *printAction() const { return m_print; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void subscribe();
    void arrange();
    void showManager();
    /// The print's work, for ScreenAction (built outside the coroutine that runs it).
    std::function<QCoro::Task<void>()> printTask(QList<ServiceUserModel> clients);

    TeamsSource &m_source;
    QPointer<LiveValue<QList<ServiceUserModel>>> m_live;
    QList<ServiceUserModel> m_clients;
    bool m_clientsLoaded = false;
    std::optional<ServiceUserModel> m_selected;
    RecordListPane<ServiceUserModel> *m_pane;
    QPointer<QWidget> m_detailHeader; ///< the open group page's bar
    QLabel *m_noSelection;
    QPointer<GroupMembersManager> m_manager;
    BusyAction *m_print;
};
