// A scripted rota world for the planner's widget tests: staff, clients, patterns and per-mode rotas held in
// memory, sources that read them (and fail or hold when told to), and call counts.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/rota_publish/rota_sources.h"

#include <qcoro/qcorotimer.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

// Supplies the rota data callbacks from one mutable world that the test keeps and edits.
// rotaTestSources fills a RotaSources whose stateful callbacks read the world when they are
// called, so a change made between two loads shows in the later one. Failures and holds are
// scripted through the world's fields, while the counters rise as staff and rota reads begin.
// Callbacks with no data here answer with empty results, fixed values or their own argument.
struct RotaTestWorld
{
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    QList<ShiftPattern> patterns;
    QList<AdjustmentConstraint> constraints;
    QList<SiteModel> sites;
    /// Slot id -> staff id, per mode.
    QMap<QString, QString> published;
    QMap<QString, QString> draft;
    // Keyed by slot id and shared by both modes. An entry is returned when its slot is also in the
    // rota being read.
    QHash<QString, QString> savedTypes;
    LeaveDaysByStaff leaveDays;
    QHash<QString, QString> staffBranches;  ///< staff id -> site id
    // brokerClientId below prefixes ids, so client c1 is keyed here as srv-c1.
    QHash<QString, QString> clientBranches; ///< server client id -> site id
    // Client ids for which brokerClientId answers nullopt.
    QSet<QString> unresolvedClients;

    QString failMain; ///< the main-load source that fails ("staff", "rota", ...), with this text
    bool failRightToWork = false;
    bool failAdjustments = false;
    int rotaCalls = 0; ///< clientRota calls
    int staffCalls = 0;
    QSet<int> heldStaffCalls;   ///< staff fetches (numbered from 1) held until removed from the set
    QSet<int> failedStaffCalls; ///< staff fetches that fail
};

// An empty failMain matches no source name, so a default world fails nothing. With "rota" set, the
// rota read throws "rota down".
inline void rotaTestMaybeFail(RotaTestWorld *w, const char *what)
{
    if (w->failMain == QString::fromLatin1(what))
        throw std::runtime_error(std::string(what) + " down");
}

