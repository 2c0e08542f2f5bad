// What the tasks and checklists screens do alike around a template: the shift types and clients an
// assignment can point at (read once), the assign dialog, a removal by id, and the print of a tab.
#pragma once

#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/ui/screens/care_tasks/care_task_dialogs.h"

#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct PdfReportRequest;
class QToolButton;
class QWidget;
class TasksChecklistsSource;

namespace caretasks {

/// The shift types and clients an assignment can point at, read once: when the first assignments arrive or
/// the assign dialog first opens, whichever comes first.
struct AssignmentTargets
{
    QList<ShiftPattern> patterns;
    QList<ServiceUserModel> clients;
    bool loaded = false;
    bool prefetching = false;
};

/// Reads the targets unless they are already read; a failure is shown over `owner` and answers false.
/// `targets` belongs to `owner` and is written only while `owner` exists.
QCoro::Task<bool> ensureAssignmentTargets(QWidget *owner, TasksChecklistsSource &source, AssignmentTargets &targets);

/// Reads the targets without showing a failure, so that assignment rows name their client and shift type
/// without waiting for the assign dialog (which reads again, and says why, if this failed). Answers true
/// when they were read here and `owner` still exists; false when they were already there, another read
/// runs, or it failed.
QCoro::Task<bool> prefetchAssignmentTargets(QWidget *owner, TasksChecklistsSource &source, AssignmentTargets &targets);

/// Where an assignment applies, in words: its client (by the site it names) and shift type.
QString describeAssignment(TasksChecklistsSource &source, const AssignmentTargets &targets,
                           const std::optional<QString> &siteId, const std::optional<QString> &shiftPatternId);

/// How one kind of template is assigned: the source's create call for it.
using CreateAssignment = QCoro::Task<void> (TasksChecklistsSource::*)(QString templateId,
                                                                      std::optional<QString> shiftPatternId,
                                                                      std::optional<QString> siteId);

/// Reads the targets, then asks where the template applies and creates that assignment. Answers true once one
/// was made and `owner` still exists.
QCoro::Task<bool> assignTemplate(QWidget *owner, TasksChecklistsSource &source, AssignmentTargets &targets,
                                 QString templateId, TargetAssignDialog::Options texts, CreateAssignment create);

/// A removal by id (a template, an assignment) through the source.
using RemoveById = QCoro::Task<void> (TasksChecklistsSource::*)(QString id);

/// Removes one record, a failure shown over `owner`; answers true once it is gone and `owner` still exists.
QCoro::Task<bool> removeById(QWidget *owner, TasksChecklistsSource &source, RemoveById remove, QString id);

/// Whether the print of the shown tab is refused, the reason shown over `owner`: the template list must have
/// arrived, the dated list must be loaded and not loading.
bool refusePrint(QWidget *owner, bool templatesTab, bool templatesReceived, bool datedLoading, bool datedLoaded,
                 const QString &templatesNotLoaded);

/// Prints `request` under the organisation's header to `fileName`, `button` busy meanwhile.
QCoro::Task<void> printWithOrganisation(QWidget *owner, TasksChecklistsSource &source, PdfReportRequest request,
                                        QString fileName, QToolButton *button);

} // namespace caretasks
