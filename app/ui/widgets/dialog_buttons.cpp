/*
 * Builds a right-aligned Cancel and confirm row and returns pointers to both buttons, which the
 * dialog owns. Only Cancel is connected, so the confirm button does nothing until the caller
 * connects it.
 */
#include "app/ui/widgets/dialog_buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

DialogButtons DialogButtons::add(QBoxLayout *layout, QDialog *dialog, const Options &options)
{
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    DialogButtons buttons;
    buttons.cancel = new QPushButton(u"Cancel"_s, dialog);
    buttons.cancel->setProperty("variant", u"text"_s);
    buttons.cancel->setAutoDefault(false);
    buttons.confirm = new QPushButton(options.confirmText, dialog);
    buttons.confirm->setProperty("variant", u"filled"_s);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter can press such a
    // button. Turning it off on both leaves neither of them to answer Enter.
    if (options.confirmOnEnter)
        buttons.confirm->setDefault(true);
    else
        buttons.confirm->setAutoDefault(false);
    if (!options.cancelName.isEmpty())
        buttons.cancel->setObjectName(options.cancelName);
    if (!options.confirmName.isEmpty())
        buttons.confirm->setObjectName(options.confirmName);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.confirm);
    layout->addLayout(row);
    return buttons;
}
