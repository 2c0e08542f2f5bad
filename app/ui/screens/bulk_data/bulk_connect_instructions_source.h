// What the connect-instructions page asks of the rota server besides the directory: the bulk send, and
// today's date for telling leavers. Tests script both; the default forwards to the back ends.
#pragma once

#include "app/models/staff_client_results.h"

#include <QDate>
#include <QStringList>

namespace QCoro {
template<typename T>
class Task;
}

class BulkConnectInstructionsSource
{
public:
    virtual ~BulkConnectInstructionsSource() = default;

    /// Sends to the server staff ids in groups of 10, one after another (RotaApiStaffClients).
    virtual QCoro::Task<BulkConnectInstructionsResult> send(QStringList staffIds, bool skipAlreadyLinked);
    /// Today on this machine's calendar.
    virtual QDate today();

    static BulkConnectInstructionsSource &instance();
    static void install(BulkConnectInstructionsSource *source); ///< tests; nullptr restores the default
};
