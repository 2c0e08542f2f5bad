// The availability rules without a window: the days of a month under three time zones, the month to
// open on, the submitted-months line, the copy forward over twelve months, the request outcome sentence
// and safe printed-file names.
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace availabilitylogic;

// Runs the same month cases with the process set to each of three time zones, two of which change
// their clocks. A month built by adding 24 hours to local midnight would give one date twice on
// the 25-hour day in autumn; these checks would catch that.
TEST(AvailabilityLogic, MonthGridDatesFollowTheCalendarInEveryZone)
{
    // TZ belongs to the whole process, so its value is kept here and put back after the loop.
    // Otherwise tests that run later would inherit New York time.
    const QByteArray zoneBefore = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        // Changing the variable is not enough by itself: tzset makes the C library read it again
        // before the dates are worked out.
        tzset();
        SCOPED_TRACE(zone);
        struct Case
        {
            QDate month;
            int days;
            QDate last;
        };
        const Case cases[] = {
            {QDate(2026, 2, 14), 28, QDate(2026, 2, 28)},   {QDate(2024, 2, 1), 29, QDate(2024, 2, 29)},
            {QDate(2026, 3, 29), 31, QDate(2026, 3, 31)},   // the spring clock change
            {QDate(2026, 10, 25), 31, QDate(2026, 10, 31)}, // the autumn clock change
            {QDate(2026, 11, 1), 30, QDate(2026, 11, 30)},  // New York's clock change
            {QDate(2025, 12, 31), 31, QDate(2025, 12, 31)},
        };
        for (const Case &c : cases) {
            const QList<QDate> days = monthGridDates(c.month);
            // An assertion that stops the test, because first() and last() below need a list that
            // is not empty.
            ASSERT_EQ(days.size(), c.days) << c.month.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(days.first(), QDate(c.month.year(), c.month.month(), 1));
            EXPECT_EQ(days.last(), c.last);
            // Together with the size and both ends, steps of exactly one day leave no room for a
            // repeated, missing or misplaced date.
            for (qsizetype i = 1; i < days.size(); ++i)
                EXPECT_EQ(days[i - 1].daysTo(days[i]), 1);
        }
        // Six months from offset 0 are November, December, January, February, March and April, so
        // the last is in the next year. Each month is given by its first day, although the start
        // was the 15th.
        EXPECT_EQ(monthsFrom(QDate(2025, 11, 15), 0, 6).last(), QDate(2026, 4, 1));
    }
    // qgetenv gives an empty array for a variable that was not set. It is removed again in that
    // case, since an empty TZ can be read as UTC and not as the system's own zone.
    if (zoneBefore.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    tzset();
}

