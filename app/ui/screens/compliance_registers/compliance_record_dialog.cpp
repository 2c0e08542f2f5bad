/*
 * Builds the form for one compliance record and runs its save as a coroutine. Without a record it
 * creates one; with one it first asks for a reason and then sends a superseding record. Field
 * signals lead to refreshSave and refreshExpiry, which work out the button and the expiry wording
 * afresh from the widgets. The shared state is m_saving: setSaving changes it, and canSave, reject
 * and refreshExpiry read it. The source is held by reference, so it must outlive the dialog and a
 * save still running.
 */
#include "app/ui/screens/compliance_registers/compliance_record_dialog.h"

#include "app/base/app_clock.h"
#include "app/services/core/compliance_registers/compliance_register_display.h"
#include "app/services/core/date_text.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_buttons.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/discard_guard.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QLabel *fieldCaption(const QString &text, QWidget *parent, bool required = false)
{
    auto *label = new QLabel(FormField::captionText(text, required), parent);
    // Plain text stops QLabel from guessing that a caption holds markup and rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"semibold"_s);
    return label;
}

} // namespace

ComplianceRecordDialog::ComplianceRecordDialog(std::optional<ComplianceRecordModel> record, QList<EmployeeModel> staff,
                                               ComplianceRegistersSource &source, QWidget *parent)
    : QDialog(parent)
    , m_record(std::move(record))
    , m_staff(std::move(staff))
    , m_source(source)
{
    setObjectName(u"complianceRecordDialog"_s);
    const bool editing = m_record.has_value();
    setWindowTitle(editing ? u"Edit Compliance Record"_s : u"New Compliance Record"_s);
    if (m_record)
        m_staffId = m_record->staffId();
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setProperty("role", u"dialogTitle"_s);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);

    form->addWidget(fieldCaption(u"Employee"_s, content, true));
    m_employee = new QComboBox(content);
    m_employee->setObjectName(u"crEmployee"_s);
    for (const EmployeeModel &e : std::as_const(m_staff))
        m_employee->addItem(e.name(), e.id());
    // The id comes from the record, not from the list. If that person is not in the staff list,
    // findData gives -1 and the box shows nothing, yet m_staffId keeps the record's id until
    // another employee is picked.
    m_employee->setCurrentIndex(m_staffId ? m_employee->findData(*m_staffId) : -1);
    // QComboBox emits activated only for a choice by the user, so setting the index in code never
    // overwrites m_staffId.
    connect(m_employee, &QComboBox::activated, this, [this](int index) {
        m_staffId = m_employee->itemData(index).toString();
        refreshSave();
    });
    form->addWidget(m_employee);

    form->addWidget(fieldCaption(u"Type"_s, content));
    m_type = new QComboBox(content);
    m_type->setObjectName(u"crType"_s);
    const std::optional<ComplianceRecordType> current =
        m_record ? std::optional<ComplianceRecordType>(m_record->type()) : std::nullopt;
    for (const ComplianceRecordType &kind : complianceregister::offeredKinds(current))
        m_type->addItem(ComplianceDisplay::typeLabel(kind), kind.wire());
    // findData gives -1 for a kind that is not in the list; std::max turns that into 0, so the
    // first entry is selected rather than none.
    m_type->setCurrentIndex(current ? std::max(0, m_type->findData(current->wire())) : 0);
    // Connected only after the index is set: refreshExpiry uses m_expiry and m_clearExpiry, which
    // are not built yet at this point.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { refreshExpiry(); });
    form->addWidget(m_type);

    form->addWidget(fieldCaption(u"Name / Label"_s, content, true));
    m_name = new QLineEdit(m_record ? m_record->name() : QString(), content);
    m_name->setObjectName(u"crName"_s);
    connect(m_name, &QLineEdit::textChanged, this, [this] { refreshSave(); });
    form->addWidget(m_name);

    form->addWidget(fieldCaption(u"Reference Number (optional)"_s, content));
    m_reference = new QLineEdit(m_record ? m_record->referenceNumber() : QString(), content);
    m_reference->setObjectName(u"crReference"_s);
    form->addWidget(m_reference);

    // The pickers reach far enough to hold the record's own dates.
    const QDate today = AppClock::today();
    // A new record, or one whose issue date is invalid, starts at today.
    const QDate issued = m_record && m_record->issueDate().isValid() ? m_record->issueDate().date() : today;
    form->addWidget(fieldCaption(u"Issue Date"_s, content));
    m_issue = new DateChoiceButton(u"crIssue"_s, content);
    m_issue->setIcon(ShellIcons::icon(u"calendar_month"_s, ShellTheme::current().subdued, 18));
    m_issue->setBounds(pickerBounds(today, 3650, 365, issued, issued));
    m_issue->setWording(
        [](const std::optional<QDate> &d) { return d ? DateText::format(*d, DateText::LongDayPadded) : QString(); });
    m_issue->setDate(issued);
    form->addWidget(m_issue);

    form->addWidget(fieldCaption(u"Expiry Date"_s, content));
    auto *expiryRow = new QHBoxLayout();
    m_expiry = new DateChoiceButton(u"crExpiry"_s, content);
    m_expiry->setIcon(ShellIcons::icon(u"timer_off"_s, ShellTheme::current().subdued, 18));
    // Unlike the issue date, a missing expiry stays empty instead of becoming today, because "no
    // expiry" is a value the record can hold.
    const std::optional<QDate> expires =
        m_record && m_record->expiryDate() ? std::optional<QDate>(m_record->expiryDate()->date()) : std::nullopt;
    m_expiry->setBounds(pickerBounds(today, 3650, 3650, expires, expires));
    m_expiry->setFallback(today);
    m_expiry->setDate(expires);
    // Picking or removing a date changes whether the clear button shows. The connection follows
    // setDate because m_clearExpiry does not exist until the next lines.
    connect(m_expiry, &DateChoiceButton::dateChanged, this, [this] { refreshExpiry(); });
    expiryRow->addWidget(m_expiry, 1);
    m_clearExpiry = new QPushButton(content);
    m_clearExpiry->setObjectName(u"crExpiryClear"_s);
    m_clearExpiry->setIcon(ShellIcons::icon(u"close"_s, ShellTheme::current().subdued, 18));
    m_clearExpiry->setToolTip(u"Remove the expiry date"_s);
    m_clearExpiry->setProperty("variant", u"text"_s);
    // Push buttons in a QDialog are auto-default, so Enter in a text field could otherwise press
    // this one and drop the expiry date.
    m_clearExpiry->setAutoDefault(false);
    connect(m_clearExpiry, &QPushButton::clicked, this, [this] { m_expiry->setDate(std::nullopt); });
    expiryRow->addWidget(m_clearExpiry);
    form->addLayout(expiryRow);

    form->addWidget(fieldCaption(u"Notes (optional)"_s, content));
    m_notes = new QPlainTextEdit(m_record ? m_record->notes() : QString(), content);
    m_notes->setObjectName(u"crNotes"_s);
    // Tab moves on to the next field instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for two lines plus 18 pixels: a line spacing of 16 gives a height of 50.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 18);
    form->addWidget(m_notes);
    form->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    const DialogButtons buttons =
        DialogButtons::add(outer, this, {.cancelName = u"crCancel"_s, .confirmName = u"crSave"_s});
    m_cancel = buttons.cancel;
    m_save = buttons.confirm;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    // The width follows the parent's window with 128 pixels to spare, kept within 320 to 500: a
    // window of 600 gives 472, one of 1000 gives 500 and one of 400 gives 320. It is set before
    // resize, which then changes only the height.
    if (parent)
        setFixedWidth(std::clamp(parent->window()->width() - 128, 320, 500));
    resize(width(), 620);
    refreshExpiry();
    refreshSave();
    DiscardGuard::install(this); // what the dialog opened with is the unchanged state
}

