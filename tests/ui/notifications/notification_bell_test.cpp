// The bell's counter: nothing at 0 or while the count is not known, the number up to 99, "99+" from 100.
#include "app/ui/layout/notification_bell.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"

#include <QLabel>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

// Takes one NotificationBell through a run of unread counts and checks the counter's text and
// visibility after each. The preference store is installed before the bell is built and removed
// after the inner scope has destroyed it, so the bell never outlives it.
TEST(NotificationBell, CounterFollowsTheBadgeRule)
{
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    {
        NotificationBell bell;
        bell.show();
        struct Case
        {
            std::optional<int> count;
            QString shown;
        };
        // Shown and hidden cases alternate where the state could stick: 5 is followed by no count,
        // 99 by 0.
        const std::vector<Case> cases = {{5, u"5"_s},     {std::nullopt, u""_s}, {99, u"99"_s},    {0, u""_s},
                                         {100, u"99+"_s}, {1, u"1"_s},           {12000, u"99+"_s}};
        for (const Case &c : cases) {
            // In the trace, -1 stands for an unknown count.
            SCOPED_TRACE(c.count.value_or(-1));
            bell.setUnreadCount(c.count);
            EXPECT_EQ(bell.counterText(), c.shown);
            EXPECT_EQ(bell.isCounterShown(), !c.shown.isEmpty());
            if (bell.isCounterShown()) {
                // The whole counter sits on the bell's corner.
                auto *counter = bell.findChild<QLabel *>(u"notificationBellCounter"_s);
                ASSERT_NE(counter, nullptr);
                EXPECT_TRUE(bell.rect().contains(counter->geometry()));
            }
        }
    }
    PreferenceStore::install(nullptr);
}
