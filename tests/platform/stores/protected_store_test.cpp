/*
 * Checks the asynchronous store for secrets: how its failures are told apart, and when a fallback
 * to memory may replace it. A memory store with switchable failures plays the real one and keeps a
 * journal of the calls it gets; each coroutine is run to its end by testwait::wait, which rethrows
 * what the task threw. The rule under test is that only a store found missing at the first call is
 * replaced by memory, while later or other failures reach the caller. The process-wide instance is
 * shared, so tests that use it put the default back by installing null.
 */
#include "platform/stores/fallback_protected_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Failure = MemoryProtectedStore::Failure;
using Op = MemoryProtectedStore::Operation;

/// Runs one call of each kind and reports which kind of exception, if any, came out.
enum class Outcome { Ok, StoreError, Missing, Other };

// Handlers are tried from top to bottom, so the missing-store error stands before
// ProtectedStoreError and both before std::exception; a broader handler placed first would swallow
// the narrower ones. Something thrown that is not a std::exception passes through to the test
// framework.
Outcome storeOutcomeOf(const std::function<void()> &call)
{
    try {
        call();
        return Outcome::Ok;
    } catch (const ProtectedStoreMissingError &) {
        return Outcome::Missing;
    } catch (const ProtectedStoreError &) {
        return Outcome::StoreError;
    } catch (const std::exception &) {
        return Outcome::Other;
    }
}

struct FailureCase
{
    Failure failure;
    Outcome expected;
};

class MemoryStoreFailureTest : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(MemoryStoreFailureTest, EveryOperationFailsAsToldAndLeavesTheValue)
{
    MemoryProtectedStore store;
    // The value is put in directly, without a coroutine and without a journal entry, which is why
    // the journal below starts with the read.
    store.setValue(u"k"_s, u"v"_s);
    store.setFailure(Op::Read | Op::Write | Op::Remove, GetParam().failure);

    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.read(u"k"_s)); }), GetParam().expected);
    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.write(u"k"_s, u"w"_s)); }), GetParam().expected);
    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.remove(u"k"_s)); }), GetParam().expected);
    // With no failure the three calls run in turn, so the value is overwritten and then removed,
    // and nothing is left. In the failing cases it must still be "v": finding "w" would mean that
    // the write took effect before it threw.
    const std::optional<QString> left =
        GetParam().expected == Outcome::Ok ? std::nullopt : std::optional<QString>(u"v"_s);
    EXPECT_EQ(store.value(u"k"_s), left);
    // Failed calls are journaled as well, in the order they were made.
    EXPECT_THAT(store.journal(), ::testing::ElementsAre(u"read k"_s, u"write k"_s, u"remove k"_s));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoryStoreFailureTest,
                         ::testing::Values(FailureCase{Failure::None, Outcome::Ok},
                                           FailureCase{Failure::StoreFailure, Outcome::StoreError},
                                           FailureCase{Failure::NoStore, Outcome::Missing},
                                           FailureCase{Failure::Other, Outcome::Other}));

TEST(MemoryProtectedStore, AFailureForOneKeySparesTheOthersAndCanBeLifted)
{
    MemoryProtectedStore store;
    store.setFailure(Op::Write, Failure::StoreFailure, u"bad"_s);

    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.write(u"bad"_s, u"1"_s)); }), Outcome::StoreError);
    testwait::wait(store.write(u"good"_s, u"2"_s));
    EXPECT_EQ(testwait::wait(store.read(u"good"_s)), std::optional<QString>(u"2"_s));
    // Only writes of this key fail, so the read succeeds; its nullopt shows that the refused write
    // stored nothing.
    EXPECT_EQ(testwait::wait(store.read(u"bad"_s)), std::nullopt);

    store.setFailure(Op::Write, Failure::None, u"bad"_s);
    testwait::wait(store.write(u"bad"_s, u"3"_s));
    EXPECT_EQ(store.value(u"bad"_s), std::optional<QString>(u"3"_s));
}

