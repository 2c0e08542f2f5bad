// The dialogs of the tasks and checklists screens: a task or a checklist edited, a target assigned,
// a signed-off record reopened with a reason, the reopening log of one record, and a date range.
#pragma once

#include "app/models/care_notes/task_checklist_models.h"
#include "app/ui/widgets/screen_action.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace QCoro {
template<typename T>
class Task;
}
class ItemListEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServiceUserModel;
class ShiftPattern;
class ShiftPatternClientTargetPicker;
class TasksChecklistsSource;

namespace caretasks {
/// How a change of the tasks and checklists runs through ScreenAction::run: a failure is logged and shown
/// in the message bar in the user's words.
ScreenAction::Report changeReport();
} // namespace caretasks

/// "New Task" / "Edit Task". Saving sends the task and closes; a failure keeps what was typed.
class TaskTemplateDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskTemplateDialog)

public:
    TaskTemplateDialog(std::optional<TaskTemplateModel> task, TasksChecklistsSource &source, QDate today,
                       QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *frequencyField() const { return m_frequency; }
    QLineEdit *intervalField() const { return m_interval; }
    QPushButton *saveButton() const { return m_save; }
    ItemListEditor *itemEditor() const { return m_items; }
    void setAnchorDate(const QDate &date);
    /// What "Create" / "Save" does.
    QCoro::Task<void> save();

private:
    void setSaving(bool saving);
    void refreshInterval();

    std::optional<TaskTemplateModel> m_task;
    TasksChecklistsSource &m_source;
    QStringList m_itemList;
    QDate m_anchor;
    QLineEdit *m_name;
    ItemListEditor *m_items;
    QComboBox *m_frequency;
    QWidget *m_intervalRow;
    QLineEdit *m_interval;
    class DateChoiceButton *m_anchorButton;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

/// "New Checklist" / "Edit Checklist".
class ChecklistTemplateDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChecklistTemplateDialog)

public:
    ChecklistTemplateDialog(std::optional<ChecklistTemplateModel> checklist, TasksChecklistsSource &source,
                            QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *saveButton() const { return m_save; }
    ItemListEditor *itemEditor() const { return m_items; }
    QCoro::Task<void> save();

private:
    void setSaving(bool saving);

    std::optional<ChecklistTemplateModel> m_checklist;
    TasksChecklistsSource &m_source;
    QStringList m_itemList;
    QLineEdit *m_name;
    ItemListEditor *m_items;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

/// "Assign "<name>"": a shift type, a client or both. "Assign" hands the choice (the client as its
/// document-store id) to `assign`, then closes; a failure keeps the dialog open with its choice.
class TargetAssignDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TargetAssignDialog)

public:
    using Assign =
        std::function<QCoro::Task<void>(std::optional<QString> shiftPatternId, std::optional<QString> clientId)>;
    struct Options
    {
        QString name;   ///< the task's or checklist's
        QString intro;  ///< "Staff only see this task on shifts matching BOTH filters below. …"
        QString prefix; ///< "This will apply to: "
        QString hint;   ///< while nothing is chosen
    };

    TargetAssignDialog(const Options &options, QList<ShiftPattern> patterns, QList<ServiceUserModel> clients,
                       Assign assign, QWidget *parent = nullptr);

    ShiftPatternClientTargetPicker *picker() const { return m_picker; }
    QPushButton *assignButton() const { return m_assign; }
    QCoro::Task<void> submit();

private:
    void refresh();

    Assign m_onAssign;
    std::optional<QString> m_shiftPattern;
    std::optional<QString> m_client;
    bool m_saving = false;
    ShiftPatternClientTargetPicker *m_picker;
    QPushButton *m_cancel;
    QPushButton *m_assign;
};

/// "Reopen this record": answers the reason, trimmed, or none when the user leaves it locked.
class RecordReopenDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordReopenDialog)

public:
    RecordReopenDialog(const QString &title, const QString &context, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString title, QString context);
    QString reason() const;
    QPlainTextEdit *reasonField() const { return m_reason; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    QPlainTextEdit *m_reason;
    QPushButton *m_confirm;
};

/// "Sign-off history" of one record: who signed it off and every reopening, fetched once when it opens.
class RecordReopenHistorySheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordReopenHistorySheet)

public:
    RecordReopenHistorySheet(TasksChecklistsSource &source, QString recordType, QString recordId, QString title,
                             QWidget *parent = nullptr);

    /// The texts shown under the heading, in order (for tests and the screen reader).
    QStringList shownTexts() const;

private:
    QCoro::Task<void> fetch(TasksChecklistsSource &source, QString recordType, QString recordId);

    QWidget *m_body;
};

/// Picks a first and a last date between `earliest` and `latest`; none when cancelled.
class DateRangeDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateRangeDialog)

public:
    DateRangeDialog(std::pair<QDate, QDate> range, QDate earliest, QDate latest, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<std::pair<QDate, QDate>>> ask(QWidget *parent, std::pair<QDate, QDate> range,
                                                                   QDate earliest, QDate latest);
    std::pair<QDate, QDate> range() const;
    void setRange(const QDate &start, const QDate &end);

private:
    class QDateEdit *m_start;
    class QDateEdit *m_end;
};
