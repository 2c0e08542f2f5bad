// May this worker fill this rota slot, and with which warnings? The checks run in a fixed order and the first
// failing check blocks; soft findings are gathered only when nothing blocks.
#pragma once

#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class AdjustmentConstraint;
class ComplianceRecordModel;
class EmployeeModel;
class PriorityConfig;
class ServiceUserModel;
class ShiftPattern;
class TeamLeaderAssignment;
class TrainingModel;
struct RightToWorkStatus;
struct SponsorshipStatus;

enum class ValidationSeverity { ok, warning, block };

struct ValidationResult
{
    bool isValid = true;
    QString message;
    ValidationSeverity severity = ValidationSeverity::ok;

    static ValidationResult valid() { return {}; }
    static ValidationResult blocked(QString message) { return {false, std::move(message), ValidationSeverity::block}; }
    static ValidationResult warning(QString message)
    {
        return {false, std::move(message), ValidationSeverity::warning};
    }
    bool operator==(const ValidationResult &) const = default;
};

namespace RotaRulesEngine {

/// A slot id read back by the slot-id rule (RotaSlotId): client, date text (a date or a legacy weekday key)
/// and pattern, whose own "_" pieces are kept; none below 3 pieces.
struct SlotKeyParts
{
    QString clientId;
    QString dayText;
    QString shiftPatternId;
    static std::optional<SlotKeyParts> split(const QString &slotId);
};

/// The slot's calendar day: the date text as a date, else the week start plus the weekday key's offset.
QDate slotDayFor(const QString &dayText, const QDate &weekStart);

std::optional<QString> contractStatusBlockReason(const QString &status);
bool contractStatusBlocksScheduling(const QString &status);

bool tlMatchesSlot(const TeamLeaderAssignment &assignment, const QString &clientId, const QDate &day,
                   const QString &shiftPatternId);
bool isTeamLeaderFor(const EmployeeModel &worker, const ServiceUserModel &client, const QDate &day,
                     const QString &shiftPatternId, const QList<TeamLeaderAssignment> &teamLeaderAssignments);

/// Roles a requirement ending in "only" asks for, lower-cased; empty for any other requirement.
QStringList requiredRolesIn(const QString &requirement);

/// Does the day range [from, to] meet the slot (its window from the slot day's midnight, when known)?
bool overlapsDayRange(const QDate &slotDay, const std::optional<ShiftWindow> &window, const QDate &from,
                      const QDate &to);

/// Why the worker's availability grid rules the day and pattern out, or none. The reason names the shift by
/// `patternName` (the id when that is empty): the ids the back end mints mean nothing to people.
std::optional<QString> availabilityBlockReason(const EmployeeModel &worker, const QDate &day,
                                               const QString &shiftPatternId, const QString &patternName = {});
bool markedUnavailable(const EmployeeModel &worker, const QDate &day, const QString &shiftPatternId);
/// The keys of the availability grid for one day and pattern: "yyyy-MM", "yyyy-MM-dd_<pattern>" and
/// "ddd_<pattern>" (an invalid day gives empty day texts), worked out once for checking many workers.
struct AvailabilityKeys
{
    QString month;
    QString dated;
    QString weekday;
};
AvailabilityKeys availabilityKeys(const QDate &day, const QString &shiftPatternId);
/// availabilityBlockReason with the keys of `day` and `shiftPatternId` already made.
std::optional<QString> availabilityBlockReason(const EmployeeModel &worker, const QDate &day,
                                               const AvailabilityKeys &keys, const QString &shiftPatternId,
                                               const QString &patternName);
/// Whether availabilityBlockReason gives a reason for the day and pattern of `keys`.
bool availabilityRefuses(const EmployeeModel &worker, const AvailabilityKeys &keys);

std::optional<QString> rightToWorkBlockReason(const EmployeeModel &worker, const QDate &day,
                                              const QList<RightToWorkStatus> &statuses);
std::optional<QString> sponsorshipBlockReason(const EmployeeModel &worker, const QDate &day,
                                              const QList<SponsorshipStatus> &statuses);

/// One filled slot of a worker as the double-booking check reads it.
struct BookedSlot
{
    QString slotId;
    QString dayText;
    QString shiftPatternId;
};

/// The double-booking finding ("Busy on another shift" or "Overlaps with " + name + " shift") of putting a
/// worker whose filled slots are `workerSlots` (in map order) into `slotId`; none without one.
std::optional<QString> doubleBookingBlockReason(const QList<BookedSlot> &workerSlots, const QDate &day,
                                                const QString &dayText, const QString &shiftPatternId,
                                                const QList<ShiftPattern> &shiftPatterns,
                                                const ShiftPattern *slotPattern, const QString &slotId);
/// The same over all assignments: reads the worker's filled slots from the map first.
std::optional<QString> doubleBookingBlockReason(const EmployeeModel &worker, const QDate &day,
                                                const RotaAssignments &allAssignments, const QString &shiftPatternId,
                                                const QList<ShiftPattern> &shiftPatterns,
                                                const ShiftPattern *slotPattern, const QString &slotId);

/// A shift (window from the slot day's midnight) that runs past midnight into a later day on which the worker
/// is unavailable for an overlapping pattern: "Runs into " + that day as "EEE d MMM" + ", when they are
/// unavailable (" + the pattern's name + ")"; none otherwise (and without a window).
std::optional<QString> laterDayUnavailability(const EmployeeModel &worker, const QDate &day,
                                              const std::optional<ShiftWindow> &window,
                                              const QList<ShiftPattern> &shiftPatterns);

/// The context map with the current map written over it (the current map alone when the context is empty).
RotaAssignments mergeAssignments(const RotaAssignments &context, const RotaAssignments &current);

/// One-off validation. Callers that validate many slots of one rota build a RotaValidationIndex instead.
ValidationResult
validateAssignment(const QList<AdjustmentConstraint> &adjustmentConstraints, const QList<TrainingModel> &trainings,
                   const QMap<QString, int> &breakMinutesByPattern, const EmployeeModel &worker,
                   const QList<ComplianceRecordModel> &complianceRecords, const RotaAssignments &contextAssignments,
                   const RotaAssignments &currentAssignments, const QList<PriorityConfig> &priorityConfigs,
                   const std::optional<double> &weeklyHours, const QList<RightToWorkStatus> &rightToWorkStatuses,
                   const QList<ShiftPattern> &shiftPatterns, const QList<SponsorshipStatus> &sponsorshipStatuses,
                   const ServiceUserModel *client, const QString &slotId,
                   const QList<TeamLeaderAssignment> &teamLeaderAssignments, const QDate &weekStart,
                   const std::optional<QString> &clientBranchId = std::nullopt);

} // namespace RotaRulesEngine
