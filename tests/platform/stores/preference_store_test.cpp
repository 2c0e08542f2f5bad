/*
 * Checks that preferences keep their values and that a failing store reports it with an exception.
 * The contract is tested on a file-backed store, on a memory store that can be told to fail, and
 * through typed settings that carry a key and a default and work on the store handed to them. The
 * store instance is shared by the whole process, so the test that installs a fake must install
 * null afterwards, or later tests in the same run would get the fake.
 */
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/setting.h"
#include "platform/stores/settings_preference_store.h"

#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(SettingsPreferenceStore, ValuesSurviveANewStoreOverTheSameFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    {
        // The inner scope destroys this store before the file is opened again, so what the second
        // store returns has come through the file.
        SettingsPreferenceStore store(path);
        EXPECT_EQ(store.boolValue(u"remember_me"_s), std::nullopt);
        store.setBool(u"remember_me"_s, false);
        store.setBool(u"tv_lock_configured"_s, true);
        store.setString(u"theme_mode"_s, u"dark"_s);
        store.setString(u"gone"_s, u"x"_s);
        store.remove(u"gone"_s);
    }
    SettingsPreferenceStore reopened(path);
    // A stored false must come back as false and not as nullopt, since callers tell "switched off"
    // from "not set" by that difference.
    EXPECT_EQ(reopened.boolValue(u"remember_me"_s), std::optional<bool>(false));
    EXPECT_EQ(reopened.boolValue(u"tv_lock_configured"_s), std::optional<bool>(true));
    EXPECT_EQ(reopened.stringValue(u"theme_mode"_s), std::optional<QString>(u"dark"_s));
    EXPECT_FALSE(reopened.contains(u"gone"_s));
    EXPECT_EQ(reopened.stringValue(u"gone"_s), std::nullopt);
}

TEST(SettingsPreferenceStore, AWriteThatCannotReachTheDiskIsReported)
{
    QTemporaryDir dir;
    // A folder where the file should be: the settings can never be written there.
    const QString path = dir.filePath(u"prefs.ini"_s);
    ASSERT_TRUE(QDir().mkpath(path));
    SettingsPreferenceStore store(path);
    EXPECT_THROW(store.setBool(u"tv_session_blob_present"_s, true), PreferenceStoreError);
}

TEST(MemoryPreferenceStore, WhileFailingEveryCallThrowsAndNothingChanges)
{
    MemoryPreferenceStore store;
    store.setBool(u"a"_s, true);
    store.setFailing(true);
    // Reads throw too: returning nullopt here would make a broken store look like one without the
    // key.
    EXPECT_THROW(store.boolValue(u"a"_s), PreferenceStoreError);
    EXPECT_THROW(store.stringValue(u"a"_s), PreferenceStoreError);
    EXPECT_THROW(store.contains(u"a"_s), PreferenceStoreError);
    EXPECT_THROW(store.setBool(u"a"_s, false), PreferenceStoreError);
    EXPECT_THROW(store.remove(u"a"_s), PreferenceStoreError);
    store.setFailing(false);
    EXPECT_EQ(store.boolValue(u"a"_s), std::optional<bool>(true));
}

TEST(PreferenceStoreInstance, AnInstalledStoreServesUntilTheDefaultIsRestored)
{
    auto fake = std::make_unique<MemoryPreferenceStore>();
    // The address is taken before ownership moves into install, and is afterwards only compared,
    // not dereferenced.
    auto *raw = fake.get();
    PreferenceStore::install(std::move(fake));
    EXPECT_EQ(&PreferenceStore::instance(), raw);
    PreferenceStore::install(nullptr);
    // The pointer form of dynamic_cast gives null on a mismatch, so another default type fails the
    // check instead of throwing.
    EXPECT_NE(dynamic_cast<SettingsPreferenceStore *>(&PreferenceStore::instance()), nullptr);
}

TEST(Setting, ReadsTheStoredValueOrItsDefaultAndWritesUnderItsKey)
{
    constexpr Setting<bool> remember{u"remember_me", true};
    constexpr Setting<QString> theme{u"theme_mode", u"light"};
    MemoryPreferenceStore store;
    // stored() tells that nothing is saved, while value() fills the gap with the default.
    EXPECT_EQ(remember.stored(store), std::nullopt);
    EXPECT_TRUE(remember.value(store));
    EXPECT_EQ(theme.value(store), u"light"_s);

    // A value stored under the raw key (as earlier releases did) is read.
    store.setBool(u"remember_me"_s, false);
    store.setString(u"theme_mode"_s, u"dark"_s);
    EXPECT_FALSE(remember.value(store));
    EXPECT_EQ(theme.value(store), u"dark"_s);

    theme.set(u"light"_s, store);
    EXPECT_EQ(store.stringValue(u"theme_mode"_s), std::optional<QString>(u"light"_s));
    remember.remove(store);
    EXPECT_FALSE(store.contains(u"remember_me"_s));
}

TEST(Setting, AnUnreadableStoreThrowsOrGivesTheDefaultWhenAsked)
{
    constexpr Setting<bool> remember{u"remember_me", true};
    MemoryPreferenceStore store;
    // The stored false is the opposite of the default, so the true expected at the end can only be
    // the default.
    store.setBool(u"remember_me"_s, false);
    store.setFailing(true);
    EXPECT_THROW(remember.value(store), PreferenceStoreError);
    EXPECT_THROW(remember.set(true, store), PreferenceStoreError);
    EXPECT_TRUE(remember.valueOrDefault(store));
}

} // namespace TAVRIN_UNIT
} // namespace
