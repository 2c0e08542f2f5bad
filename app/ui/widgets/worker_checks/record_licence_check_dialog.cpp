/*
 * Builds the form for one driving licence check and turns its fields first into a
 * LicenceCheckDraft and then into the server input. The constructor lays out a scrolling form
 * above a fixed button row, and showFieldsOfType keeps the code field in step with the chosen
 * method. showRecordLicenceCheckDialog opens the dialog, copies draft() out when it is accepted
 * and hands the copy to the awaiting caller. licenceCheckInput is a separate, later step on that
 * draft; it decides which code details go along.
 */
#include "app/ui/widgets/worker_checks/record_licence_check_dialog.h"

#include "app/models/worker_checks/driving_licence_records.h"
#include "app/services/core/worker_checks/driving_licence_card_rules.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// One combo box entry: `key` becomes the item data that ends up in the draft, `label` is what the
// user reads.
struct LicenceChoice
{
    QString key;
    QString label;
};

/// The methods and findings in the order the dialog offers them; each shown by the record's own label.
QList<LicenceChoice> licenceChoices(bool outcomes)
{
    QList<LicenceChoice> out;
    // List order is combo box order, and the outcome box starts on index 0, so moving "verified"
    // from the front would change the preselected finding.
    const QStringList keys = outcomes
                                 ? QStringList{u"verified"_s, u"not_verified"_s, u"restricted"_s, u"revoked"_s}
                                 : QStringList{u"online_check_code"_s, u"manual_photocard"_s, u"third_party_service"_s};
    for (const QString &key : keys) {
        // A throwaway record supplies the wording, so the dialog needs no label table of its own.
        // The key can go into both fields because just one of the two labels is taken from each
        // probe.
        DrivingLicenceCheck probe;
        probe.checkType = key;
        probe.outcome = key;
        out << LicenceChoice{key, outcomes ? probe.outcomeLabel() : probe.checkTypeLabel()};
    }
    return out;
}

// Strips surrounding white space and gives none when nothing is left: "  B, BE " becomes "B, BE",
// while "   " becomes none.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Hands back the inner line edit, which is all draft() needs to read. The check code field is
// built without this helper because its whole FormField must be kept, so that it can be hidden.
QLineEdit *licenceLine(QVBoxLayout *form, const QString &label, const QString &name, const QString &hint,
                       QWidget *parent)
{
    FormField *field = FormField::add(form, {.label = label, .name = name}, parent);
    field->edit()->setPlaceholderText(hint);
    field->edit()->setAccessibleName(label);
    return field->edit();
}

} // namespace

DrivingLicenceCheckInput licenceCheckInput(const LicenceCheckDraft &draft, const QString &staffId,
                                           const std::optional<QString> &requestId)
{
    DrivingLicenceCheckInput input;
    input.staffId = staffId;
    input.checkType = draft.checkType;
    input.checkedOn = draft.checkedOn;
    input.outcome = draft.outcome;
    // The draft can still hold a code after the user has moved from an online check to another
    // method, as the hidden field keeps its text. With "manual_photocard", for example, neither
    // the code nor its generation day is copied into the input.
    if (draft.checkType == u"online_check_code"_s) {
        input.checkCode = draft.checkCode;
        input.checkCodeGeneratedOn = draft.checkCodeGeneratedOn;
    }
    input.licenceNumber = draft.licenceNumber;
    input.entitlementCategories = draft.entitlementCategories;
    input.licenceValidUntil = draft.licenceValidUntil;
    input.penaltyPoints = draft.penaltyPoints;
    input.endorsements = draft.endorsements;
    input.notes = draft.notes;
    // The request id is not part of the draft; the caller passes it alongside.
    input.requestId = requestId;
    return input;
}

