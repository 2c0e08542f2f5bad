/*
 * Holds the modal dialogs of the notifications register: raising a notification, recording a
 * filing, giving a one-field answer, reading a pre-filled form and opening a candour record. The
 * four that return something share one path: ask() opens the dialog, a handler on accepted copies
 * the answer into a local of the coroutine, and Cancel yields nullopt. The dialogs only collect
 * input; nothing here saves it, and the one request made is the suggestions lookup in pickNote().
 * The form dialog has no answer and just shows and copies text.
 */
#include "app/ui/screens/compliance_registers/notification_dialogs.h"

#include "app/base/app_clock.h"
#include "app/services/core/care_notes/handover_note_display.h"
#include "app/services/core/compliance_registers/notification_register.h"
#include "app/services/core/date_text.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/ui/screens/compliance_registers/notifications_register_source.h"
#include "app/ui/widgets/discard_guard.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/date_picker_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_buttons.h"
#include "app/ui/widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Plain text matters because these labels also carry data, such as notification names and form
// values, which must not be read as markup. An empty role or name is not set at all.
QLabel *dialogText(const QString &text, const QString &role, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return dialogText(text, u"semibold"_s, parent);
}

/// Cancel and the confirm button at the foot of a dialog; Cancel rejects.
QPushButton *addButtons(QDialog *dialog, QVBoxLayout *layout, const QString &confirmLabel, const QString &stem)
{
    // The stem gives the object names, so "recordFilingDialog" yields "recordFilingDialogCancel"
    // and "recordFilingDialogConfirm". Each caller connects the returned button itself, because
    // SingleFieldDialog has to check its text before it accepts while the others accept straight
    // away.
    return DialogButtons::add(layout, dialog,
                              {.confirmText = confirmLabel,
                               .cancelName = stem + u"Cancel"_s,
                               .confirmName = stem + u"Confirm"_s,
                               .confirmOnEnter = true})
        .confirm;
}

/// The multi-line box of a dialog, `lines` tall.
QPlainTextEdit *multiLine(int lines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    // Tab moves to the next field instead of typing a tab, so the dialog can be worked from the
    // keyboard.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // At a line spacing of 17 pixels, three lines give 17 * 3 + 18 = 69 pixels.
    edit->setFixedHeight(line * lines + 18);
    return edit;
}

} // namespace

// --- raise ---------------------------------------------------------------------------------------

RaiseNotificationDialog::RaiseNotificationDialog(NotificationsRegisterSource &source, QList<HandoverNoteModel> notes,
                                                 QWidget *parent)
    : QDialog(parent)
    , m_source(source)
    , m_notes(std::move(notes))
    , m_chosenType(notifications::notificationTypeOptions().first().key)
{
    // The initialiser above calls first() on the built-in types, so that list must not be empty.
    setObjectName(u"raiseNotificationDialog"_s);
    setWindowTitle(u"Raise a notification"_s);
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogText(u"Raise a notification"_s, u"dialogTitle"_s, this));
    layout->addWidget(dialogText(u"You choose what this is reportable as. Tavrin tracks the deadline and keeps the "
                                 u"record; it does not notify any authority."_s,
                                 u"note"_s, this));
    // Without notes the picker is not created, and pickNote() tests for that before it uses the
    // box.
    if (!m_notes.isEmpty()) {
        layout->addWidget(caption(u"From a care note (optional)"_s, this));
        m_noteBox = new QComboBox(this);
        m_noteBox->setObjectName(u"raiseNotificationDialogNote"_s);
        // This entry carries an empty id, which the handler below turns into nullopt.
        m_noteBox->addItem(u"Not from a note"_s, QString());
        for (const HandoverNoteModel &note : std::as_const(m_notes))
            m_noteBox->addItem(HandoverNoteDisplay::typeLabelForNote(note) + u" · "_s
                                   + DateText::format(note.createdAt.toLocalTime(), DateText::DayMonthPadded),
                               note.id);
        // activated fires when the user chooses an entry, not when code does, so setCurrentIndex()
        // in pickNote() does not start a second pick. currentIndexChanged would.
        connect(m_noteBox, &QComboBox::activated, this, [this](int index) {
            const QString id = m_noteBox->itemData(index).toString();
            pickNote(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        layout->addWidget(m_noteBox);
    }
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"raiseNotificationDialogLoading"_s);
    m_progress->setProperty("role", u"thinProgress"_s);
    // A range of 0 to 0 makes Qt draw a busy bar with no percentage; refresh() shows it while
    // m_loading is set.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    layout->addWidget(m_progress);
    m_hint = dialogText(u"What this note might need reporting as. These are suggestions, not a decision."_s, u"note"_s,
                        this, u"raiseNotificationDialogHint"_s);
    layout->addWidget(m_hint);
    layout->addWidget(caption(u"Notification type"_s, this));
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(u"raiseNotificationDialogType"_s);
    // Sizes the box by a minimum length instead of its longest entry, so refilling it with long
    // suggestion labels does not widen the dialog.
    m_typeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_typeBox->setMinimumContentsLength(30);
    // activated is needed here too: refresh() clears and refills this very box, and
    // currentIndexChanged would run the handler again in the middle and overwrite m_chosenType.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        m_chosenType = m_typeBox->itemData(index).toString();
        refresh();
    });
    layout->addWidget(m_typeBox);
    m_basis = dialogText(QString(), u"italicNote"_s, this, u"raiseNotificationDialogBasis"_s);
    layout->addWidget(m_basis);
    layout->addWidget(caption(u"What happened (optional)"_s, this));
    m_description = multiLine(3, this);
    m_description->setObjectName(u"raiseNotificationDialogDescription"_s);
    layout->addWidget(m_description);
    layout->addWidget(dialogText(
        u"Copied into the pre-filled form. A note's own fields are carried over automatically."_s, u"note"_s, this));
    QPushButton *raise = addButtons(this, layout, u"Raise"_s, u"raiseNotificationDialog"_s);
    // Replaces the name ending in "Confirm" that addButtons() gave the button.
    raise->setObjectName(u"raiseNotificationDialogRaise"_s);
    connect(raise, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the type box for the first time and sets what is visible, so it has to follow the
    // creation of the widgets it touches.
    refresh();
}

