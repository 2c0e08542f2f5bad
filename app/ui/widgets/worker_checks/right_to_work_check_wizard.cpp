/*
 * Collects one right-to-work check and closes with a draft only when the chosen method's evidence
 * and the permission details are filled in. Each radio button carries its choice as a "key"
 * property; checkType and permissionType read it back, and the refresh methods show or hide fields
 * to match. submit validates the fields, stores the draft in m_result and then accepts.
 * showRightToWorkCheckWizard picks the draft up on the accepted signal and returns it to the
 * awaiting caller; nothing is sent from here.
 */
#include "app/ui/widgets/worker_checks/right_to_work_check_wizard.h"

#include "app/services/core/date_text.h"
#include "app/services/core/worker_checks/right_to_work_labels.h"
#include "app/services/core/worker_checks/right_to_work_scope.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// Shown in the error line at the foot of the form, not on the date field itself.
const QString kTimeLimitedNeedsEnd = u"Time-limited permission must say when it ends — that date is what the "
                                     u"follow-up check is scheduled against."_s;

// Makes a wrapping label for the form. Plain text matters because the title and the worker's name
// pass through here and must appear literally. An empty role leaves the property unset.
QLabel *wizardText(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// Adds the button to its group before the caller checks it, so the group's exclusive choice
// already applies when the preselection is made.
QRadioButton *choiceButton(const QString &name, const QString &text, QButtonGroup *group, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(name);
    group->addButton(button);
    return button;
}

} // namespace

// The last day offered for the end of a permission is 1 January ten years on: any day in 2025
// gives 1 January 2035, so the real span is between nine and ten years.
QDate rightToWorkPermissionEndLimit(const QDate &today)
{
    return QDate(today.year() + 10, 1, 1);
}

