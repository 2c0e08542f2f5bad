// The shift checklists, the second tab of the tasks and checklists screen: "Checklists" (the organisation's
// lists, copies of the sample checklists, where each applies, followed by polling) and "Completions" (the
// checklists staff opened in a date range, with sign-off, reopening and history), and their prints.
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
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TasksChecklistsSource;

class ChecklistsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChecklistsScreen)

public:
    explicit ChecklistsScreen(TasksChecklistsSource &source, QWidget *parent = nullptr);
    ~ChecklistsScreen() override;

    QTabBar *tabs() const { return m_tabs; }
    RecordListPane<ChecklistTemplateModel> *templatesPane() const { return m_templates; }
    RecordListPane<ChecklistCompletionModel> *completionsPane() const { return m_completions; }
    QToolButton *printButton() const { return m_print; }
    QPushButton *newChecklistButton() const { return m_newChecklist; }
    QPushButton *samplesButton() const { return m_samples; }
    QPushButton *notFinishedChip() const { return m_notFinished; }
    QPushButton *rangeButton() const { return m_rangeButton; }
    QLabel *truncationBanner() const { return m_truncated; }
    QFrame *assignmentsWarning() const { return m_assignmentsWarning; }
    std::pair<QDate, QDate> completionsRange() const { return m_range; }

    QCoro::Task<void> showTemplateDialog(std::optional<ChecklistTemplateModel> checklist);
    QCoro::Task<void> confirmDeleteTemplate(ChecklistTemplateModel checklist);
    QCoro::Task<void> showAssignDialog(ChecklistTemplateModel checklist);
    QCoro::Task<void> deleteAssignment(ChecklistAssignmentModel assignment);
    QCoro::Task<void> reloadAssignments();
    QCoro::Task<void> showSampleCatalogue();
    QCoro::Task<void> loadCompletions();
    QCoro::Task<void> applyRange(QDate start, QDate end);
    QCoro::Task<void> reopenCompletion(ChecklistCompletionModel completion);
    QCoro::Task<void> printReport();
    void openTemplate(const QString &id);
    void openCompletion(const QString &id);

private:
    QWidget *buildTemplatesPage();
    QWidget *buildCompletionsPage();
    void onTabChanged(int index);
    void refreshTemplateDetail();
    void refreshCompletionDetail();
    QCoro::Task<void> pickRange();
    QCoro::Task<void> useSample(QString key);
    qint64 assignmentCount(const QString &templateId) const;

    TasksChecklistsSource &m_source;
    std::unique_ptr<PollStream<QList<ChecklistTemplateModel>>> m_stream;
    QTabBar *m_tabs;
    QStackedWidget *m_pages;
    QToolButton *m_print;
    QPushButton *m_samples;
    QPushButton *m_newChecklist = nullptr;
    RecordListPane<ChecklistTemplateModel> *m_templates = nullptr;
    QPointer<QObject> m_templatesLive;
    QFrame *m_assignmentsWarning = nullptr;
    QList<ChecklistTemplateModel> m_lastTemplates;
    bool m_templatesReceived = false;
    QList<ChecklistAssignmentModel> m_assignmentList;
    bool m_assignmentsFailed = false;
    quint64 m_assignmentGeneration = 0;
    caretasks::AssignmentTargets m_targets;
    std::optional<QString> m_openTemplate;

    RecordListPane<ChecklistCompletionModel> *m_completions = nullptr;
    QPushButton *m_rangeButton = nullptr;
    QPushButton *m_notFinished = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_truncated = nullptr;
    std::pair<QDate, QDate> m_range;
    std::pair<QDate, QDate> m_shownRange;
    bool m_shownNotFinished = false;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_openCompletion;
};
