#include "app/services/core/uk_wall_clock.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

void PrintTo(const UkWallClock &w, std::ostream *os)
{
    *os << w.year << '-' << w.month << '-' << w.day << ' ' << w.hour << ':' << w.minute << ':' << w.second;
}

namespace {
namespace TAVRIN_UNIT {

QDateTime wallClockUtc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

UkWallClock wallClockReading(int y, int mo, int d, int h, int mi, int s = 0)
{
    return UkWallClock{y, mo, d, h, mi, s};
}

TEST(UkWallClock, ReadsInstantsOnTheUkClock)
{
    // 2024: BST from Sunday 31 March (the 31st itself) to Sunday 27 October (found by stepping back);
    // 2027: from 28 March (stepped back) to 31 October (the 31st itself).
    const struct
    {
        QDateTime instant;
        UkWallClock reads;
    } cases[] = {
        {wallClockUtc(2024, 3, 31, 0, 59, 59), wallClockReading(2024, 3, 31, 0, 59, 59)},
        {wallClockUtc(2024, 3, 31, 1, 0), wallClockReading(2024, 3, 31, 2, 0)},
        {wallClockUtc(2024, 10, 27, 0, 59, 59), wallClockReading(2024, 10, 27, 1, 59, 59)},
        {wallClockUtc(2024, 10, 27, 1, 0), wallClockReading(2024, 10, 27, 1, 0)},
        {wallClockUtc(2024, 7, 1, 12, 0), wallClockReading(2024, 7, 1, 13, 0)},
        {wallClockUtc(2024, 1, 15, 12, 0), wallClockReading(2024, 1, 15, 12, 0)},
        {wallClockUtc(2027, 3, 28, 0, 59, 59), wallClockReading(2027, 3, 28, 0, 59, 59)},
        {wallClockUtc(2027, 3, 28, 1, 0), wallClockReading(2027, 3, 28, 2, 0)},
        {wallClockUtc(2027, 10, 31, 0, 30), wallClockReading(2027, 10, 31, 1, 30)},
        {wallClockUtc(2027, 10, 31, 1, 30), wallClockReading(2027, 10, 31, 1, 30)},
        // BST evening that crosses into the next UK day.
        {wallClockUtc(2024, 6, 30, 23, 30), wallClockReading(2024, 7, 1, 0, 30)},
        // Milliseconds are dropped, also before 1970.
        {QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0, 500), Qt::UTC), wallClockReading(2024, 1, 15, 12, 0)},
        {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), wallClockReading(1969, 12, 31, 23, 59, 59)},
        // Another kind of date-time stands for the same instant.
        {QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, -4 * 3600), wallClockReading(2024, 7, 1, 17, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.instant.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(ukWallClockOf(c.instant), c.reads);
    }
    EXPECT_FALSE(ukWallClockOf(QDateTime()).isValid());
}

