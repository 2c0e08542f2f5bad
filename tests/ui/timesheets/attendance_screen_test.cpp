// The attendance screen over a scripted source: the default range over a year's end, the rows and the
// needs-attention chip, the empty lines, one list failing alone (its tab, its print refused, the other
// printing), the missed tab's count, and a range picked while an older load still runs.
#include "app/models/attendance/checkin_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/timesheets/attendance_screen.h"
#include "app/ui/screens/timesheets/attendance_source.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QFuture>
#include <QLabel>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// Runs the attendance screen on a fixed day against a source that answers its two lists, check-ins
// and missed check-ins, independently. The fixture pins the clock, opens the screen and waits for
// both lists; tests then switch tabs, filter, print or refresh and compare the widgets with the
// calls and reports the source recorded. Either list can be made to fail without the other. A
// check-in load can also be held at a gate chosen by the first day of its range, which lets an
// older load finish after a newer one.
ShiftCheckinRecord attendanceCheck(const QString &id, const QString &name, bool late)
{
    ShiftCheckinRecord r;
    r.id = id;
    r.staffName = name;
    r.siteName = u"Rose House"_s;
    r.shiftStartsAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
    r.shiftEndsAt = QDateTime(QDate(2026, 1, 2), QTime(16, 0));
    // A late check is made at 08:12 for an 08:00 shift, matching the 12 minutes set below; one on
    // time is made at 08:00 exactly.
    r.checkedInAt = r.shiftStartsAt.addSecs(late ? 12 * 60 : 0);
    r.checkedOutAt = r.shiftEndsAt;
    r.checkInWithinGeofence = true;
    // Left unset for a check on time, which gives the attention filter nothing to find in that
    // record.
    if (late)
        r.checkInMinutesLate = 12;
    r.workedHours = 7.5;
    return r;
}

MissedCheckinRecord attendanceMissed(const QString &id)
{
    MissedCheckinRecord m;
    m.shiftId = id;
    m.staffName = u"Bea Cole"_s;
    m.shiftStartsAt = QDateTime(QDate(2026, 1, 3), QTime(7, 0));
    m.shiftEndsAt = QDateTime(QDate(2026, 1, 3), QTime(15, 0));
    return m;
}

// Answers from fields, records every call, throws where told; a call may wait for a gate per range start.
class ScriptedAttendance final : public AttendanceSource
{
public:
    QList<ShiftCheckinRecord> checks;
    QList<MissedCheckinRecord> missedList;
    // Null means the call succeeds. The three are separate so that one list, or printing alone,
    // can fail while the rest works.
    std::exception_ptr checksError, missedError, printError;
    // Keyed by the first day of the range. A range with no entry is answered without waiting.
    std::map<QDate, std::shared_ptr<QPromise<void>>> gates;
    QStringList calls;
    std::optional<PdfReportRequest> printed;
    QString printedName;

    QCoro::Task<QList<ShiftCheckinRecord>> checkins(QDate from, QDate to) override
    {
        // Recorded before the gate, so a load that is being held already counts as asked.
        calls << u"checkins "_s + from.toString(Qt::ISODate) + u" "_s + to.toString(Qt::ISODate);
        if (const auto it = gates.find(from); it != gates.end()) {
            // The future is kept in a local of the coroutine, so nothing after the suspension
            // depends on the iterator into gates.
            const QFuture<void> future = it->second->future();
            co_await future;
        }
        // Read after the gate opens, so a held load answers with the error and records set at its
        // release, not those at the time of the call.
        if (checksError)
            std::rethrow_exception(checksError);
        QList<ShiftCheckinRecord> out = checks;
        // Replaces the site name in every record with the first day asked for, so a test can see
        // which load filled the list even when the records are otherwise equal.
        for (ShiftCheckinRecord &r : out)
            r.siteName = from.toString(Qt::ISODate); // which load answered
        co_return out;
    }
    QCoro::Task<QList<MissedCheckinRecord>> missed(QDate from, QDate to) override
    {
        calls << u"missed "_s + from.toString(Qt::ISODate) + u" "_s + to.toString(Qt::ISODate);
        if (missedError)
            std::rethrow_exception(missedError);
        co_return QList<MissedCheckinRecord>(missedList);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Thrown before anything is stored, so after a failed print the previous report and file
        // name are still there.
        if (printError)
            std::rethrow_exception(printError);
        // An empty optional means no report has been sent since the start or the last reset, and
        // tests wait on that.
        printed = std::move(request);
        printedName = fileName;
        co_return;
    }
};

class AttendanceScreenTest : public testsupport::ScreenHostFixture
{
protected:
    testsupport::FakeOrgDirectory::Installed directory;
    // Noon UTC falls on 3 January in time zones from UTC-12 to just short of UTC+12, so the day
    // seldom depends on where the test runs.
    ScopedAppClock clock{QDateTime(QDate(2026, 1, 3), QTime(12, 0), Qt::UTC)};
    ScriptedAttendance source;

