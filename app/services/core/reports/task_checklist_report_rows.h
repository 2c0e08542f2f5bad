// The printed sections of shift checklists and their completions, and of recurring tasks and their due
// occurrences: one titled table per record.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QList>

#include <functional>

struct ChecklistCompletionModel;
struct ChecklistTemplateModel;
struct TaskOccurrenceModel;
struct TaskTemplateModel;

/// Headers "Ticked", "Item", "Ticked at": one section per completion, titled with who, where, the shift,
/// the ticks and the sign-off state.
QList<PdfReportSection> buildChecklistCompletionSections(const QList<ChecklistCompletionModel> &completions);
/// Headers "#", "Item": one section per checklist, titled with its shift assignments.
QList<PdfReportSection>
buildChecklistTemplateSections(const std::function<qint64(const ChecklistTemplateModel &)> &assignmentCount,
                               const QList<ChecklistTemplateModel> &templates);
/// Headers "Ticked", "Item": one section per occurrence, titled with its due date, status and ticks.
QList<PdfReportSection> buildTaskOccurrenceSections(const QList<TaskOccurrenceModel> &occurrences);
/// Headers "#", "Item": one section per task, titled with its frequency, assignments and next due date.
QList<PdfReportSection>
buildTaskTemplateSections(const std::function<qint64(const TaskTemplateModel &)> &assignmentCount,
                          const std::function<QString(const TaskTemplateModel &)> &frequencyLabel,
                          const QList<TaskTemplateModel> &templates);
