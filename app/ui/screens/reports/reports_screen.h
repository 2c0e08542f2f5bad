// "Reports": leave balances, hours worked and adjustment breaches, one tab each with its own filters, CSV
// export and print. A tab lives only while it is shown: switching away discards it, and coming back
// starts it afresh (the current month, a new load).
#pragma once

#include "app/ui/layout/shell_screen.h"

class QTabBar;
class QVBoxLayout;
class ReportsSource;
struct HelpTopic;

class ReportsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportsScreen)

public:
    /// A null source is the shared one.
    explicit ReportsScreen(QWidget *parent = nullptr, ReportsSource *source = nullptr);

    static void registerForReports();
    static HelpTopic helpTopic();

    QTabBar *tabs() const { return m_tabs; }
    /// The tab shown now (a LeaveBalancesTab, HoursWorkedTab or AdjustmentBreachesTab).
    QWidget *currentTab() const { return m_current; }

private:
    void showTab(int index);

    ReportsSource &m_source;
    QTabBar *m_tabs;
    QVBoxLayout *m_page;
    QWidget *m_current = nullptr;
};
