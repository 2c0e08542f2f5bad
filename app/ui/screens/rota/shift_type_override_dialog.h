// "This shift's type": records, for one slot only, that it is a standard waking shift, a sleep-in or an
// on-call shift whatever its pattern says, or clears that back to the pattern's own type. Saved with the rota.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class QAbstractButton;
class RotaScreen;

class ShiftTypeOverrideDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftTypeOverrideDialog)

public:
    /// The types offered, in order.
    static const QStringList &types();

    /// `current` is the slot's override now, if it has one.
    ShiftTypeOverrideDialog(const std::optional<QString> &current, QWidget *parent);
    ~ShiftTypeOverrideDialog() override;

    /// The chosen type, the empty text for "Use the pattern's own type", none when dismissed.
    std::optional<QString> choice() const { return m_choice; }
    /// The option with the element key ("shift-type-override-sleep_in", "shift-type-override-clear").
    QAbstractButton *option(const QString &key) const;

    /// Opens the dialog for a slot of the screen and applies the choice in one state change (the undo
    /// history covers assignments only, so none is recorded); shows what will happen on the next save.
    static QCoro::Task<void> chooseFor(RotaScreen *screen, QString slotId);
    /// Applies a choice to the slot as the dialog does.
    static void apply(RotaScreen *screen, const QString &slotId, const QString &choice);

private:
    void choose(const QString &choice);
    std::optional<QString> m_choice;
};
