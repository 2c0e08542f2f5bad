#include "app/services/rota_api/poll_stream.h"
#include "tests/support/qt_printers.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rotaapipolltest {

/// A timer ticked by hand; remembers whether it runs and with which interval.
struct ManualTimerState
{
    bool running = false;
    std::chrono::milliseconds interval{};
    std::function<void()> tick;
    int starts = 0;
};

class ManualTimer final : public PollTimer
{
public:
    explicit ManualTimer(ManualTimerState *state) : m_state(state) {}
    ~ManualTimer() override { stop(); }
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        m_state->running = true;
        m_state->interval = interval;
        m_state->tick = std::move(tick);
        ++m_state->starts;
    }
    void stop() override
    {
        m_state->running = false;
        m_state->tick = nullptr;
    }

private:
    ManualTimerState *m_state;
};

/// A fetch answered by the test: each call waits until `answer` or `fail` is called.
class ScriptedFetch
{
public:
    struct Pending
    {
        std::coroutine_handle<> waiting;
        std::optional<int> value;
        bool failed = false;
    };

    struct Awaiter
    {
        ScriptedFetch *owner;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner->m_pending.push_back(Pending{h, {}, false}); }
        int await_resume()
        {
            Pending p = owner->m_done;
            if (p.failed)
                throw std::runtime_error("server down");
            return *p.value;
        }
    };

    QCoro::Task<int> fetch()
    {
        ++m_calls;
        co_return co_await Awaiter{this};
    }

    void answer(int value) { finish(Pending{{}, value, false}); }
    void fail() { finish(Pending{{}, {}, true}); }

    int calls() const { return m_calls; }
    int pending() const { return static_cast<int>(m_pending.size()); }

private:
    void finish(Pending outcome)
    {
        ASSERT_FALSE(m_pending.empty());
        auto handle = m_pending.front().waiting;
        m_pending.pop_front();
        m_done = outcome;
        handle.resume();
    }

    std::deque<Pending> m_pending;
    Pending m_done;
    int m_calls = 0;
};

struct StreamFixture
{
    ManualTimerState timer;
    ScriptedFetch fetch;
    PollStream<int> stream{[this] { return fetch.fetch(); }, [](int a, int b) { return a == b; },
                           PollStream<int>::defaultInterval, [this] { return std::make_unique<ManualTimer>(&timer); }};
    std::vector<std::string> seen; ///< "v<value>" and "error" in arrival order

    PollStream<int>::Subscription listen(QObject *context = nullptr)
    {
        return stream.listen(
            context, [this](int v) { seen.push_back("v" + std::to_string(v)); },
            [this](std::exception_ptr) { seen.push_back("error"); });
    }
    void tick()
    {
        if (timer.tick)
            timer.tick();
    }
};

} // namespace rotaapipolltest

using rotaapipolltest::StreamFixture;

TEST(PollStream, FetchesOnSubscriptionThenEveryIntervalEmittingOnlyChanges)
{
    StreamFixture f;
    EXPECT_EQ(f.fetch.calls(), 0); // nothing runs without a listener
    auto sub = f.listen();
    EXPECT_EQ(f.fetch.calls(), 1);
    EXPECT_TRUE(f.timer.running);
    EXPECT_EQ(f.timer.interval, std::chrono::milliseconds(12000));
    f.fetch.answer(1);
    f.tick();
    f.fetch.answer(1); // same value: nothing
    f.tick();
    f.fetch.answer(2);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v1", "v2"}));
}

TEST(PollStream, RecoversAfterAFailureAndEmitsTheSameValueAgain)
{
    StreamFixture f;
    auto sub = f.listen();
    f.fetch.answer(5);
    f.tick();
    f.fetch.fail();
    f.tick();
    f.fetch.answer(5);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v5", "error", "v5"}));
    EXPECT_TRUE(f.timer.running);
}

TEST(PollStream, OneFetchAtATimeTicksDuringASlowFetchAreSkipped)
{
    StreamFixture f;
    auto sub = f.listen();
    f.tick();
    f.tick();
    EXPECT_EQ(f.fetch.calls(), 1);
    f.fetch.answer(1);
    f.tick(); // the first tick after the slow fetch ends starts the next
    EXPECT_EQ(f.fetch.calls(), 2);
    f.fetch.answer(1);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v1"}));
}

