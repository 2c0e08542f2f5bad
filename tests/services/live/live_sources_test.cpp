// The one live shape screens consume, over both kinds of service stream: values and the failure come
// through LiveValue, and the subscription ends with the LiveValue's owner.
#include "app/services/live/live_sources.h"

#include "platform/cloud/document_watch.h"
#include "tests/support/qt_printers.h"

#include <QPointer>
#include <QSignalSpy>

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// A timer ticked by hand.
class LiveSourcesTimer final : public PollTimer
{
public:
    explicit LiveSourcesTimer(std::function<void()> *tick) : m_tick(tick) {}
    void start(std::chrono::milliseconds, std::function<void()> tick) override { *m_tick = std::move(tick); }
    void stop() override { *m_tick = {}; }

private:
    std::function<void()> *m_tick;
};

TEST(LiveSources, FromAStoreStream)
{
    QObject owner;
    auto *stream = new StoreValueStream<int>(&owner);
    auto *watch = new DocumentWatch(stream);
    int next = 4;
    stream->followQuery(watch, [&](const std::vector<DocumentSnapshot> &) { return next; });
    LiveValue<int> *live = liveFromStore(stream, &owner);
    QSignalSpy changed(live, &LiveValueSignals::changed);
    QSignalSpy failed(live, &LiveValueSignals::failed);
    Q_EMIT watch->queryChanged({});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(live->value(), 4);
    Q_EMIT watch->failed(u"unavailable"_s, u"down"_s);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(live->hasFailed());

    // The stream belongs to the LiveValue now: it goes with it.
    QPointer<StoreValueStream<int>> watched(stream);
    delete live;
    EXPECT_TRUE(watched.isNull());
}

TEST(LiveSources, FromAPollStreamUntilTheOwnerGoes)
{
    std::function<void()> tick;
    int fetches = 0;
    bool fail = false;
    PollStream<int> poll(
        [&]() -> QCoro::Task<int> {
            ++fetches;
            if (fail)
                throw std::runtime_error("server unavailable");
            co_return fetches;
        },
        [](const int &a, const int &b) { return a == b; }, std::chrono::milliseconds(1000),
        [&] { return std::make_unique<LiveSourcesTimer>(&tick); });
    auto owner = std::make_unique<QObject>();
    LiveValue<int> *live = liveFromPoll(poll, owner.get());
    ASSERT_TRUE(live->hasValue()); // the first listener polls at once
    EXPECT_EQ(live->value(), 1);
    EXPECT_EQ(poll.listenerCount(), 1);
    tick();
    EXPECT_EQ(live->value(), 2);

    fail = true;
    QSignalSpy failed(live, &LiveValueSignals::failed);
    tick();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), u"server unavailable"_s);

    owner.reset();
    EXPECT_EQ(poll.listenerCount(), 0);
    EXPECT_FALSE(tick); // the last listener stopped the timer
}

} // namespace TAVRIN_UNIT
} // namespace
