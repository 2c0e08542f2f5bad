// Writes pictures of "Timesheets & Pay" (both tabs), a timesheet's detail and its hours dialog, light and
// dark, inside the main layout and over the real services, on the demo organisation
// (screenshot_support.h says how to run it).
#include "app/base/app_clock.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QDir>
#include <QFile>
#include <QTabBar>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Writes each printed report into TAVRIN_REPORT_DIR instead of opening the print preview.
class ReportFileSource final : public TimesheetsSource
{
public:
    QStringList written;

    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        const QByteArray bytes = co_await PdfReportService::buildBytes(std::move(request));
        const QString dir = qEnvironmentVariable("TAVRIN_REPORT_DIR");
        QDir().mkpath(dir);
        QFile file(dir + u'/' + fileName);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        written << fileName;
    }
};

TEST(TimesheetsScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::timesheets);
        TimesheetsScreen *screen = screenshots::waitForChild<TimesheetsScreen>(layout);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->timesheetPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
        ASSERT_GT(screen->timesheetPane()->model()->rowCount(), 0);
        screenshots::settle(800);
        screenshots::save(layout, u"timesheets"_s, suffix);

        screen->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->payPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
        screenshots::settle(600);
        screenshots::save(layout, u"timesheets_pay_records"_s, suffix);
        screen->tabs()->setCurrentIndex(0);

        // The detail of a timesheet that still needs hours, then its hours dialog.
        const auto rows = screen->timesheetPane()->model()->records();
        const auto needing = std::find_if(rows.begin(), rows.end(),
                                          [](const TimesheetPeriod &p) { return p.entriesNeedingAttention > 0; });
        const TimesheetPeriod chosen = needing == rows.end() ? rows.first() : *needing;
        auto *detail = new TimesheetDetailDialog(chosen.id, TimesheetsSource::shared(), &layout);
        detail->open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return detail->timesheet().has_value(); }, 8000));
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"timesheet_detail"_s, suffix);
        const auto &entries = detail->timesheet()->entries;
        const auto missing =
            std::find_if(entries.begin(), entries.end(), [](const TimesheetEntry &e) { return e.needsManualEntry; });
        if (missing != entries.end()) {
            detail->adjust(*missing);
            auto *adjust = screenshots::waitForChild<AdjustHoursDialog>(layout);
            ASSERT_NE(adjust, nullptr);
            screenshots::settle(600);
            screenshots::saveWithDialogs(layout, u"timesheet_adjust_hours"_s, suffix);
            adjust->reject();
            screenshots::settle(100);
        }
        detail->reject();
        screenshots::settle(100);
    });

    // The printed reports, as files, when asked for.
    if (qEnvironmentVariable("TAVRIN_REPORT_DIR").isEmpty())
        return;
    ReportFileSource files;
    TimesheetsScreen screen(AppClock::now(), nullptr, &files);
    screen.resize(1280, 720);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return screen.payPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
    screen.printReport();
    ASSERT_TRUE(testsupport::waitUntil([&] { return files.written.size() == 1; }, 8000));
    screen.tabs()->setCurrentIndex(1);
    screen.printReport();
    ASSERT_TRUE(testsupport::waitUntil([&] { return files.written.size() == 2; }, 8000));
    const auto sheets = screen.timesheetPane()->model()->records();
    ASSERT_FALSE(sheets.isEmpty());
    TimesheetDetailDialog detail(sheets.first().id, files, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return detail.timesheet().has_value(); }, 8000));
    detail.printTimesheet();
    ASSERT_TRUE(testsupport::waitUntil([&] { return files.written.size() == 3; }, 8000));
}

} // namespace TAVRIN_UNIT
} // namespace
