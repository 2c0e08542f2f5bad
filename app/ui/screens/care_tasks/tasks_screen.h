// The recurring tasks, the first tab of the tasks and checklists screen: "Tasks" (the templates, their
// items and where they apply, followed by polling) and "Occurrences" (what fell due in a date range, with
// its sign-off state, reopening and the sign-off history, filtered by status), and the print of either tab.
#pragma once

#include "app/models/care_notes/task_checklist_models.h"
#include "app/ui/screens/care_tasks/care_template_screen.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

class QComboBox;

using TaskFamily = CareTemplateFamily<TaskTemplateModel, TaskAssignmentModel, TaskOccurrenceModel>;
extern template class CareTemplateScreen<TaskFamily>;

class TasksScreen final : public CareTemplateScreen<TaskFamily>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TasksScreen)

public:
    explicit TasksScreen(TasksChecklistsSource &source, QWidget *parent = nullptr);
    ~TasksScreen() override;

    RecordListPane<TaskOccurrenceModel> *occurrencesPane() const { return datedPane(); }
    QPushButton *newTaskButton() const { return newButton(); }
    QComboBox *statusFilter() const { return m_status; }
    std::pair<QDate, QDate> occurrencesRange() const { return datedRange(); }

    QCoro::Task<void> loadOccurrences();
    QCoro::Task<void> reopenOccurrence(TaskOccurrenceModel occurrence);
    void openOccurrence(const QString &id) { openDated(id); }

private:
    QWidget *buildFilter(QWidget *page) override;
    QCoro::Task<QList<TaskOccurrenceModel>> queryDated(std::pair<QDate, QDate> range) override;
    void datedShown(bool empty) override;
    void datedLoading(bool loading) override;
    void templatesPrint(const QList<TaskTemplateModel> &list, PdfReportRequest &request, QString &fileName) override;
    void datedPrint(const QList<TaskOccurrenceModel> &list, PdfReportRequest &request, QString &fileName) override;

    QComboBox *m_status = nullptr;
    std::optional<QString> m_askedStatus; ///< the filter of the newest load
    std::optional<QString> m_shownStatus; ///< the filter of the list shown (what the print names)
};
