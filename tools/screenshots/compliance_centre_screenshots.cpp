// Writes pictures of the Compliance Centre, light and dark, inside the main layout and over the real
// services, on the demo organisation: an expanded window at its top and further down, and a compact one
// with the title in the shell's bar (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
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
            QScrollBar *bar = screen->column()->verticalScrollBar();
            for (const auto &[fraction, part] : {std::pair{0.35, u"_middle"_s}, std::pair{1.0, u"_end"_s}}) {
                bar->setValue(static_cast<int>(bar->maximum() * fraction));
                screenshots::settle(300);
                screenshots::save(layout, name + part, suffix);
            }
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