// Sets the text for an empty expiry from the chosen kind and shows the clear button only when
// there is a date to clear and no save is running. A recorded date is shown even for a kind that
// never expires.
void ComplianceRecordDialog::refreshExpiry()
{
    const bool neverExpires =
        complianceregister::kindNeverExpires(ComplianceRecordType::fromWire(m_type->currentData().toString()));
    // neverExpires is captured by value because the button keeps the wording after this call
    // returns; a change of kind therefore needs a new wording.
    m_expiry->setWording([neverExpires](const std::optional<QDate> &d) {
        if (d)
            return DateText::format(*d, DateText::LongDayPadded);
        return neverExpires ? u"Does not expire"_s : u"No expiry date recorded — add one"_s;
    });
    m_clearExpiry->setVisible(m_expiry->date().has_value() && !m_saving);
}

void ComplianceRecordDialog::setSaving(bool saving)
{
    // Set before the refreshes below, since both read it. The save and clear buttons are missing
    // from the loop because refreshSave and refreshExpiry decide their state.
    m_saving = saving;
    for (QWidget *w : std::initializer_list<QWidget *>{m_employee, m_type, m_name, m_reference, m_issue, m_expiry,
                                                       m_notes, m_cancel})
        w->setEnabled(!saving);
    m_save->setText(saving ? u"Saving…"_s : u"Save"_s);
    refreshExpiry();
    refreshSave();
}

