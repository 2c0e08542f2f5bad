/*
 * Builds the care task dialogs: editing templates, assigning them, reopening a record, reading its
 * reopen history and picking dates. Each constructor gets a scrolling column and a button row from
 * dialogFrame, fills them, then calls fitToContent, which needs the finished content to choose a
 * height. The dialogs that save lock their controls, copy what the request needs, await
 * ScreenAction::run, and then close on success or unlock with the entries kept. The reopen and
 * date dialogs change nothing themselves: their static `ask` opens one and returns the answer, or
 * nothing when it is dismissed.
 */
#include "app/ui/screens/care_tasks/care_task_dialogs.h"

#include "app/models/care_notes/care_note_records.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/care_tasks/shift_pattern_client_target_picker.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/item_list_editor.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/uk_date_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace caretasks {

// Shared by the saving dialogs here, so their failures are logged and worded alike.
ScreenAction::Report changeReport()
{
    return {.logText = u"Tasks and checklists: a change failed"_s,
            .words = {.fallback = rotaapi::genericFailureText()}};
}

} // namespace caretasks

namespace {

// The window's message bar: a dialog shows its messages over the window it belongs to.
QWidget *barAnchor(QDialog *dialog)
{
    // A dialog without a parent serves as its own anchor.
    return dialog->parentWidget() ? dialog->parentWidget() : dialog;
}

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    // Names and reasons typed by users pass through here. As plain text, a name such as
    // "<b>Round</b>" appears as typed instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// Title, a scrolling content column of `width`, and a row of buttons at the bottom.
QVBoxLayout *dialogFrame(QDialog *dialog, const QString &title, int width, QHBoxLayout *&buttons)
{
    // The content column is returned and the button row comes back through `buttons`, so the
    // caller's pointer is unset until this has run.
    dialog->setWindowTitle(title);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(plainLabel(title, dialog, u"dialogTitle"_s));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    scroll->setWidget(content);
    // QScrollArea::setWidget switches this property on, so it has to be switched off after that
    // call; done earlier it would have no effect.
    content->setAutoFillBackground(false); // the dialog's own surface shows through
    outer->addWidget(scroll, 1);
    buttons = new QHBoxLayout();
    // The stretch comes first and pushes the buttons added later to the right.
    buttons->addStretch(1);
    outer->addLayout(buttons);
    // Leaves 128 of the parent window's width free. With `width` 500, a window 1200 wide gives
    // 500, one of 500 gives 372, and one of 400 would give 272 but is held at 320.
    const int available = dialog->parentWidget() ? dialog->parentWidget()->window()->width() - 128 : width;
    const int shown = std::max(320, std::min(width, available));
    content->setMinimumWidth(shown - 8);
    // The extra 48 is the left and right margins of 24 each, so the content still gets the width
    // chosen above.
    dialog->resize(shown + 48, dialog->sizeHint().height());
    return column;
}

// After the content is in: as tall as the content needs, up to the window's height (it scrolls beyond).
void fitToContent(QDialog *dialog)
{
    // Finds the scroll area that dialogFrame made. If there is none, or it is empty, the size is
    // left alone.
    auto *scroll = dialog->findChild<QScrollArea *>();
    if (!scroll || !scroll->widget())
        return;
    // The 150 makes room for what lies around the content. With a hint of 300 this wants 450,
    // which fits a parent window 600 high. A hint of 700 wants 850 and is cut to 560, and the
    // content scrolls. The height never goes below 200.
    const int wanted = scroll->widget()->sizeHint().height() + 150;
    const int room = dialog->parentWidget() ? dialog->parentWidget()->window()->height() - 40 : 900;
    dialog->resize(dialog->width(), std::max(200, std::min(wanted, room)));
}

// The one test for a usable name, shared by the button's live state and by setSaving when it
// unlocks, so the two cannot disagree about blanks.
bool hasName(const QLineEdit *name)
{
    return !name->text().trimmed().isEmpty();
}

// A template needs a name: its Create or Save button is usable only while one is typed (blanks are none).
void followNameField(QLineEdit *name, QPushButton *save)
{
    QObject::connect(name, &QLineEdit::textChanged, save, [name, save] { save->setEnabled(hasName(name)); });
    // textChanged does not fire for text already in the field, so the starting state is set by
    // hand.
    save->setEnabled(hasName(name));
}

QPushButton *button(const QString &text, const QString &name, const QString &variant, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    // In a dialog, push buttons are auto-default unless told otherwise, and Return in a text field
    // would press one of them, perhaps Cancel.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// --- task template ---------------------------------------------------------------------------------

TaskTemplateDialog::TaskTemplateDialog(std::optional<TaskTemplateModel> task, TasksChecklistsSource &source,
                                       QDate today, QWidget *parent)
    : QDialog(parent)
    , m_task(std::move(task))
    , m_source(source)
    , m_itemList(m_task ? m_task->items : QStringList())
    , m_anchor(m_task && m_task->anchorDate.isValid() ? m_task->anchorDate : today)
{
    // The initialisers above read m_task, not the moved-from `task`, so the class must declare
    // m_task before m_itemList and m_anchor: members are initialised in declaration order.
    setObjectName(u"taskTemplateDialog"_s);
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *form = dialogFrame(this, m_task ? u"Edit Task"_s : u"New Task"_s, 500, buttons);
    m_name = new QLineEdit(m_task ? m_task->name : QString());
    m_name->setObjectName(u"taskName"_s);
    m_name->setPlaceholderText(u"e.g. Check fire extinguisher"_s);
    form->addWidget(
        new FormField(m_name, {.label = u"Task name"_s, .name = u"taskNameField"_s, .required = true}, this));
    // The dialog holds the list. The editor reports a change, the dialog stores it in m_itemList,
    // which save() sends, and hands it back for display. The reorder warning is asked for only
    // when an existing template is edited.
    m_items = new ItemListEditor(
        m_itemList,
        [this](const QStringList &items) {
            m_itemList = items;
            m_items->setItems(items);
        },
        {.reorderWarning = m_task.has_value()}, this);
    m_items->setObjectName(u"taskItems"_s);
    form->addWidget(m_items);
    m_frequency = new QComboBox();
    m_frequency->setObjectName(u"taskFrequency"_s);
    for (const TaskFrequencyChoice &choice : taskFrequencyChoices())
        m_frequency->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.value));
    // findData gives -1 for a stored frequency that is not among the choices; the second entry is
    // then selected instead of leaving the box empty.
    const int at = m_frequency->findData(m_task ? m_task->frequency : u"weekly"_s);
    m_frequency->setCurrentIndex(at < 0 ? 1 : at);
    form->addWidget(new FormField(m_frequency, {.label = u"Repeats"_s, .name = u"taskFrequencyField"_s}, this));
    m_interval =
        new QLineEdit(m_task && m_task->customIntervalDays ? QString::number(*m_task->customIntervalDays) : QString());
    m_interval->setObjectName(u"taskInterval"_s);
    m_interval->setInputMethodHints(Qt::ImhDigitsOnly);
    m_intervalRow =
        new FormField(m_interval, {.label = u"Repeat every (days)"_s, .name = u"taskIntervalField"_s}, this);
    form->addWidget(m_intervalRow);
    m_anchorButton = new DateChoiceButton(u"taskAnchorDate"_s, this);
    m_anchorButton->setBounds(QDate(2020, 1, 1), QDate(2100, 1, 1));
    m_anchorButton->setWording(
        [](const std::optional<QDate> &d) { return d ? DateText::format(*d, DateText::Day) : QString(); });
    m_anchorButton->setDate(m_anchor);
    // m_anchor changes only when the button holds a date, so save() always has the last date
    // chosen, or the starting one if there was none.
    connect(m_anchorButton, &DateChoiceButton::dateChanged, this, [this] {
        if (m_anchorButton->date())
            m_anchor = *m_anchorButton->date();
    });
    form->addWidget(new FormField(m_anchorButton, {.label = u"First due date"_s, .name = u"taskAnchorField"_s}, this));
    if (m_task)
        form->addWidget(plainLabel(u"Changing this date will not move the next scheduled occurrence — it only changes "
                                   u"the interval used the next time the schedule advances."_s,
                                   this, u"subdued"_s));
    form->addStretch(1);
    m_cancel = button(u"Cancel"_s, u"taskCancel"_s, u"text"_s, this);
    m_save = button(m_task ? u"Save"_s : u"Create"_s, u"taskSave"_s, u"filled"_s, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Connected after the frequency was chosen, so that first choice raised no signal here and
    // refreshInterval is called once by hand.
    connect(m_frequency, &QComboBox::currentIndexChanged, this, [this] { refreshInterval(); });
    refreshInterval();
    followNameField(m_name, m_save);
    fitToContent(this);
    DiscardGuard::install(this);
}

void TaskTemplateDialog::setAnchorDate(const QDate &date)
{
    // The stored date follows only if the button accepts the new one, which keeps the date sent
    // and the date shown the same.
    if (m_anchorButton->setDate(date))
        m_anchor = date;
}

void TaskTemplateDialog::refreshInterval()
{
    // The row is hidden, not cleared, so a typed number returns when "custom" is chosen again.
    // save() ignores it for other frequencies.
    m_intervalRow->setVisible(m_frequency->currentData().toString() == "custom"_L1);
}

// The disabled Save button also acts as the lock, since save() returns early while it is disabled.
// Unlocking checks the name again, so a blank one cannot enable it.
void TaskTemplateDialog::setSaving(bool saving)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_frequency, m_interval, m_anchorButton, m_cancel})
        w->setEnabled(!saving);
    m_save->setEnabled(!saving && hasName(m_name));
    m_items->setEditingEnabled(!saving);
}

