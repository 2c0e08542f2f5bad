/*
 * Checks that scheduling on AutoScheduleRunner's worker gives the same result as calling
 * AutoScheduler directly, and that a run can be cancelled or replaced. Inputs go in through start
 * or startRegeneration, and the runner answers by signals: progressChanged during the work, then
 * finished with a result, or cancelled without one. The signals reach the test once its thread
 * handles events, so the tests wait with waitUntil before they look at what arrived.
 */
#include "app/services/auto_fill/auto_schedule_runner.h"
#include "bench/support/scheduler_instances.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

// Reduces a result to slot id and proposed id, so two results can be compared by plain map
// equality.
QMap<QString, QString> runnerIds(const ScheduleResult &result)
{
    QMap<QString, QString> ids;
    for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it)
        ids.insert(it.key(), it.value().id());
    return ids;
}

TEST(AutoScheduleRunner, GivesTheCallingThreadsAnswerWithProgress)
{
    const AutoScheduler::Inputs in = makeSchedulerInstance(schedulerSmall(5));
    const ScheduleResult here = AutoScheduler::generateSchedule(in);

    AutoScheduleRunner runner;
    std::optional<ScheduleResult> there;
    QList<int> progress;
    QObject::connect(&runner, &AutoScheduleRunner::finished, &runner, [&](const ScheduleResult &r) { there = r; });
    QObject::connect(&runner, &AutoScheduleRunner::progressChanged, &runner, [&](int p) { progress << p; });
    QSignalSpy cancelled(&runner, &AutoScheduleRunner::cancelled);
    runner.start(in);
    ASSERT_TRUE(testsupport::waitUntil([&] { return there.has_value(); }, 60000));
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_EQ(runnerIds(*there), runnerIds(here));
    EXPECT_EQ(there->reasons, here.reasons);
    EXPECT_EQ(there->warnings, here.warnings);
    // An empty list counts as sorted, so the check below would prove nothing without this one.
    // Equal neighbours pass, as in 10, 10, 40; a step back, as in 40, 10, fails.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
}

// A run that ends on the worker before the window's thread next looks is still running until its answer is
// delivered: a caller that asks then waits for `ended` and gets the answer, not a cancellation.
TEST(AutoScheduleRunner, ARunThatEndsBeforeItIsAwaitedIsRunningUntilItAnswers)
{
    AutoScheduleRunner runner;
    QSignalSpy finished(&runner, &AutoScheduleRunner::finished);
    QSignalSpy ended(&runner, &AutoScheduleRunner::ended);
    runner.start(makeSchedulerInstance(schedulerSmall(5)));
    QThread::msleep(500); // the small run is over on the worker; no event has been handled here
    EXPECT_TRUE(runner.isRunning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.count() == 1; }, 60000));
    // finished has already been delivered when ended arrives, so a caller that waits for ended can
    // read the answer straight away.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(runner.isRunning());
}

TEST(AutoScheduleRunner, CancelStopsTheRunWithoutAnAnswer)
{
    AutoScheduleRunner runner;
    QList<ScheduleResult> answers;
    QObject::connect(&runner, &AutoScheduleRunner::finished, &runner, [&](const ScheduleResult &r) { answers << r; });
    QSignalSpy cancelled(&runner, &AutoScheduleRunner::cancelled);
    // The large instance keeps the worker busy long enough for cancel to arrive before an answer.
    runner.start(makeSchedulerInstance(schedulerLarge(2)));
    runner.cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cancelled.count() == 1; }, 60000));
    EXPECT_TRUE(answers.isEmpty());

    // A new run replaces one still going: only the second answers.
    runner.start(makeSchedulerInstance(schedulerLarge(3)));
    runner.start(makeSchedulerInstance(schedulerSmall(4)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers.size() == 1; }, 60000));
    // Still the one from the explicit cancel above: replacing a run drops it without a cancelled
    // signal.
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(runnerIds(answers[0]),
              runnerIds(AutoScheduler::generateSchedule(makeSchedulerInstance(schedulerSmall(4)))));
}

TEST(AutoScheduleRunner, ReSolvesChosenSlotsLikeTheCallingThreadAndCanBeCancelled)
{
    // A filled rota whose first dozen slots are re-solved: the worker's answer is the calling thread's.
    AutoScheduler::Inputs in = makeSchedulerInstance(schedulerSmall(6));
    const ScheduleResult first = AutoScheduler::generateSchedule(in);
    // Feeding the proposals back as assignments gives the filled rota that regenerateSlots starts
    // from.
    for (auto it = first.proposals.cbegin(); it != first.proposals.cend(); ++it)
        in.assignments.insert(it.key(), it.value());
    const QStringList chosen = in.slotIds.mid(0, 12);
    const ScheduleResult here = AutoScheduler::regenerateSlots(in, chosen);

    AutoScheduleRunner runner;
    QList<ScheduleResult> answers;
    QObject::connect(&runner, &AutoScheduleRunner::finished, &runner, [&](const ScheduleResult &r) { answers << r; });
    QSignalSpy cancelled(&runner, &AutoScheduleRunner::cancelled);
    QSignalSpy progress(&runner, &AutoScheduleRunner::progressChanged);
    runner.startRegeneration(in, chosen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answers.size() == 1; }, 60000));
    EXPECT_EQ(runnerIds(answers[0]), runnerIds(here));
    EXPECT_EQ(answers[0].warnings, here.warnings);
    for (const QString &slot : answers[0].proposals.keys())
        EXPECT_TRUE(chosen.contains(slot)) << "only the chosen slots are proposed: " << slot.toStdString();
    EXPECT_GT(progress.count(), 0);

    // Cancelled straight away: no answer, one cancellation.
    AutoScheduler::Inputs large = makeSchedulerInstance(schedulerLarge(2));
    runner.startRegeneration(large, large.slotIds);
    runner.cancel();
    // The spy has watched since before the first regeneration, so a count of 1 also shows that the
    // completed run sent no cancellation.
    ASSERT_TRUE(testsupport::waitUntil([&] { return cancelled.count() == 1; }, 60000));
    // The one answer is from the first regeneration; the cancelled run added none.
    EXPECT_EQ(answers.size(), 1);
}

} // namespace TAVRIN_UNIT
} // namespace