RightToWorkCheckWizard::RightToWorkCheckWizard(const QString &employeeName, const QString &submitLabel,
                                               const QString &title, const QDate &today, QWidget *parent)
    : QDialog(parent)
    , m_today(today)
{
    setObjectName(u"rightToWorkCheckWizard"_s);
    setWindowTitle(title);
    // The same rule backwards, used as the lower bound of all three date pickers.
    const QDate earliest(today.year() - 10, 1, 1);

    // Only the form scrolls; the button row is added to the outer layout and stays in view.
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    form->addWidget(wizardText(title, u"dialogTitle"_s, content));
    auto *name = wizardText(employeeName, u"semibold"_s, content);
    name->setObjectName(u"rtwWizardEmployee"_s);
    form->addWidget(name);
    form->addWidget(wizardText(u"Records the evidence you would need in order to demonstrate a statutory excuse."_s,
                               u"subdued"_s, content));

    // How the check was made.
    form->addWidget(wizardText(u"How was the check carried out?"_s, u"strong"_s, content));
    m_types = new QButtonGroup(this);
    for (const RightToWorkChoice &type : rightToWorkCheckTypes()) {
        QRadioButton *button = choiceButton(u"rtwCheckType-"_s + type.key, type.label, m_types, content);
        // checkType() reads this property back, so the key is what reaches the draft while the
        // label stays pure display text.
        button->setProperty("key", type.key);
        // The online method is the starting choice. The toggle handler is not connected yet, which
        // is why the constructor calls showFieldsOfType itself at the end.
        button->setChecked(type.key == u"online_share_code"_s);
        form->addWidget(button);
        auto *description = wizardText(type.description, u"note"_s, content);
        description->setContentsMargins(24, 0, 0, 4);
        form->addWidget(description);
    }

    // The evidence of each method; only the chosen method's fields show.
    auto *online = new QWidget(content);
    auto *onlineLayout = new QVBoxLayout(online);
    onlineLayout->setContentsMargins(0, 0, 0, 0);
    m_shareCode = FormField::add(onlineLayout,
                                 {.label = u"Share code"_s,
                                  .name = u"rtwShareCode"_s,
                                  .help = u"Nine characters, usually shown in three groups "
                                          u"of three."_s},
                                 online);
    m_shareCode->edit()->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    m_generatedOn = new DateChoiceButton(u"rtwShareCodeGeneratedOn"_s);
    m_generatedOn->setBounds(earliest, today);
    m_generatedOn->setFallback(today);
    m_generatedOn->setDate(today);
    // The help text is a blank filler; refreshShareCodeHelp writes the expiry wording into it
    // before the constructor ends and again after each change of date.
    m_generatedOnField = new FormField(
        m_generatedOn,
        {.label = u"Date the share code was generated"_s, .name = u"rtwShareCodeGeneratedOn"_s, .help = u" "_s},
        online);
    onlineLayout->addWidget(m_generatedOnField);
    connect(m_generatedOn, &DateChoiceButton::dateChanged, this, &RightToWorkCheckWizard::refreshShareCodeHelp);
    form->addWidget(online);
    // The map key must equal the key of the radio button. A method without an entry here would
    // show no evidence fields at all.
    m_typeFields.insert(u"online_share_code"_s, online);

    auto *manual = new QWidget(content);
    auto *manualLayout = new QVBoxLayout(manual);
    manualLayout->setContentsMargins(0, 0, 0, 0);
    auto *documents = new QComboBox();
    for (const RightToWorkChoice &document : rightToWorkDocumentTypes())
        documents->addItem(document.label, document.key);
    // Adding the first item selects it, so the selection is cleared after the loop. The
    // placeholder then shows, and submit can tell a deliberate choice (index 0 or above) from
    // none.
    documents->setCurrentIndex(-1);
    documents->setPlaceholderText(u"Choose a document"_s);
    m_documentType = new FormField(documents, {.label = u"Document seen"_s, .name = u"rtwDocumentType"_s}, manual);
    manualLayout->addWidget(m_documentType);
    form->addWidget(manual);
    m_typeFields.insert(u"manual_document"_s, manual);

    auto *digital = new QWidget(content);
    auto *digitalLayout = new QVBoxLayout(digital);
    digitalLayout->setContentsMargins(0, 0, 0, 0);
    m_idspName = FormField::add(digitalLayout,
                                {.label = u"Name of the registered provider"_s,
                                 .name = u"rtwIdspName"_s,
                                 .help = u"The organisation that carried out the check."_s},
                                digital);
    m_idspReference = FormField::add(
        digitalLayout, {.label = u"Provider's reference for the check"_s, .name = u"rtwIdspReference"_s}, digital);
    form->addWidget(digital);
    m_typeFields.insert(u"idsp_digital"_s, digital);

    // The day of the check.
    m_checkedOn = new DateChoiceButton(u"rtwCheckedOn"_s);
    // Neither the check day nor the share code day can lie after today; both start on today.
    m_checkedOn->setBounds(earliest, today);
    m_checkedOn->setFallback(today);
    m_checkedOn->setDate(today);
    form->addWidget(new FormField(m_checkedOn, {.label = u"Date of the check"_s, .name = u"rtwCheckedOn"_s}, content));

    // Permission to work.
    form->addWidget(wizardText(u"Permission to work"_s, u"strong"_s, content));
    m_permission = new QButtonGroup(this);
    // As with the methods, the key is kept as a property for permissionType(), and "unlimited" is
    // the starting choice.
    for (const QString &key : {u"unlimited"_s, u"time_limited"_s}) {
        QRadioButton *button =
            choiceButton(u"rtwPermission-"_s + key, rightToWorkPermissionTypeLabel(key), m_permission, content);
        button->setProperty("key", key);
        button->setChecked(key == u"unlimited"_s);
        form->addWidget(button);
    }
    m_permissionEndsOn = new DateChoiceButton(u"rtwPermissionEndsOn"_s);
    // No day is set on purpose of a default: the picker stays empty until the user chooses, and
    // submit refuses a time-limited permission without one.
    m_permissionEndsOn->setBounds(earliest, rightToWorkPermissionEndLimit(today));
    m_permissionEndsOn->setFallback(today);
    m_permissionEndsField = new FormField(m_permissionEndsOn,
                                          {.label = u"Permission ends on"_s,
                                           .name = u"rtwPermissionEndsOn"_s,
                                           .help = u"The follow-up check is scheduled against this date."_s},
                                          content);
    form->addWidget(m_permissionEndsField);

    // Outcome and notes.
    form->addWidget(wizardText(u"Outcome"_s, u"strong"_s, content));
    m_outcome = new QComboBox();
    for (const RightToWorkChoice &outcome : rightToWorkOutcomes())
        m_outcome->addItem(outcome.label, outcome.key);
    // Starts on the first entry of rightToWorkOutcomes(), so the order of that list decides the
    // default outcome.
    m_outcome->setCurrentIndex(0);
    form->addWidget(new FormField(m_outcome, {.label = u"Outcome"_s, .name = u"rtwOutcome"_s}, content));
    m_notes = new QPlainTextEdit();
    // Two lines of text plus 18 pixels, so a line spacing of 16 makes the box 50 high.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 18);
    m_notes->setTabChangesFocus(true);
    form->addWidget(new FormField(m_notes, {.label = u"Notes (optional)"_s, .name = u"rtwNotes"_s}, content));

    m_error = wizardText(QString(), u"error"_s, content);
    m_error->setObjectName(u"rtwWizardError"_s);
    m_error->hide();
    form->addWidget(m_error);
    form->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"rtwWizardCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    // With auto-default off on both buttons, Enter in a line edit neither cancels nor submits.
    cancel->setAutoDefault(false);
    auto *send = new QPushButton(submitLabel, this);
    send->setObjectName(u"rtwWizardSubmit"_s);
    send->setProperty("variant", u"filled"_s);
    send->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes through submit() and not straight to accept(), so the dialog stays open while something
    // is missing.
    connect(send, &QPushButton::clicked, this, &RightToWorkCheckWizard::submit);
    // Switching a choice toggles two buttons, the old one off and the new one on. Reacting only to
    // the one turned on refreshes the fields once per change.
    connect(m_types, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            showFieldsOfType();
    });
    connect(m_permission, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            refreshPermission();
    });

    // Brings visibility and help text in line with the preselected choices, which were made before
    // the group signals were connected.
    showFieldsOfType();
    refreshShareCodeHelp();
    refreshPermission();
    resize(560, 720);
}

