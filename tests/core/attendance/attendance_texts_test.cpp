// The attendance screen's words from its records alone: how long ago a missed shift started, the event of a
// check with its distance, which checks need attention (false against absent, zero minutes, in without out),
// the report rows and subtitles, and the default range across a year's end.
#include "app/models/attendance/checkin_records.h"
#include "app/services/core/timesheets/attendance_texts.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
namespace TAVRIN_UNIT {

// The common starting point is a named shift on Friday 2 January 2026, 08:00 to 16:00, with no
// check, verdict or minutes set, so each test adds just the facts it is about.
ShiftCheckinRecord attendanceRecord()
{
    ShiftCheckinRecord r;
    r.id = u"c1"_s;
    r.staffName = u"Ann Lee"_s;
    r.siteName = u"Rose House"_s;
    r.shiftStartsAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
    r.shiftEndsAt = QDateTime(QDate(2026, 1, 2), QTime(16, 0));
    return r;
}

TEST(AttendanceTexts, LateByTruncatesToWholeUnits)
{
    // The remainder is dropped, not rounded: 59 min 59 s stays at 59 minutes, 23 h 59 min at 23
    // hours, and 50 hours give 2 days with the last two hours lost. Less than a minute, or a start
    // still ahead, reads "due now".
    const std::vector<std::pair<std::chrono::milliseconds, QString>> cases = {
        {-5min, u"due now"_s},        {30s, u"due now"_s},   {59min + 59s, u"59 min ago"_s}, {60min, u"1 h ago"_s},
        {23h + 59min, u"23 h ago"_s}, {24h, u"1 day ago"_s}, {50h, u"2 days ago"_s},
    };
    for (const auto &[duration, expected] : cases)
        EXPECT_EQ(attendance_texts::lateByLabel(duration), expected) << duration.count();
}

TEST(AttendanceTexts, AnEventShowsItsTimeAndWhereItWasOutside)
{
    const QDateTime at(QDate(2026, 1, 2), QTime(8, 12));
    // Without a time there is only the dash, whatever the verdict and distance say; the last
    // argument of the next call replaces that dash.
    EXPECT_EQ(attendance_texts::checkinEventLabel(std::nullopt, false, 10.0), u"—"_s);
    EXPECT_EQ(attendance_texts::checkinEventLabel(std::nullopt, std::nullopt, std::nullopt, u"-"_s), u"-"_s);
    // The distance is rounded, 148.5 to 149, and appears only with a verdict of false. Without a
    // distance the words are "off site"; with a verdict of true or none, even 900 metres stay
    // unmentioned.
    EXPECT_EQ(attendance_texts::checkinEventLabel(at, false, 148.5), u"08:12 · 149 m away"_s);
    EXPECT_EQ(attendance_texts::checkinEventLabel(at, false, std::nullopt), u"08:12 · off site"_s);
    EXPECT_EQ(attendance_texts::checkinEventLabel(at, true, 900.0), u"08:12"_s);
    EXPECT_EQ(attendance_texts::checkinEventLabel(at, std::nullopt, 900.0), u"08:12"_s);
    // The first argument holds the early minutes and the second the late ones. When both are
    // present the late ones win, and a zero still gives a text, unlike an absent value.
    EXPECT_EQ(attendance_texts::toleranceText(4, 12), u"12 min late"_s);
    EXPECT_EQ(attendance_texts::toleranceText(0, std::nullopt), u"0 min early"_s);
    EXPECT_EQ(attendance_texts::toleranceText(std::nullopt, std::nullopt), QString());
}

TEST(AttendanceTexts, NeedsAttentionCountsOnlyFindings)
{
    const QDateTime in(QDate(2026, 1, 2), QTime(8, 0));
    struct Case
    {
        const char *what;
        // Changes a fresh record into the case. The verdict and minutes cases set no check time,
        // which shows that each of those facts is enough alone.
        std::function<void(ShiftCheckinRecord &)> set;
        bool needs;
    };
    const std::vector<Case> cases = {
        {"no check at all", [](ShiftCheckinRecord &) {}, false},
        {"in and out, inside",
         [&](ShiftCheckinRecord &r) {
             r.checkedInAt = in;
             r.checkedOutAt = in.addSecs(8 * 3600);
             r.checkInWithinGeofence = true;
         },
         false},
        {"an absent verdict never counts",
         [&](ShiftCheckinRecord &r) {
             r.checkedInAt = in;
             // The check-out is set so that the rule for an in without an out cannot answer for
             // this case; only the missing verdicts are left to judge.
             r.checkedOutAt = in;
         },
         false},
        {"outside at check-in", [](ShiftCheckinRecord &r) { r.checkInWithinGeofence = false; }, true},
        {"outside at check-out", [](ShiftCheckinRecord &r) { r.checkOutWithinGeofence = false; }, true},
        {"zero minutes late is a finding", [](ShiftCheckinRecord &r) { r.checkInMinutesLate = 0; }, true},
        {"early at check-out", [](ShiftCheckinRecord &r) { r.checkOutMinutesEarly = 3; }, true},
        {"in without out", [&](ShiftCheckinRecord &r) { r.checkedInAt = in; }, true},
    };
    for (const Case &c : cases) {
        // Built anew for each case, or a finding set by one case would carry over into the next.
        ShiftCheckinRecord r = attendanceRecord();
        c.set(r);
        EXPECT_EQ(attendance_texts::needsAttention(r), c.needs) << c.what;
    }
}

TEST(AttendanceTexts, ReportRowsAndSubtitles)
{
    ShiftCheckinRecord r = attendanceRecord();
    r.checkedInAt = QDateTime(QDate(2026, 1, 2), QTime(8, 12));
    r.checkInWithinGeofence = false;
    r.checkInDistanceMeters = 148.5;
    r.checkInMinutesLate = 12;
    r.workedHours = 7.5;
    // The second record has neither names nor checks, to bring out the fallback texts of a row.
    ShiftCheckinRecord unnamed = attendanceRecord();
    unnamed.staffName.reset();
    unnamed.siteName.reset();
    const auto rows = attendance_texts::buildAttendanceReportRows({r, unnamed});
    ASSERT_EQ(rows.size(), 2);
    // The check-in cell joins time, distance and lateness. The missing check-out is a plain
    // hyphen, not the long dash of the event label, and 7.5 hours are written with two decimals.
    EXPECT_EQ(rows[0], (QStringList{u"Ann Lee"_s, u"Rose House"_s, u"Fri 2 Jan 08:00-16:00"_s,
                                    u"08:12 · 149 m away · 12 min late"_s, u"-"_s, u"7.50 h"_s}));
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{u"Unknown staff member"_s, u"Unknown site"_s}));
    EXPECT_EQ(rows[1][5], u"-"_s);

    MissedCheckinRecord m;
    m.shiftStartsAt = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
    m.shiftEndsAt = QDateTime(QDate(2026, 1, 2), QTime(16, 0));
    // The present moment is passed in, three hours after the start, so "3 h ago" does not depend
    // on the clock of the machine running the test.
    EXPECT_EQ(
        attendance_texts::buildMissedCheckinReportRows({m}, m.shiftStartsAt.addSecs(3 * 3600)),
        (QList<QStringList>{{u"Unknown staff member"_s, u"Unknown site"_s, u"Fri 2 Jan 08:00-16:00"_s, u"3 h ago"_s}}));

    const attendance_texts::DateRange range = attendance_texts::defaultRange(QDate(2026, 1, 3));
    // Seven days counting both ends: 28 December to 3 January. Both years are written out in the
    // subtitles below.
    EXPECT_EQ(range, (attendance_texts::DateRange{QDate(2025, 12, 28), QDate(2026, 1, 3)}));
    // With the flag set, the first number is the findings and the second the total; without it the
    // line just counts check-ins, with the singular for one.
    EXPECT_EQ(attendance_texts::attendanceSubtitle(range, true, 3, 20),
              u"28 Dec 2025 - 3 Jan 2026 · 3 needing attention (of 20)"_s);
    EXPECT_EQ(attendance_texts::attendanceSubtitle(range, false, 1, 1), u"28 Dec 2025 - 3 Jan 2026 · 1 check-in"_s);
    EXPECT_EQ(attendance_texts::missedSubtitle(range, 1), u"28 Dec 2025 - 3 Jan 2026 · 1 missed shift"_s);
    EXPECT_EQ(attendance_texts::missedSubtitle(range, 2), u"28 Dec 2025 - 3 Jan 2026 · 2 missed shifts"_s);
    // The number shows only when both flags are false and the count is above zero; a count of 0
    // leaves the bare word.
    EXPECT_EQ(attendance_texts::missedTabLabel(false, false, 3), u"Missed (3)"_s);
    EXPECT_EQ(attendance_texts::missedTabLabel(false, true, 3), u"Missed"_s);
    EXPECT_EQ(attendance_texts::missedTabLabel(true, false, 3), u"Missed"_s);
    EXPECT_EQ(attendance_texts::missedTabLabel(false, false, 0), u"Missed"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
