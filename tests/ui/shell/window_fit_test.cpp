// Where the main window ends up on screens of several sizes: untouched where it fits with its frame,
// shrunk and moved in where it does not, never below its minimum, the title bar kept in view.
#include "app/ui/layout/window_fit.h"

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

struct WindowFitCase
{
    const char *name;
    QRect available;
    QRect expected;
};

TEST(WindowFit, KeepsTheFramedWindowOnTheScreensFreeArea)
{
    // The window as it opens: 1280 x 720 with its frame at (10, 10), a 4-pixel border and a 24-pixel title.
    const QMargins frame(4, 24, 4, 4);
    const QRect opened(14, 34, 1280, 720);
    const QSize minimum(360, 480);
    const WindowFitCase cases[] = {
        {"a large screen leaves it alone", QRect(0, 0, 1920, 1080), opened},
        {"exactly room for it", QRect(10, 10, 1288, 748), opened},
        {"a 1280 x 720 display", QRect(0, 0, 1280, 720), QRect(4, 24, 1272, 692)},
        {"a laptop above a task bar", QRect(0, 0, 1366, 728), QRect(14, 24, 1280, 700)},
        {"a screen to the left of the primary", QRect(-1366, 0, 1366, 728), QRect(-1284, 24, 1280, 700)},
        {"too small even for the minimum", QRect(0, 0, 320, 400), QRect(4, 24, 360, 480)},
        {"no free area known", QRect(), opened},
    };
    for (const WindowFitCase &c : cases)
        EXPECT_EQ(windowfit::fittedClient(opened, frame, c.available, minimum), c.expected) << c.name;
}

} // namespace TAVRIN_UNIT
} // namespace