QCoro::Task<void> TaskTemplateDialog::save()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || !m_save->isEnabled())
        co_return;
    const QString frequency = m_frequency->currentData().toString();
    // Stays empty unless the frequency is "custom", even if the hidden field still holds a number
    // from before.
    std::optional<qint64> days;
    if (frequency == "custom"_L1) {
        // A whole number of days, more than none: "1.5", "0" and "-1" are refused.
        bool whole = false;
        // An empty field, or a number too large for 64 bits, also leaves `whole` false and is
        // refused.
        const qint64 read = m_interval->text().trimmed().toLongLong(&whole);
        if (!whole || read <= 0) {
            SnackBar::show(barAnchor(this), u"Enter how many days this task repeats every."_s, SnackBar::Kind::error,
                           4000);
            co_return;
        }
        days = read;
    }
    // Locked only after the checks, so a refused number leaves the form open for correction.
    setSaving(true);
    QPointer<TaskTemplateDialog> self(this);
    // A new task has no id to send, while an edited one sends its own.
    std::optional<QString> id = m_task ? std::optional<QString>(m_task->id) : std::nullopt;
    // The request must not touch the dialog, which may be deleted while it runs. It therefore
    // captures copies of the fields and a reference to the source itself, and that source has to
    // outlive the request.
    TasksChecklistsSource &source = m_source;
    const QStringList items = m_itemList;
    const QDate anchor = m_anchor;
    const std::function<QCoro::Task<void>()> work = [&source, id, name, items, frequency, anchor, days]() {
        return source.saveTaskTemplate(id, name, items, frequency, anchor, days);
    };
    const bool saved = co_await ScreenAction::run(barAnchor(this), work, caretasks::changeReport());
    // After the wait no member may be used until this test has passed.
    if (!self)
        co_return;
    if (saved)
        accept();
    else
        setSaving(false);
}

