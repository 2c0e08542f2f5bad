// A widget that paints with literal colours: the check must name the first four and the named one, and
// neither the transparent fill nor the unset colour, which no theme changes.
#include <QColor>
#include <QPainter>

void plantedPaint(QPainter &p)
{
    p.setPen(QColor(0x2E, 0x7D, 0x32));
    p.setBrush(Qt::white);
    p.fillRect(0, 0, 1, 1, QColor::fromRgba(0xFFF44336));
    p.setPen(QColor(QStringLiteral("#1c2330")));
    p.setBrush(Qt::transparent);
    p.setPen(QColor());
    const QColor amber(0xFF8F00);
    p.setBrush(amber);
}
