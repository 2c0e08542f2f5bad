/*
 * Builds a plain frame with just its thickness fixed, so the layout it is put in decides its
 * length.
 */
#include "app/ui/widgets/divider_line.h"

#include <QFrame>

using namespace Qt::StringLiterals;

QFrame *dividerLine(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", u"divider"_s);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}
