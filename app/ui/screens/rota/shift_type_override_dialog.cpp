/*
 * Lets the user set or clear the type of a single rota slot. chooseFor() reads the slot's present
 * override from the screen, opens the dialog and waits; one click on an option stores the choice
 * and closes it. apply() then writes the choice to the screen's state, where it stays until the
 * rota is saved. An empty choice means clearing the override, while no choice at all means the
 * dialog was dismissed.
 */
#include "app/ui/screens/rota/shift_type_override_dialog.h"

#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

const QStringList &ShiftTypeOverrideDialog::types()
{
    static const QStringList all{u"standard"_s, u"sleep_in"_s, u"on_call"_s};
    return all;
}

ShiftTypeOverrideDialog::ShiftTypeOverrideDialog(const std::optional<QString> &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"shift-type-override-dialog"_s);
    setWindowTitle(u"This shift's type"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(6);
    auto *title = new QLabel(u"This shift's type"_s, this);
    title->setProperty("role", u"dialogTitle"_s);
    column->addWidget(title);
    auto *note =
        new QLabel(u"Applies to this one shift. The pattern, and every other shift using it, is unchanged."_s, this);
    note->setProperty("role", u"subdued"_s);
    note->setWordWrap(true);
    column->addWidget(note);
    for (const QString &type : types()) {
        auto *row = new QRadioButton(buttonText(CandidatePickerWiring::shiftTypeOverrideLabel(type)), this);
        row->setObjectName(u"shift-type-override-"_s + type);
        // A click closes the dialog with that type, so the options need not uncheck one another.
        row->setAutoExclusive(false);
        // Without an override `current` is empty and equals no type, so no row starts checked.
        // This does not count as a choice, since setChecked() never emits clicked.
        row->setChecked(current == type);
        connect(row, &QRadioButton::clicked, this, [this, type] { choose(type); });
        column->addWidget(row);
    }
    // Offered only when there is an override to clear; option() returns null for its key
    // otherwise.
    if (current) {
        auto *clear = new QPushButton(ShellIcons::icon(u"undo"_s, palette().color(QPalette::ButtonText), 18),
                                      u"Use the pattern's own type"_s, this);
        clear->setObjectName(u"shift-type-override-clear"_s);
        clear->setProperty("variant", u"text"_s);
        // Keeps the Enter key from pressing this button as the dialog's default and clearing the
        // override by accident.
        clear->setAutoDefault(false);
        connect(clear, &QPushButton::clicked, this, [this] { choose(QString()); });
        column->addWidget(clear);
    }
}

ShiftTypeOverrideDialog::~ShiftTypeOverrideDialog() = default;

QAbstractButton *ShiftTypeOverrideDialog::option(const QString &key) const
{
    return findChild<QAbstractButton *>(key);
}

// The choice is stored first, so whoever is waiting for the dialog finds it as soon as accept()
// ends the wait.
void ShiftTypeOverrideDialog::choose(const QString &choice)
{
    m_choice = choice;
    accept();
}

// Needs a live screen. The empty text is turned into no override here, so an empty type is never
// stored for the slot.
void ShiftTypeOverrideDialog::apply(RotaScreen *screen, const QString &slotId, const QString &choice)
{
    screen->setShiftTypeOverride(slotId, choice.isEmpty() ? std::nullopt : std::optional<QString>(choice));
    screen->refresh();
    SnackBar::show(screen, choice.isEmpty()
                               ? u"This shift will use the pattern's type. Save the rota to apply it."_s
                               : u"This shift will be "_s + CandidatePickerWiring::shiftTypeOverrideLabel(choice)
                                     + u". Save the rota to apply it."_s);
}

QCoro::Task<void> ShiftTypeOverrideDialog::chooseFor(RotaScreen *screen, QString slotId)
{
    if (!screen)
        co_return;
    // The raw pointer cannot show that the screen was destroyed during the wait, so only this
    // guard is used afterwards.
    const QPointer<RotaScreen> guarded(screen);
    std::optional<QString> current;
    if (const auto it = screen->state().shiftTypeOverrides.constFind(slotId);
        it != screen->state().shiftTypeOverrides.cend())
        current = it.value();
    const QPointer<ShiftTypeOverrideDialog> dialog(new ShiftTypeOverrideDialog(current, screen->window()));
    ShiftTypeOverrideDialog *raw = dialog.data();
    const int result = co_await DialogAwait::openAndAwait(raw);
    // The dialog belongs to the window and may be destroyed with it. A choice is also dropped when
    // the screen is no longer visible, so nothing changes on a rota the user has left.
    if (result != QDialog::Accepted || !dialog || !guarded || !guarded->isVisible())
        co_return;
    if (const std::optional<QString> choice = dialog->choice())
        apply(guarded, slotId, *choice);
}