RaiseNotificationDialog::~RaiseNotificationDialog() = default;

// Suggestions replace the built-in types rather than adding to them, and only when at least one
// came back. Otherwise the built-in list is offered, with no basis text.
QList<RaiseNotificationDialog::Option> RaiseNotificationDialog::options() const
{
    QList<Option> out;
    if (m_suggestions && !m_suggestions->suggestedTypes.isEmpty()) {
        for (const NotificationSuggestion &s : m_suggestions->suggestedTypes)
            out << Option{s.notificationType, s.label, s.basis};
        return out;
    }
    for (const notifications::NotificationTypeOption &o : notifications::notificationTypeOptions())
        out << Option{o.key, o.label, QString()};
    return out;
}

// Keeps the chosen type if it is on offer, else falls back to the first one offered. If the chosen
// key is X and the list becomes A, B, the result is A, while m_chosenType still holds X and counts
// again if a later list has it.
QString RaiseNotificationDialog::effectiveType() const
{
    const QList<Option> all = options();
    for (const Option &o : all)
        if (o.key == m_chosenType)
            return o.key;
    return all.isEmpty() ? QString() : all.first().key;
}

// Redraws from the members, so handlers change the state first and call this last. The effective
// type is worked out before the box is cleared and is then selected by key, since positions differ
// between the two lists. With nothing on offer findData() gives -1 and no entry is selected.
void RaiseNotificationDialog::refresh()
{
    const QList<Option> all = options();
    const QString effective = effectiveType();
    m_typeBox->clear();
    QString basis;
    for (const Option &o : all) {
        m_typeBox->addItem(o.label, o.key);
        if (o.key == effective)
            basis = o.basis;
    }
    m_typeBox->setCurrentIndex(m_typeBox->findData(effective));
    m_basis->setText(basis);
    m_basis->setVisible(!basis.isEmpty());
    m_progress->setVisible(m_loading);
    m_hint->setVisible(m_suggestions.has_value());
}

