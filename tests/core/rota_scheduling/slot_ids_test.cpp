/*
 * Checks how rota slot ids of the form client_date_pattern, with an optional position at the end,
 * are read, built and refused, and how the automatic scheduler uses them. The first tests pin the
 * parsing rule, the round trip through build(), the cache and the dated variant. The later ones
 * take ids through AutoScheduler's static functions: listing the slots a client needs, finding a
 * slot's date and week, working out its paid hours and seeing whether an important date covers it.
 * Most tests are tables of ids with the expected answer, where older weekday keys such as "Mon"
 * are counted from kWeekStart.
 */
#include "app/models/important_date_model.h"
#include "app/models/record_error.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The needs map a shift pattern id to the number of staff wanted on it per day.
ServiceUserModel slotTestClient(const QString &id, QMap<QString, int> needs,
                                QList<ImportantDateModel> importantDates = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = id;
    f.shiftStaffingRequirements = std::move(needs);
    f.importantDates = std::move(importantDates);
    return ServiceUserModel(std::move(f));
}

// Without a last day the end date stays unset, and the entry then covers its first day alone.
ImportantDateModel slotTestImportant(const QDate &first, std::optional<QDate> last)
{
    ImportantDateModel::Fields f;
    f.id = u"d1"_s;
    f.date = QDateTime(first, QTime(0, 0));
    if (last)
        f.endDate = QDateTime(*last, QTime(0, 0));
    return ImportantDateModel(std::move(f));
}

const QDate kWeekStart(2025, 3, 3); // a Monday

