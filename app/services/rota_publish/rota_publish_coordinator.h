// Saving and publishing every client's rota from the planner: one save per client (for the visible range,
// or day by day for a set of days), then, when the user goes on at the pre-publish checks, one publish per
// client. Requests of the clients start together, at most a few in flight so none waits queued while its
// time limit runs; each client catches its own failure, and the clients are reported together once all
// have answered. Failures are kept by client id and shown by name; the log names the client's id.
//
//     RotaSaveInput in{clients, assignments, breaks, overrides};
//     const PublishOutcome done = co_await RotaPublish::saveAndPublishRotaForAllClients(
//         api, service, in, first, last, [&](QDate a, QDate b) { return confirm(a, b); });
#pragma once

#include "app/models/service_user_model.h"
#include "app/services/core/rota/rota_publish_results.h"
#include "app/services/rota_api/rota_api_rota.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <exception>
#include <functional>

class EmployeeModel;
class PrePublishCheckReport;
class RotaApiService;
struct NoticePreviewResult;
namespace QCoro {
template<typename T>
class Task;
}

/// What every save sends: the screen's clients, assignments, break minutes per pattern and shift-type
/// overrides, copied when the save starts.
struct RotaSaveInput
{
    QList<ServiceUserModel> clients;
    RotaApiRota::Assignments assignments;
    QHash<QString, int> breakMinutesByPattern;
    RotaSlotMap<QString> shiftTypeOverrides;
};

namespace RotaPublish {

/// Asked once every client saved, with the first and last date about to be published: true publishes.
using Confirm = std::function<QCoro::Task<bool>(QDate first, QDate last)>;

/// Every client's working copy for from..to; throws RotaSaveFailed when any client failed.
QCoro::Task<void> saveRotaForAllClients(RotaApiRota &api, RotaApiService &service, RotaSaveInput input, QDate from,
                                        QDate to);
/// Every client's working copy for each day of `days`, one day after another per client.
QCoro::Task<void> saveRotaDaysForAllClients(RotaApiRota &api, RotaApiService &service, RotaSaveInput input,
                                            QList<QDate> days);

/// Save, confirm, publish over from..to. A failed save throws RotaSaveFailed before anything is checked
/// or published; a declined confirmation gives the empty outcome.
QCoro::Task<PublishOutcome> saveAndPublishRotaForAllClients(RotaApiRota &api, RotaApiService &service,
                                                            RotaSaveInput input, QDate from, QDate to, Confirm confirm);
/// The same over a set of days: each day saved and published on its own, so other days stay as they are.
/// A client counts as failed when any of its day publishes failed.
QCoro::Task<PublishOutcome> saveAndPublishRotaDaysForAllClients(RotaApiRota &api, RotaApiService &service,
                                                                RotaSaveInput input, QList<QDate> days,
                                                                Confirm confirm);

/// Both checks of every client over first..last; a client whose checks fail is listed unchecked. Never
/// fails.
QCoro::Task<PrePublishCheckReport> runPrePublishChecks(RotaApiRota &api, QList<ServiceUserModel> clients, QDate first,
                                                       QDate last);

/// The notice preview of the proposals, per client document id; a client whose preview fails is logged
/// and left out.
QCoro::Task<QMap<QString, NoticePreviewResult>> fetchNoticePreview(RotaApiRota &api, RotaApiService &service,
                                                                   QMap<QString, EmployeeModel> proposals);

/// Requests kept in flight at once (tests lower it).
int requestCap();
void setRequestCap(int cap);

} // namespace RotaPublish
