// The parts the sign-in screens share: the centred card over the window and a button that shows a
// progress circle while its action runs. Their fields are FormFields (app/ui/widgets/form_field.h).
#pragma once

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

class BusySpinner;
class QLineEdit;
class QVBoxLayout;

namespace AuthForm {
/// The backdrop with a centred, scrollable card; returns the card's content layout.
QVBoxLayout *buildCard(QWidget *screen, const QString &icon, const QString &title, const QString &subtitle,
                       QFrame **cardOut = nullptr);
/// buildCard in two steps: the backdrop alone (what a screen whose card fades in shows at first) ...
QWidget *buildBackdrop(QWidget *screen);
/// ... then the card centred on it; returns the card's content layout.
QVBoxLayout *buildCardOn(QWidget *backdrop, const QString &icon, const QString &title, const QString &subtitle,
                         QFrame **cardOut = nullptr);
/// How submitOnEnter gives the first field the focus: on the next turn of the event loop (a screen being
/// made, not yet in its window), or now (a card added to a screen already shown).
enum class FirstFocus { next, now };
/// Enter in any of `fields` presses `button` (when it is enabled), and `fields` take the keyboard
/// focus in their order; the first one holds it when the screen opens.
void submitOnEnter(const QList<QLineEdit *> &fields, QPushButton *button, FirstFocus focus = FirstFocus::next);
} // namespace AuthForm

/// A filled button whose label gives way to a progress circle while busy (and which is then disabled).
class BusyButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)

public:
    BusyButton(const QString &label, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    bool m_busy = false;
    BusySpinner *m_spinner;
};
