#include "app/ui/widgets/busy_action.h"

#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/theme/shell_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

BusyAction::BusyAction(const QString &icon, const QString &toolTip, QObject *parent)
    : QAction(parent)
    , m_icon(icon)
    , m_timer(new QTimer(this))
{
    setText(toolTip);
    setToolTip(toolTip);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        refresh();
    });
    connect(&ThemeService::instance(), &ThemeService::changed, this, &BusyAction::refresh);
    refresh();
}

void BusyAction::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_timer->start();
    else
        m_timer->stop();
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
    // A 20-pixel circle with a 2-pixel stroke, drawn for both states so a disabled button does not grey it.
    QPixmap pixmap(44, 44);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(1.5, 1.5, 19, 19), -m_angle * 16, 270 * 16);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    setIcon(icon);
}