/// A primary store whose every call fails the same way, counting the calls it got.
class BrokenPrimary final : public ProtectedStore
{
public:
    // The wrapper is handed over to the fallback store as a unique_ptr, while the test keeps its
    // own shared_ptr to the inner store. That lets it switch failures on later and read the
    // journal after the hand-over.
    explicit BrokenPrimary(std::shared_ptr<MemoryProtectedStore> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<std::optional<QString>> read(const QString &key) override { return m_inner->read(key); }
    QCoro::Task<void> write(const QString &key, const QString &value) override { return m_inner->write(key, value); }
    QCoro::Task<void> remove(const QString &key) override { return m_inner->remove(key); }

private:
    std::shared_ptr<MemoryProtectedStore> m_inner;
};

TEST(FallbackProtectedStore, AStoreMissingFromTheStartIsReplacedByMemoryForTheRun)
{
    auto primary = std::make_shared<MemoryProtectedStore>();
    primary->setFailure(Op::Read | Op::Write | Op::Remove, Failure::NoStore);
    FallbackProtectedStore store(std::make_unique<BrokenPrimary>(primary));

    // The first call finds no store at all, and the caller still gets an ordinary "nothing stored"
    // instead of an error.
    EXPECT_EQ(testwait::wait(store.read(u"token"_s)), std::nullopt);
    EXPECT_TRUE(store.isUsingMemory());
    // The primary is still set to fail, so this write can succeed only because memory has taken
    // over.
    testwait::wait(store.write(u"token"_s, u"secret"_s));
    EXPECT_EQ(testwait::wait(store.read(u"token"_s)), std::optional<QString>(u"secret"_s));
    testwait::wait(store.remove(u"token"_s));
    EXPECT_EQ(testwait::wait(store.read(u"token"_s)), std::nullopt);
    // The primary was asked once; after that memory serves.
    EXPECT_EQ(primary->journal().size(), 1);
}

TEST(FallbackProtectedStore, FailuresOfAWorkingStoreAreReportedNotHidden)
{
    auto primary = std::make_shared<MemoryProtectedStore>();
    FallbackProtectedStore store(std::make_unique<BrokenPrimary>(primary));
    // This first success marks the primary as working, which rules out the switch to memory for
    // the failures that follow.
    testwait::wait(store.write(u"k"_s, u"v"_s));

    // A store that answered once and then vanishes must not silently lose the secrets it holds.
    primary->setFailure(Op::Read, Failure::NoStore);
    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.read(u"k"_s)); }), Outcome::Missing);
    EXPECT_FALSE(store.isUsingMemory());

    // An ordinary failure is never a reason to switch.
    primary->setFailure(Op::Read, Failure::StoreFailure);
    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.read(u"k"_s)); }), Outcome::StoreError);
    EXPECT_FALSE(store.isUsingMemory());
}

TEST(FallbackProtectedStore, AStoreFailureAtTheFirstCallIsNotTakenForAMissingStore)
{
    auto primary = std::make_shared<MemoryProtectedStore>();
    primary->setFailure(Op::Write, Failure::StoreFailure);
    FallbackProtectedStore store(std::make_unique<BrokenPrimary>(primary));
    // It is the first call, as in the replacement test, but the kind of failure differs: a store
    // that is there and fails must not be swapped for memory.
    EXPECT_EQ(storeOutcomeOf([&] { testwait::wait(store.write(u"k"_s, u"v"_s)); }), Outcome::StoreError);
    EXPECT_FALSE(store.isUsingMemory());
}

TEST(ProtectedStoreInstance, TheDefaultStoreRoundTripsWhateverTheMachineOffers)
{
    // Drops a store that an earlier test may have installed, so the default one is exercised.
    ProtectedStore::install(nullptr);
    ProtectedStore &store = ProtectedStore::instance();
    // The process id keeps test runs that go on at the same time from touching each other's entry,
    // since the default store may be one shared by the whole machine.
    const QString key = u"tavrin_test_probe_"_s + QString::number(QCoreApplication::applicationPid());
    testwait::wait(store.write(key, u"probe"_s));
    EXPECT_EQ(testwait::wait(store.read(key)), std::optional<QString>(u"probe"_s));
    testwait::wait(store.remove(key));
    EXPECT_EQ(testwait::wait(store.read(key)), std::nullopt);
    testwait::wait(store.remove(key)); // removing nothing succeeds
}

TEST(ProtectedStoreInstance, AnInstalledStoreServesUntilTheDefaultIsRestored)
{
    auto fake = std::make_unique<MemoryProtectedStore>();
    auto *raw = fake.get();
    ProtectedStore::install(std::move(fake));
    EXPECT_EQ(&ProtectedStore::instance(), raw);
    ProtectedStore::install(nullptr);
    EXPECT_NE(dynamic_cast<FallbackProtectedStore *>(&ProtectedStore::instance()), nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
