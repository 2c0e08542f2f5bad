/*
 * Makes the address box as a plain QLineEdit handed out as a QWidget, so text() and setText() cast
 * it back; null or another kind of widget reads as empty text and ignores writes.
 */
#include "app/ui/screens/people/address_input.h"

#include <QLineEdit>

namespace AddressInput {

QWidget *create(QWidget *parent, const QString &placeholder, std::function<void(const PickedPlace &)> onPicked)
{
    // No place suggestions here yet: the user types the address.
    Q_UNUSED(onPicked);
    auto *box = new QLineEdit(parent);
    box->setPlaceholderText(placeholder);
    return box;
}

QString text(const QWidget *box)
{
    const auto *line = qobject_cast<const QLineEdit *>(box);
    return line ? line->text() : QString();
}

void setText(QWidget *box, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->setText(text);
}

} // namespace AddressInput