TEST(UkWallClock, TurnsReadingsBackIntoInstants)
{
    const struct
    {
        UkWallClock reading;
        QDateTime instant;
    } cases[] = {
        // Spring: 01:00-01:59 does not exist and is the moment summer time starts.
        {wallClockReading(2024, 3, 31, 0, 30), wallClockUtc(2024, 3, 31, 0, 30)},
        {wallClockReading(2024, 3, 31, 1, 30), wallClockUtc(2024, 3, 31, 1, 0)},
        {wallClockReading(2024, 3, 31, 2, 0), wallClockUtc(2024, 3, 31, 1, 0)},
        {wallClockReading(2024, 3, 31, 2, 30), wallClockUtc(2024, 3, 31, 1, 30)},
        // Autumn: the repeated hour gives its first (summer-time) occurrence.
        {wallClockReading(2024, 10, 27, 0, 30), wallClockUtc(2024, 10, 26, 23, 30)},
        {wallClockReading(2024, 10, 27, 1, 30), wallClockUtc(2024, 10, 27, 0, 30)},
        {wallClockReading(2024, 10, 27, 2, 0), wallClockUtc(2024, 10, 27, 2, 0)},
        {wallClockReading(2024, 7, 1, 9, 0), wallClockUtc(2024, 7, 1, 8, 0)},
        {wallClockReading(2024, 12, 25, 9, 0), wallClockUtc(2024, 12, 25, 9, 0)},
        {wallClockReading(2025, 1, 1, 0, 30), wallClockUtc(2025, 1, 1, 0, 30)},
        {wallClockReading(2027, 3, 28, 1, 15), wallClockUtc(2027, 3, 28, 1, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.instant.toString(Qt::ISODate).toStdString());
        const QDateTime got = ukWallClockToUtc(c.reading);
        EXPECT_EQ(got, c.instant);
        EXPECT_EQ(got.timeSpec(), Qt::UTC);
    }
    EXPECT_FALSE(ukWallClockToUtc(UkWallClock{}).isValid());
    EXPECT_FALSE(ukWallClockToUtc(wallClockReading(2024, 2, 30, 9, 0)).isValid());
}

TEST(UkWallClock, NightShiftSpansAcrossTheChangesAgreeBothWays)
{
    const struct
    {
        QDate startDay;
        qint64 hours;
    } cases[] = {{QDate(2024, 10, 26), 13}, {QDate(2024, 3, 30), 11}, {QDate(2024, 6, 15), 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.startDay.toString(Qt::ISODate).toStdString());
        const QDateTime start = ukWallClockToUtc(UkWallClock::at(c.startDay, QTime(20, 0)));
        const QDateTime end = ukWallClockToUtc(UkWallClock::at(c.startDay.addDays(1), QTime(8, 0)));
        EXPECT_EQ(start.secsTo(end), c.hours * 3600);
        // Round trip: each instant reads back as the reading it came from.
        EXPECT_EQ(ukWallClockOf(start), UkWallClock::at(c.startDay, QTime(20, 0)));
        EXPECT_EQ(ukWallClockOf(end), UkWallClock::at(c.startDay.addDays(1), QTime(8, 0)));
    }
}

TEST(UkWallClock, RefusesInstantsAndReadingsBeyondQDateTimesRange)
{
    // A QDate reaches far beyond the instants a QDateTime holds: such readings have no instant (this
    // looped for ever looking for the last Sunday of a month of an invalid year).
    for (const int year : {300000000, -300000000, 2000000000, -2000000000}) {
        SCOPED_TRACE(year);
        EXPECT_FALSE(ukWallClockToUtc(wallClockReading(year, 7, 1, 12, 0)).isValid());
        EXPECT_FALSE(ukWallClockToUtc(wallClockReading(year, 1, 1, 0, 0)).isValid());
    }
    // The lowest and highest instants: no overflow, and a reading only where its whole second and summer
    // hour still fit; a reading given back turns into an instant within the hour.
    for (const qint64 ms : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min() + 1,
                            std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() - 1}) {
        SCOPED_TRACE(ms);
        for (const Qt::TimeSpec timeSpec : {Qt::UTC, Qt::LocalTime}) {
            const QDateTime instant = QDateTime::fromMSecsSinceEpoch(ms, timeSpec);
            const UkWallClock reading = ukWallClockOf(instant);
            if (!reading.isValid())
                continue;
            const QDateTime back = ukWallClockToUtc(reading);
            if (back.isValid()) {
                EXPECT_LE(std::abs(back.secsTo(instant)), 3600);
            }
        }
    }
    // Far but in range: the rule still applies.
    EXPECT_EQ(ukWallClockToUtc(wallClockReading(200000, 7, 1, 12, 0)),
              QDateTime(QDate(200000, 7, 1), QTime(11, 0), Qt::UTC));
    EXPECT_EQ(ukWallClockOf(QDateTime(QDate(-200000, 1, 1), QTime(0, 0), Qt::UTC)),
              wallClockReading(-200000, 1, 1, 0, 0));
}

} // namespace TAVRIN_UNIT
} // namespace
