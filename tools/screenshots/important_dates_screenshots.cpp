// Writes pictures of the important dates screen (a client's dates beside the list, the important-date
// dialog) and of the manager page with its range dialog, light and dark, inside the main layout and over
// the real services, on the demo organisation (screenshot_support.h says how to run it).
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/leave_availability/important_date_dialogs.h"
#include "app/ui/screens/leave_availability/important_dates_manager_screen.h"
#include "app/ui/screens/leave_availability/important_dates_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tools/screenshots/screenshot_support.h"
#include "tests/support/wait_until.h"

#include <QScreen>
#include <QDialog>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Each theme goes through the screen twice: in a 1280 wide layout, where the manager sits beside
// the list, and in a 560 wide one, where it opens as a page of its own. The waits matter because
// the data arrives from real services after navigation, and a grab taken earlier would catch a
// half-loaded screen.
TEST(ImportantDatesScreenshots, WritesPicturesWhenAsked)
{
    // Checked first, so the shared demo session is left alone when no pictures are wanted.
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::importantDates);
        ImportantDatesScreen *screen = screenshots::waitForChild<ImportantDatesScreen>(layout);
        ASSERT_NE(screen, nullptr);
        // The counts are an optional that stays empty until they have loaded; only then are the
        // rows checked and the first client opened.
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->counts().has_value(); }, 8000));
        ASSERT_GT(screen->model()->rowCount(), 0);
        screen->openClient(screen->model()->at(0));
        // manager() can be null until the client is open, so the pointer is tested before its
        // model on each poll.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->manager() && screen->manager()->model()->rowCount() > 0; }, 8000));
        screenshots::settle(800);
        layout.grab().save(dir + u"/important_dates"_s + suffix);

        // Opened on an existing date, the first in the manager's list, so the dialog is pictured
        // filled in. The wait above for at least one row is what makes first() usable.
        ImportantDateDialog *dialog = screen->manager()->addOrEditDate(screen->manager()->dates().first());
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"important_date_dialog"_s, suffix);
        // Rejected, not accepted, so the date is left as it was for the pictures that follow.
        dialog->reject();
        screenshots::settle(100);

        // The manager page, as a narrow window opens it.
        layout.hide();
        // A second layout is built instead of shrinking the first, which stays alive but hidden
        // until the lambda ends.
        MainLayout narrow;
        narrow.setGeometry(0, 0, 560, 900);
        narrow.show();
        narrow.navigateTo(AppScreen::importantDates);
        // From here the pointer means the narrow layout's screen, which loads from the start and
        // so needs the same waits again.
        screen = screenshots::waitForChild<ImportantDatesScreen>(narrow);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->counts().has_value(); }, 8000));
        screen->openClient(screen->model()->at(0));
        // In the narrow window the client opens in managerPage(), not in manager(), so the wait
        // and the calls below go through that one.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->managerPage() && screen->managerPage()->model()->rowCount() > 0; }, 8000));
        screenshots::settle(800);
        narrow.grab().save(dir + u"/important_dates_manager"_s + suffix);
        screen->managerPage()->addImportantDate();
        ImportantDateRangeDialog *range = nullptr;
        // The dialog does not have to be there when addImportantDate() returns, so each poll looks
        // it up again and stores it in range. The inner brackets make the assignment happen before
        // the visibility test.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (range = narrow.findChild<ImportantDateRangeDialog *>()) && range->isVisible(); }, 8000));
        // Three days counted from today, both ends included, so the range lies in the future
        // whenever the pictures are taken: run on the 10th, it covers the 12th to the 14th.
        range->setRange(QDate::currentDate().addDays(2), QDate::currentDate().addDays(4));
        screenshots::settle(600);
        screenshots::saveWithDialogs(narrow, u"important_dates_range_dialog"_s, suffix);
        // Closed without accepting, so the chosen range is not confirmed and the next theme starts
        // from the same dates.
        range->reject();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
