// The address box of the client and site forms. A picked place hands its formatted address and, when
// it has one, its position to the form; a box without suggestions simply never picks one.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct PickedPlace
{
    QString formattedAddress;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

namespace AddressInput {
/// A new address box under `parent`; `onPicked` runs when the user picks a suggested place.
QWidget *create(QWidget *parent, const QString &placeholder, std::function<void(const PickedPlace &)> onPicked);
/// The text of a box made by create().
QString text(const QWidget *box);
void setText(QWidget *box, const QString &text);
} // namespace AddressInput
