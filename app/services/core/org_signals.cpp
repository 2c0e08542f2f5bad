/*
 * Provides the one shared signal object, built on the first call.
 */
#include "app/services/core/org_signals.h"

OrgSignals &OrgSignals::instance()
{
    static OrgSignals signals;
    return signals;
}
