/*
 * Paints a rotating three-quarter arc, driven by a timer that runs only while the widget is shown.
 */
#include "app/ui/widgets/busy_spinner.h"

#include "app/ui/theme/shell_theme.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(QWidget *parent, int diameter)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_color(ShellTheme::current().onPrimary)
{
    setObjectName(QStringLiteral("busySpinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms takes 45 ticks, or 0.72 seconds, a turn.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half of the 2.2-pixel stroke falls outside the arc's rectangle; the inset of 2 keeps it from
    // being clipped.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.drawArc(r, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *)
{
    m_timer->start();
}
void BusySpinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}
