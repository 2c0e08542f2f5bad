// The transient message bar floating at the bottom of a window (at the top of a dialog, clear of its buttons;
// errors on red, warnings on orange, success on green, a highlight on amber, or the neutral default). One bar per
// window: a new message replaces the old.
#pragma once

#include <QLabel>
#include <QString>

#include <functional>

class QPushButton;

class SnackBar final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBar)

public:
    enum class Kind { neutral, error, warning, success, highlight };

    /// Shows `text` over `anchor`'s window for `durationMs` (0 or less: until dismissed or replaced). Returns
    /// the bar (owned by the window).
    static SnackBar *show(QWidget *anchor, const QString &text, Kind kind = Kind::neutral, int durationMs = 4000);
    /// A bar that stays until dismissed, with one action button (the bar closes when it is pressed, then
    /// `onAction` runs) and a "Dismiss" button.
    static SnackBar *showWithAction(QWidget *anchor, const QString &text, const QString &actionText,
                                    std::function<void()> onAction, Kind kind = Kind::neutral);
    /// The bar shown over `anchor`'s window now, or nullptr.
    static SnackBar *current(const QWidget *anchor);

    Kind kind() const { return m_kind; }
    /// The action button of showWithAction, or nullptr.
    QPushButton *actionButton() const { return m_action; }
    QPushButton *dismissButton() const { return m_dismiss; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &text, Kind kind);
    void place();
    Kind m_kind;
    QPushButton *m_action = nullptr;
    QPushButton *m_dismiss = nullptr;
};
