// The screens of the sidebar's SCHEDULING section.
#include "app/ui/screens/leave_availability/shift_availability_list_screen.h"
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/rota/rota_publish_extension.h"
#include "app/ui/screens/rota/adjustment_override_wiring.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/custom_rota_view_screen.h"
#include "app/ui/screens/rota/open_shift_offers.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/shift_cancellation.h"
#include "app/ui/screens/rota/staff_sidebar_wiring.h"

// Two kinds of call are mixed here. The registerFor functions belong to screens, while the six
// install() calls in the middle belong to helper classes under the rota folder and name no
// destination. A new helper of that kind needs its own line here.
void registerSchedulingScreens()
{
    RotaScreen::registerForRota();
    RotaPublishExtension::install();
    StaffSidebarWiring::install();
    CandidatePickerWiring::install();
    AdjustmentOverrideWiring::install();
    OpenShiftOffers::install();
    ShiftCancellation::install();
    ShiftAvailabilityListScreen::registerForShiftAvailability();
    CustomRotaViewScreen::registerForCustomRotaView();
}
