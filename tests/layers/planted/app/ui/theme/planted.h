// The theme reaching up into a shared widget: the layer check must name this include.
#pragma once

#include "app/ui/widgets/screen_load.h"

#include <QColor>

// The theme holds the colours: a literal one here is not named.
inline QColor plantedPrimary()
{
    return QColor(0x1f, 0x5f, 0xbf);
}