// Gives an empty string when no button is checked; showFieldsOfType would then hide the fields of
// every method.
QString RightToWorkCheckWizard::checkType() const
{
    QAbstractButton *button = m_types->checkedButton();
    return button ? button->property("key").toString() : QString();
}

QString RightToWorkCheckWizard::permissionType() const
{
    QAbstractButton *button = m_permission->checkedButton();
    return button ? button->property("key").toString() : QString();
}

// Hides fields without clearing them, so text typed for one method is still there when the user
// returns to it. submit therefore has to pick out the values that belong to the chosen method.
void RightToWorkCheckWizard::showFieldsOfType()
{
    const QString type = checkType();
    for (auto it = m_typeFields.cbegin(); it != m_typeFields.cend(); ++it)
        it.value()->setVisible(it.key() == type);
}

void RightToWorkCheckWizard::refreshShareCodeHelp()
{
    // Finds the label by object name, so this depends on the name given to the field in the
    // constructor plus "Help". If the two drift apart the method returns quietly and the help text
    // stays blank.
    auto *help = m_generatedOnField->findChild<QLabel *>(u"rtwShareCodeGeneratedOnHelp"_s);
    if (!help)
        return;
    const std::optional<QDate> generated = m_generatedOn->date();
    // The expiry day comes from RightToWorkScope, while the 90 in the wording is fixed text; a
    // change to the period has to be made in both.
    help->setText(generated
                      ? u"The code is valid for 90 days from this date — until "_s
                            + DateText::format(RightToWorkScope::shareCodeExpiresOn(*generated), DateText::NumericDay)
                            + u'.'
                      : u"The code is valid for 90 days from the date it was generated."_s);
    help->setVisible(true);
}

// Leaving "Time-limited" throws the end date away, unlike the evidence fields, which keep their
// contents when hidden.
void RightToWorkCheckWizard::refreshPermission()
{
    const bool limited = permissionType() == u"time_limited"_s;
    if (!limited)
        m_permissionEndsOn->setDate(std::nullopt); // choosing "Time-limited" again shows "Not set"
    m_permissionEndsField->setVisible(limited);
}

