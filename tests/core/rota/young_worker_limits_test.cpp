/*
 * Checks the limits on workers aged 16 and 17: night hours, daily and weekly hours, rest between
 * shifts and consecutive days. Table cases go through a helper that builds a rota around one slot
 * under test and returns the blocking reason, or nothing when the slot is allowed. Ages and week
 * starts are tested separately, since they decide whether the limits apply and which days are
 * added up. The last test covers a worker who turns 18 in mid-week and an adult with the same run
 * of days.
 */
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/young_worker_limits.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {
namespace TAVRIN_UNIT {

const QList<ShiftPattern> &youngPatterns()
{
    // Static because youngPattern returns pointers into this list; a list rebuilt on each call
    // would leave them dangling.
    static const QList<ShiftPattern> patterns{
        rotaTestPattern(u"Day"_s, u"09:00"_s, u"17:00"_s),
        rotaTestPattern(u"Long"_s, u"08:00"_s, u"17:00"_s),
        rotaTestPattern(u"Hour"_s, u"18:00"_s, u"19:00"_s),
        rotaTestPattern(u"Short"_s, u"09:00"_s, u"13:00"_s),
        rotaTestPattern(u"Dawn"_s, u"06:00"_s, u"14:00"_s),
        rotaTestPattern(u"Early"_s, u"05:30"_s, u"13:30"_s),
        rotaTestPattern(u"Evening"_s, u"22:00"_s, u"23:00"_s),
        rotaTestPattern(u"Later"_s, u"22:00"_s, u"23:30"_s),
        rotaTestPattern(u"Late"_s, u"14:00"_s, u"22:00"_s),
        rotaTestPattern(u"Morning"_s, u"07:00"_s, u"11:00"_s),
        rotaTestPattern(u"Standby"_s, u"09:00"_s, u"17:00"_s, u"standby"_s),
    };
    return patterns;
}

// Gives null for an unknown id, which the check treats as a pattern it cannot test, so a misspelt
// id in a table row would look like a pass.
const ShiftPattern *youngPattern(const QString &id)
{
    for (const ShiftPattern &p : youngPatterns())
        if (p.id() == id)
            return &p;
    return nullptr;
}

// A shift the worker already holds, placed in days relative to the slot under test: with a
// Wednesday slot, -2 is Monday.
struct YoungShift
{
    int dayOffset;
    const char16_t *pattern;
};

std::optional<QString> youngCheck(const EmployeeModel &worker, const QDate &slotDay, const QString &slotPattern,
                                  const QList<YoungShift> &others, const QMap<QString, int> &breaks = {})
{
    RotaAssignments rota;
    // Starts at 1 because the slot under test uses position 0. Counting up gives each shift its
    // own key, so two on one day do not overwrite each other.
    int position = 1;
    for (const YoungShift &s : others)
        rota.insert(rotaTestSlot(slotDay.addDays(s.dayOffset), QString::fromUtf16(s.pattern), position++), worker);
    // The slot under test is not in the rota; it is passed separately, and the check adds it to
    // the hours and the run itself.
    return E::youngWorkerBlockReason(breaks, worker, slotDay, rota, youngPatterns(), youngPattern(slotPattern),
                                     rotaTestSlot(slotDay, slotPattern));
}

TEST(YoungWorkerLimits, AgeAndWeekStart)
{
    const QDate june10(2008, 6, 10);
    const QDate leap(2008, 2, 29);
    const struct
    {
        std::optional<QDate> birth;
        QDate day;
        std::optional<int> age;
    } cases[] = {
        {june10, QDate(2024, 6, 10), 16},
        {june10, QDate(2024, 6, 9), 15},
        {june10, QDate(2026, 6, 9), 17},
        {june10, QDate(2026, 6, 10), 18},
        {june10, QDate(2025, 5, 31), 16},
        {leap, QDate(2025, 2, 28), 16},
        {leap, QDate(2025, 3, 1), 17},
        {leap, QDate(2028, 2, 29), 20},
        {std::nullopt, QDate(2025, 1, 1), std::nullopt},
    };
    // A 29 February birthday falls on 1 March in a common year: still 16 on 28 February 2025, 17
    // the day after.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(E::ageOn(c.birth, c.day), c.age);
    }
    EXPECT_EQ(E::youngWorkerWeekStart(QDate(2025, 6, 15)), QDate(2025, 6, 9)); // Sunday
    EXPECT_EQ(E::youngWorkerWeekStart(QDate(2025, 6, 9)), QDate(2025, 6, 9));  // Monday
    // The first of January 2025 is a Wednesday, so its week begins in the previous year.
    EXPECT_EQ(E::youngWorkerWeekStart(QDate(2025, 1, 1)), QDate(2024, 12, 30));
}

TEST(YoungWorkerLimits, NightDayWeekRestAndRunLimits)
{
    const QDate wed(2025, 6, 11); // a Wednesday
    // Ages are as of the Wednesday slot, so these birth dates and that day must be changed
    // together.
    const EmployeeModel sixteen = rotaTestWorker(u"yw"_s, QDate(2009, 1, 1));
    const EmployeeModel seventeen = rotaTestWorker(u"yw"_s, QDate(2008, 1, 1));
    const EmployeeModel adult = rotaTestWorker(u"yw"_s, QDate(1990, 1, 1));
    const EmployeeModel noBirth = rotaTestWorker(u"yw"_s);
    const EmployeeModel fifteen = rotaTestWorker(u"yw"_s, QDate(2010, 1, 1));
    const QString night = u"under 18 — no work between 11pm and 6am (%1 runs into it)"_s;
    // Minutes by pattern id. The Long pattern lasts 9 hours, and 60 minutes off brings it to
    // exactly the permitted 8.
    const QMap<QString, int> longBreak{{u"Long"_s, 60}};

    // Each blocked row breaks one limit and stays within the others, so the expected text shows
    // which rule fired. The 48-hour row leaves Thursday free: 6 × 8 hours breaks the week, but the
    // runs are only Monday to Wednesday and Friday to Sunday. The row with the Sunday before has
    // 40 hours from Monday to Friday, so only its six-day run blocks. In the rest row, 22:00 to
    // 09:00 is 11 hours, one short of 12.
    const struct
    {
        const char *name;
        EmployeeModel worker;
        const char16_t *slot;
        QList<YoungShift> others;
        QMap<QString, int> breaks;
        std::optional<QString> reason;
    } cases[] = {
        {"06:00 start passes", sixteen, u"Dawn", {}, {}, std::nullopt},
        {"05:30 start runs into the night", sixteen, u"Early", {}, {}, night.arg(u"Early"_s)},
        {"22:00-23:00 passes", sixteen, u"Evening", {}, {}, std::nullopt},
        {"22:00-23:30 does not", sixteen, u"Later", {}, {}, night.arg(u"Later"_s)},
        {"no date of birth is never tested", noBirth, u"Later", {}, {}, std::nullopt},
        {"15 is not tested", fifteen, u"Later", {}, {}, std::nullopt},
        {"adults are not tested here", adult, u"Later", {}, {}, std::nullopt},
        {"8 hours in a day", seventeen, u"Day", {}, {}, std::nullopt},
        {"9-hour pattern with a 60-minute break", seventeen, u"Long", {}, longBreak, std::nullopt},
        {"another hour the same day",
         seventeen,
         u"Long",
         {{0, u"Hour"}},
         longBreak,
         u"under 18 — 9.0h in one day exceeds the 8-hour daily limit"_s},
        {"standby hours count nothing", seventeen, u"Day", {{0, u"Standby"}}, {}, std::nullopt},
        {"40 hours in the week passes",
         seventeen,
         u"Day",
         {{-2, u"Day"}, {-1, u"Day"}, {1, u"Day"}, {2, u"Day"}},
         {},
         std::nullopt},
        {"the Sunday before is outside the week",
         seventeen,
         u"Day",
         {{-3, u"Day"}, {-2, u"Day"}, {-1, u"Day"}, {1, u"Day"}, {2, u"Day"}},
         {},
         u"under 18 — 6 consecutive working days (max 5)"_s},
        {"48 hours in the week",
         seventeen,
         u"Day",
         {{-2, u"Day"}, {-1, u"Day"}, {2, u"Day"}, {3, u"Day"}, {4, u"Day"}},
         {},
         u"under 18 — 48.0h in the week of 9 Jun exceeds the 40-hour weekly limit"_s},
        {"less than 12 hours' rest",
         seventeen,
         u"Short",
         {{-1, u"Late"}},
         {},
         u"under 18 — Only 11.0h rest around Late shift (min 12h)"_s},
        {"six days in a row",
         sixteen,
         u"Short",
         {{-5, u"Short"}, {-4, u"Short"}, {-3, u"Short"}, {-2, u"Short"}, {-1, u"Short"}},
         {},
         u"under 18 — 6 consecutive working days (max 5)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole text is compared, so a changed wording, rounding or dash fails here as well as
        // a changed limit.
        EXPECT_EQ(youngCheck(c.worker, wed, QString::fromUtf16(c.slot), c.others, c.breaks), c.reason);
    }

    // The night of the slot's own window only: an unknown pattern is not tested at all.
    EXPECT_EQ(E::youngWorkerBlockReason({}, sixteen, wed, RotaAssignments(), youngPatterns(), nullptr, u"x"_s),
              std::nullopt);
}

TEST(YoungWorkerLimits, ShiftsAfterTheEighteenthBirthdayDoNotCount)
{
    // 18 on Thursday 12 June 2025: the slot on Wednesday is the last day under 18.
    const EmployeeModel turning = rotaTestWorker(u"yw"_s, QDate(2007, 6, 12));
    const QDate wed(2025, 6, 11);
    // If counted, these would add 28 hours to the 24 from Monday to Wednesday, making 52, and
    // stretch the run to seven days.
    const QList<YoungShift> after{{1, u"Morning"}, {2, u"Day"}, {3, u"Day"}, {4, u"Day"}};
    // Thursday's 07:00 start is 9 hours after the slot, but the rest limit no longer applies that day;
    // Thursday to Saturday count toward neither the week nor the run.
    EXPECT_EQ(youngCheck(turning, wed, u"Late"_s, QList<YoungShift>{{-2, u"Day"}, {-1, u"Day"}} + after), std::nullopt);
    // An adult in the same position as the six-day case is held to the organisation's limit only.
    const EmployeeModel adult = rotaTestWorker(u"yw"_s, QDate(1990, 1, 1));
    RotaAssignments rota;
    // Five days back plus the slot makes six in a row, which blocks a 16-year-old but passes here
    // with 6 and 11 given as the limits.
    for (int back = 1; back <= 5; ++back)
        rota.insert(rotaTestSlot(wed.addDays(-back), u"Short"_s), adult);
    EXPECT_EQ(youngCheck(adult, wed, u"Short"_s,
                         {{-5, u"Short"}, {-4, u"Short"}, {-3, u"Short"}, {-2, u"Short"}, {-1, u"Short"}}),
              std::nullopt);
    EXPECT_EQ(E::restPeriodBlockReason(adult, wed, 6, 11, rota, youngPatterns(), youngPattern(u"Short"_s),
                                       rotaTestSlot(wed, u"Short"_s)),
              std::nullopt);
}

} // namespace TAVRIN_UNIT
} // namespace
