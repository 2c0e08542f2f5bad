/*
 * Turns an action's icon into a rotating three-quarter arc while a job runs. Setting BusyAction
 * busy starts the timer in SpinnerFrames; each tick advances the angle and calls back into
 * refresh(), which draws the icon anew at that angle. Busy and available are kept as separate
 * flags, so they may change in any order.
 */
#include "app/ui/widgets/busy_action.h"

#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

SpinnerFrames::SpinnerFrames(std::function<void()> frame, QObject *owner) : m_timer(new QTimer(owner))
{
    m_timer->setInterval(40);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this, frame = std::move(frame)] {
        // 30 degrees every 40 ms makes 12 frames and 0.48 seconds a turn; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        frame();
    });
}

void SpinnerFrames::setRunning(bool running)
{
    if (running)
        m_timer->start();
    else
        m_timer->stop();
}

QIcon SpinnerFrames::icon(const QColor &ink, int side, qreal diameter) const
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(ink, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal inset = (side - diameter) / 2;
        // Angles are in sixteenths of a degree and grow anticlockwise, hence the minus sign for a
        // clockwise turn.
        painter.drawArc(QRectF(inset, inset, diameter, diameter), -m_angle * 16, 270 * 16);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

BusyAction::BusyAction(const QString &icon, const QString &toolTip, QObject *parent)
    : QAction(parent)
    , m_icon(icon)
    , m_spinner([this] { refresh(); }, this)
{
    setText(toolTip);
    setToolTip(toolTip);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &BusyAction::refresh);
    refresh();
}

void BusyAction::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner.setRunning(busy);
    setEnabled(!m_busy && m_available);
    refresh();
}

void BusyAction::setAvailable(bool available)
{
    m_available = available;
    setEnabled(!m_busy && m_available);
}

void BusyAction::refresh()
{
    const QColor colour = ShellTheme::current().text;
    if (!m_busy) {
        setIcon(ShellIcons::icon(m_icon, colour, 22));
        return;
    }
    // A 19-pixel circle in the middle of the 22-pixel icon.
    setIcon(m_spinner.icon(colour, 22, 19));
}