inline RotaSources rotaTestSources(std::shared_ptr<RotaTestWorld> world)
{
    // The captured shared_ptr keeps the world alive, and w is a shortcut to the same object.
    // Captures live in the closure and not in the coroutine, so the RotaSources must outlive a
    // staff fetch that is being held.
    RotaTestWorld *w = world.get();
    RotaSources s;
    s.staff = [world, w]() -> QCoro::Task<QList<EmployeeModel>> {
        // Numbered before the wait, so a held call keeps its own number while later ones start.
        // Holding 1 lets call 2 finish first.
        const int call = ++w->staffCalls;
        // Sleeps in 5 ms steps without blocking the event loop, so the test can remove the number
        // and release the call.
        while (w->heldStaffCalls.contains(call))
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Tested after the hold, so a call that is both held and failed throws once it is
        // released.
        if (w->failedStaffCalls.contains(call))
            throw std::runtime_error("staff call " + std::to_string(call) + " down");
        rotaTestMaybeFail(w, "staff");
        auto copy = w->staff; // co_return moves from what it is given
        co_return copy;
    };
    s.clients = [world, w]() -> QCoro::Task<QList<ServiceUserModel>> {
        auto copy = w->clients; // co_return moves from what it is given
        co_return copy;
    };
    s.organization = []() -> QCoro::Task<OrganizationModel> {
        co_return OrganizationModel(OrganizationModel::Fields{});
    };
    s.priorityConfigs = []() -> QCoro::Task<QList<PriorityConfig>> { co_return {}; };
    s.teamLeaderAssignments = [](QDate, QDate) -> QCoro::Task<QList<TeamLeaderAssignment>> { co_return {}; };
    s.shiftPatterns = [world, w]() -> QCoro::Task<QList<ShiftPattern>> {
        auto copy = w->patterns; // co_return moves from what it is given
        co_return copy;
    };
    s.resolveIds = [](QList<EmployeeModel>, QList<ServiceUserModel>) -> QCoro::Task<void> { co_return; };
    s.trainings = []() -> QCoro::Task<QList<TrainingModel>> { co_return {}; };
    s.complianceRecords = []() -> QCoro::Task<QList<ComplianceRecordModel>> { co_return {}; };
    // Staff come back unchanged, so their availability is whatever they were built with.
    s.withAvailability = [](QList<EmployeeModel> staff, QStringList) -> QCoro::Task<QList<EmployeeModel>> {
        co_return staff;
    };
    s.approvedLeaveDays = [world, w]() -> QCoro::Task<LeaveDaysByStaff> {
        auto copy = w->leaveDays;
        co_return copy;
    };
    s.withImportantDates = [](QList<ServiceUserModel> clients, QDate, QDate) -> QCoro::Task<QList<ServiceUserModel>> {
        co_return clients;
    };
    s.clientRota = [world, w](ServiceUserModel client, QDate from, QDate to, QList<EmployeeModel> staff,
                              bool draft) -> QCoro::Task<RotaClientRead> {
        // Counted before the possible throw, so failed reads are included.
        ++w->rotaCalls;
        rotaTestMaybeFail(w, "rota");
        RotaClientRead out;
        const QMap<QString, QString> &rota = draft ? w->draft : w->published;
        for (auto it = rota.cbegin(); it != rota.cend(); ++it) {
            // A key beginning c1_2025-03-05 gives client c1 and 5 March. Client ids must therefore
            // contain no underscore.
            const QStringList parts = it.key().split(u'_');
            const QDate day = QDate::fromString(parts.value(1), QStringLiteral("yyyy-MM-dd"));
            // Both ends of the range are included. A key with no readable day gives an invalid
            // date, which sorts before from and is skipped.
            if (parts.value(0) != client.id() || day < from || day > to)
                continue;
            // The staff id is looked up in the list the caller passed. If it is not there, the
            // slot gets no assignment, though its saved type is still reported.
            for (const EmployeeModel &e : staff)
                if (e.id() == it.value())
                    out.assignments.insert(it.key(), e);
            if (w->savedTypes.contains(it.key()))
                out.savedShiftTypes.insert(it.key(), w->savedTypes.value(it.key()));
        }
        co_return out;
    };
    s.clientSlotTimes = [](ServiceUserModel, QDate, QDate, bool) -> QCoro::Task<RotaSlotMap<RotaSlotTimes>> {
        co_return {};
    };
    s.liveInDailyMinutes = [](QDate) -> QCoro::Task<QHash<QString, qint64>> { co_return {}; };
    s.rightToWork = [world, w]() -> QCoro::Task<RotaRightToWorkFacts> {
        // Has its own flag, so this can fail while the staff and rota reads still answer.
        if (w->failRightToWork)
            throw std::runtime_error("rtw down");
        co_return {};
    };
    s.adjustmentConstraints = [world, w]() -> QCoro::Task<QList<AdjustmentConstraint>> {
        if (w->failAdjustments)
            throw std::runtime_error("adjustments down");
        auto copy = w->constraints; // co_return moves from what it is given
        co_return copy;
    };
    s.sponsorships = []() -> QCoro::Task<RotaSponsorshipFacts> { co_return {}; };
    s.sites = [world, w]() -> QCoro::Task<QList<SiteModel>> {
        auto copy = w->sites; // co_return moves from what it is given
        co_return copy;
    };
    s.clientBranchIds = [world, w]() -> QCoro::Task<QHash<QString, QString>> {
        auto copy = w->clientBranches;
        co_return copy;
    };
    // A plain function, not a task: it reads the current map on each call.
    s.staffBranchIds = [world, w] { return w->staffBranches; };
    s.brokerClientId = [world, w](const QString &id) -> std::optional<QString> {
        if (w->unresolvedClients.contains(id))
            return std::nullopt;
        return QStringLiteral("srv-") + id;
    };
    s.knowsStaff = [](const QString &) { return true; };
    // Wednesday 5 March 2025, mid-morning.
    s.now = [] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); };
    return s;
}