// Checks everything first and builds the draft only when nothing failed. Example: a manual check
// with no document and a time-limited permission with no end date shows both messages at once, and
// the dialog stays open until both are settled.
void RightToWorkCheckWizard::submit()
{
    const QString type = checkType();
    const bool limited = permissionType() == u"time_limited"_s;
    const QString lineError = limited && !m_permissionEndsOn->date() ? kTimeLimitedNeedsEnd : QString();

    bool ok = true;
    // Called for every field, shown or not: a field of another method cannot fail, and an error
    // left on it from an earlier attempt is cleared. `ok` only ever goes from true to false, so a
    // later valid field cannot hide an earlier failure.
    const auto check = [&ok](FormField *field, bool shown, bool valid, const QString &message) {
        const bool failed = shown && !valid;
        field->setError(failed ? message : QString());
        ok = ok && !failed;
    };
    const auto *documents = qobject_cast<QComboBox *>(m_documentType->field());
    check(m_shareCode, type == u"online_share_code"_s,
          RightToWorkScope::shareCodeIsWellFormed(m_shareCode->edit()->text()), u"A share code is nine characters."_s);
    check(m_documentType, type == u"manual_document"_s, documents->currentIndex() >= 0,
          u"Say which document was seen — it is the whole content of a manual check."_s);
    // Trimmed before the test, so a name or reference made of spaces counts as missing.
    check(m_idspName, type == u"idsp_digital"_s, !m_idspName->edit()->text().trimmed().isEmpty(),
          u"Name the registered provider that carried out the check."_s);
    check(m_idspReference, type == u"idsp_digital"_s, !m_idspReference->edit()->text().trimmed().isEmpty(),
          u"Record the reference the provider gave you."_s);
    m_error->setText(lineError);
    m_error->setVisible(!lineError.isEmpty());
    // The check day is tested here too because it is dereferenced when the draft is filled.
    if (!ok || !lineError.isEmpty() || !m_checkedOn->date())
        return;

    RightToWorkCheckDraft draft;
    draft.checkType = type;
    draft.outcome = m_outcome->currentData().toString();
    draft.permissionType = permissionType();
    draft.checkedOn = *m_checkedOn->date();
    // Only the chosen method's evidence is copied. A share code typed before switching to a manual
    // check stays in its hidden field and does not reach the draft. The code itself goes in as
    // typed, without trimming.
    if (type == u"online_share_code"_s) {
        draft.shareCode = m_shareCode->edit()->text();
        draft.shareCodeGeneratedOn = m_generatedOn->date();
    }
    if (type == u"manual_document"_s)
        draft.documentType = documents->currentData().toString();
    if (limited)
        draft.permissionExpiresOn = m_permissionEndsOn->date();
    if (type == u"idsp_digital"_s) {
        draft.idspName = m_idspName->edit()->text().trimmed();
        draft.idspReference = m_idspReference->edit()->text().trimmed();
    }
    draft.notes = m_notes->toPlainText().trimmed();
    // Must be stored before accept(), which emits accepted() at once; the handler in
    // showRightToWorkCheckWizard reads the result at that moment.
    m_result = draft;
    accept();
}

QCoro::Task<std::optional<RightToWorkCheckDraft>>
showRightToWorkCheckWizard(QWidget *parent, QString employeeName, QString submitLabel, QString title, QDateTime today)
{
    // Only the date part of `today` is used; it sets the bounds and the starting days of the
    // pickers.
    auto *wizard = new RightToWorkCheckWizard(employeeName, submitLabel, title, today.date(), parent);
    std::optional<RightToWorkCheckDraft> result;
    // Copies the draft into this coroutine's own local while the wizard still exists, so nothing
    // is read from the wizard after the await.
    QObject::connect(wizard, &QDialog::accepted, wizard, [&result, wizard] { result = wizard->result(); });
    const int code = co_await DialogAwait::openAndAwait(wizard);
    // Any other way of closing gives none, which the caller can tell apart from a draft.
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return result;
}
