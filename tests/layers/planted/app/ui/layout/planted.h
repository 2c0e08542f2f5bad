// The layout that names a screen: the layer check must name this include.
#pragma once

#include "app/ui/screens/rota/rota_screen.h"