QCoro::Task<void> RaiseNotificationDialog::pickNote(std::optional<QString> noteId)
{
    // The old suggestions go at once, so the built-in types show while the new answer is on its
    // way.
    m_noteId = noteId;
    m_suggestions.reset();
    // Numbers each pick. If note A is pick 1 and note B pick 2, A's late answer finds 1 != 2 and
    // is dropped. Choosing no note counts as a pick too, so an answer still pending cannot bring
    // its suggestions back.
    const quint64 generation = ++m_pickGeneration;
    m_loading = noteId.has_value();
    // findData() returns -1 for an id that is not in the list; max() turns that into 0, the entry
    // for no note.
    if (m_noteBox)
        m_noteBox->setCurrentIndex(std::max(0, m_noteBox->findData(noteId.value_or(QString()))));
    refresh();
    if (!noteId)
        co_return;
    // The dialog may be deleted during the wait, so `self` has to be tested first below: the
    // visibility and generation checks both read the dialog.
    QPointer<RaiseNotificationDialog> self(this);
    NotificationsRegisterSource &source = m_source;
    // Suggestions are a help, not a need: unread, the built-in types stay offered.
    const Partial<NotificationSuggestions> answer =
        co_await attempt(source.suggestionsForNote(*noteId), u"Could not read the suggestions for a note"_s);
    // An answer for a note that is no longer the chosen one is dropped.
    if (!self || !isVisible() || generation != m_pickGeneration)
        co_return;
    // Reached by the latest pick alone. A dropped answer leaves the flag as it is, because it then
    // belongs to the newer pick.
    m_loading = false;
    // A failed read leaves m_suggestions unset, so options() falls back to the built-in types. A
    // non-empty answer moves the choice to its first type, whatever was chosen while waiting.
    if (answer) {
        m_suggestions = answer.value();
        if (!m_suggestions->suggestedTypes.isEmpty())
            m_chosenType = m_suggestions->suggestedTypes.first().notificationType;
    }
    refresh();
}

RaiseNotificationResult RaiseNotificationDialog::result() const
{
    RaiseNotificationResult out;
    // Uses effectiveType() and not m_chosenType, so the draft holds the entry that the box shows.
    out.draft.notificationType = effectiveType();
    // A description of nothing but spaces counts as none, and the field stays unset.
    const QString description = m_description->toPlainText().trimmed();
    if (!description.isEmpty())
        out.draft.description = description;
    out.noteId = m_noteId;
    return out;
}

QCoro::Task<std::optional<RaiseNotificationResult>>
RaiseNotificationDialog::ask(NotificationsRegisterSource &source, QList<HandoverNoteModel> notes, QWidget *parent)
{
    QPointer<RaiseNotificationDialog> dialog = new RaiseNotificationDialog(source, std::move(notes), parent);
    std::optional<RaiseNotificationResult> picked;
    // The answer is read in the accepted handler, while the dialog still exists, so nothing
    // depends on it outliving the await. Capturing `picked` by reference works because it lives in
    // the coroutine's frame, which is suspended but intact while the dialog is open.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&picked, dialog] { picked = dialog->result(); });
    const int code = co_await DialogAwait::openAndAwait(dialog.data());
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}

// --- filing --------------------------------------------------------------------------------------

RecordFilingDialog::RecordFilingDialog(const RegulatoryNotification &notification, QWidget *parent)
    : QDialog(parent)
    , m_filedAt(AppClock::nowUtc())
{
    // The initialiser sets the filing time to now, so accepting without pressing Change records
    // the moment the dialog was made.
    setObjectName(u"recordFilingDialog"_s);
    setWindowTitle(u"Record that this was filed"_s);
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogText(u"Record that this was filed"_s, u"dialogTitle"_s, this));
    layout->addWidget(dialogText(u"This records that you filed \""_s + notification.label + u"\" with "_s
                                     + notifications::authorityLabel(notification.authority)
                                     + u" yourself. Tavrin does not send it."_s,
                                 u"note"_s, this));
    layout->addWidget(caption(u"How you filed it"_s, this));
    m_channel = new QComboBox(this);
    m_channel->setObjectName(u"recordFilingDialogChannel"_s);
    // The label is shown and the key is stored as item data; result() returns the key, for
    // instance "portal".
    for (const QString &key : {u"portal"_s, u"email_form"_s, u"online_form"_s, u"telephone"_s})
        m_channel->addItem(notifications::submissionChannelLabel(key), key);
    layout->addWidget(m_channel);
    layout->addWidget(caption(u"Authority reference (optional)"_s, this));
    m_reference = new QLineEdit(this);
    m_reference->setObjectName(u"recordFilingDialogReference"_s);
    layout->addWidget(m_reference);
    layout->addWidget(dialogText(u"The receipt or case number the authority gave you"_s, u"note"_s, this));
    auto *row = new QHBoxLayout();
    m_filedOn = dialogText(QString(), QString(), this, u"recordFilingDialogFiledOn"_s);
    row->addWidget(m_filedOn, 1);
    auto *changeButton = new QPushButton(u"Change"_s, this);
    changeButton->setObjectName(u"recordFilingDialogChange"_s);
    changeButton->setProperty("variant", u"text"_s);
    // Push buttons in a QDialog answer to Enter by default. Turning that off keeps Enter from
    // opening the date picker instead of confirming.
    changeButton->setAutoDefault(false);
    connect(changeButton, &QPushButton::clicked, this, &RecordFilingDialog::change);
    row->addWidget(changeButton);
    layout->addLayout(row);
    QPushButton *confirm = addButtons(this, layout, u"Record filing"_s, u"recordFilingDialog"_s);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void RecordFilingDialog::refresh()
{
    // m_filedAt is an instant and is shown as its UK day: 23:30 UTC on 30 June reads as 1 July in
    // summer time.
    m_filedOn->setText(u"Filed on "_s + DateText::format(ukWallClockOf(m_filedAt).date(), DateText::Day));
}

