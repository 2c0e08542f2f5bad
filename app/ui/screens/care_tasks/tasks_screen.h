// The recurring tasks, the first tab of the tasks and checklists screen: "Tasks" (the templates, their
// items and where they apply, followed by polling) and "Occurrences" (what fell due in a date range, with
// its sign-off state, reopening and the sign-off history), and the print of either tab.
#pragma once

#include "app/models/care_notes/task_checklist_models.h"
#include "app/ui/screens/care_tasks/template_assignments.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class PollStream;
template<typename T>
class RecordListPane;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class TasksChecklistsSource;

class TasksScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TasksScreen)

public:
    explicit TasksScreen(TasksChecklistsSource &source, QWidget *parent = nullptr);
    ~TasksScreen() override;

    QTabBar *tabs() const { return m_tabs; }
    RecordListPane<TaskTemplateModel> *templatesPane() const { return m_templates; }
    RecordListPane<TaskOccurrenceModel> *occurrencesPane() const { return m_occurrences; }
    QToolButton *printButton() const { return m_print; }
    QPushButton *newTaskButton() const { return m_newTask; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    QComboBox *statusFilter() const { return m_status; }
    QLabel *truncationBanner() const { return m_truncated; }
    QFrame *assignmentsWarning() const { return m_assignmentsWarning; }
    std::pair<QDate, QDate> occurrencesRange() const { return m_range; }
    const QList<TaskAssignmentModel> &assignments() const { return m_assignmentList; }

    /// The actions, as their buttons run them (tests await them).
    QCoro::Task<void> showTemplateDialog(std::optional<TaskTemplateModel> task);
    QCoro::Task<void> confirmDeleteTemplate(TaskTemplateModel task);
    QCoro::Task<void> showAssignDialog(TaskTemplateModel task);
    QCoro::Task<void> deleteAssignment(TaskAssignmentModel assignment);
    QCoro::Task<void> reloadAssignments();
    QCoro::Task<void> loadOccurrences();
    /// A picked range: refused with its message, or taken and loaded.
    QCoro::Task<void> applyRange(QDate start, QDate end);
    QCoro::Task<void> reopenOccurrence(TaskOccurrenceModel occurrence);
    QCoro::Task<void> printReport();
    /// Opens the detail of a template or an occurrence, as a click on its row does.
    void openTemplate(const QString &id);
    void openOccurrence(const QString &id);

private:
    QWidget *buildTemplatesPage();
    QWidget *buildOccurrencesPage();
    void onTabChanged(int index);
    void refreshTemplateDetail();
    void refreshOccurrenceDetail();
    QCoro::Task<void> pickRange();
    QString describeAssignment(const TaskAssignmentModel &assignment) const;
    qint64 assignmentCount(const QString &templateId) const;

    TasksChecklistsSource &m_source;
    std::unique_ptr<PollStream<QList<TaskTemplateModel>>> m_stream;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    QToolButton *m_print;
    QPushButton *m_newTask = nullptr;
    RecordListPane<TaskTemplateModel> *m_templates = nullptr;
    QFrame *m_assignmentsWarning = nullptr;
    QList<TaskTemplateModel> m_lastTemplates;
    bool m_templatesReceived = false;
    QList<TaskAssignmentModel> m_assignmentList;
    bool m_assignmentsFailed = false;
    quint64 m_assignmentGeneration = 0;
    caretasks::AssignmentTargets m_targets;
    std::optional<QString> m_openTemplate;
    QPointer<QObject> m_templatesLive;

    RecordListPane<TaskOccurrenceModel> *m_occurrences = nullptr;
    QPushButton *m_rangeButton = nullptr;
    QComboBox *m_status = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_truncated = nullptr;
    std::pair<QDate, QDate> m_range;
    std::optional<QString> m_shownStatus; ///< the filter of the list shown (what the print names)
    std::pair<QDate, QDate> m_shownRange;
    bool m_occLoading = false;
    bool m_occLoaded = false;
    std::optional<QString> m_openOccurrence;
};
