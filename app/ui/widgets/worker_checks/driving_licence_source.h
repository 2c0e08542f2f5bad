// Where the driving licence card reads and records a worker's code requests and checks: the rota
// server's driving licence operations and the identity bridge, replaceable by tests. Ids are server
// staff ids, but for `staffIdOf`.
#pragma once

#include "app/base/service_holder.h"

#include <QList>
#include <QString>

struct DrivingLicenceCheck;
struct DrivingLicenceCheckInput;
struct DrivingLicenceCodeRequest;
namespace QCoro {
template<typename T>
class Task;
}

class DrivingLicenceSource
{
public:
    virtual ~DrivingLicenceSource() = default;

    /// The server staff id of a document-store employee; raises the bridge's RotaApiStateError when the
    /// worker was never resolved.
    virtual QString staffIdOf(const QString &employeeId) const = 0;
    virtual QCoro::Task<QList<DrivingLicenceCheck>> checksOf(QString staffId) = 0;
    virtual QCoro::Task<QList<DrivingLicenceCodeRequest>> requestsOf(QString staffId) = 0;
    virtual QCoro::Task<DrivingLicenceCheck> recordCheck(DrivingLicenceCheckInput check) = 0;
    virtual QCoro::Task<DrivingLicenceCheck> withdrawCheck(QString checkId, QString reason) = 0;
    /// An empty note is left out of the request.
    virtual QCoro::Task<DrivingLicenceCodeRequest> askForCode(QString staffId, QString note) = 0;
    virtual QCoro::Task<DrivingLicenceCodeRequest> cancelRequest(QString requestId) = 0;

    static DrivingLicenceSource &instance();
    static ServiceHolder<DrivingLicenceSource> &holder();
};
