// The shift checklists, the second tab of the tasks and checklists screen: "Checklists" (the organisation's
// lists, copies of the sample checklists, where each applies, followed by polling) and "Completions" (the
// checklists staff opened in a date range, with sign-off, reopening and history, or only the unfinished
// ones), and their prints.
#pragma once

#include "app/models/care_notes/task_checklist_models.h"
#include "app/ui/screens/care_tasks/care_template_screen.h"

#include <QDate>
#include <QString>

#include <functional>
#include <utility>

class SampleChecklistModel;

using ChecklistFamily = CareTemplateFamily<ChecklistTemplateModel, ChecklistAssignmentModel, ChecklistCompletionModel>;
extern template class CareTemplateScreen<ChecklistFamily>;

class ChecklistsScreen final : public CareTemplateScreen<ChecklistFamily>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChecklistsScreen)

public:
    explicit ChecklistsScreen(TasksChecklistsSource &source, QWidget *parent = nullptr);
    ~ChecklistsScreen() override;

    RecordListPane<ChecklistCompletionModel> *completionsPane() const { return datedPane(); }
    QPushButton *newChecklistButton() const { return newButton(); }
    QPushButton *samplesButton() const { return m_samples; }
    QPushButton *notFinishedChip() const { return m_notFinished; }
    std::pair<QDate, QDate> completionsRange() const { return datedRange(); }

    QCoro::Task<void> showSampleCatalogue();
    QCoro::Task<void> loadCompletions();
    QCoro::Task<void> reopenCompletion(ChecklistCompletionModel completion);
    void openCompletion(const QString &id) { openDated(id); }

private:
    QWidget *buildFilter(QWidget *page) override;
    QCoro::Task<QList<ChecklistCompletionModel>> queryDated(std::pair<QDate, QDate> range) override;
    void datedShown(bool empty) override;
    void addTopActions(QHBoxLayout *top) override;
    void addTemplateActions(QHBoxLayout *actions, QWidget *page) override;
    void templatesPrint(const QList<ChecklistTemplateModel> &list, PdfReportRequest &request,
                        QString &fileName) override;
    void datedPrint(const QList<ChecklistCompletionModel> &list, PdfReportRequest &request, QString &fileName) override;
    std::function<QCoro::Task<void>()> samplesRead(QList<SampleChecklistModel> &samples);
    std::function<QCoro::Task<void>()> sampleCopy(QString key);

    QPushButton *m_samples = nullptr;
    QPushButton *m_notFinished = nullptr;
    bool m_askedNotFinished = false; ///< the filter of the newest load
    bool m_shownNotFinished = false; ///< the filter of the list shown (what the print names)
};
