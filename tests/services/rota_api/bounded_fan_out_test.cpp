// The fan-out over many clients: how many jobs run at once, which jobs start after a failure under each
// stop rule, and which failure is raised.
#include "app/services/rota_api/bounded_fan_out.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QList>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

/// What the jobs of one fan-out did.
struct FanOutLog
{
    QList<qsizetype> started;
    int running = 0;
    int mostAtOnce = 0;
    QSet<qsizetype> failing;
};

/// Job i waits a little (longer for some, so the workers interleave) unless it is one that fails, which
/// throws before its first wait.
FanOutJob loggedJob(std::shared_ptr<FanOutLog> log)
{
    return [log](qsizetype i) -> QCoro::Task<void> {
        log->started.append(i);
        if (log->failing.contains(i))
            throw std::runtime_error("job " + std::to_string(i) + " failed");
        ++log->running;
        log->mostAtOnce = std::max(log->mostAtOnce, log->running);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1 + i % 3));
        --log->running;
    };
}

struct FanOutCase
{
    const char *name;
    qsizetype count;
    int cap;
    FanOutStop stop;
    QSet<qsizetype> failing;
    QList<qsizetype> expectStarted; ///< sorted
    int expectMostAtOnce;
    std::string expectFailure; ///< empty: none raised
};

TEST(BoundedFanOut, RunsAtMostCapAtOnceAndStopsAsTheCallerSays)
{
    const QList<qsizetype> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<FanOutCase> cases{
        {"every job, three at once", 10, 3, FanOutStop::never, {}, all, 3, ""},
        {"a failure ends nothing when told so", 10, 3, FanOutStop::never, {2}, all, 3, "job 2 failed"},
        {"the first of two failures is raised", 10, 3, FanOutStop::never, {2, 5}, all, 3, "job 2 failed"},
        {"no job starts after a failure", 10, 3, FanOutStop::onFirstFailure, {2}, {0, 1, 2}, 2, "job 2 failed"},
        {"the first job failing starts no other", 10, 1, FanOutStop::onFirstFailure, {0}, {0}, 0, "job 0 failed"},
        {"a cap of none still runs one at a time", 4, 0, FanOutStop::never, {}, {0, 1, 2, 3}, 1, ""},
        {"fewer jobs than the cap", 2, 6, FanOutStop::never, {}, {0, 1}, 2, ""},
        {"no jobs", 0, 6, FanOutStop::onFirstFailure, {}, {}, 0, ""},
    };
    for (const FanOutCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<FanOutLog>();
        log->failing = c.failing;
        std::string raised;
        try {
            testsupport::runTask(boundedFanOut(c.count, c.cap, loggedJob(log), c.stop));
        } catch (const std::runtime_error &e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, c.expectFailure);
        QList<qsizetype> started = log->started;
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, c.expectStarted) << "each job at most once, and only those the stop rule lets start";
        EXPECT_EQ(log->mostAtOnce, c.expectMostAtOnce);
        EXPECT_EQ(log->running, 0) << "every running job ended before the fan-out did";
    }
}

} // namespace TAVRIN_UNIT
} // namespace