// --- checklist template ----------------------------------------------------------------------------

ChecklistTemplateDialog::ChecklistTemplateDialog(std::optional<ChecklistTemplateModel> checklist,
                                                 TasksChecklistsSource &source, QWidget *parent)
    : QDialog(parent)
    , m_checklist(std::move(checklist))
    , m_source(source)
    , m_itemList(m_checklist ? m_checklist->items : QStringList())
{
    setObjectName(u"checklistTemplateDialog"_s);
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *form = dialogFrame(this, m_checklist ? u"Edit Checklist"_s : u"New Checklist"_s, 500, buttons);
    m_name = new QLineEdit(m_checklist ? m_checklist->name : QString());
    m_name->setObjectName(u"checklistName"_s);
    m_name->setPlaceholderText(u"e.g. AM medication round"_s);
    form->addWidget(
        new FormField(m_name, {.label = u"Checklist name"_s, .name = u"checklistNameField"_s, .required = true}, this));
    // As in the task dialog, m_itemList is the list that gets saved, and the editor shows what it
    // is handed back.
    m_items = new ItemListEditor(
        m_itemList,
        [this](const QStringList &items) {
            m_itemList = items;
            m_items->setItems(items);
        },
        {.reorderWarning = m_checklist.has_value()}, this);
    m_items->setObjectName(u"checklistItems"_s);
    form->addWidget(m_items);
    form->addStretch(1);
    m_cancel = button(u"Cancel"_s, u"checklistCancel"_s, u"text"_s, this);
    m_save = button(m_checklist ? u"Save"_s : u"Create"_s, u"checklistSave"_s, u"filled"_s, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    followNameField(m_name, m_save);
    fitToContent(this);
    DiscardGuard::install(this);
}

// The item editor is locked through its own switch rather than setEnabled. Save needs a non-blank
// name again before it is unlocked.
void ChecklistTemplateDialog::setSaving(bool saving)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_cancel})
        w->setEnabled(!saving);
    m_save->setEnabled(!saving && hasName(m_name));
    m_items->setEditingEnabled(!saving);
}

