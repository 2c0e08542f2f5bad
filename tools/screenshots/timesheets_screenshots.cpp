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
#include "tools/screenshots/demo_tours.h"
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
        screenshots::timesheetsTour(layout, screenshots::pictureVisit(suffix));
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
