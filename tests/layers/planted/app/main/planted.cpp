// Start-up that reaches past the sidebar sections into a screen: the layer check must name this include.
#include "app/ui/screens/sections/screen_sections.h"
#include "app/ui/screens/rota/rota_screen.h"