QCoro::Task<void> ChecklistTemplateDialog::save()
{
    const QString name = m_name->text().trimmed();
    // A disabled button means either no name or a save in progress, so this one test also stops a
    // second save.
    if (name.isEmpty() || !m_save->isEnabled())
        co_return;
    setSaving(true);
    QPointer<ChecklistTemplateDialog> self(this);
    std::optional<QString> id = m_checklist ? std::optional<QString>(m_checklist->id) : std::nullopt;
    TasksChecklistsSource &source = m_source;
    const QStringList items = m_itemList;
    // Holds copies and the source, never `this`, so closing the dialog during the save leaves the
    // request intact.
    const std::function<QCoro::Task<void>()> work = [&source, id, name, items]() {
        return source.saveChecklistTemplate(id, name, items);
    };
    const bool saved = co_await ScreenAction::run(barAnchor(this), work, caretasks::changeReport());
    // If the dialog went during the wait, there is nothing left to close or unlock.
    if (!self)
        co_return;
    if (saved)
        accept();
    else
        setSaving(false);
}

// --- assignment ------------------------------------------------------------------------------------

TargetAssignDialog::TargetAssignDialog(const Options &options, QList<ShiftPattern> patterns,
                                       QList<ServiceUserModel> clients, Assign assign, QWidget *parent)
    : QDialog(parent)
    , m_onAssign(std::move(assign))
{
    setObjectName(u"assignDialog"_s);
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *form = dialogFrame(this, u"Assign \""_s + options.name + u'"', 480, buttons);
    form->addWidget(plainLabel(options.intro, this));
    // Each callback stores its own half of the choice and leaves the other as it was; refresh()
    // then passes both to the picker. The dialog's fields, not the picker, are what submit()
    // reads.
    m_picker = new ShiftPatternClientTargetPicker(
        std::move(patterns), std::move(clients), {.summaryPrefix = options.prefix, .hint = options.hint},
        [this](const std::optional<QString> &id) {
            m_shiftPattern = id;
            refresh();
        },
        [this](const std::optional<QString> &id) {
            m_client = id;
            refresh();
        },
        this);
    form->addWidget(m_picker);
    form->addStretch(1);
    m_cancel = button(u"Cancel"_s, u"assignCancel"_s, u"text"_s, this);
    m_assign = button(u"Assign"_s, u"assignConfirm"_s, u"filled"_s, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_assign);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_assign, &QPushButton::clicked, this, [this] { submit(); });
    // Nothing is chosen yet, so this first call leaves Assign disabled.
    refresh();
    fitToContent(this);
}

// Sets all control states from m_shiftPattern, m_client and m_saving. Whoever changes one of the
// three must call this afterwards, or the dialog shows an old state.
void TargetAssignDialog::refresh()
{
    m_picker->setChoice(m_shiftPattern, m_client);
    m_picker->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    // Either target is enough: a client with no shift pattern enables the button. The test is
    // whether an id is present, so an empty string inside the optional would count as chosen.
    m_assign->setEnabled(!m_saving && (m_shiftPattern || m_client));
}

QCoro::Task<void> TargetAssignDialog::submit()
{
    // Repeats the button's own condition, so a call arriving by another route cannot start a
    // second or an empty assignment.
    if (m_saving || !(m_shiftPattern || m_client))
        co_return;
    m_saving = true;
    refresh();
    QPointer<TargetAssignDialog> self(this);
    // The callback and both ids are copied out of the dialog, so the work can finish even if the
    // dialog is deleted first.
    const Assign assign = m_onAssign;
    const std::optional<QString> pattern = m_shiftPattern;
    const std::optional<QString> client = m_client;
    const std::function<QCoro::Task<void>()> work = [assign, pattern, client]() { return assign(pattern, client); };
    const bool done = co_await ScreenAction::run(barAnchor(this), work, caretasks::changeReport());
    if (!self)
        co_return;
    if (done) {
        // m_saving stays true here, so nothing can be submitted again while the dialog closes.
        accept();
        co_return;
    }
    m_saving = false;
    refresh();
}