    AttendanceScreen *open()
    {
        auto *screen = show(new AttendanceScreen(QDateTime(QDate(2026, 1, 3), QTime(12, 0)), host.get(), &source));
        settle();
        // Waits for the screen as a whole, so both lists have been answered, well or badly, before
        // a test looks at either.
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    static QString emptyText(AttendanceScreen *screen)
    {
        // A hidden label counts as no text, whatever it still holds, so comparing with an empty
        // string means that no empty line is shown.
        return screen->checkinEmptyLabel()->isVisibleTo(screen) ? screen->checkinEmptyLabel()->text() : QString();
    }
};

TEST_F(AttendanceScreenTest, OpensOnTheWeekEndingTodayAcrossTheYearsEnd)
{
    source.checks = {attendanceCheck(u"c1"_s, u"Ann Lee"_s, true), attendanceCheck(u"c2"_s, u"Cai Dunn"_s, false)};
    source.missedList = {attendanceMissed(u"m1"_s), attendanceMissed(u"m2"_s), attendanceMissed(u"m3"_s)};
    auto *screen = open();
    // Both ends are included: 28 to 31 December is four days and 1 to 3 January three, a week in
    // all. The exact comparison also shows that each list is asked for once.
    EXPECT_EQ(source.calls, (QStringList{u"checkins 2025-12-28 2026-01-03"_s, u"missed 2025-12-28 2026-01-03"_s}));
    EXPECT_EQ(screen->startButton()->text(), u"28 Dec 2025"_s);
    EXPECT_EQ(screen->tabs()->tabText(1), u"Missed (3)"_s);
    EXPECT_EQ(screen->checkinList()->model()->rowCount(), 2);
    EXPECT_TRUE(screen->attentionChip()->isVisibleTo(screen));

    // The chip narrows to the checks with a finding; on the second tab it is not there.
    QTest::mouseClick(screen->attentionChip(), Qt::LeftButton);
    // Only Ann Lee's check is late, so two rows become one.
    EXPECT_EQ(screen->checkinList()->model()->rowCount(), 1);
    EXPECT_EQ(screen->visibleRecords().value(0).staffName, u"Ann Lee"_s);
    // The chip belongs to the check-ins alone, and the print action takes its name from the tab in
    // front.
    screen->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(screen->attentionChip()->isVisibleTo(screen));
    EXPECT_EQ(screen->printAction()->toolTip(), u"Print Missed Check-ins"_s);
    EXPECT_EQ(screen->missedList()->model()->rowCount(), 3);
}

TEST_F(AttendanceScreenTest, TheEmptyLineSaysWhetherThereIsNothingOrNothingToSee)
{
    source.checks = {attendanceCheck(u"c2"_s, u"Cai Dunn"_s, false)};
    auto *screen = open();
    EXPECT_EQ(emptyText(screen), QString());
    // The only check is on time, so the filter hides it: the list is empty although the dates have
    // a record.
    QTest::mouseClick(screen->attentionChip(), Qt::LeftButton);
    EXPECT_EQ(emptyText(screen), u"Nothing needs attention in these dates."_s);
    source.checks.clear();
    screen->refreshAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    // The filter is still on here. With no records at all, the sentence about the dates must win
    // over the one about attention.
    EXPECT_EQ(emptyText(screen), u"No check-ins recorded for these dates."_s);
    // A count of zero is left out of the tab title, not written as "(0)".
    EXPECT_EQ(screen->tabs()->tabText(1), u"Missed"_s);
    EXPECT_EQ(screen->missedLoad()->state(), ScreenLoad::State::empty);
}

TEST_F(AttendanceScreenTest, OneListFailsAloneAndOnlyItsPrintIsRefused)
{
    source.checks = {attendanceCheck(u"c1"_s, u"Ann Lee"_s, true)};
    source.missedError = std::make_exception_ptr(RotaApiException(503, u"The broker is restarting."_s));
    auto *screen = open();
    // A failed list gives the tab no count either, so the title alone does not tell failure from
    // an empty list; the load state does.
    EXPECT_EQ(screen->tabs()->tabText(1), u"Missed"_s);
    EXPECT_EQ(screen->missedLoad()->state(), ScreenLoad::State::failed);
    EXPECT_EQ(screen->missedLoad()->errorPage()->message(), u"The broker is restarting."_s);
    EXPECT_EQ(screen->checkinLoad()->state(), ScreenLoad::State::content);

    screen->tabs()->setCurrentIndex(1);
    screen->printAction()->trigger();
    // Read directly after the trigger, without a wait: the refusal comes before any report is
    // handed to the source.
    EXPECT_EQ(bar(), u"Cannot print - these dates could not be loaded. Retry first."_s);
    EXPECT_FALSE(source.printed);

    clearBar();
    screen->tabs()->setCurrentIndex(0);
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->title, u"Attendance"_s);
    // One record gives the singular "check-in". The same range start, 2025-12-28, goes into the
    // file name below.
    EXPECT_EQ(source.printed->subtitle, u"28 Dec 2025 - 3 Jan 2026 · 1 check-in"_s);
    EXPECT_TRUE(source.printed->landscape);
    EXPECT_EQ(source.printedName, u"attendance-2025-12-28.pdf"_s);

