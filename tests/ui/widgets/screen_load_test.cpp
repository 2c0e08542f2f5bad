// The screen-load helper: its four pages, a late answer of an older load dropped, Retry, the empty
// page, a screen gone while a load runs, and live values followed through it.
#include "app/services/live/live_value.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Answers a fetch when told to: each fetch waits for its own `answer(i, ...)`.
class ScreenLoadScriptedFetch
{
public:
    int started = 0;

    QCoro::Task<QStringList> fetch()
    {
        auto *pending = new LiveValue<QStringList>(&m_owner);
        m_pending.append(pending);
        ++started;
        co_await qCoro(pending, &LiveValueSignals::changed);
        if (pending->hasFailed())
            throw std::runtime_error(pending->error().toStdString());
        co_return pending->value();
    }

    /// Answers fetch number `which` (from 0) with `rows`, or fails it with `error`.
    void answer(int which, const QStringList &rows, const QString &error = {})
    {
        LiveValue<QStringList> *pending = m_pending.at(which);
        if (!error.isEmpty())
            pending->fail(error);
        pending->set(rows); // ignored after a failure, so the failure is sent through `changed` below
        if (!error.isEmpty())
            Q_EMIT pending->changed();
        QCoreApplication::processEvents(); // the awaiting load resumes from the event loop
    }

private:
    QObject m_owner;
    QList<LiveValue<QStringList> *> m_pending;
};

struct ScreenLoadFixture
{
    ScreenLoadFixture()
    {
        texts.emptyTitle = u"Nothing here yet."_s;
        load = new ScreenLoad(new QLabel(u"content"_s), texts, &host);
        load->setRetry([this] { start(); });
        host.resize(400, 300);
        host.show();
    }

    void start()
    {
        load->load<QStringList>([this] { return fetcher.fetch(); },
                                [this](QStringList rows) {
                                    applied << rows;
                                    return !rows.isEmpty();
                                });
    }

    QWidget host;
    ScreenLoad::Texts texts;
    ScreenLoad *load = nullptr;
    ScreenLoadScriptedFetch fetcher;
    QList<QStringList> applied;
};

TEST(ScreenLoad, ContentEmptyAndFailedPages)
{
    ScreenLoadFixture f;
    EXPECT_EQ(f.load->state(), ScreenLoad::State::loading);

    f.start();
    EXPECT_EQ(f.load->state(), ScreenLoad::State::loading);
    f.fetcher.answer(0, {u"a"_s});
    EXPECT_EQ(f.load->state(), ScreenLoad::State::content);
    EXPECT_TRUE(f.load->content()->isVisible());

    f.start();
    f.fetcher.answer(1, {});
    EXPECT_EQ(f.load->state(), ScreenLoad::State::empty);
    EXPECT_EQ(f.load->emptyPage()->findChild<QLabel *>(u"emptyStateTitle"_s)->text(), u"Nothing here yet."_s);
    EXPECT_FALSE(f.load->emptyPage()->findChild<QLabel *>(u"emptyStateMessage"_s)->isVisible());

    // A failure with no words for people shows what the user may read, never its developer text.
    f.start();
    f.fetcher.answer(2, {}, u"the server is down"_s);
    EXPECT_EQ(f.load->state(), ScreenLoad::State::failed);
    EXPECT_EQ(f.load->errorPage()->message(), u"Something went wrong. Please try again."_s);
    EXPECT_EQ(f.applied, (QList<QStringList>{{u"a"_s}, {}}));
}

TEST(ScreenLoad, LateAnswerOfAnOlderLoadIsDropped)
{
    ScreenLoadFixture f;
    f.start(); // 0
    f.start(); // 1: the newer one
    f.fetcher.answer(1, {u"new"_s});
    f.fetcher.answer(0, {u"old"_s});
    EXPECT_EQ(f.applied, QList<QStringList>{{u"new"_s}});
    EXPECT_EQ(f.load->state(), ScreenLoad::State::content);

    // Nor does an older load's failure replace a newer load's page.
    f.start(); // 2
    f.start(); // 3
    f.fetcher.answer(2, {}, u"late failure"_s);
    EXPECT_EQ(f.load->state(), ScreenLoad::State::loading);
    f.fetcher.answer(3, {});
    EXPECT_EQ(f.load->state(), ScreenLoad::State::empty);
}

TEST(ScreenLoad, RetryStartsANewLoad)
{
    ScreenLoadFixture f;
    f.start();
    f.fetcher.answer(0, {}, u"offline"_s);
    ASSERT_EQ(f.load->state(), ScreenLoad::State::failed);
    auto *retry = f.load->errorPage()->findChild<QPushButton *>(u"errorRetryButton"_s);
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(f.fetcher.started, 2);
    EXPECT_EQ(f.load->state(), ScreenLoad::State::loading);
    f.fetcher.answer(1, {u"back"_s});
    EXPECT_EQ(f.load->state(), ScreenLoad::State::content);
}

TEST(ScreenLoad, AnswerAfterTheScreenWentIsNotApplied)
{
    ScreenLoadScriptedFetch fetcher;
    bool applied = false;
    auto *host = new QWidget();
    auto *load = new ScreenLoad(new QWidget(), {}, host);
    load->load<QStringList>([&] { return fetcher.fetch(); }, [&](QStringList) { return applied = true; });
    delete host;
    fetcher.answer(0, {u"a"_s});
    fetcher.answer(0, {}, u"or a failure"_s);
    EXPECT_FALSE(applied);
}

TEST(ScreenLoad, FixedErrorTextAndTitle)
{
    ScreenLoadFixture f;
    ScreenLoad::Texts texts;
    texts.errorTitle = u"Could not load."_s;
    texts.errorMessage = u"Try again later."_s;
    auto *load = new ScreenLoad(new QWidget(), texts, &f.host);
    load->fail(load->begin(), u"socket closed"_s);
    EXPECT_EQ(load->errorPage()->message(), u"Try again later."_s);
    EXPECT_EQ(load->errorPage()->findChild<QLabel *>(u"errorRetryTitle"_s)->text(), u"Could not load."_s);
}

TEST(ScreenLoad, FollowsTheNewestLiveValueOnly)
{
    ScreenLoadFixture f;
    QList<QStringList> shown;
    const auto apply = [&](const QStringList &rows) {
        shown << rows;
        return !rows.isEmpty();
    };
    auto *first = new LiveValue<QStringList>(&f.host);
    f.load->follow<QStringList>(first, apply);
    EXPECT_EQ(f.load->state(), ScreenLoad::State::loading);
    first->set({u"a"_s});
    EXPECT_EQ(f.load->state(), ScreenLoad::State::content);

    auto *second = new LiveValue<QStringList>(&f.host);
    second->set({});
    f.load->follow<QStringList>(second, apply); // a value already there shows at once
    EXPECT_EQ(f.load->state(), ScreenLoad::State::empty);
    first->set({u"stale"_s});
    first->fail(u"stale failure"_s);
    EXPECT_EQ(f.load->state(), ScreenLoad::State::empty);

    second->fail(u"watch ended"_s);
    second->set({u"after the failure"_s}); // nothing follows a failure
    EXPECT_EQ(f.load->state(), ScreenLoad::State::failed);
    EXPECT_EQ(f.load->errorPage()->message(), u"watch ended"_s);
    EXPECT_EQ(shown, (QList<QStringList>{{u"a"_s}, {}}));
}

} // namespace TAVRIN_UNIT
} // namespace
