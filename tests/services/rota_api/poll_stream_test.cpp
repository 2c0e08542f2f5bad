#include "app/services/rota_api/poll_stream.h"
#include "tests/support/qt_printers.h"

#include <QObject>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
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
                           PollStream<int>::defaultInterval,
                           [this] { return std::make_unique<ManualTimer>(&timer); }};
    std::vector<std::string> seen; ///< "v<value>" and "error" in arrival order

    PollStream<int>::Subscription listen(QObject *context = nullptr)
    {
        return stream.listen(
            context, [this](int v) { seen.push_back("v" + std::to_string(v)); },
            [this](std::exception_ptr) { seen.push_back("error"); });
    }
    void tick() { if (timer.tick) timer.tick(); }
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
