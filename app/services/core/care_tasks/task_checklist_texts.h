// The words the tasks and checklists screens and their prints share: frequency labels, the one-line
// description of an assignment's target, the sign-off state, card subtitles, occurrence and completion
// lines, the reopening log's lines and the date-range label. Pure text, no widgets.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ServiceUserModel;
class ShiftPattern;
struct ChecklistCompletionModel;
struct RecordReopenEntry;
struct TaskOccurrenceModel;
struct TaskTemplateModel;

/// One row of the "Repeats" choice: the value sent in "frequency" and its label.
struct TaskFrequencyChoice
{
    const char *value;
    const char *label;
};

/// The six frequencies in the order the dialog offers them.
const QList<TaskFrequencyChoice> &taskFrequencyChoices();

/// "Every week" and the like; "Every 3 days" for a custom interval (also "Every 1 days"); a value the
/// table does not know as sent. A custom task sent without its interval reads "Custom interval".
QString taskFrequencyLabel(const TaskTemplateModel &task);

/// "Early — all clients", "Any shift — Rose House", with the not-loaded ("Shift type…", "…") and
/// removed ("Deleted shift type", "Deleted client") forms.
QString describeTarget(const std::optional<QString> &clientId, const QList<ServiceUserModel> &clients,
                       const std::optional<QString> &shiftPatternId, const QList<ShiftPattern> &patterns);

/// "Signed off 5 Mar, 14:07", "Auto-submitted 5 Mar, 14:07 — not signed off", or none without a time.
std::optional<QString> submissionStateText(bool autoSubmitted, const std::optional<QDateTime> &submittedAt);

/// The UK calendar day a due instant names (the server sends a due day as its UK midnight).
QDate taskDueDay(const QDateTime &dueAt);

/// "1 item", "0 items".
QString countedItems(qint64 count);
/// "1 shift assignment", "2 shift assignments", or "Not assigned to any shifts yet".
QString assignmentCountText(qint64 count);
/// The first subtitle line of a task card: "1 item • Every week • 1 shift assignment".
QString taskCardSubtitle(const TaskTemplateModel &task, qint64 assignments);
/// The subtitle of a checklist card: "3 items • Not assigned to any shifts yet".
QString checklistCardSubtitle(qint64 items, qint64 assignments);

/// "5 Mar 2026 • overdue • Rose House • done 14:07"; "Whole organisation" when no site is named at all.
QString taskOccurrenceSubtitle(const TaskOccurrenceModel &occurrence);
/// "Ann Lee · Rose House", with "Unknown staff member" and "Unknown site".
QString completionWhoAndWhere(const ChecklistCompletionModel &completion);
/// "Thu 5 Mar 07:00–15:00 · last ticked 14:07".
QString completionShiftLine(const ChecklistCompletionModel &completion);
/// The reopen dialog's context line of a completion: "Ann Lee · Rose House · Thu 5 Mar".
QString completionReopenContext(const ChecklistCompletionModel &completion);

/// The three lines of one reopening in "Sign-off history".
struct ReopenEntryLines
{
    QString heading; ///< "5 Mar 2026, 14:07 · Sam Green"
    QString reason;
    QString signOff; ///< who had signed it off, or that it had been auto-submitted
};
ReopenEntryLines reopenEntryLines(const RecordReopenEntry &entry);

/// "2 Mar 2026 – 15 Mar 2026" (en dash), as the range buttons read.
QString dateRangeButtonText(const QDate &start, const QDate &end);
/// The default list range: the 14 days that end on `today`.
std::pair<QDate, QDate> defaultFortnight(const QDate &today);
