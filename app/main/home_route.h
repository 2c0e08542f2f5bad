// Which home view the root application shows for a cloud sign-in state and a staff session.
#pragma once

enum class HomeRoute { progress, login, staffLogin, changePassword, mainLayout };

struct HomeRouteInput
{
    bool cloudStateKnown = false; ///< a value has arrived since subscribing
    bool cloudUserSignedIn = false;
    bool staffSignedIn = false;
    bool mustChangePassword = false;
};

HomeRoute homeRouteFor(const HomeRouteInput &input);
