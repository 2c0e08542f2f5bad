// Where the rota planner reads from: one callable per source, so widget tests script every answer and
// failure. live() wires the document store and the rota server of this session.
#pragma once

#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_rota.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class AdjustmentConstraint;
class ComplianceRecordModel;
class EmployeeModel;
class OrganizationModel;
class PriorityConfig;
class ServiceUserModel;
class ShiftPattern;
class SiteModel;
class TeamLeaderAssignment;
class TrainingModel;
struct RightToWorkCheckModel;
struct RightToWorkOverrideRecord;
struct RightToWorkScopeFacts;
struct SponsorshipModel;

/// One client's rota over a range in one mode: who holds each slot and the shift type saved on each row.
struct RotaClientRead
{
    RotaSlotMap<EmployeeModel> assignments;
    /// The "shift_type" saved on each filled slot's row (rows without one are absent).
    QHash<QString, QString> savedShiftTypes;
    /// The slots a stored shift stands in (filled or open), in the mode read.
    QSet<QString> shiftSlots;
};

/// What the right-to-work statuses are built from.
struct RotaRightToWorkFacts
{
    QList<RightToWorkCheckModel> checks; ///< current checks only
    QList<RightToWorkOverrideRecord> overrides;
    QHash<QString, RightToWorkScopeFacts> scopeFacts;
};

/// What the sponsorship statuses are built from.
struct RotaSponsorshipFacts
{
    QList<SponsorshipModel> sponsorships;
    QList<RightToWorkOverrideRecord> overrides;
};

struct RotaSources
{
    // --- document store ---
    std::function<QCoro::Task<QList<EmployeeModel>>()> staff;
    std::function<QCoro::Task<QList<ServiceUserModel>>()> clients;
    std::function<QCoro::Task<OrganizationModel>()> organization;
    std::function<QCoro::Task<QList<PriorityConfig>>()> priorityConfigs;
    /// Team leaders set on the days from..to (both included).
    std::function<QCoro::Task<QList<TeamLeaderAssignment>>(QDate from, QDate to)> teamLeaderAssignments;

    // --- rota server ---
    /// The server's patterns, or the built-in "am" and "pm" when it has none.
    std::function<QCoro::Task<QList<ShiftPattern>>()> shiftPatterns;
    /// Pairs staff and clients with the server's records (the identity bridge).
    std::function<QCoro::Task<void>(QList<EmployeeModel> staff, QList<ServiceUserModel> clients)> resolveIds;
    std::function<QCoro::Task<QList<TrainingModel>>()> trainings;
    /// Every compliance record, staff ids as document-store ids.
    std::function<QCoro::Task<QList<ComplianceRecordModel>>()> complianceRecords;
    /// The staff with their availability replaced by the server's months ("yyyy-MM").
    std::function<QCoro::Task<QList<EmployeeModel>>(QList<EmployeeModel> staff, QStringList monthKeys)>
        withAvailability;
    /// Every approved leave day by staff document id (sorted days).
    std::function<QCoro::Task<LeaveDaysByStaff>()> approvedLeaveDays;
    /// The clients with their important dates replaced by the server's from..to.
    std::function<QCoro::Task<QList<ServiceUserModel>>(QList<ServiceUserModel> clients, QDate from, QDate to)>
        withImportantDates;
    /// One client's rota (Draft when `draft`); raises for a client the bridge does not know.
    std::function<QCoro::Task<RotaClientRead>(ServiceUserModel client, QDate from, QDate to, QList<EmployeeModel> staff,
                                              bool draft)>
        clientRota;
    /// One client's saved slot times; raises for a client the bridge does not know.
    std::function<QCoro::Task<RotaSlotMap<RotaSlotTimes>>(ServiceUserModel client, QDate from, QDate to, bool draft)>
        clientSlotTimes;
    /// Agreed live-in minutes on `day`, by staff document id.
    std::function<QCoro::Task<QHash<QString, qint64>>(QDate day)> liveInDailyMinutes;
    std::function<QCoro::Task<RotaRightToWorkFacts>()> rightToWork;
    std::function<QCoro::Task<QList<AdjustmentConstraint>>()> adjustmentConstraints;
    std::function<QCoro::Task<RotaSponsorshipFacts>()> sponsorships;
    std::function<QCoro::Task<QList<SiteModel>>()> sites;
    /// Server client id -> site id.
    std::function<QCoro::Task<QHash<QString, QString>>()> clientBranchIds;

    // --- the identity bridge, read after resolveIds ---
    /// Staff document id -> site id, as held after the staff were resolved.
    std::function<QHash<QString, QString>()> staffBranchIds;
    /// The server id of a client; none when the bridge does not know it.
    std::function<std::optional<QString>(const QString &clientId)> brokerClientId;
    /// Whether the bridge knows the staff member.
    std::function<bool(const QString &staffId)> knowsStaff;

    /// The clock (local time); the current time unless a test sets it.
    std::function<QDateTime()> now;

    /// The document store and the rota server of this session.
    static RotaSources live();
};