// --- reopening -------------------------------------------------------------------------------------

RecordReopenDialog::RecordReopenDialog(const QString &title, const QString &context, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"recordReopenDialog"_s);
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *form = dialogFrame(this, u"Reopen this record"_s, 420, buttons);
    form->addWidget(plainLabel(title, this, u"semibold"_s));
    form->addWidget(plainLabel(context, this, u"subdued"_s));
    form->addWidget(plainLabel(u"Reopening unlocks this record so the member of staff can edit it again. It is "
                               u"recorded with your name and this reason against it, and the original sign-off is "
                               u"kept in the reopening log."_s,
                               this));
    m_reason = new QPlainTextEdit();
    m_reason->setObjectName(u"reopen-reason-field"_s);
    // Tab moves on to the buttons instead of typing a tab character into the reason.
    m_reason->setTabChangesFocus(true);
    // Room for three lines of the current font: with a line spacing of 18 this is 70.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 3 + 16);
    form->addWidget(new FormField(m_reason, {.label = u"Why (required)"_s, .name = u"reopenReasonField"_s}, this));
    form->addStretch(1);
    auto *cancel = button(u"Leave it locked"_s, u"reopen-cancel"_s, u"text"_s, this);
    m_confirm = button(u"Reopen and record why"_s, u"reopen-confirm"_s, u"filled"_s, this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    // The field starts empty and its signal has not fired, so the button is disabled by hand until
    // a reason is typed.
    m_confirm->setEnabled(false);
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] { m_confirm->setEnabled(!reason().isEmpty()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!reason().isEmpty())
            accept();
    });
    m_reason->setFocus();
    fitToContent(this);
}

QString RecordReopenDialog::reason() const
{
    // Spaces and line breaks alone count as no reason. The button state, the click handler and
    // ask() all go through here and so agree on that.
    return m_reason->toPlainText().trimmed();
}

QCoro::Task<std::optional<QString>> RecordReopenDialog::ask(QWidget *parent, QString title, QString context)
{
    QPointer<RecordReopenDialog> dialog = new RecordReopenDialog(title, context, parent);
    QString reason;
    // The text is taken while the dialog still exists, so nothing has to be read from it after the
    // wait. `reason` lives in this coroutine's frame, which the handler may write to until the
    // dialog closes.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&reason, dialog] { reason = dialog->reason(); });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    // An accepted dialog with an empty reason is treated like a dismissed one, so a caller that
    // gets a value always has a reason to record.
    if (result != QDialog::Accepted || reason.isEmpty())
        co_return std::nullopt;
    co_return std::optional<QString>(reason);
}

RecordReopenHistorySheet::RecordReopenHistorySheet(TasksChecklistsSource &source, QString recordType, QString recordId,
                                                   QString title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"recordReopenHistory"_s);
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *column = dialogFrame(this, title, 560, buttons);
    column->addWidget(plainLabel(u"Who signed this record off, and every time a manager reopened it — with the "
                                 u"reason they gave."_s,
                                 this, u"subdued"_s));
    m_body = new QWidget(this);
    m_body->setObjectName(u"reopenHistoryBody"_s);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 4, 0, 0);
    // A placeholder that fetch() removes with the rest of the body when its answer arrives.
    body->addWidget(plainLabel(u"Loading…"_s, m_body, u"subdued"_s));
    column->addWidget(m_body);
    column->addStretch(1);
    auto *close = button(u"Close"_s, u"reopenHistoryClose"_s, u"text"_s, this);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    if (parentWidget())
        setMaximumHeight(parentWidget()->window()->height());
    fitToContent(this);
    // Started last, as fetch() fills m_body and resizes the dialog. The task is dropped and runs
    // on by itself; the two strings are moved in so the coroutine owns them.
    fetch(source, std::move(recordType), std::move(recordId));
}

