// The team leaders destination: two tabs, each client's team leader and the general team leader flag
// of each staff member, with help and the printed report of whichever tab is showing.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/ui/layout/shell_screen.h"

#include <QList>

namespace QCoro {
template<typename T>
class Task;
}
class BusyAction;
class ClientAssignmentsTab;
class GeneralTeamLeadersTab;
class QStackedWidget;
class QTabBar;
class TeamsSource;

class TeamLeadersScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamLeadersScreen)

public:
    /// A null source is the shared one.
    explicit TeamLeadersScreen(QWidget *parent = nullptr, TeamsSource *source = nullptr);
    ~TeamLeadersScreen() override;

    static void registerForTeamLeaders();

    /// Prints the report of the tab showing.
    QCoro::Task<void> printReport();

    bool onAssignmentsTab() const;
    QTabBar *tabBar() const { return m_tabs; }
    BusyAction *printAction() const { return m_print; }
    ClientAssignmentsTab *assignmentsTab() const { return m_assignments; }
    GeneralTeamLeadersTab *generalTab() const { return m_general; }
    int rebuilds() const { return m_rebuilds; }

private:
    void onTabChanged(int index);
    void refreshPrintTip();

    TeamsSource &m_source;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    BusyAction *m_print;
    ClientAssignmentsTab *m_assignments;
    GeneralTeamLeadersTab *m_general;
    QList<ServiceUserModel> m_clients;
    QList<EmployeeModel> m_staff;
    bool m_assignmentsLoaded = false;
    bool m_staffLoaded = false;
    int m_lastTab = 0;
    int m_rebuilds = 0;
};
