// A shared widget that reaches into the layout: the layer check must name this include.
#pragma once

#include "app/ui/layout/main_layout.h"
