// A sidebar section registers the screens of every subsystem: these includes are allowed.
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