void RecordFilingDialog::setFiledDay(const QDate &ukDay)
{
    // The picker gives just a day, so it is turned back into an instant with the help of the
    // current time. The label is then redrawn from that instant, not from the day picked.
    m_filedAt = notificationregister::pickedDayInstant(ukDay, AppClock::nowUtc());
    refresh();
}

void RecordFilingDialog::change()
{
    // The limits are worked out afresh at each press, so they follow the clock while the dialog
    // stays open. The picker opens on the same UK day that the label shows.
    const notificationregister::DaySpan span = notificationregister::pickableDays(AppClock::nowUtc());
    auto *picker = new DatePickerDialog({.objectName = u"recordFilingDatePicker"_s,
                                         .title = u"When was this filed with the authority?"_s,
                                         .initial = ukWallClockOf(m_filedAt).date(),
                                         .minimum = span.first,
                                         .maximum = span.last},
                                        this);
    // Without this, closed pickers would pile up as children of the dialog until it is destroyed.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &DatePickerDialog::picked, this, &RecordFilingDialog::setFiledDay);
    // open() returns at once, so the chosen day arrives later through the picked signal; without
    // that signal m_filedAt stays as it was.
    picker->open();
}

FilingResult RecordFilingDialog::result() const
{
    // Filled by position: channel key, instant, reference. The reference goes out as typed, and an
    // empty box gives an empty string.
    return {m_channel->currentData().toString(), m_filedAt, m_reference->text()};
}

QCoro::Task<std::optional<FilingResult>> RecordFilingDialog::ask(const RegulatoryNotification &notification,
                                                                 QWidget *parent)
{
    // `notification` is a reference, read only while the dialog is being built and so before the
    // first suspension. Using it after the await would need a copy, since the caller's object may
    // be gone by then.
    QPointer<RecordFilingDialog> dialog = new RecordFilingDialog(notification, parent);
    std::optional<FilingResult> picked;
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&picked, dialog] { picked = dialog->result(); });
    const int code = co_await DialogAwait::openAndAwait(dialog.data());
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}

// --- one field -----------------------------------------------------------------------------------

SingleFieldDialog::Config SingleFieldDialog::acknowledgement()
{
    // Not required, so confirm() accepts an empty box and has no use for a missing-answer message.
    return {.title = u"Authority acknowledged"_s,
            .explanation = u"The authority confirmed it received this. Record its reference if it gave one."_s,
            .fieldLabel = u"Authority reference (optional)"_s,
            .confirmLabel = u"Record acknowledgement"_s,
            .required = false,
            .missingMessage = {}};
}

SingleFieldDialog::Config SingleFieldDialog::notReportable()
{
    // `required` does two jobs: it makes the constructor use the multi-line box, and it makes
    // confirm() refuse an empty answer with missingMessage.
    return {.title = u"Record a decision not to report"_s,
            .explanation = u"A decision not to notify is corroborated by nothing unless somebody wrote down why at "
                           u"the time, and it is exactly what gets asked about afterwards."_s,
            .fieldLabel = u"Why this is not reportable"_s,
            .confirmLabel = u"Record the decision"_s,
            .required = true,
            .missingMessage = u"Recording a decision not to report requires a reason."_s};
}

