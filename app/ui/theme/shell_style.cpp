#include "app/ui/theme/shell_style.h"

#include "app/ui/theme/shell_theme.h"

#include <QStyleFactory>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

ShellStyle::ShellStyle(bool dark) : QProxyStyle(QStyleFactory::create(u"Fusion"_s)), m_dark(dark) {}

void ShellStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    // Fusion draws a check box's frame a shade darker than the palette's window colour: nearly the
    // surface's own colour on the dark background, a pale grey on white. The frame is drawn from a colour
    // whose darker shade reads (3:1) in both. Item views' checks come here too (Fusion draws them as boxes).
    if (element == PE_IndicatorCheckBox && option) {
        const ShellColors c = ShellTheme::colors(m_dark);
        const QColor frameBase = m_dark ? c.subdued : c.outlineStrong.darker(120);
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            QStyleOptionButton lifted = *button;
            lifted.palette.setColor(QPalette::Window, frameBase);
            QProxyStyle::drawPrimitive(element, &lifted, painter, widget);
        } else {
            QStyleOption lifted = *option;
            lifted.palette.setColor(QPalette::Window, frameBase);
            QProxyStyle::drawPrimitive(element, &lifted, painter, widget);
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