QCoro::Task<void> RecordReopenHistorySheet::fetch(TasksChecklistsSource &source, QString recordType, QString recordId)
{
    QPointer<RecordReopenHistorySheet> self(this);
    const QString log = u"Could not load the reopen history"_s;
    // The id goes first and the type second, the reverse of this method's own parameters. Both are
    // strings, so swapping them would still compile.
    const Partial<QList<RecordReopenEntry>> entries =
        co_await attempt(source.fetchRecordReopens(recordId, recordType), log);
    if (!self)
        co_return;
    auto *layout = qobject_cast<QVBoxLayout *>(m_body->layout());
    // takeAt hands over the layout item but not its widget, so both are deleted. Deleting a null
    // widget, as for a spacer, does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A failed load has its own text and must not fall through to the empty case, which would
    // claim the record was never reopened.
    if (!entries) {
        auto *error = plainLabel(u"The reopen history could not be loaded, so this is not a record of what happened. "
                                 u"Close and try again."_s,
                                 m_body, u"error"_s);
        error->setObjectName(u"reopenHistoryError"_s);
        layout->addWidget(error);
        co_return;
    }
    if (entries.get()->isEmpty()) {
        layout->addWidget(plainLabel(u"This record has never been reopened."_s, m_body));
        co_return;
    }
    for (qsizetype i = 0; i < entries.get()->size(); ++i) {
        // Lines go between entries and not before the first, so three entries get two.
        if (i > 0) {
            auto *line = dividerLine(m_body);
            layout->addWidget(line);
        }
        const ReopenEntryLines lines = reopenEntryLines(entries.get()->at(i));
        layout->addWidget(plainLabel(lines.heading, m_body, u"semibold"_s));
        layout->addWidget(plainLabel(lines.reason, m_body));
        layout->addWidget(plainLabel(lines.signOff, m_body, u"subdued"_s));
    }
    // The first fit measured only the loading text, so the height is worked out again now that the
    // entries are in.
    fitToContent(this);
}

QStringList RecordReopenHistorySheet::shownTexts() const
{
    QStringList out;
    // Looks only at labels placed directly in the body, in the order they were added. Until the
    // answer arrives this returns the loading text.
    for (const QLabel *label : m_body->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        out << label->text();
    return out;
}

// --- date range ------------------------------------------------------------------------------------

DateRangeDialog::DateRangeDialog(std::pair<QDate, QDate> range, QDate earliest, QDate latest, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"dateRangeDialog"_s);
    QHBoxLayout *buttons = nullptr;
    QVBoxLayout *form = dialogFrame(this, u"Choose dates"_s, 360, buttons);
    m_start = new UkDateEdit(range.first);
    m_start->setObjectName(u"rangeStart"_s);
    m_end = new UkDateEdit(range.second);
    m_end->setObjectName(u"rangeEnd"_s);
    for (QDateEdit *edit : {m_start, m_end}) {
        // A starting date outside these bounds is moved to the nearer one by the edit, so range()
        // can differ from what was passed in.
        edit->setDateRange(earliest, latest);
        edit->setCalendarPopup(true);
    }
    form->addWidget(new FormField(m_start, {.label = u"First date"_s, .name = u"rangeStartField"_s}, this));
    form->addWidget(new FormField(m_end, {.label = u"Last date"_s, .name = u"rangeEndField"_s}, this));
    form->addStretch(1);
    auto *cancel = button(u"Cancel"_s, u"rangeCancel"_s, u"text"_s, this);
    auto *ok = button(u"Show"_s, u"rangeOk"_s, u"filled"_s, this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    fitToContent(this);
}

std::pair<QDate, QDate> DateRangeDialog::range() const
{
    return {m_start->date(), m_end->date()};
}

// The bounds set in the constructor still apply to both dates.
void DateRangeDialog::setRange(const QDate &start, const QDate &end)
{
    m_start->setDate(start);
    m_end->setDate(end);
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>> DateRangeDialog::ask(QWidget *parent, std::pair<QDate, QDate> range,
                                                                         QDate earliest, QDate latest)
{
    QPointer<DateRangeDialog> dialog = new DateRangeDialog(range, earliest, latest, parent);
    std::optional<std::pair<QDate, QDate>> picked;
    // As with the reopen reason, the dates are read on acceptance, while the dialog is sure to
    // exist.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&picked, dialog] { picked = dialog->range(); });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}
