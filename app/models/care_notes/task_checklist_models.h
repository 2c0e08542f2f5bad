// Recurring tasks and shift checklists of the rota server: their templates, their assignment to shift
// patterns at sites, due task occurrences, submitted checklists and the answer to reopening one.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// Readers throw RecordTypeError naming the key for a required key that is missing or of the wrong type,
// RecordFormatError for a date or date-time text that is not ISO 8601.

/// A recurring task.
struct TaskTemplateModel
{
    QString id;
    QString name;
    QStringList items; ///< the task's steps, in order
    QString frequency; ///< "daily", "weekly", "monthly", "quarterly", "yearly" or "custom"
    std::optional<qint64> customIntervalDays;
    QDate anchorDate;
    QDateTime nextDueAt;

    static TaskTemplateModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const TaskTemplateModel &other) const = default;
};

/// A task template applied to shifts of one pattern at one site.
struct TaskAssignmentModel
{
    QString id;
    QString taskTemplateId;
    std::optional<QString> shiftPatternId;
    std::optional<QString> siteId;

    static TaskAssignmentModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const TaskAssignmentModel &other) const = default;
};

/// A checklist template applied to shifts of one pattern at one site.
struct ChecklistAssignmentModel
{
    QString id;
    QString checklistTemplateId;
    std::optional<QString> shiftPatternId;
    std::optional<QString> siteId;

    static ChecklistAssignmentModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const ChecklistAssignmentModel &other) const = default;
};

/// One step of a task occurrence.
struct TaskOccurrenceItemModel
{
    QString text;
    bool ticked = false;

    /// Also checks that "index" is a number and "ticked_at", when sent, a date-time text.
    static TaskOccurrenceItemModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const TaskOccurrenceItemModel &other) const = default;
};

/// One due occurrence of a task.
struct TaskOccurrenceModel
{
    QString id;
    QString taskName;
    QDateTime dueAt; ///< as parsed, in the zone it was sent
    qint64 totalItems = 0;
    qint64 tickedItems = 0;
    QString status; ///< "overdue", "completed" and the server's other states
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<QDateTime> completedAt; ///< local time
    std::optional<QDateTime> submittedAt; ///< local time
    bool autoSubmitted = false;
    QList<TaskOccurrenceItemModel> items;

    static TaskOccurrenceModel fromJson(const nlohmann::ordered_json &json);

    bool isOverdue() const { return status == QStringLiteral("overdue"); }
    bool isComplete() const { return status == QStringLiteral("completed"); }
};

/// A checklist definition.
struct ChecklistTemplateModel
{
    QString id;
    QString name;
    QStringList items;
    std::optional<QString> sourceSampleKey; ///< the built-in sample it was made from

    static ChecklistTemplateModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const ChecklistTemplateModel &other) const = default;
};

/// One line of a submitted checklist.
struct ChecklistCompletionItemModel
{
    QString text;
    bool ticked = false;
    std::optional<QDateTime> tickedAt; ///< local time

    /// Also checks that "index" is a number.
    static ChecklistCompletionItemModel fromJson(const nlohmann::ordered_json &json);

    bool operator==(const ChecklistCompletionItemModel &other) const = default;
};

/// One staff member's checklist for one shift. Times are local.
struct ChecklistCompletionModel
{
    std::optional<QString> id;
    QDateTime shiftStartsAt;
    QDateTime shiftEndsAt;
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<QString> staffName;
    QString checklistName;
    qint64 totalItems = 0;
    qint64 tickedItems = 0;
    bool complete = false;
    std::optional<QDateTime> lastTickedAt;
    std::optional<QDateTime> submittedAt;
    bool autoSubmitted = false;
    QList<ChecklistCompletionItemModel> items;

    /// Also checks "shift_id", "staff_id" and "checklist_template_id", which it does not keep.
    static ChecklistCompletionModel fromJson(const nlohmann::ordered_json &json);
};

/// The answer to reopening a submitted checklist or a completed task occurrence: only its shape is
/// checked ("record_type" and "record_id" texts, "reopened_at" a date-time text); nothing is kept.
struct RecordReopenResult
{
    static RecordReopenResult fromJson(const nlohmann::ordered_json &json);
};

size_t qHash(const TaskTemplateModel &task, size_t seed = 0);
size_t qHash(const TaskAssignmentModel &assignment, size_t seed = 0);
size_t qHash(const ChecklistAssignmentModel &assignment, size_t seed = 0);
size_t qHash(const ChecklistTemplateModel &checklist, size_t seed = 0);
