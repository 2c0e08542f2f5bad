// An app-bar action that stands for a long job (printing): while busy its icon is a turning progress
// circle and it cannot be triggered again, in the screen's own title bar and in the shell app bar alike; and the
// turning circle's frames, which other busy buttons (Export CSV) draw too.
#pragma once

#include <QAction>
#include <QString>

#include <functional>

class QColor;
class QIcon;
class QTimer;

/// The frames of a turning progress circle: while it runs, `frame` is called 25 times a second and `icon`
/// draws the circle at the angle it has reached.
class SpinnerFrames final
{
    Q_DISABLE_COPY_MOVE(SpinnerFrames)

public:
    /// The spinner's timer is a child of `owner`.
    SpinnerFrames(std::function<void()> frame, QObject *owner);

    void setRunning(bool running);
    /// A `side`-pixel icon drawn at twice the density: a circle of `diameter` with a 2-pixel stroke in
    /// `ink`, the same for the normal and disabled states so that a disabled button never greys it.
    QIcon icon(const QColor &ink, int side, qreal diameter) const;

private:
    QTimer *m_timer;
    int m_angle = 0;
};

class BusyAction final : public QAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyAction)

public:
    /// `icon` names a ShellIcons glyph, drawn in the theme's text colour.
    BusyAction(const QString &icon, const QString &toolTip, QObject *parent);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    /// Whether the action may run when not busy (busy always disables it).
    void setAvailable(bool available);

private:
    void refresh();

    QString m_icon;
    SpinnerFrames m_spinner;
    bool m_busy = false;
    bool m_available = true;
};
