// The rota server's shift-type catalogue and the organisation's allowance per shift type.
#pragma once

#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct ShiftTypeAllowance;
struct ShiftTypeBehaviourRow;
namespace QCoro {
template<typename T>
class Task;
}

class RotaApiShiftTypes final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiShiftTypes &instance();

    /// The organisation's allowance per shift type; elements that are not objects are skipped.
    QCoro::Task<QList<ShiftTypeAllowance>> getShiftTypeAllowances();
    /// Sets a shift type's allowance in pence, from `effectiveFrom` when given (else at once).
    QCoro::Task<ShiftTypeAllowance> setShiftTypeAllowance(QString shiftTypeKey, qint64 allowancePence,
                                                          std::optional<QDate> effectiveFrom = std::nullopt);
    QCoro::Task<void> clearShiftTypeAllowance(QString shiftTypeKey);
    /// The server's catalogue of shift-type behaviours; never fails (any failure gives an empty list).
    QCoro::Task<QList<ShiftTypeBehaviourRow>> getShiftTypeBehaviours();
};
