/*
 * Reads what the planner needs in two steps: roster() gathers people, rules and patterns, then
 * window() or clientsRota() fans out over the clients. Per-client answers land in one shared
 * ClientReads, each job writing only the element of its own index, and are merged in client order
 * once the fan-out has ended. Tasks started together are all awaited before a failure is raised.
 * window() takes its clients and staff from the roster, so the roster has to be read first.
 */
#include "app/services/rota_publish/rota_planner_load.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/rota_load_logic.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/rota_api/bounded_fan_out.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

// Named, not anonymous: coroutine frames hold these types.
namespace rota_planner_load_detail {

// Inputs and per-client answers of one fan-out, held by shared_ptr so the jobs and coroutine
// frames keep it alive. `rotas` and `times` run parallel to `clients` and must have its length
// before a job that fills them starts, because jobs assign by index and never append.
struct ClientReads
{
    RotaSources sources;
    QList<ServiceUserModel> clients;
    QDate from;
    QDate to;
    QList<EmployeeModel> staff;
    bool draft = false;
    QList<RotaClientRead> rotas;
    QList<RotaSlotMap<RotaSlotTimes>> times;
};

FanOutJob rotaReadJob(std::shared_ptr<ClientReads> reads)
{
    // A coroutine lambda reaches its captures through the closure, not through its own frame, so
    // the returned job must outlive every task it has started.
    return [reads](qsizetype i) -> QCoro::Task<void> {
        // The right side of an assignment is evaluated first, so the list element is looked up
        // only after the await has ended.
        reads->rotas[i] =
            co_await reads->sources.clientRota(reads->clients[i], reads->from, reads->to, reads->staff, reads->draft);
    };
}

FanOutJob slotTimesJob(std::shared_ptr<ClientReads> reads)
{
    return [reads](qsizetype i) -> QCoro::Task<void> {
        // The exception stops here and times[i] stays default-constructed, so one client's failure
        // never reaches the `failure` that window() raises.
        try {
            reads->times[i] =
                co_await reads->sources.clientSlotTimes(reads->clients[i], reads->from, reads->to, reads->draft);
        } catch (...) {
            // That client simply has no saved times.
        }
    };
}

/// Every client's rota: every read runs; the first failure is raised once all have ended.
QCoro::Task<void> readRotas(std::shared_ptr<ClientReads> reads)
{
    co_await boundedFanOut(reads->clients.size(), RotaPlannerLoad::requestsInFlight, rotaReadJob(reads),
                           FanOutStop::never);
}

QCoro::Task<void> readSlotTimes(std::shared_ptr<ClientReads> reads)
{
    // This fan-out is passed its own limit of 6 next to the one of readRotas. window() starts both
    // together, so up to 12 client reads may be open at once.
    co_await boundedFanOut(reads->clients.size(), RotaPlannerLoad::requestsInFlight, slotTimesJob(reads),
                           FanOutStop::never);
}

/// Awaits a started task into `out`, keeping the first failure.
template<typename T>
QCoro::Task<void> takeInto(QCoro::Task<T> &task, T &out, std::exception_ptr &failure)
{
    try {
        // `out` is assigned only on success; after a failure it keeps the value the caller gave
        // it.
        out = co_await task;
    } catch (...) {
        // First means first in the order of awaiting, not of time: if clients fails before staff
        // does, roster() still raises the staff failure.
        if (!failure)
            failure = std::current_exception();
    }
}

// Separate from takeInto because a void task has no value to assign.
QCoro::Task<void> takeDone(QCoro::Task<void> &task, std::exception_ptr &failure)
{
    try {
        co_await task;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

void mergeRotas(const QList<RotaClientRead> &parts, RotaWindowRead &out)
{
    for (const RotaClientRead &part : parts) {
        for (const auto &[slotId, employee] : part.assignments)
            out.assignments.insert(slotId, employee);
        // QHash::insert replaces a present value, so if two clients held the same slot id, the
        // later one in client order would win.
        for (auto it = part.savedShiftTypes.cbegin(); it != part.savedShiftTypes.cend(); ++it)
            out.savedShiftTypes.insert(it.key(), it.value());
        out.shiftSlots.unite(part.shiftSlots);
    }
}

} // namespace rota_planner_load_detail

namespace RotaPlannerLoad {

QCoro::Task<RotaRoster> roster(RotaSources sources, QList<AdjustmentConstraint> constraints,
                               std::optional<RotaRulesEngine::DateRange> customRange, QDate weekStart)
{
    using rota_planner_load_detail::takeInto;
    RotaRoster r;
    std::exception_ptr failure;
    {
        // A QCoro task starts running when its function is called, so all five reads are under way
        // before the first await below.
        auto staff = sources.staff();
        auto clients = sources.clients();
        auto organization = sources.organization();
        auto configs = sources.priorityConfigs();
        auto patterns = sources.shiftPatterns();
        co_await takeInto(staff, r.staff, failure);
        co_await takeInto(clients, r.clients, failure);
        co_await takeInto(organization, r.organization, failure);
        co_await takeInto(configs, r.priorityConfigs, failure);
        co_await takeInto(patterns, r.patterns, failure);
        // Raised only after all five awaits, so no task of this stage is destroyed while still
        // running.
        if (failure)
            std::rethrow_exception(failure);
    }
    // Awaited alone between the stages: if it throws, no second-stage read has been started.
    co_await sources.resolveIds(r.staff, r.clients);
    {
        const QList<QDate> visible = RotaRulesEngine::getVisibleDates(customRange, weekStart);
        // Needs the priority configs of the first stage, which is one reason the availability
        // months cannot be worked out earlier.
        const int reach =
            RotaRulesEngine::contextReachDays(constraints, RulePriorities::fromConfigs(r.priorityConfigs));
        const QStringList months = RotaLoadLogic::availabilityMonthKeys(visible, reach);
        // The important dates reach 31 days past each end. Without a custom range that is
        // weekStart - 31 to weekStart + 38, as 7 + 31 = 38.
        const QDate from = RotaRulesEngine::addCalendarDays(customRange ? customRange->start : weekStart, -31);
        const QDate to = RotaRulesEngine::addCalendarDays(customRange ? customRange->end : weekStart.addDays(7), 31);
        auto trainings = sources.trainings();
        auto records = sources.complianceRecords();
        auto availability = sources.withAvailability(r.staff, months);
        auto leave = sources.approvedLeaveDays();
        auto dates = sources.withImportantDates(r.clients, from, to);
        // Kept apart from the roster, whose staff and clients are replaced only when the whole
        // stage has succeeded.
        QList<EmployeeModel> withAvailability;
        LeaveDaysByStaff leaveDays;
        QList<ServiceUserModel> withDates;
        co_await takeInto(trainings, r.trainings, failure);
        co_await takeInto(records, r.complianceRecords, failure);
        co_await takeInto(availability, withAvailability, failure);
        co_await takeInto(leave, leaveDays, failure);
        co_await takeInto(dates, withDates, failure);
        if (failure)
            std::rethrow_exception(failure);
        // Every staff member's holidays become their approved leave days (none when they have none).
        r.staff = RotaApiLeave::applyApprovedLeave(withAvailability, leaveDays);
        r.clients = withDates;
    }
    co_return r;
}

QCoro::Task<RotaWindowRead> window(RotaSources sources, RotaRoster roster, QList<QDate> visible, int reachDays,
                                   bool draft)
{
    using namespace rota_planner_load_detail;
    // first() and last() below need a non-empty list. They are also used as the ends of the window
    // without sorting, so `visible` must be in ascending order.
    if (visible.isEmpty())
        throw std::runtime_error("The window holds no days");
    auto reads = std::make_shared<ClientReads>();
    reads->sources = sources;
    reads->clients = roster.clients;
    // Seven visible days with a reach of 10 are read as 10 + 7 + 10 = 27 days.
    reads->from = RotaRulesEngine::addCalendarDays(visible.first(), -reachDays);
    reads->to = RotaRulesEngine::addCalendarDays(visible.last(), reachDays);
    reads->staff = roster.staff;
    reads->draft = draft;
    reads->rotas.resize(reads->clients.size());
    reads->times.resize(reads->clients.size());

    RotaWindowRead out;
    std::exception_ptr failure;
    {
        // Team leaders are read for the visible days only, not for the widened range.
        auto leaders = sources.teamLeaderAssignments(visible.first(), visible.last());
        auto rotas = readRotas(reads);
        auto times = readSlotTimes(reads);
        co_await takeInto(leaders, out.teamLeaders, failure);
        co_await takeDone(rotas, failure);
        co_await takeDone(times, failure);
        if (failure)
            std::rethrow_exception(failure);
    }
    mergeRotas(reads->rotas, out);
    for (const auto &part : std::as_const(reads->times))
        for (const auto &[slotId, times] : part)
            out.slotTimes.insert(slotId, times);
    co_return out;
}

// Leaves `times` unsized, since slotTimesJob is not used here, and returns slotTimes and
// teamLeaders empty.
QCoro::Task<RotaWindowRead> clientsRota(RotaSources sources, QList<ServiceUserModel> clients, QDate from, QDate to,
                                        QList<EmployeeModel> staff, bool draft)
{
    using namespace rota_planner_load_detail;
    auto reads = std::make_shared<ClientReads>();
    reads->sources = std::move(sources);
    reads->clients = std::move(clients);
    reads->from = from;
    reads->to = to;
    reads->staff = std::move(staff);
    reads->draft = draft;
    reads->rotas.resize(reads->clients.size());
    co_await readRotas(reads);
    RotaWindowRead out;
    mergeRotas(reads->rotas, out);
    co_return out;
}

} // namespace RotaPlannerLoad
