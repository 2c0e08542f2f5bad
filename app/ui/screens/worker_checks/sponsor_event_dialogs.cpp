/*
 * Asks the two questions put to a user about a reportable event and returns the answers as
 * coroutine results. Both functions build their own input field, have eventDialogFrame() lay out
 * the text and buttons around it, and then wait for the dialog to end. The answer is captured when
 * the dialog is accepted, so an optional left empty means that the user backed out.
 */
#include "app/ui/screens/worker_checks/sponsor_event_dialogs.h"

#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_buttons.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// The dialog's frame: title, explanation, then the caller's field; Cancel and the confirming button.
QPushButton *eventDialogFrame(QDialog *dialog, const QString &title, const QString &text, QWidget *field,
                              const QString &caption, const QString &confirm, const QString &confirmName)
{
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(440);
    auto *layout = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    heading->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(heading);
    auto *body = new QLabel(text, dialog);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    layout->addWidget(body);
    auto *label = new QLabel(caption, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"semibold"_s);
    layout->addWidget(label);
    // The caller creates the field as a child of the dialog; here it only gets its place, between
    // the caption and the buttons.
    layout->addWidget(field);
    QPushButton *ok = DialogButtons::add(layout, dialog, {.confirmText = confirm, .confirmName = confirmName}).confirm;
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // Returned so that the caller can tie the button to its field, as askDismissal() does;
    // askReported() has no need to.
    return ok;
}

} // namespace

namespace SponsorEventDialogs {

QCoro::Task<std::optional<QString>> askReported(QWidget *parent)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(u"markReportedDialog"_s);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(u"smsReferenceField"_s);
    // The limit counts what is typed, before trimming.
    field->setMaxLength(200);
    eventDialogFrame(dialog, u"Record as reported"_s,
                     u"This records that somebody in your organisation reported this through the Sponsorship "
                     u"Management System. It does not send anything to UKVI."_s,
                     field, u"SMS reference (optional)"_s, u"Record"_s, u"confirmMarkReported"_s);
    // Lives in the coroutine's frame, which outlasts the wait, so the handler may hold it by
    // reference. A typed " AB1 " comes back as "AB1" and a blank field as an empty string that is
    // present; Cancel leaves no value, and callers have to tell those last two apart.
    std::optional<QString> answer;
    QObject::connect(dialog, &QDialog::accepted, dialog, [&answer, field] { answer = field->text().trimmed(); });
    co_await DialogAwait::openAndAwait(dialog);
    co_return answer;
}

QCoro::Task<std::optional<QString>> askDismissal(QWidget *parent)
{
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(u"dismissEventDialog"_s);
    auto *field = new QPlainTextEdit(dialog);
    field->setObjectName(u"dismissReasonField"_s);
    // Tab moves on to the buttons instead of entering a tab character in the reason.
    field->setTabChangesFocus(true);
    // Sizes the box from its font: with a line spacing of 17 it may be 50 to 84 pixels high,
    // roughly two to four lines.
    const int line = QFontMetrics(field->font()).lineSpacing();
    field->setMinimumHeight(2 * line + 16);
    field->setMaximumHeight(4 * line + 16);
    QPushButton *confirm = eventDialogFrame(
        dialog, u"Set this event aside"_s,
        u"Say why this is not reportable. A dismissal with no stated reason is not a record anyone can rely on "
        u"later, and the event is kept either way."_s,
        field, u"Reason"_s, u"Set aside"_s, u"confirmDismiss"_s);
    // textChanged fires on edits alone, so the empty starting state has to be set by hand. After
    // that, a reason of nothing but spaces keeps the button disabled.
    confirm->setEnabled(false);
    QObject::connect(field, &QPlainTextEdit::textChanged, confirm,
                     [field, confirm] { confirm->setEnabled(!field->toPlainText().trimmed().isEmpty()); });
    std::optional<QString> answer;
    QObject::connect(dialog, &QDialog::accepted, dialog, [&answer, field] {
        const QString reason = field->toPlainText().trimmed();
        // Tested again on acceptance, so that a dialog accepted by some way other than the button
        // still cannot return an empty reason.
        if (!reason.isEmpty())
            answer = reason;
    });
    co_await DialogAwait::openAndAwait(dialog);
    co_return answer;
}

} // namespace SponsorEventDialogs
