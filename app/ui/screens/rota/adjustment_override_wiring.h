// Assigning a staff member whom only agreed workplace adjustments block: the reason is asked for, one
// breach per block is recorded on the server, one after another, and only then does the picker assign.
// install() also hangs the shift-type override and the awake periods on the picker's slot actions.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class QWidget;
class RotaScreen;
struct CandidateEntry;

namespace AdjustmentOverrideWiring {

/// Asks for the reason (none when the user declined).
using AskReason =
    std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString workerName, QList<AdjustmentBlock>)>;
/// Records one breach as overridden; raises when it could not.
using RecordBreach = std::function<QCoro::Task<void>(QString breachType, QString constraintId, QString reason)>;

/// The default prompt: the adjustment override dialog over `parent`'s window.
QCoro::Task<std::optional<QString>> askWithDialog(QWidget *parent, QString workerName, QList<AdjustmentBlock> blocks);
/// The default recorder: the rota server's adjustment breaches.
QCoro::Task<void> recordOnServer(QString breachType, QString constraintId, QString reason);

/// Asks, then records every block of the entry; true when all were recorded. A failure stops the loop
/// (earlier breaches stay recorded), is logged and shown on the screen.
QCoro::Task<bool> overrideAdjustment(QPointer<RotaScreen> screen, CandidateEntry entry, AskReason ask,
                                     RecordBreach record);

/// Registers the override, the shift-type override and the awake periods with the candidate picker.
void install();

} // namespace AdjustmentOverrideWiring
