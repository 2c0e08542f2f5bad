// The one-pixel rule between parts of a page, a card or a dialog, in the theme's "divider" role.
//
//     column->addWidget(dividerLine(content));
//     row->addWidget(dividerLine(content, Qt::Vertical));
#pragma once

#include <Qt>

class QFrame;
class QWidget;

/// A line one pixel thick: across (fixed height) or, `Qt::Vertical`, upright (fixed width).
QFrame *dividerLine(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
