// Writes pictures of the Compliance Centre, light and dark, inside the main layout and over the real
// services, on the demo organisation: an expanded window at its top and further down, and a compact one
// with the title in the shell's bar (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/compliance/compliance_centre_cards.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(ComplianceCentreScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        for (const auto &[width, height, name] :
             {std::tuple{1280, 720, u"compliance_centre"_s}, std::tuple{1600, 1000, u"compliance_centre_large"_s},
              std::tuple{420, 860, u"compliance_centre_compact"_s}}) {
            MainLayout layout;
            layout.setGeometry(0, 0, width, height);
            layout.show();
            layout.navigateTo(AppScreen::complianceCentre);
            auto *screen = screenshots::waitForChild<ComplianceCentreScreen>(layout);
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 15000));
            ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
            screenshots::settle(800);
            screenshots::save(layout, name, suffix);
            if (width != 1280)
                continue;
            // Each block of the staff records at the top of the window, then the end of the page.
            QScrollBar *bar = screen->column()->verticalScrollBar();
            if (!screen->regimePacksCard()->rows().isEmpty())
                screen->regimePacksCard()->rows().first()->setExpanded(true);
            screenshots::settle(300);
            const QList<std::pair<QWidget *, QString>> stops = {
                {screen->schedule3Card(), u"_schedule3"_s},
                {screen->regimePacksCard(), u"_regimes"_s},
            };
            for (const auto &[card, part] : stops) {
                bar->setValue(card->mapTo(screen->column()->widget(), QPoint(0, 0)).y() - 16);
                screenshots::settle(300);
                screenshots::save(layout, name + part, suffix);
            }
            bar->setValue(bar->maximum());
            screenshots::settle(300);
            screenshots::save(layout, name + u"_end"_s, suffix);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