TEST(RotaSlotId, ReadsPiecesByTheRule)
{
    struct Case
    {
        QString id;
        QString client;
        QString date;
        QString pattern;
        qint64 position;
    };
    // The first two pieces are the client and the date. A numeric last piece is the position if
    // something is left before it for the pattern id: "night_shift_3" gives "night_shift" and 3,
    // while "night_shift" has no number and gives position 0.
    const Case cases[] = {
        {u"c1_2025-03-03_p1"_s, u"c1"_s, u"2025-03-03"_s, u"p1"_s, 0},
        {u"c1_2025-03-03_night_2"_s, u"c1"_s, u"2025-03-03"_s, u"night"_s, 2},
        {u"c1_2025-03-03_night_shift"_s, u"c1"_s, u"2025-03-03"_s, u"night_shift"_s, 0},
        {u"c1_2025-03-03_night_shift_3"_s, u"c1"_s, u"2025-03-03"_s, u"night_shift"_s, 3},
        // A lone remaining piece is the pattern id even when it is a number.
        {u"c1_2025-03-03_7"_s, u"c1"_s, u"2025-03-03"_s, u"7"_s, 0},
        {u"c1_2025-03-03_7_1"_s, u"c1"_s, u"2025-03-03"_s, u"7"_s, 1},
        // The date piece is kept as written; older weekday keys read too.
        {u"c1_Mon_am"_s, u"c1"_s, u"Mon"_s, u"am"_s, 0},
        {u"__"_s, QString(), QString(), QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const RotaSlotId slot = RotaSlotId::parse(c.id);
        EXPECT_EQ(slot.clientId, c.client);
        EXPECT_EQ(slot.date, c.date);
        EXPECT_EQ(slot.shiftPatternId, c.pattern);
        EXPECT_EQ(slot.position, c.position);
    }
}

TEST(RotaSlotId, OnlyPlainDigitsWithoutLeadingZeroAreAPosition)
{
    // Each of these would alias "c1_2025-03-03_night_2" (or the first position) if read as a number.
    for (const QString &tail : {u"+2"_s, u"02"_s, u" 2"_s, u"2 "_s, u"-2"_s, u"0"_s, u"00"_s, u"2x"_s, u"\u0662"_s,
                                u"1234567890123456789"_s}) {
        // The refused tail stays in the pattern id, so the id is still valid but names another
        // pattern, at position 0.
        const QString id = u"c1_2025-03-03_night_"_s + tail;
        SCOPED_TRACE(id.toStdString());
        const RotaSlotId slot = RotaSlotId::parse(id);
        EXPECT_EQ(slot.shiftPatternId, u"night_"_s + tail);
        EXPECT_EQ(slot.position, 0);
    }
    // The limit is on the number of digits, not the value: eighteen digits are read as a position,
    // while the nineteen-digit tail above is refused although a qint64 could hold it.
    EXPECT_EQ(RotaSlotId::parse(u"c1_2025-03-03_night_10"_s).position, 10);
    EXPECT_EQ(RotaSlotId::parse(u"c1_2025-03-03_night_123456789012345678"_s).position, 123456789012345678);
}

TEST(RotaSlotId, MalformedIdsAreRefused)
{
    for (const QString &id : {QString(), u"c1"_s, u"c1_2025-03-03"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(RotaSlotId::tryParse(id), std::nullopt);
        // Caught by hand, as EXPECT_THROW alone would not check the message, which must quote the
        // refused id.
        try {
            RotaSlotId::parse(id);
            ADD_FAILURE() << "no error";
        } catch (const RecordFormatError &e) {
            EXPECT_EQ(e.message(),
                      u"Not a valid rota grid slotId (expected at least siteId_date_patternId): \""_s + id + u'"');
        }
    }
}

TEST(RotaSlotId, BuildReadsBackAndDatesOnlyWhenDated)
{
    // "42" is the delicate pattern: at position 0 the id ends in a lone "42", which must read back
    // as the pattern, and at position 1 it ends in "42_1".
    for (const QString &pattern : {u"p1"_s, u"night_shift"_s, u"42"_s}) {
        for (qint64 position : {0, 1, 12}) {
            const QString id = RotaSlotId::build(u"c1"_s, QDate(2025, 3, 3), pattern, position);
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(RotaSlotId::parse(id), (RotaSlotId{u"c1"_s, u"2025-03-03"_s, pattern, position}));
            EXPECT_EQ(RotaSlotId::parse(id).day(), QDate(2025, 3, 3));
        }
    }
    EXPECT_EQ(RotaSlotId::build(u"c1"_s, QDate(2025, 3, 3), u"p1"_s), u"c1_2025-03-03_p1"_s);
    // An id can parse and still have no day: a weekday name is not a date, and 30 February does
    // not exist.
    EXPECT_EQ(RotaSlotId::parse(u"c1_Mon_am"_s).day(), std::nullopt);
    EXPECT_EQ(RotaSlotId::parse(u"c1_2025-02-30_am"_s).day(), std::nullopt);

    RotaSlotIdCache cache;
    // The same id is asked for twice so that a repeated lookup is covered too; an id that does not
    // parse gives nullopt instead of an exception.
    EXPECT_EQ(cache.get(u"c1_2025-03-03_night_shift_1"_s)->shiftPatternId, u"night_shift"_s);
    EXPECT_EQ(cache.get(u"c1_2025-03-03_night_shift_1"_s)->position, 1);
    EXPECT_EQ(cache.get(u"bad"_s), std::nullopt);
}

TEST(RotaSlotId, WorkerIndexKeepsPatternIdsWithUnderscores)
{
    // Unlike RotaSlotId, this type needs a real date, so the weekday key below is refused as a
    // whole.
    const std::optional<DatedSlotId> slot = DatedSlotId::parse(u"c1_2025-03-03_night_shift_2"_s);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->shiftPatternId, u"night_shift"_s);
    EXPECT_EQ(slot->day, QDate(2025, 3, 3));
    EXPECT_EQ(DatedSlotId::parse(u"c1_Mon_am"_s), std::nullopt);
}

TEST(AutoSchedulerSlots, BuildsEveryPositionInOrder)
{
    // Two staff on p1 over two days make four slots, position 0 being written without a suffix; a
    // need of 0 for p2 makes none.
    const QList<ShiftPattern> patterns{rotaTestPattern(u"p1"_s, u"08:00"_s, u"14:00"_s),
                                       rotaTestPattern(u"p2"_s, u"14:00"_s, u"20:00"_s)};
    const QList<QDate> days{QDate(2025, 3, 3), QDate(2025, 3, 4)};
    EXPECT_EQ(
        AutoScheduler::buildAllSlotIds({slotTestClient(u"c1"_s, {{u"p1"_s, 2}, {u"p2"_s, 0}})}, patterns, days),
        (QStringList{u"c1_2025-03-03_p1"_s, u"c1_2025-03-03_p1_1"_s, u"c1_2025-03-04_p1"_s, u"c1_2025-03-04_p1_1"_s}));

    // Clients first, then days, then patterns; requirements for patterns not in the list give nothing.
    const QList<ServiceUserModel> clients{slotTestClient(u"a"_s, {{u"p2"_s, 1}, {u"p1"_s, 1}, {u"gone"_s, 3}}),
                                          slotTestClient(u"b"_s, {}), slotTestClient(u"c"_s, {{u"p2"_s, 1}})};
    EXPECT_EQ(AutoScheduler::buildAllSlotIds(clients, patterns, {QDate(2025, 3, 3)}),
              (QStringList{u"a_2025-03-03_p1"_s, u"a_2025-03-03_p2"_s, u"c_2025-03-03_p2"_s}));

    // Older per-client figures count for the built-in "am" pattern.
    ServiceUserModel::Fields legacy;
    // No shiftStaffingRequirements are set here, so the two slots come from staffRequiredAm alone.
    legacy.id = u"old"_s;
    legacy.staffRequiredAm = 2;
    const QList<ShiftPattern> builtIn{rotaTestPattern(u"am"_s, u"07:00"_s, u"14:00"_s)};
    EXPECT_EQ(AutoScheduler::buildAllSlotIds({ServiceUserModel(legacy)}, builtIn, {QDate(2025, 3, 3)}),
              (QStringList{u"old_2025-03-03_am"_s, u"old_2025-03-03_am_1"_s}));
}

TEST(AutoSchedulerSlots, SlotDateAndWeekBucket)
{
    // A dated id keeps its own date even outside the week, and "Wed" is 3 March plus two days.
    // Whatever cannot be read falls back to the week start.
    const struct
    {
        QString id;
        QDate date;
    } dates[] = {
        {u"c1_2025-03-12_p1_1"_s, QDate(2025, 3, 12)},
        {u"c1_Wed_p1"_s, QDate(2025, 3, 5)},
        {u"c1_Sun_p1"_s, QDate(2025, 3, 9)},
        {u"c1_xx_p1"_s, kWeekStart},
        {u"c1"_s, kWeekStart},
        // Two pieces are no slot id: nothing is read from them.
        {u"c1_2025-03-12"_s, kWeekStart},
    };
    for (const auto &c : dates)
        EXPECT_EQ(AutoScheduler::slotDate(c.id, kWeekStart), c.date) << c.id.toStdString();

    // Buckets are whole weeks rounded down, so 2 March, one day before the week start, is -1 and
    // 23 February, eight days before, is -2. 31 March is 28 calendar days on and must be 4 even
    // though the clock change makes that span an hour shorter.
    const struct
    {
        QDate date;
        int bucket;
    } buckets[] = {
        {kWeekStart, 0},          {QDate(2025, 3, 9), 0},   {QDate(2025, 3, 10), 1}, {QDate(2025, 3, 2), -1},
        {QDate(2025, 2, 24), -1}, {QDate(2025, 2, 23), -2}, {QDate(2025, 3, 31), 4}, // across the spring clock change
    };
    for (const auto &c : buckets)
        EXPECT_EQ(AutoScheduler::weekBucketFor(c.date, kWeekStart), c.bucket) << c.date.toString().toStdString();
}

TEST(AutoSchedulerSlots, SlotHours)
{
    const QList<ShiftPattern> patterns{rotaTestPattern(u"day"_s, u"08:00"_s, u"20:00"_s),
                                       rotaTestPattern(u"night_shift"_s, u"20:00"_s, u"08:00"_s),
                                       rotaTestPattern(u"li"_s, u"08:00"_s, u"08:00"_s, u"live_in"_s)};
    // Breaks are in minutes: the day pattern's 12 hours less 30 minutes give 11.5. The break for
    // "ghost" is stored although no such pattern exists, to show that it is still taken off the
    // fallback hours, 7 less 1.
    const QMap<QString, int> breaks{{u"day"_s, 30}, {u"ghost"_s, 60}};
    const struct
    {
        QString id;
        double hours;
    } cases[] = {
        {u"c1_2025-03-05_day"_s, 11.5},
        {u"c1_2025-03-05_day_2"_s, 11.5},
        {u"c1_2025-03-05_night_shift"_s, 12.0},
        {u"c1_2025-03-29_night_shift"_s, 11.0}, // into the spring clock change
        {u"c1_2025-03-05_ghost"_s, 6.0},        // unknown pattern: 09:00-16:00 less its stored break
        {u"c1_2025-03-05_nobody"_s, 7.0},
        {u"c1_Mon_day"_s, 11.5},
        {u"c1_2025-03-05"_s, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(AutoScheduler::calculateSlotHours(c.id, patterns, breaks), c.hours) << c.id.toStdString();
    // The live-in pattern starts and ends at 08:00, so its hours come from the last argument
    // instead: 600 minutes are 10 hours.
    EXPECT_DOUBLE_EQ(AutoScheduler::calculateSlotHours(u"c1_2025-03-05_li"_s, patterns, breaks, 600), 10.0);
}

TEST(AutoSchedulerSlots, ImportantDatesCoverTheirDays)
{
    const QList<ServiceUserModel> clients{
        slotTestClient(u"ended"_s, {}, {slotTestImportant(QDate(2025, 3, 1), QDate(2025, 3, 4))}),
        slotTestClient(u"starts"_s, {}, {slotTestImportant(QDate(2025, 3, 5), std::nullopt)}),
        slotTestClient(u"span"_s, {}, {slotTestImportant(QDate(2025, 3, 4), QDate(2025, 3, 6))}),
        slotTestClient(u"none"_s, {}),
    };
    // Both ends of a range count: "ended" still covers 4 March but not 5 March. Weekday keys are
    // turned into dates first, so "Wed" is 5 March, inside the span of 4 to 6 March, and "Mon" is
    // 3 March, outside it. An unknown client or an unreadable id is simply not important.
    const struct
    {
        QString id;
        bool important;
    } cases[] = {
        {u"ended_2025-03-05_p1"_s, false},
        {u"ended_2025-03-04_p1"_s, true},
        {u"starts_2025-03-05_p1_1"_s, true},
        {u"starts_2025-03-06_p1"_s, false},
        {u"span_2025-03-06_p1"_s, true},
        {u"span_Wed_p1"_s, true},
        {u"span_Mon_p1"_s, false},
        {u"span_2025-13-01_p1"_s, false},
        {u"none_2025-03-05_p1"_s, false},
        {u"stranger_2025-03-05_p1"_s, false},
        {u"span_2025-03-06_night_shift_2"_s, true},
        {u"span_2025-03-06"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoScheduler::isSlotImportant(c.id, clients, kWeekStart), c.important) << c.id.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