TEST(PollStream, PollNowFetchesAtOnceAndOnceMoreAfterAFetchAlreadyRunning)
{
    StreamFixture f;
    f.stream.pollNow(); // nobody listens: nothing
    EXPECT_EQ(f.fetch.calls(), 0);
    auto sub = f.listen();
    f.fetch.answer(1);
    f.stream.pollNow(); // after a write: at once, without a tick
    EXPECT_EQ(f.fetch.calls(), 2);
    f.fetch.answer(2);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v1", "v2"}));

    // A write while a fetch runs: that fetch may have been answered before it, so one more follows.
    f.tick();
    EXPECT_EQ(f.fetch.calls(), 3);
    f.stream.pollNow();
    f.stream.pollNow();
    EXPECT_EQ(f.fetch.calls(), 3);
    f.fetch.answer(2);
    EXPECT_EQ(f.fetch.calls(), 4) << "one more, however often it was asked";
    f.fetch.answer(3);
    EXPECT_EQ(f.fetch.pending(), 0);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v1", "v2", "v3"}));
    EXPECT_TRUE(f.timer.running);
}

TEST(PollStream, LastListenerLeavingStopsAndTheNextFirstListenerFetchesAtOnce)
{
    StreamFixture f;
    auto first = f.listen();
    auto second = f.listen();
    EXPECT_EQ(f.fetch.calls(), 1); // two listeners share one fetch
    f.fetch.answer(3);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v3", "v3"}));
    f.tick();
    EXPECT_EQ(f.fetch.calls(), 2); // and one timer
    f.fetch.answer(3);

    first.cancel();
    EXPECT_TRUE(f.timer.running);
    second.cancel();
    EXPECT_FALSE(f.timer.running);
    EXPECT_EQ(f.stream.listenerCount(), 0);

    f.seen.clear();
    auto again = f.listen();
    EXPECT_EQ(f.fetch.calls(), 3);
    f.fetch.answer(3); // the last value was forgotten: an equal value is emitted again
    EXPECT_EQ(f.seen, std::vector<std::string>({"v3"}));
}

TEST(PollStream, AFetchRunningAcrossAPauseIsNotRememberedAndServesTheReturningListener)
{
    StreamFixture f;
    {
        auto sub = f.listen();
        f.fetch.answer(1);
        f.tick(); // a fetch is running when the listener leaves
    }
    f.seen.clear();
    auto back = f.listen(); // its own poll is skipped: the running fetch serves it
    EXPECT_EQ(f.fetch.calls(), 2);
    f.fetch.answer(1);
    EXPECT_EQ(f.seen, std::vector<std::string>({"v1"}));
}

TEST(PollStream, AListenerWhoseOwnerIsDestroyedIsDropped)
{
    StreamFixture f;
    auto owner = std::make_unique<QObject>();
    auto sub = f.listen(owner.get());
    f.fetch.answer(1);
    owner.reset();
    EXPECT_EQ(f.stream.listenerCount(), 0);
    EXPECT_FALSE(f.timer.running);
}

namespace rotaapipolltest {

/// A virtual clock: timers and slow fetches are events at virtual instants, run in time order as the
/// test advances the clock. Nothing waits in real time.
class VirtualClock
{
public:
    using Ms = std::chrono::milliseconds;

    Ms now() const { return m_now; }

    /// Runs every event due up to `until`, in order, then stops the clock there.
    void advanceTo(Ms until)
    {
        while (true) {
            auto next = std::min_element(m_events.begin(), m_events.end(),
                                         [](const Event &a, const Event &b) { return a.at < b.at; });
            if (next == m_events.end() || next->at > until)
                break;
            Event event = *next;
            m_events.erase(next);
            m_now = event.at;
            event.run();
        }
        m_now = until;
    }

