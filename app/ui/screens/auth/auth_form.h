// The parts the sign-in screens share: the centred card over the window, labelled fields with an
// error line under each, and a button that shows a progress circle while its action runs.
#pragma once

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

class BusySpinner;
class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;

/// One labelled text field with its error line.
struct AuthField
{
    QLineEdit *edit = nullptr;
    QLabel *error = nullptr;
    QAction *toggle = nullptr; ///< show/hide for password fields that have one

    void setError(const QString &text) const; ///< empty clears it
    QString errorText() const;
};

namespace AuthForm {
/// Adds "label" + field + error line to `layout`; `name` prefixes the object names
/// (name, name + "Error", name + "Toggle").
AuthField addField(QWidget *parent, QVBoxLayout *layout, const QString &label, const QString &icon,
                   const QString &name, bool password, bool withToggle);
/// The backdrop with a centred, scrollable card; returns the card's content layout.
QVBoxLayout *buildCard(QWidget *screen, const QString &icon, const QString &title, const QString &subtitle,
                       QFrame **cardOut = nullptr);
/// Enter in any of `fields` presses `button` (when it is enabled), and `fields` take the keyboard
/// focus in their order; the first one holds it when the screen opens.
void submitOnEnter(const QList<QLineEdit *> &fields, QPushButton *button);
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
