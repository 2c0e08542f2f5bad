// The widget style under the application style sheet: Fusion, with check boxes that read on the dark
// background wherever they are drawn (a QCheckBox, an item view's check column, a delegate's own box).
#pragma once

#include <QProxyStyle>

class ShellStyle : public QProxyStyle
{
public:
    explicit ShellStyle(bool dark);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    bool m_dark;
};
