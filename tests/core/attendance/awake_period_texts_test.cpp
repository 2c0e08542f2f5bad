// A night's awake periods in words and times: the typed times (accepted and refused forms), a sleep-in
// morning on the next day, an end before the start on the next morning at the same UK reading (also across
// the clock changes), equal times, the lines and banners of a night, the print subtitle and rows.
#include "app/models/attendance/awake_period_records.h"
#include "app/services/core/timesheets/awake_period_texts.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds the expected instant from a UK clock reading and its offset: 07:05 with offset 1 becomes
// 06:05 UTC. The caller states the offset, so the expected value does not lean on the time zone
// rules under test.
QDateTime ukAt(int y, int m, int d, int h, int min, int offsetHours)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).addSecs(-offsetHours * 3600);
}

TEST(AwakeTexts, TypedTimesAreReadOrRefused)
{
    const QDate night(2026, 5, 4);
    // The night of 4 May is in summer time, hence offset 1. Readings before noon land on 5 May,
    // while 12:00 and later stay on 4 May. A one-digit hour and blanks around the text are
    // accepted; a one-digit minute, a missing colon and values past 23:59 are not.
    const std::vector<std::pair<QString, std::optional<QDateTime>>> cases = {
        {u"7:05"_s, ukAt(2026, 5, 5, 7, 5, 1)},
        {u" 07:05 "_s, ukAt(2026, 5, 5, 7, 5, 1)},
        {u"22:40"_s, ukAt(2026, 5, 4, 22, 40, 1)},
        {u"12:00"_s, ukAt(2026, 5, 4, 12, 0, 1)},
        {u"07:5"_s, std::nullopt},
        {u"24:00"_s, std::nullopt},
        {u"12:60"_s, std::nullopt},
        {u"0705"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(awake_texts::parseTimeOnto(text, night, false), expected) << text.toStdString();
    // On an on-call shift the morning stays on the given date.
    EXPECT_EQ(awake_texts::parseTimeOnto(u"01:05"_s, night, true), ukAt(2026, 5, 4, 1, 5, 1));
}

TEST(AwakeTexts, ANightRunsFromTheEveningIntoTheMorning)
{
    // The expected times are instants with their UK offset; none where the error says why.
    struct Case
    {
        const char *what;
        QString start, end;
        QDate night;
        bool callOuts;
        // Null pointers mark the cases where no times may come back, only the error.
        const char *from, *to;
        QString error;
    };
    const QString startError = u"Enter the start as a 24-hour time, e.g. 01:05."_s;
    const QString endError = u"Enter the end as a 24-hour time, e.g. 01:40. An admin cannot leave a period open — only "
                             u"the person awake can say they still are."_s;
    const QString equalError = u"The end must be after the start."_s;
    // The two other nights lead into a clock change: 25 October 2025 into the end of summer time,
    // 28 March 2026 into its start.
    const QDate may4(2026, 5, 4), oct25(2025, 10, 25), mar28(2026, 3, 28);
    // An end that would fall before its start moves one calendar day on and keeps its clock
    // reading. In autumn, 23:00 to 22:00 lasts 24 real hours, and in spring 23:30 to 23:00 lasts
    // 22 and a half; adding a fixed 24 hours to the end would give 21:00 and midnight instead. The
    // call-out case needs the same step, since 00:30 is first read on 4 May itself. Equal times
    // are refused rather than taken as a whole day.
    const std::vector<Case> cases = {
        {"evening", u"22:40"_s, u"01:10"_s, may4, false, "2026-05-04T22:40+01:00", "2026-05-05T01:10+01:00", {}},
        {"all morning", u"01:05"_s, u"01:40"_s, may4, false, "2026-05-05T01:05+01:00", "2026-05-05T01:40+01:00", {}},
        {"call-out", u"23:00"_s, u"00:30"_s, may4, true, "2026-05-04T23:00+01:00", "2026-05-05T00:30+01:00", {}},
        {"autumn change", u"23:00"_s, u"22:00"_s, oct25, false, "2025-10-25T23:00+01:00", "2025-10-26T22:00Z", {}},
        {"spring change", u"23:30"_s, u"23:00"_s, mar28, false, "2026-03-28T23:30Z", "2026-03-29T23:00+01:00", {}},
        {"equal times", u"02:00"_s, u"02:00"_s, may4, false, nullptr, nullptr, equalError},
        {"no start", u"2"_s, u"02:00"_s, may4, false, nullptr, nullptr, startError},
        {"an empty end", u"02:00"_s, u""_s, may4, false, nullptr, nullptr, endError},
    };
    const auto at = [](const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); };
    for (const Case &c : cases) {
        const auto result = awake_texts::readTimes(c.start, c.end, c.night, c.callOuts);
        EXPECT_EQ(result.error, c.error) << c.what;
        // An assertion, because the lines below dereference the times; a mismatch ends the test
        // here, with the remaining cases not run.
        ASSERT_EQ(result.times.has_value(), c.from != nullptr) << c.what;
        if (c.from) {
            // QDateTime equality compares instants, so these checks hold whichever time zone the
            // result is expressed in.
            EXPECT_EQ(result.times->start, at(c.from)) << c.what;
            EXPECT_EQ(result.times->end, at(c.to)) << c.what;
        }
    }
}

TEST(AwakeTexts, ACorrectionsNightIsItsStartsDateOrTheDayBeforeInTheMorning)
{
    // The reverse of placing a typed time: 01:05 on 5 May belongs to the night of 4 May, so typing
    // the same time for that night leads back to the same instant. With the on-call flag the
    // start's own date is the night.
    EXPECT_EQ(awake_texts::nightOf(ukAt(2026, 5, 4, 22, 40, 1), false), QDate(2026, 5, 4));
    EXPECT_EQ(awake_texts::nightOf(ukAt(2026, 5, 5, 1, 5, 1), false), QDate(2026, 5, 4));
    EXPECT_EQ(awake_texts::nightOf(ukAt(2026, 5, 5, 1, 5, 1), true), QDate(2026, 5, 5));
}

TEST(AwakeTexts, DurationsLinesAndBanners)
{
    // Zero parts are left out once there is an hour, so 120 is "2h", while 95 splits into 60 and
    // 35. Zero itself still reads "0 min".
    const std::vector<std::pair<qint64, QString>> durations = {
        {45, u"45 min"_s}, {120, u"2h"_s}, {95, u"1h 35min"_s}, {0, u"0 min"_s}};
    for (const auto &[minutes, text] : durations)
        EXPECT_EQ(awake_texts::formatMinutes(minutes), text);

    AwakeSummary open;
    // An incomplete night has no countable figure: the line and the print subtitle say so in words
    // instead of giving a partial sum.
    open.isComplete = false;
    open.openPeriods = 2;
    EXPECT_EQ(awake_texts::countableLine(open), u"Countable awake time: Not recorded"_s);
    EXPECT_TRUE(awake_texts::openLine(open).startsWith(u"2 periods are still open"_s));
    EXPECT_EQ(awake_texts::printSubtitle(u"Ann · Sleep-in"_s, open),
              u"Ann · Sleep-in · Countable: NOT RECORDED — 2 periods still open"_s);

    AwakeSummary paid;
    paid.isComplete = false;
    paid.openPeriods = 1;
    // The last member is the paid minutes. With none known, the banner speaks of "a different
    // figure" instead of naming one.
    paid.pay = AwakePayState{true, true, std::nullopt};
    // Starts as false so that the check below proves the call wrote it. The later call finds it
    // true and has to clear it.
    bool drift = false;
    const QString banner = awake_texts::payBanner(paid, &drift);
    EXPECT_TRUE(drift);
    EXPECT_TRUE(banner.startsWith(u"This night has already been paid at a different figure, and the record above now "
                                  u"says something else."_s))
        << banner.toStdString();
    // The one open period is left in place on purpose for this step: once the summary is marked
    // complete, the subtitle below gives the total and no longer mentions open periods.
    paid.isComplete = true;
    paid.awakeMinutes = 95;
    paid.excludedNonWorking = 1;
    // The second member is now false, so the banner names the paid 60 minutes as "1h" and reports
    // no drift, although 95 minutes are recorded.
    paid.pay = AwakePayState{true, false, 60};
    EXPECT_TRUE(awake_texts::payBanner(paid, &drift).startsWith(u"This night has already been paid at 1h."_s));
    EXPECT_FALSE(drift);
    EXPECT_EQ(awake_texts::excludedLine(paid), u"1 period was awake but not working, so it is not counted."_s);
    EXPECT_EQ(awake_texts::printSubtitle(u"Ann"_s, paid),
              u"Ann · Countable: 1h 35min · 1 awake but not working, not counted · Already paid at 1h"_s);
    // With the first member false there is no banner, even though the second is true and minutes
    // are present. The drift pointer may be left out.
    paid.pay = AwakePayState{false, true, 60};
    EXPECT_EQ(awake_texts::payBanner(paid), QString());
}

TEST(AwakeTexts, PrintedRowsRunFromTheEarliestStart)
{
    // An open period that was awake but not working, with no note. It is passed first below, so
    // the expected order can only come from sorting by start.
    AwakePeriod late{u"p2"_s, QDateTime(QDate(2026, 5, 5), QTime(3, 0)), std::nullopt, false, QString(), u"carer"_s};
    AwakePeriod early{u"p1"_s,
                      QDateTime(QDate(2026, 5, 4), QTime(22, 40)),
                      QDateTime(QDate(2026, 5, 5), QTime(1, 10)),
                      true,
                      u"Fall"_s,
                      u"admin"_s};
    // The finished period counts 150 minutes: 80 up to midnight and 70 after it. The open one
    // shows a hyphen for its minutes and another for its empty note, and the recorder "admin" is
    // printed as "Office".
    EXPECT_EQ(
        awake_texts::buildAwakePeriodRows({late, early}, u"d MMM, HH:mm"_s),
        (QList<QStringList>{{u"4 May, 22:40"_s, u"5 May, 01:10"_s, u"150"_s, u"Yes"_s, u"Fall"_s, u"Office"_s},
                            {u"5 May, 03:00"_s, u"STILL OPEN"_s, u"-"_s, u"No — not counted"_s, u"-"_s, u"Carer"_s}}));
    // The title gives the date of the start only; the end at 01:10 is on the next day but shows
    // just its time.
    EXPECT_EQ(awake_texts::periodTitle(early), u"4 May, 22:40 to 01:10"_s);
    EXPECT_EQ(awake_texts::periodTitle(late), u"5 May, 03:00 — still open"_s);
    EXPECT_EQ(awake_texts::periodLine(late), u"Recorded by the carer · Awake but not working — not counted"_s);
    // A working period gets no remark about counting; its note follows the recorder instead.
    EXPECT_EQ(awake_texts::periodLine(early), u"Recorded by the office · Fall"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