    // A list that does not parse fails with the fixed sentence.
    source.missedError = nullptr;
    // Now the failures change places. An exception that is not the API's own gets the fixed
    // sentence, while the API error above kept its text.
    source.checksError = std::make_exception_ptr(std::runtime_error("bad record"));
    screen->refreshAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->checkinLoad()->errorPage()->message(), u"Could not load attendance. Please try again."_s);
    // The list that had failed recovers on the same refresh; it is empty because no missed shifts
    // are scripted.
    EXPECT_EQ(screen->missedLoad()->state(), ScreenLoad::State::empty);
}

TEST_F(AttendanceScreenTest, PrintsTheFilteredListAndTheMissedShifts)
{
    // Numbers 0, 1 and 2 are late, so the filter keeps 3 of 20, the two numbers the subtitle must
    // give.
    for (int i = 0; i < 20; ++i)
        source.checks << attendanceCheck(u"c"_s + QString::number(i), u"Staff "_s + QString::number(i), i < 3);
    source.missedList = {attendanceMissed(u"m1"_s)};
    auto *screen = open();
    QTest::mouseClick(screen->attentionChip(), Qt::LeftButton);
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->subtitle, u"28 Dec 2025 - 3 Jan 2026 · 3 needing attention (of 20)"_s);
    ASSERT_EQ(source.printed->sections.size(), 1);
    // The rows must follow the filter on the screen, not the full list of twenty.
    EXPECT_EQ(source.printed->sections[0].rows.size(), 3);
    EXPECT_EQ(source.printed->headers,
              (QStringList{u"Staff"_s, u"Site"_s, u"Scheduled"_s, u"In"_s, u"Out"_s, u"Hours"_s}));

    // Without the reset, the wait below would be met by the first report before the second had
    // been sent.
    source.printed.reset();
    screen->tabs()->setCurrentIndex(1);
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->title, u"Missed Check-ins"_s);
    EXPECT_EQ(source.printed->subtitle, u"28 Dec 2025 - 3 Jan 2026 · 1 missed shift"_s);
    EXPECT_FALSE(source.printed->landscape);
    EXPECT_EQ(source.printedName, u"missed-check-ins-2025-12-28.pdf"_s);

    source.printError = std::make_exception_ptr(std::runtime_error("no printer"));
    screen->printAction()->trigger();
    // Nothing clears the bar before this, so the two good prints must have left it empty for the
    // wait to end on the error.
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Error generating PDF. Please try again."_s);
    // A failed print has to end the printing state too, not just a good one.
    EXPECT_FALSE(screen->isPrinting());
}

TEST_F(AttendanceScreenTest, ARangePickedMidLoadShowsOnlyTheNewRange)
{
    source.checks = {attendanceCheck(u"c1"_s, u"Ann Lee"_s, false)};
    auto gate = std::make_shared<QPromise<void>>();
    // Started but not finished, so the coroutine awaiting its future stays suspended until the
    // test releases it.
    gate->start();
    source.gates[QDate(2025, 12, 28)] = gate;
    // Built by hand because open() waits for loading to end, which the gate prevents.
    auto *screen = show(new AttendanceScreen(QDateTime(QDate(2026, 1, 3), QTime(12, 0)), host.get(), &source));
    settle();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(screen->printAction()->isEnabled());
    // The dates must stay usable during a load, or the user could not leave a slow range; printing
    // is off because the list is not there yet.
    EXPECT_TRUE(screen->startButton()->isEnabled());
    // 1 December has no gate, so this load finishes while the older one is still held. Loading
    // must end with the newer load alone.
    screen->setRange(QDate(2025, 12, 1), QDate(2025, 12, 7));
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    gate->finish(); // the older answer arrives last
    // An answer that is dropped leaves no sign to wait for, so the screen is simply given two
    // rounds to show it wrongly.
    settle();
    settle();
    ASSERT_EQ(screen->visibleRecords().size(), 1);
    // Both loads return the same single record, so the count proves nothing; the older one would
    // read 2025-12-28 here.
    EXPECT_EQ(screen->visibleRecords()[0].siteName, u"2025-12-01"_s);
    EXPECT_FALSE(screen->isLoading());
}

} // namespace TAVRIN_UNIT
} // namespace