bool ComplianceRecordDialog::canSave() const
{
    return !m_saving && m_staffId && !m_staffId->isEmpty() && !m_name->text().isEmpty();
}

void ComplianceRecordDialog::refreshSave()
{
    m_save->setEnabled(canSave());
}

// QDialog sends Escape and the window's close button through here, so returning early keeps the
// dialog open. m_saving is also true while the reason is being asked.
void ComplianceRecordDialog::reject()
{
    if (m_saving)
        return; // a save in flight decides how the dialog ends
    QDialog::reject();
}

QCoro::Task<void> ComplianceRecordDialog::save()
{
    // Checked again because save is public and can be called without the button.
    if (!canSave())
        co_return;
    const std::optional<QDate> expiry = m_expiry->date();
    // The fields are copied before the first co_await, so what is sent is what the form held when
    // the save began. A new record has an empty id, an edited one carries the id it supersedes,
    // and dates become the start of that day.
    ComplianceRecordModel record({.id = m_record ? m_record->id() : QString(),
                                  .staffId = *m_staffId,
                                  .type = ComplianceRecordType::fromWire(m_type->currentData().toString()),
                                  .name = m_name->text(),
                                  .referenceNumber = m_reference->text(),
                                  .issueDate = m_issue->date()->startOfDay(),
                                  .expiryDate = expiry ? std::optional<QDateTime>(expiry->startOfDay()) : std::nullopt,
                                  .notes = m_notes->toPlainText(),
                                  .typeLabel = std::nullopt});
    // The dialog can be destroyed while the coroutine is suspended. The pointer then turns null,
    // and each co_await below is followed by a check before any member is touched.
    QPointer<ComplianceRecordDialog> self(this);
    // A record is never edited in place: the change is a new record superseding it, for a reason.
    QString reason;
    setSaving(true); // no second Save while the reason is asked
    if (m_record) {
        const std::optional<QString> given = co_await ReasonDialog::askForChangeReason(
            this, u"Change Compliance Record?"_s,
            u"The record is not edited in place: your change is saved as a new record that supersedes this one, "
            u"and both are kept with who changed it, when and why."_s);
        if (!self)
            co_return;
        if (!given) {
            setSaving(false); // not changed: the dialog stays open with what was typed
            co_return;
        }
        reason = *given;
    }
    // Captures copies and the source's address, not the dialog, so the write itself does not
    // depend on the dialog staying alive. The reason stays empty and unused for a new record.
    const std::function<QCoro::Task<void>()> write = [source = &m_source, record, reason,
                                                      editing = m_record.has_value()] {
        return editing ? source->updateComplianceRecord(record, reason) : source->createComplianceRecord(record);
    };
    const ScreenAction::Report report{.logText = u"Could not save a compliance record"_s,
                                      .messagePrefix = u"Failed to save compliance record: "_s,
                                      .words = {.fallback = rotaapi::genericFailureText()}};
    const bool saved = co_await ScreenAction::run(this, write, report);
    if (!self)
        co_return;
    // Unlocks the form on both outcomes; after a failure the dialog stays open with the typed
    // values, ready for another try.
    setSaving(false);
    if (saved)
        accept();
}
