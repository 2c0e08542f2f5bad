// Writes pictures of the notes log on the demo organisation, light and dark, when asked: the log with
// its pinned follow-ups, a completion opened, the by-client view, deleted notes shown, and the range and
// interval dialogs.
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/care_notes/handover_notes_dialogs.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(HandoverNotesScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::handoverNotes);
        HandoverNotesScreen *screen = screenshots::waitForChild<HandoverNotesScreen>(layout);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->load()->state() == ScreenLoad::State::content && screen->model()->rowCount() > 2; },
            8000));
        screenshots::settle(800);
        layout.grab().save(dir + u"/handover_notes"_s + suffix);

        // A wider range, so the month's notes and the deleted one are in the list.
        screen->setRange({QDate::currentDate().addDays(-30), QDate::currentDate()});
        screen->showDeleted()->setChecked(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->model()->rowCount() > 15; }, 8000));
        screenshots::settle(600);
        layout.grab().save(dir + u"/handover_notes_month"_s + suffix);

        screen->byClientView()->click();
        screenshots::settle(200);
        for (int row = screen->model()->rowCount() - 1; row >= 0; --row)
            if (screen->model()->at(row).kind == HandoverLogRow::Kind::group && row < 3)
                screen->activateRow(row);
        screenshots::settle(600);
        layout.grab().save(dir + u"/handover_notes_by_client"_s + suffix);
        screen->allView()->click();

        screen->rangeButton()->click();
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"handover_notes_range_dialog"_s, suffix);
        for (auto *d : layout.findChildren<NotesRangeDialog *>())
            d->reject();
        screenshots::settle(100);

        screen->openIntervalDialog();
        screenshots::settle(800);
        screenshots::saveWithDialogs(layout, u"handover_notes_interval_dialog"_s, suffix);
        for (auto *d : layout.findChildren<IntervalDialog *>())
            d->reject();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
