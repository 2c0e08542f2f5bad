// An app-bar action that stands for a long job (printing): while busy its icon is a turning progress
// circle and it cannot be triggered again, in the screen's own title bar and in the shell app bar alike.
#pragma once

#include <QAction>
#include <QString>

class QTimer;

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
    QTimer *m_timer;
    int m_angle = 0;
    bool m_busy = false;
    bool m_available = true;
};
