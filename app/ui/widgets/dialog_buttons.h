// The row at the foot of a form dialog: a text-style "Cancel" that rejects the dialog and the filled
// button that confirms it, both at the right. The caller connects the confirm button (a save, an accept).
//
//     const DialogButtons buttons = DialogButtons::add(outer, this, {.cancelName = u"crCancel"_s,
//                                                                  .confirmName = u"crSave"_s});
//     connect(buttons.confirm, &QPushButton::clicked, this, [this] { save(); });
#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

struct DialogButtons
{
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;

    struct Options
    {
        QString confirmText = QStringLiteral("Save");
        /// Object names of the two buttons; none when empty.
        QString cancelName = {};
        QString confirmName = {};
        /// Enter presses the confirm button (it is the dialog's default); otherwise only a click does, and
        /// Enter in a field goes to the field.
        bool confirmOnEnter = false;
    };

    /// Adds the row to `layout`; the buttons are children of `dialog`, and Cancel calls its reject().
    static DialogButtons add(QBoxLayout *layout, QDialog *dialog, const Options &options);
};
