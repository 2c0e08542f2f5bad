// The transient message bar floating at the bottom of a window (errors on red, warnings on orange,
// success on green, a highlight on amber, or the neutral default). One bar per window: a new message replaces the old.
#pragma once

#include <QLabel>
#include <QString>

class SnackBar final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBar)

public:
    enum class Kind { neutral, error, warning, success, highlight };

    /// Shows `text` over `anchor`'s window for `durationMs`. Returns the bar (owned by the window).
    static SnackBar *show(QWidget *anchor, const QString &text, Kind kind = Kind::neutral, int durationMs = 4000);
    /// The bar shown over `anchor`'s window now, or nullptr.
    static SnackBar *current(const QWidget *anchor);

    Kind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *window, const QString &text, Kind kind);
    void place();
    Kind m_kind;
};
