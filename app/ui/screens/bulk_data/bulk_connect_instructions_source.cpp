/*
 * Forwards the bulk send to RotaApiStaffClients and the date to AppClock, unless an installed
 * source takes the place of the default one.
 */
#include "app/ui/screens/bulk_data/bulk_connect_instructions_source.h"

#include "app/base/app_clock.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <qcoro/qcorotask.h>

namespace {

BulkConnectInstructionsSource *&installedConnectSource()
{
    // A function-local static is initialised on first use, so install() works however early it is
    // called.
    static BulkConnectInstructionsSource *installed = nullptr;
    return installed;
}

} // namespace

QCoro::Task<BulkConnectInstructionsResult> BulkConnectInstructionsSource::send(QStringList staffIds,
                                                                               bool skipAlreadyLinked)
{
    return RotaApiStaffClients::instance().bulkSendConnectInstructions(std::move(staffIds), skipAlreadyLinked);
}

QDate BulkConnectInstructionsSource::today()
{
    return AppClock::today();
}

BulkConnectInstructionsSource &BulkConnectInstructionsSource::instance()
{
    static BulkConnectInstructionsSource fallback;
    // Looked up on every call; the installed pointer is not owned and must stay valid while
    // installed.
    return installedConnectSource() ? *installedConnectSource() : fallback;
}

void BulkConnectInstructionsSource::install(BulkConnectInstructionsSource *source)
{
    installedConnectSource() = source;
}
