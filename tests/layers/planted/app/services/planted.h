// A service that reaches into the UI: the layer check must name this include.
#pragma once

#include "app/ui/layout/main_layout.h"