SingleFieldDialog::SingleFieldDialog(Config config, QWidget *parent) : QDialog(parent), m_config(std::move(config))
{
    setObjectName(u"singleFieldDialog"_s);
    // The body reads m_config, because `config` was moved from in the initialiser.
    setWindowTitle(m_config.title);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogText(m_config.title, u"dialogTitle"_s, this));
    layout->addWidget(dialogText(m_config.explanation, u"note"_s, this));
    layout->addWidget(caption(m_config.fieldLabel, this));
    // Just one of the two inputs is made, and confirm() tells which by testing m_text. Both carry
    // the same object name, so a lookup by name works for either form.
    if (m_config.required) {
        m_text = multiLine(3, this);
        m_text->setObjectName(u"singleFieldDialogField"_s);
        layout->addWidget(m_text);
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(u"singleFieldDialogField"_s);
        layout->addWidget(m_line);
    }
    m_error = dialogText(QString(), u"fieldError"_s, this, u"singleFieldDialogError"_s);
    m_error->hide();
    layout->addWidget(m_error);
    QPushButton *confirmButton = addButtons(this, layout, m_config.confirmLabel, u"singleFieldDialog"_s);
    // Goes through confirm() and not straight to accept(), so a required answer can be refused and
    // the dialog kept open.
    connect(confirmButton, &QPushButton::clicked, this, &SingleFieldDialog::confirm);
}

void SingleFieldDialog::confirm()
{
    // Trimmed first, so a few spaces count as empty: refused when an answer is required, taken as
    // an empty answer when it is not.
    const QString text = (m_text ? m_text->toPlainText() : m_line->text()).trimmed();
    if (!m_config.required || !text.isEmpty()) {
        // Has to be set before accept(), which emits accepted: the handler in ask() reads answer()
        // at that moment.
        m_answer = text;
        accept();
        return;
    }
    m_error->setText(m_config.missingMessage);
    m_error->show();
}

QString SingleFieldDialog::errorText() const
{
    // Empty until a confirm has been refused. isVisibleTo() judges the label relative to the
    // dialog, so this works even when the dialog itself is not on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QCoro::Task<std::optional<QString>> SingleFieldDialog::ask(Config config, QWidget *parent)
{
    // Two results look alike but differ: Cancel gives nullopt, while confirming an optional field
    // left blank gives a string that is present but empty. Callers have to tell them apart.
    QPointer<SingleFieldDialog> dialog = new SingleFieldDialog(std::move(config), parent);
    std::optional<QString> answer;
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&answer, dialog] { answer = dialog->answer(); });
    const int code = co_await DialogAwait::openAndAwait(dialog.data());
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return answer;
}

// --- pre-filled form -----------------------------------------------------------------------------

PrefilledFormDialog::PrefilledFormDialog(PrefilledNotificationForm form, QWidget *parent)
    : QDialog(parent)
    , m_form(std::move(form))
{
    setObjectName(u"prefilledFormDialog"_s);
    // Reads the stored m_form, which the dialog keeps because copyAll() needs it after the labels
    // are built.
    setWindowTitle(m_form.formName);
    setMinimumWidth(540);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogText(m_form.formName, u"dialogTitle"_s, this));
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area, so the labels wrap to the dialog as it
    // is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->addWidget(dialogText(m_form.channelGuidance, u"note"_s, content));
    // The index goes into the object names, so the first field is "prefilledFormLabel0" with
    // "prefilledFormValue0".
    for (qsizetype i = 0; i < m_form.fields.size(); ++i) {
        const NotificationFormField &field = m_form.fields.at(i);
        column->addSpacing(6);
        // With the source "care note" the caption ends in " · from the care note"; with no source
        // it is the label alone.
        column->addWidget(
            dialogText(field.label + (field.source.isEmpty() ? QString() : u" · from the "_s + field.source), u"note"_s,
                       content, u"prefilledFormLabel"_s + QString::number(i)));
        // An absent value reads "Not recorded". One that is present but empty shows as blank,
        // since value_or() tests only for presence.
        QLabel *value = dialogText(field.value.value_or(u"Not recorded"_s), QString(), content,
                                   u"prefilledFormValue"_s + QString::number(i));
        // Lets a single answer be selected and copied by hand, where the button below takes the
        // whole form.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(value);
    }
    column->addSpacing(8);
    column->addWidget(dialogText(m_form.filingNotice, u"errorNote"_s, content, u"prefilledFormNotice"_s));
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *copy = new QPushButton(u"Copy all"_s, this);
    copy->setObjectName(u"prefilledFormDialogCopy"_s);
    copy->setProperty("variant", u"text"_s);
    // Leaves Close as the button that Enter presses.
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &PrefilledFormDialog::copyAll);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"prefilledFormDialogClose"_s);
    close->setProperty("variant", u"filled"_s);
    // Accepting or rejecting makes no difference to the caller, as show() ignores the result code.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(copy);
    row->addWidget(close);
    layout->addLayout(row);
    resize(600, 560);
}

