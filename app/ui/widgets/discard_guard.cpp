/*
 * Compares a dialog's fields with an earlier snapshot and holds back Escape or the window's close
 * button while they differ. The event filter swallows the event and starts a coroutine that asks
 * the question, and only a yes rejects the dialog. The snapshot is taken on construction, so
 * install the guard once the fields are filled, or call markClean() afterwards.
 */
#include "app/ui/widgets/discard_guard.h"

#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/date_choice_button.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

DiscardGuard *DiscardGuard::install(QDialog *dialog, ExtraState extra)
{
    return new DiscardGuard(dialog, std::move(extra));
}

DiscardGuard::DiscardGuard(QDialog *dialog, ExtraState extra)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_extra(std::move(extra))
{
    setObjectName(u"discardGuard"_s);
    m_clean = fieldValues();
    dialog->installEventFilter(this);
}

void DiscardGuard::markClean()
{
    m_clean = fieldValues();
}

bool DiscardGuard::hasChanges() const
{
    return fieldValues() != m_clean;
}

// The order of the type checks matters: a DateChoiceButton is also a QAbstractButton and, not
// being checkable, would be skipped if it were tested later.
QStringList DiscardGuard::fieldValues() const
{
    QStringList values;
    if (!m_dialog)
        return values;
    // Every field of the dialog in creation order; a row added or removed changes the list itself.
    for (QWidget *w : m_dialog->findChildren<QWidget *>()) {
        if (w->window() != m_dialog)
            continue; // a question or picker open over the dialog
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            // The line edit inside a spin box or an editable combo box is left out, because its
            // owner is recorded under its own branch.
            if (!qobject_cast<QAbstractSpinBox *>(line->parentWidget())
                && !qobject_cast<QComboBox *>(line->parentWidget()))
                values << u"line:"_s + line->text();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            values << u"plain:"_s + plain->toPlainText();
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            if (!rich->isReadOnly())
                values << u"text:"_s + rich->toPlainText();
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            values << u"combo:"_s + combo->currentText();
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            values << u"spin:"_s + spin->text();
        } else if (auto *day = qobject_cast<DateChoiceButton *>(w)) {
            values << u"date:"_s + (day->date() ? day->date()->toString(Qt::ISODate) : QString());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->isCheckable())
                values << (button->isChecked() ? u"on"_s : u"off"_s);
        }
    }
    if (m_extra)
        for (const QString &value : m_extra())
            values << u"extra:"_s + value;
    return values;
}

bool DiscardGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_dialog)
        return false;
    bool leaving = false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        leaving = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    } else if (event->type() == QEvent::Close) {
        leaving = true; // the window's close button; accept and reject close without this event
    }
    // Returning false lets the dialog handle the event as usual, so an unchanged form closes
    // without a question.
    if (!leaving || !hasChanges())
        return false;
    event->ignore();
    // While the question is open, further attempts to leave are still swallowed but do not open a
    // second one.
    if (!m_asking)
        askThenClose();
    return true;
}

QCoro::Task<void> DiscardGuard::askThenClose()
{
    m_asking = true;
    // The guard is a child of the dialog and can be destroyed while the question is open, so no
    // member may be touched after the wait until this pointer has been checked.
    QPointer<DiscardGuard> self(this);
    // "Keep editing" takes the cancel role, so closing the question also keeps the form open.
    const bool discard = co_await ConfirmDialog::ask(
        m_dialog,
        ConfirmDialogOptions{u"Discard unsaved changes?"_s, u"What you typed here is not saved yet. It will be lost."_s,
                             u"Keep editing"_s, u"Discard changes"_s, true});
    if (!self)
        co_return;
    m_asking = false;
    // reject() does not pass through the event filter; a new close event would find the same
    // changes and ask again.
    if (discard && m_dialog)
        m_dialog->reject();
}