    int schedule(Ms at, std::function<void()> run)
    {
        m_events.push_back(Event{m_nextId, at, std::move(run)});
        return m_nextId++;
    }
    void cancel(int id)
    {
        std::erase_if(m_events, [id](const Event &e) { return e.id == id; });
    }

private:
    struct Event
    {
        int id;
        Ms at;
        std::function<void()> run;
    };
    Ms m_now{0};
    std::vector<Event> m_events;
    int m_nextId = 1;
};

/// A periodic timer on the virtual clock, counted from its start.
class VirtualTimer final : public PollTimer
{
public:
    explicit VirtualTimer(VirtualClock *clock) : m_clock(clock) {}
    ~VirtualTimer() override { stop(); }
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override
    {
        stop();
        m_interval = interval;
        m_tick = std::move(tick);
        arm(m_clock->now() + interval);
    }
    void stop() override
    {
        if (m_pending)
            m_clock->cancel(m_pending);
        m_pending = 0;
    }

private:
    void arm(std::chrono::milliseconds at)
    {
        m_pending = m_clock->schedule(at, [this, at] {
            arm(at + m_interval);
            m_tick();
        });
    }

    VirtualClock *m_clock;
    std::chrono::milliseconds m_interval{};
    std::function<void()> m_tick;
    int m_pending = 0;
};

/// A fetch that takes the next of `durations` on the virtual clock and answers the next of `values`;
/// it records the virtual instant at which each fetch started.
class TimedFetch
{
public:
    TimedFetch(VirtualClock *clock, std::vector<int> durationsSeconds, std::vector<int> values)
        : m_clock(clock)
        , m_durations(std::move(durationsSeconds))
        , m_values(std::move(values))
    {
    }

    struct Awaiter
    {
        TimedFetch *owner;
        int value;
        std::chrono::milliseconds at;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            owner->m_clock->schedule(at, [h] { h.resume(); });
        }
        int await_resume() const
        {
            if (value < 0)
                throw std::runtime_error("server down");
            return value;
        }
    };

    QCoro::Task<int> fetch()
    {
        const size_t n = m_starts.size();
        m_starts.push_back(static_cast<int>(m_clock->now().count() / 1000));
        const int seconds = m_durations.at(std::min(n, m_durations.size() - 1));
        const int value = m_values.at(std::min(n, m_values.size() - 1));
        co_return co_await Awaiter{this, value, m_clock->now() + std::chrono::seconds(seconds)};
    }

    const std::vector<int> &startsSeconds() const { return m_starts; }

private:
    VirtualClock *m_clock;
    std::vector<int> m_durations;
    std::vector<int> m_values;
    std::vector<int> m_starts;
};

} // namespace rotaapipolltest

TEST(PollStream, OnAVirtualClockPollsEveryTwelveSecondsAndSkipsTicksDuringASlowFetch)
{
    using namespace std::chrono_literals;
    using rotaapipolltest::TimedFetch;
    using rotaapipolltest::VirtualClock;
    using rotaapipolltest::VirtualTimer;

    struct Case
    {
        const char *name;
        std::vector<int> durations; ///< seconds per fetch (the last repeats)
        std::vector<int> values;    ///< answer per fetch (the last repeats; negative: a failure)
        std::vector<int> starts;    ///< expected start of each fetch, seconds from subscribing
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"steady", {1}, {1, 1, 2, 2, 3}, {0, 12, 24, 36, 48, 60}, {"v1", "v2", "v3"}},
        // The fetch at 0 takes 30 s: the ticks at 12 and 24 are skipped, the next fetch is at 36.
        {"slow_first_fetch", {30, 1}, {1, 1, 2}, {0, 36, 48, 60}, {"v1", "v2"}},
        // A failure in the middle: the error, then the same value again.
        {"failure_then_same_value", {2}, {4, -1, 4, 4}, {0, 12, 24, 36, 48, 60}, {"v4", "error", "v4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        TimedFetch fetch(&clock, c.durations, c.values);
        PollStream<int> stream([&] { return fetch.fetch(); }, [](int a, int b) { return a == b; },
                               PollStream<int>::defaultInterval,
                               [&] { return std::make_unique<VirtualTimer>(&clock); });
        std::vector<std::string> seen;
        auto sub = stream.listen(
            nullptr, [&](int v) { seen.push_back("v" + std::to_string(v)); },
            [&](std::exception_ptr) { seen.push_back("error"); });
        clock.advanceTo(61s);
        EXPECT_EQ(fetch.startsSeconds(), c.starts);
        EXPECT_EQ(seen, c.seen);

        // Once the only listener leaves nothing more is fetched, however long the clock runs.
        sub.cancel();
        const auto fetched = fetch.startsSeconds().size();
        clock.advanceTo(300s);
        EXPECT_EQ(fetch.startsSeconds().size(), fetched);
    }
}