void PrefilledFormDialog::copyAll()
{
    // The text is made from the form itself and not from the labels, so changing how the fields
    // are displayed does not change what is pasted.
    QApplication::clipboard()->setText(m_form.asPlainText());
    SnackBar::show(this, u"Copied. Paste it into the form."_s, SnackBar::Kind::neutral, 4000);
}

QCoro::Task<void> PrefilledFormDialog::show(PrefilledNotificationForm form, QWidget *parent)
{
    // The form is moved into the dialog, so the caller need not keep it, and the task finishes
    // when the dialog does.
    co_await DialogAwait::openAndAwait(new PrefilledFormDialog(std::move(form), parent));
}

// --- duty of candour -----------------------------------------------------------------------------

CandourCreateDialog::CandourCreateDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"regnotif-candour-dialog"_s);
    setWindowTitle(u"Open a duty-of-candour record"_s);
    setMinimumWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialogText(u"Open a duty-of-candour record"_s, u"dialogTitle"_s, this));
    layout->addWidget(dialogText(u"Regulation 20 is a duty owed to the relevant person, not to a regulator. This "
                                 u"records the steps you took; it does not notify anybody and it does not write the "
                                 u"letter."_s,
                                 u"note"_s, this, u"regnotif-candour-explanation"_s));
    layout->addWidget(caption(u"Relevant person"_s, this));
    m_person = new QLineEdit(this);
    m_person->setObjectName(u"regnotif-candour-person"_s);
    layout->addWidget(m_person);
    layout->addWidget(caption(u"Their relationship to the person using the service"_s, this));
    m_relationship = new QLineEdit(this);
    m_relationship->setObjectName(u"regnotif-candour-relationship"_s);
    layout->addWidget(m_relationship);
    // Starts unticked, so an incident is marked notifiable only when the user says so.
    m_notifiable = new QCheckBox(u"This is a notifiable safety incident"_s, this);
    m_notifiable->setObjectName(u"regnotif-candour-notifiable"_s);
    layout->addWidget(m_notifiable);
    layout->addWidget(dialogText(u"Your judgement, not a calculation. Only records marked this way appear on the "
                                 u"outstanding board."_s,
                                 u"note"_s, this));
    // The stem ends in a hyphen here, so addButtons() names the button "regnotif-candour-Confirm";
    // the next line puts the lower-case form in its place, while the other button keeps
    // "regnotif-candour-Cancel".
    QPushButton *confirm = addButtons(this, layout, u"Open the record"_s, u"regnotif-candour-"_s);
    confirm->setObjectName(u"regnotif-candour-confirm"_s);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Installed once the fields and buttons are in place; the other dialogs here go without it.
    DiscardGuard::install(this);
}

DutyOfCandourDraft CandourCreateDialog::draft() const
{
    // Turns an empty or all-space box into nullopt, so the draft can tell "not given" from a real
    // entry.
    const auto optionalText = [](const QLineEdit *edit) {
        const QString text = edit->text().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    // Filled by position. Person and relationship have the same type, so swapping them would still
    // compile and put each under the other's heading.
    return {m_notifiable->isChecked(), optionalText(m_person), optionalText(m_relationship)};
}

QCoro::Task<std::optional<DutyOfCandourDraft>> CandourCreateDialog::ask(QWidget *parent)
{
    QPointer<CandourCreateDialog> dialog = new CandourCreateDialog(parent);
    std::optional<DutyOfCandourDraft> picked;
    // The draft is copied when the dialog is accepted, as in the other ask() functions, so the
    // fields are read while they still exist.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&picked, dialog] { picked = dialog->draft(); });
    const int code = co_await DialogAwait::openAndAwait(dialog.data());
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}
