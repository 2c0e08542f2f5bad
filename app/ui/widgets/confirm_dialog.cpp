/*
 * Builds a two-button question, wires the buttons to the dialog's reject and accept, and suspends
 * until the dialog has finished. DialogAwait opens it and hands back the result code, which is
 * reduced here to the yes/no answer.
 */
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/theme/button_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

// The options are taken by value, so the coroutine holds its own copy instead of depending on the
// caller's object.
QCoro::Task<bool> ConfirmDialog::ask(QWidget *parent, ConfirmDialogOptions options)
{
    // Without a parent nothing else owns the dialog; openAndAwait deletes it after it finishes
    // either way.
    auto *dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(u"confirmDialog"_s);
    dialog->setWindowTitle(options.title);
    dialog->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(options.title, dialog);
    title->setObjectName(u"confirmDialogTitle"_s);
    title->setTextFormat(Qt::PlainText); // questions name people and records: never read as markup
    title->setProperty("role", u"dialogTitle"_s);
    layout->addWidget(title);
    auto *text = new QLabel(options.text, dialog);
    text->setObjectName(u"confirmDialogText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(buttonText(options.cancelLabel), dialog);
    cancel->setObjectName(u"confirmDialogCancel"_s);
    cancel->setProperty("variant", u"text"_s);
    auto *confirm = new QPushButton(buttonText(options.confirmLabel), dialog);
    confirm->setObjectName(u"confirmDialogConfirm"_s);
    confirm->setProperty("variant", options.destructive ? u"danger"_s : u"filled"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    // Esc and the window's close button end in Rejected just as Cancel does, so only accept()
    // gives true. Deletion is already scheduled when this resumes, so the dialog must not be used
    // below.
    const int result = co_await DialogAwait::openAndAwait(dialog);
    co_return result == QDialog::Accepted;
}
