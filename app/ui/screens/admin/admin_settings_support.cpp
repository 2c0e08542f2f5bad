/*
 * Returns the given work unchanged, without running or wrapping it.
 */
#include "app/ui/screens/admin/admin_settings_support.h"

namespace adminsettings {

Work withServerDetail(Work work)
{
    return work;
}

} // namespace adminsettings
