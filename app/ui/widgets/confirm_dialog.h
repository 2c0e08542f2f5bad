// A yes/no question in a small modal dialog, opened with open() and awaited (no nested event loop).
#pragma once

#include <QString>

class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

struct ConfirmDialogOptions
{
    QString title;
    QString text;
    QString cancelLabel = QStringLiteral("Cancel");
    QString confirmLabel = QStringLiteral("OK");
    bool destructive = false; ///< the confirm button in the error colour
};

namespace ConfirmDialog {
/// True only when the confirm button was pressed; cancelling or closing the dialog answers false.
/// The dialog is deleted once it has answered; it is parented to `parent`'s window.
QCoro::Task<bool> ask(QWidget *parent, ConfirmDialogOptions options);
} // namespace ConfirmDialog
