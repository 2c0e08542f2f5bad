// The awake periods of published sleep-in and on-call shifts: read a shift's periods with the night's
// totals, and add, change or remove one as the office. Instants go out in UTC with milliseconds and "Z".
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

struct AwakePeriod;
struct AwakeSummary;

class RotaApiAwakePeriods final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiAwakePeriods &instance();

    /// A summary that names no shift raises RotaApiStateError.
    QCoro::Task<AwakeSummary> getAwakePeriods(QString shiftId);
    /// `staffId` is the server staff id of the shift's worker. A period without an id raises RotaApiStateError.
    QCoro::Task<AwakePeriod> createAwakePeriod(QString shiftId, QString staffId, QDateTime start, QDateTime end,
                                               bool isWorking, std::optional<QString> reason);
    QCoro::Task<AwakeSummary> amendAwakePeriod(QString shiftId, QString periodId, QDateTime start, QDateTime end,
                                               bool isWorking, std::optional<QString> reason);
    QCoro::Task<AwakeSummary> deleteAwakePeriod(QString shiftId, QString periodId);
};
