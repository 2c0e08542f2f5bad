// Signing the office out of this computer: the one sequence the shell's "Sign Out" runs.
#pragma once

namespace QCoro {
template<typename T>
class Task;
}

namespace signout {

/// Turns remember-me off, then ends the admin push session, the staff session and the organisation's
/// sign-in, in that order. A failed step is logged ("Could not sign out") and never thrown: the steps
/// already done stay done and the rest are skipped.
QCoro::Task<void> signOutOfOrganisation();

} // namespace signout
