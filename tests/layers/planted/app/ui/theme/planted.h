// The theme reaching up into a shared widget: the layer check must name this include.
#pragma once

#include "app/ui/widgets/screen_load.h"
