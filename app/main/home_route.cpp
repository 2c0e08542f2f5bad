/*
 * Maps the sign-in state to one route; the first unmet condition decides.
 */
#include "app/main/home_route.h"

HomeRoute homeRouteFor(const HomeRouteInput &input)
{
    if (!input.cloudStateKnown)
        return HomeRoute::progress;
    // Outranks staffSignedIn: with no cloud user, a staff session still gives login.
    if (!input.cloudUserSignedIn)
        return HomeRoute::login;
    if (!input.staffSignedIn)
        return HomeRoute::staffLogin;
    if (input.mustChangePassword)
        return HomeRoute::changePassword;
    return HomeRoute::mainLayout;
}