RecordLicenceCheckDialog::RecordLicenceCheckDialog(const QString &workerName, const QDate &today,
                                                   std::optional<QString> code, std::optional<QDate> codeGeneratedOn,
                                                   QWidget *parent)
    : QDialog(parent)
    , m_codeGeneratedOn(codeGeneratedOn)
{
    setObjectName(u"recordLicenceCheckDialog"_s);
    setWindowTitle(u"Record a licence check"_s);
    // The pickers reach back to 1 January ten years before: with today at 15 June 2025 the
    // earliest day is 1 January 2015.
    const QDate earliest(today.year() - 10, 1, 1);

    // The form sits inside the scroll area, but the buttons go straight into the outer layout, so
    // they stay in view however far the form is scrolled.
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *form = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *title = new QLabel(u"Record a licence check"_s, content);
    title->setProperty("role", u"dialogTitle"_s);
    form->addWidget(title);
    auto *forWhom = new QLabel(u"For "_s + workerName + u"."_s, content);
    forWhom->setObjectName(u"licenceRecordFor"_s);
    // Plain text keeps a name that contains markup characters from being rendered as rich text.
    forWhom->setTextFormat(Qt::PlainText);
    forWhom->setWordWrap(true);
    form->addWidget(forWhom);

    m_checkType = new QComboBox();
    for (const LicenceChoice &choice : licenceChoices(false))
        m_checkType->addItem(choice.label, choice.key);
    // A code handed in preselects the online method, otherwise the photocard one. findData gives
    // -1 for a key that licenceChoices does not offer, which would leave the box without a
    // selection, so these literals must match that list.
    m_checkType->setCurrentIndex(m_checkType->findData(code ? u"online_check_code"_s : u"manual_photocard"_s));
    form->addWidget(
        new FormField(m_checkType, {.label = u"How you checked"_s, .name = u"licenceCheckType"_s}, content));

    m_outcome = new QComboBox();
    for (const LicenceChoice &choice : licenceChoices(true))
        m_outcome->addItem(choice.label, choice.key);
    m_outcome->setCurrentIndex(0);
    form->addWidget(new FormField(m_outcome, {.label = u"What you found"_s, .name = u"licenceOutcome"_s}, content));

    const auto inCardForm = [](const std::optional<QDate> &day) -> QString {
        return day ? DrivingLicenceCard::cardDate(*day) : u"Not recorded"_s;
    };
    m_checkedOn = new DateChoiceButton(u"licenceCheckedOn"_s);
    m_checkedOn->setWording(inCardForm);
    // The check day cannot lie after today, and it starts on today.
    m_checkedOn->setBounds(earliest, today);
    m_checkedOn->setFallback(today);
    m_checkedOn->setDate(today);
    form->addWidget(
        new FormField(m_checkedOn, {.label = u"Date you checked"_s, .name = u"licenceCheckedOn"_s}, content));

    m_codeField = FormField::add(form, {.label = u"Check code"_s, .name = u"licenceCheckCode"_s}, content);
    m_code = m_codeField->edit();
    m_code->setAccessibleName(u"Check code"_s);
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    if (code)
        m_code->setText(*code);

    m_licenceNumber = licenceLine(form, u"Licence number (optional)"_s, u"licenceNumber"_s, QString(), content);
    m_categories =
        licenceLine(form, u"Categories held (optional)"_s, u"licenceCategories"_s, u"e.g. B, BE, D1"_s, content);

    m_validUntil = new DateChoiceButton(u"licenceValidUntil"_s);
    m_validUntil->setWording(inCardForm);
    // Runs to 1 January sixty years ahead. No date is set here, so an untouched picker adds no
    // expiry day to the draft.
    m_validUntil->setBounds(earliest, QDate(today.year() + 60, 1, 1));
    m_validUntil->setFallback(today);
    form->addWidget(new FormField(
        m_validUntil, {.label = u"Licence valid until (optional)"_s, .name = u"licenceValidUntil"_s}, content));

    m_points = licenceLine(form, u"Penalty points (optional)"_s, u"licencePoints"_s, QString(), content);
    m_endorsements =
        licenceLine(form, u"Endorsements (optional)"_s, u"licenceEndorsements"_s, u"e.g. SP30 x2"_s, content);
    m_notes = new QPlainTextEdit();
    // Room for two lines of text plus 18 pixels: a line spacing of 16 gives a height of 50.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 18);
    // Tab moves on to the next field instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setAccessibleName(u"Notes (optional)"_s);
    form->addWidget(new FormField(m_notes, {.label = u"Notes (optional)"_s, .name = u"licenceNotes"_s}, content));
    form->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"licenceRecordCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    // Push buttons in a dialog are auto-default unless told otherwise; with this off on both,
    // Enter in a line edit does not press either of them.
    cancel->setAutoDefault(false);
    auto *record = new QPushButton(u"Record"_s, this);
    record->setObjectName(u"licenceRecordSubmit"_s);
    record->setProperty("variant", u"filled"_s);
    record->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(record);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepting emits accepted(), and that is the moment showRecordLicenceCheckDialog reads the
    // draft.
    connect(record, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_checkType, &QComboBox::currentIndexChanged, this, &RecordLicenceCheckDialog::showFieldsOfType);
    // The method was preselected before the signal was connected, so the code field needs this
    // first call to match it.
    showFieldsOfType();
    // As tall as the form needs, up to a screenful; the form scrolls beyond that.
    resize(460, qMin(720, content->sizeHint().height() + record->sizeHint().height() + 48));
}

QString RecordLicenceCheckDialog::checkType() const
{
    return m_checkType->currentData().toString();
}

void RecordLicenceCheckDialog::showFieldsOfType()
{
    // The field keeps its text while hidden; what happens to it is the card's to decide.
    m_codeField->setVisible(checkType() == u"online_check_code"_s);
}

// Reads the widgets afresh on each call and changes nothing, so it can be called while the dialog
// is open. The code is included whatever the method; licenceCheckInput filters it.
LicenceCheckDraft RecordLicenceCheckDialog::draft() const
{
    LicenceCheckDraft draft;
    draft.checkType = checkType();
    // A picker without a day gives an invalid QDate here, not none, because checkedOn is not
    // optional.
    draft.checkedOn = m_checkedOn->date().value_or(QDate());
    draft.outcome = m_outcome->currentData().toString();
    draft.checkCode = trimmedOrNone(m_code->text());
    // Passed through from the constructor unchanged, even if the user has edited the code.
    draft.checkCodeGeneratedOn = m_codeGeneratedOn;
    draft.licenceNumber = trimmedOrNone(m_licenceNumber->text());
    draft.entitlementCategories = trimmedOrNone(m_categories->text());
    draft.licenceValidUntil = m_validUntil->date();
    draft.penaltyPoints = trimmedOrNone(m_points->text());
    draft.endorsements = trimmedOrNone(m_endorsements->text());
    draft.notes = trimmedOrNone(m_notes->toPlainText());
    return draft;
}

QCoro::Task<std::optional<LicenceCheckDraft>> showRecordLicenceCheckDialog(QWidget *parent, QString workerName,
                                                                           QDate today, std::optional<QString> code,
                                                                           std::optional<QDate> codeGeneratedOn)
{
    auto *dialog = new RecordLicenceCheckDialog(workerName, today, std::move(code), codeGeneratedOn, parent);
    std::optional<LicenceCheckDraft> result;
    // The handler writes into a local of this coroutine, which stays alive while it is suspended.
    // Taking the draft here means the dialog is not touched once the await is over.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&result, dialog] { result = dialog->draft(); });
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return result;
}