TEST(AvailabilityLogic, TheMonthShownIsTheFirstWithCellsFromTheMonthInView)
{
    // The cell key is not a date on purpose: a month counts because it has a cell, whatever that
    // cell is called.
    const AvailabilityMonth some{{u"x"_s, true}};
    struct Case
    {
        const char *what;
        AvailabilityGrid stored;
        QDate shown;
    };
    // Each case asks from March 2025. With only January stored nothing lies ahead, so March itself
    // comes back. As text, "2025-13" sorts after "2025-03", so the last case also shows that keys
    // are read as months and not merely compared.
    const Case cases[] = {
        {"January and May stored", {{u"2025-01"_s, some}, {u"2025-05"_s, some}}, QDate(2025, 5, 1)},
        {"only January", {{u"2025-01"_s, some}}, QDate(2025, 3, 1)},
        {"March itself", {{u"2025-03"_s, some}, {u"2025-04"_s, some}}, QDate(2025, 3, 1)},
        {"empty months do not count", {{u"2025-04"_s, {}}, {u"2025-06"_s, some}}, QDate(2025, 6, 1)},
        {"unreadable keys are never chosen",
         {{u"2025-13"_s, some}, {u"x"_s, some}, {u"2025-00"_s, some}},
         QDate(2025, 3, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectMostRelevantMonth(QDate(2025, 3, 1), c.stored), c.shown) << c.what;
    // The middle argument holds the person's own overrides and the last one the company's locked
    // months. An override of false opens a month the company has locked.
    EXPECT_FALSE(monthLocked(u"2025-03"_s, {{u"2025-03"_s, false}}, {u"2025-03"_s}));
    EXPECT_TRUE(monthLocked(u"2025-03"_s, {{u"2025-03"_s, true}}, {}));
    // An override for April says nothing about March, so the company's lock decides.
    EXPECT_TRUE(monthLocked(u"2025-03"_s, {{u"2025-04"_s, false}}, {u"2025-03"_s}));
}

TEST(AvailabilityLogic, SubmittedMonthsLabel)
{
    // Names come in calendar order whatever the order of the keys, and stop after four. Six months
    // give four names and "+2". An unreadable key gets no name, but it does count past four: four
    // months and "x" make five keys, hence "+1".
    const std::pair<QStringList, QString> cases[] = {
        {{}, u""_s},
        {{u"2025-03"_s, u"2025-01"_s, u"2025-02"_s}, u"Jan, Feb, Mar"_s},
        {{u"2025-01"_s, u"2025-02"_s, u"2025-03"_s, u"2025-04"_s, u"2025-05"_s, u"2025-06"_s},
         u"Jan, Feb, Mar, Apr +2"_s},
        {{u"2025-01"_s, u"2025-02"_s, u"x"_s}, u"Jan, Feb"_s},
        {{u"2025-01"_s, u"2025-02"_s, u"2025-03"_s, u"2025-04"_s, u"x"_s}, u"Jan, Feb, Mar, Apr +1"_s},
    };
    for (const auto &[keys, label] : cases)
        EXPECT_EQ(submittedMonthsLabel(keys), label) << keys.join(u',').toStdString();
}

TEST(AvailabilityLogic, RequestOutcomeMessages)
{
    struct Case
    {
        std::optional<qint64> notified;
        qint64 queued;
        qint64 target;
        QString message;
    };
    // Without a notified count the sentence uses the target, so 4 asked reads "4 staff". With a
    // count, that number is used: 1 of 3 reads "1 staff member". "Nobody was asked" needs both
    // counts at zero; 0 notified with 2 queued still gets the retry sentence.
    const Case cases[] = {
        {std::nullopt, 0, 1, u"Availability request sent to 1 staff member."_s},
        {std::nullopt, 0, 4, u"Availability request sent to 4 staff."_s},
        {std::nullopt, 2, 5,
         u"Availability request recorded for 5 staff, but 2 couldn't be notified just now — queued for retry."_s},
        {0, 0, 3, u"Nobody was asked — none of the selected staff have Ostrail connected yet."_s},
        {1, 0, 3, u"Availability request sent to 1 staff member."_s},
        {0, 2, 3, u"Availability request sent to 0 staff, but 2 couldn't be notified just now — queued for retry."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(requestOutcomeMessage(c.notified, c.queued, c.target), c.message);
}

// Gives one cell for each day of the month under a single pattern, used both as a copy's source
// and as its expected result.
AvailabilityMonth everyDay(const QDate &month, const QString &pattern, bool value = true)
{
    AvailabilityMonth out;
    for (const QDate &day : monthGridDates(month))
        out.insert(cellKey(day, pattern), value);
    return out;
}

TEST(AvailabilityLogic, CopyForwardGoesByDayOfTheMonthOverTwelveMonths)
{
    // January's 31 days: February takes days 1 to 28, March all 31.
    const CopyForwardPlan jan = planCopyForward(QDate(2026, 1, 1), everyDay(QDate(2026, 1, 1), u"am"_s), {});
    // The targets start one month after the source and end on the same month a year later, so
    // January 2026 runs to January 2027.
    EXPECT_EQ(jan.targets.first(), QDate(2026, 2, 1));
    EXPECT_EQ(jan.targets.last(), QDate(2027, 1, 1));
    EXPECT_EQ(jan.changed.size(), 12);
    // Days 29 to 31 have no place in February and are dropped, not carried over into March.
    EXPECT_EQ(jan.changed.value(u"2026-02"_s), everyDay(QDate(2026, 2, 1), u"am"_s));
    EXPECT_EQ(jan.changed.value(u"2026-03"_s).size(), 31);
    EXPECT_FALSE(jan.changed.contains(u"2026-01"_s)) << "the source is not sent";

    // February's 28 days leave March's 29th to 31st without cells.
    const AvailabilityMonth march =
        planCopyForward(QDate(2026, 2, 1), everyDay(QDate(2026, 2, 1), u"am"_s), {}).changed.value(u"2026-03"_s);
    EXPECT_EQ(march.size(), 28);
    EXPECT_FALSE(march.contains(u"2026-03-29_am"_s));

    const CopyForwardPlan dec = planCopyForward(QDate(2025, 12, 1), {}, {});
    EXPECT_EQ(dec.targets.first(), QDate(2026, 1, 1));
    EXPECT_EQ(dec.targets.last(), QDate(2026, 12, 1));

    // One cell travels to the same day of every target month.
    const CopyForwardPlan pm = planCopyForward(QDate(2026, 3, 1), {{u"2026-03-05_pm"_s, false}}, {});
    // A false cell is copied as false and not left out. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(pm.changed.value(u"2026-04"_s), (AvailabilityMonth{{u"2026-04-05_pm"_s, false}}));
    EXPECT_EQ(pm.changed.value(u"2027-03"_s), (AvailabilityMonth{{u"2027-03-05_pm"_s, false}}));
}

TEST(AvailabilityLogic, CopyForwardNamesWhatItOverwritesAndSendsOnlyWhatChanges)
{
    const AvailabilityMonth some{{u"x"_s, true}};
    // June is stored without cells: it is not named as overwritten, and an empty source has
    // nothing to change in it.
    const AvailabilityGrid stored{{u"2026-02"_s, some}, {u"2026-05"_s, some}, {u"2026-06"_s, {}}};
    const CopyForwardPlan plan = planCopyForward(QDate(2026, 1, 1), {}, stored);
    EXPECT_EQ(plan.overwritten, (QStringList{u"February 2026"_s, u"May 2026"_s}));
    EXPECT_EQ(copyForwardQuestion(QDate(2026, 1, 1), plan.overwritten),
              u"Copy availability from January 2026 to the next 12 months?\n\nWARNING: 2 month(s) already have saved "
              "availability data and will be OVERWRITTEN:\nFebruary 2026, May 2026\n\nNote: This will copy by day "
              "index (e.g. 1st of this month to 1st of next month)."_s);
    EXPECT_EQ(copyForwardQuestion(QDate(2026, 1, 1), {}),
              u"Copy availability from January 2026 to the next 12 months?\n\nNote: This will copy by day index (e.g. "
              "1st of this month to 1st of next month)."_s);
    // An empty source: months with data are sent empty, an empty stored month is not sent, absent ones are.
    EXPECT_EQ(plan.changed.value(u"2026-02"_s), AvailabilityMonth{});
    // value() also gives an empty month for a key that is absent, so contains() is needed to tell
    // "sent empty" from "not sent".
    EXPECT_TRUE(plan.changed.contains(u"2026-02"_s));
    EXPECT_FALSE(plan.changed.contains(u"2026-06"_s));
    // Twelve targets less June, which is already empty, leave 11.
    EXPECT_EQ(plan.changed.size(), 11);
    // A second run over the stored result sends nothing.
    AvailabilityGrid after = stored;
    // Plays the part of the save: each changed month replaces the stored one whole.
    for (auto it = plan.changed.cbegin(); it != plan.changed.cend(); ++it)
        after.insert(it.key(), it.value());
    EXPECT_TRUE(planCopyForward(QDate(2026, 1, 1), {}, after).changed.isEmpty());
}

TEST(AvailabilityLogic, PrintedFileNamesAreSafe)
{
    // A run of spaces and tabs becomes one underscore, while each forbidden character becomes its
    // own. Leading dots go, so "../../etc" turns into "_.._etc". The limit of 80 characters
    // applies to the name alone, with prefix and suffix added to it.
    const std::pair<QString, QString> cases[] = {
        {u"Ann Lee"_s, u"Availability_Ann_Lee_202603.pdf"_s},
        {u"Ann \t  Lee"_s, u"Availability_Ann_Lee_202603.pdf"_s},
        {u"A/B\\C:D*E?F\"G<H>I|J"_s, u"Availability_A_B_C_D_E_F_G_H_I_J_202603.pdf"_s},
        {u"../../etc"_s, u"Availability__.._etc_202603.pdf"_s}, // no separator is left
        {u"x"_s.repeated(200), u"Availability_"_s + u"x"_s.repeated(80) + u"_202603.pdf"_s},
    };
    for (const auto &[name, file] : cases)
        EXPECT_EQ(safeFileName(u"Availability_"_s, name, u"_202603.pdf"_s), file) << name.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
