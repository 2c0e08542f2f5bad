// Many requests over a list with only a few in flight: job(i) for every index below `count`, at most `cap`
// running at once, each worker taking the next index when its job ends (so none waits queued while its
// time limit runs). The caller says what a failure does to the rest.
//
//     auto reads = std::make_shared<QList<RotaClientRead>>(clients.size());
//     co_await boundedFanOut(clients.size(), 6, readJob(clients, reads), FanOutStop::never);
//
// Build the job in a plain function, not as a lambda inside the awaiting coroutine (GCC 12 destroys a lambda
// temporary converted inside a co_await expression twice).
#pragma once

#include <QtGlobal>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}

/// What a job's failure does to the jobs not yet started.
enum class FanOutStop {
    /// Every job still runs; the first failure is raised once all have ended.
    never,
    /// No further job starts; the first failure is raised once the running ones have ended.
    onFirstFailure,
};

using FanOutJob = std::function<QCoro::Task<void>(qsizetype index)>;

/// Runs job(0) … job(count - 1), at most max(1, cap) at once, stopping as `stop` says. A job that must never
/// end the fan-out catches its own failures.
QCoro::Task<void> boundedFanOut(qsizetype count, int cap, FanOutJob job, FanOutStop stop);
