// "Tasks & Checklists": the recurring tasks and the shift checklists as two tabs under one title, with
// the help of the tab shown. A tab page that is left is discarded with its state, so each visit to a tab
// starts that screen afresh.
#pragma once

#include "app/ui/layout/shell_screen.h"

#include <QAction>
#include <QPointer>

class QTabBar;
class QVBoxLayout;
class TasksChecklistsSource;
struct HelpTopic;

class TasksAndChecklistsScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TasksAndChecklistsScreen)

public:
    explicit TasksAndChecklistsScreen(QWidget *parent = nullptr, TasksChecklistsSource *source = nullptr);
    ~TasksAndChecklistsScreen() override;

    static void registerForChecklists();
    /// "Recurring Tasks" for the first tab, "Shift Checklists" for the second.
    static HelpTopic helpTopic(int tab);

    QTabBar *tabs() const { return m_tabs; }
    /// The page of the tab shown (a TasksScreen or a ChecklistsScreen).
    QWidget *page() const { return m_page; }
    /// The help action of the tab shown.
    QAction *helpAction() const { return m_help; }

private:
    void showTab(int index);

    TasksChecklistsSource &m_source;
    QTabBar *m_tabs;
    QVBoxLayout *m_pageLayout;
    QPointer<QWidget> m_page;
    QPointer<QAction> m_help;
    int m_lastTab = -1;
};
