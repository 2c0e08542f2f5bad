// What the rota planner reads before its grid shows, from its sources (RotaSources): first the roster (staff,
// clients, the organisation, priorities, patterns, then training, compliance records, availability, leave
// and important dates over the window), then every client's rota and saved slot times over the window
// widened by the rules' reach, with the window's team leaders. Requests to the clients go a few at once
// (boundedFanOut). The screen awaits each and shows what it read.
//
//     const RotaRoster roster = co_await RotaPlannerLoad::roster(sources, constraints, range, weekStart);
//     const int reach = ...;   // the rules' reach over the roster's priorities
//     const RotaWindowRead read = co_await RotaPlannerLoad::window(sources, roster, visible, reach, draft);
#pragma once

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "app/services/rota_publish/rota_sources.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AdjustmentConstraint;
namespace QCoro {
template<typename T>
class Task;
}

/// The people, places and rules a rota window is planned over.
struct RotaRoster
{
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    OrganizationModel organization{OrganizationModel::Fields{}};
    QList<PriorityConfig> priorityConfigs;
    QList<ShiftPattern> patterns;
    QList<TrainingModel> trainings;
    QList<ComplianceRecordModel> complianceRecords;
};

/// Every client's rota over a window in one mode, merged in client order, with the window's team leaders and
/// every client's saved slot times.
struct RotaWindowRead
{
    RotaAssignments assignments;
    QHash<QString, QString> savedShiftTypes;
    QSet<QString> shiftSlots;
    QHash<QString, RotaSlotTimes> slotTimes;
    QList<TeamLeaderAssignment> teamLeaders;
};

namespace RotaPlannerLoad {

/// Requests to the clients kept in flight at once.
constexpr int requestsInFlight = 6;

/// The roster for the window at `weekStart` (or `customRange`): the first stage's five reads start together,
/// then the ids are resolved, then the second stage's five; any read's failure fails it (once its stage
/// has ended). Every staff member's approved leave days become their holidays.
QCoro::Task<RotaRoster> roster(RotaSources sources, QList<AdjustmentConstraint> constraints,
                               std::optional<RotaRulesEngine::DateRange> customRange, QDate weekStart);

/// The rota of `visible` widened by `reachDays` on both sides, Draft when `draft`: any client's rota read
/// or the team leaders' failing fails it (every read still runs); a client whose saved times cannot be read
/// has none. Fails for a window of no days.
QCoro::Task<RotaWindowRead> window(RotaSources sources, RotaRoster roster, QList<QDate> visible, int reachDays,
                                   bool draft);

/// Every client's rota over from..to in one mode (no slot times, no team leaders): any client's failure fails
/// it once every read has ended.
QCoro::Task<RotaWindowRead> clientsRota(RotaSources sources, QList<ServiceUserModel> clients, QDate from, QDate to,
                                        QList<EmployeeModel> staff, bool draft);

} // namespace RotaPlannerLoad
