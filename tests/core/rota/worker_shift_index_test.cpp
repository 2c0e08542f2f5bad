/*
 * Checks how one worker's shifts are picked out of a whole rota and ordered, first through an
 * index that can be queried and extended, then through a flat list of display rows. Both tests
 * fill a rota with slots keyed by client, date, pattern and optional position, mixed with entries
 * that must drop out: another worker, an empty assignment and keys without a usable date.
 */
#include "app/models/service_user_model.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(WorkerShiftIndex, HoldsOneWorkersDatedShiftsInStartOrder)
{
    const QList<ShiftPattern> patterns{rotaTestPattern(u"late"_s, u"14:00"_s, u"22:00"_s),
                                       rotaTestPattern(u"early"_s, u"07:00"_s, u"15:00"_s)};
    const EmployeeModel ann = rotaTestWorker(u"ann"_s);
    const QDate mon(2025, 6, 9);
    RotaAssignments rota;
    rota.insert(rotaTestSlot(mon.addDays(2), u"early"_s), ann);
    rota.insert(rotaTestSlot(mon, u"late"_s), ann);
    rota.insert(rotaTestSlot(mon, u"early"_s, 0, u"client2"_s), ann);
    rota.insert(rotaTestSlot(mon, u"gone"_s), ann); // pattern deleted: kept, without a window
    rota.insert(rotaTestSlot(mon.addDays(1), u"early"_s), rotaTestWorker(u"bob"_s));
    rota.insert(rotaTestSlot(mon.addDays(3), u"early"_s), std::nullopt);
    rota.insert(u"client1_Mon_early"_s, ann);        // weekday keys carry no date
    rota.insert(u"client1_2025-06-12"_s, ann);       // too few parts
    rota.insert(u"client1_2025-13-01_early"_s, ann); // not a date

    // The shifts went in out of order, so the order read back below comes from the index and not
    // from insertion.
    const WorkerShiftIndex index = WorkerShiftIndex::build(rota, u"ann"_s, patterns);
    QStringList order;
    for (const WorkerShift &s : index.shifts())
        order << s.slotId;
    // Monday's shift without a window comes first, then 07:00 before 14:00, then Wednesday. Start
    // time outranks client, as client2 precedes client1's late shift.
    EXPECT_EQ(order, (QStringList{u"client1_2025-06-09_gone"_s, u"client2_2025-06-09_early"_s,
                                  u"client1_2025-06-09_late"_s, u"client1_2025-06-11_early"_s}));
    EXPECT_EQ(index.shifts()[0].pattern, nullptr);
    // The same address, not an equal copy: entries point into the caller's list, so that list must
    // outlive the index.
    EXPECT_EQ(index.shifts()[2].pattern, &patterns[0]);
    // Minutes from midnight: 14 × 60 = 840 and 22 × 60 = 1320.
    EXPECT_EQ(index.shifts()[2].window, (RotaRulesEngine::ShiftWindow{840, 1320}));

    EXPECT_TRUE(index.worksOn(mon));
    EXPECT_FALSE(index.worksOn(mon.addDays(1)));
    EXPECT_TRUE(index.worksOn(mon.addDays(2)));
    EXPECT_EQ(index.between(mon.addDays(1), mon.addDays(5)).size(), 1);
    // The end date is inclusive, as all three Monday shifts count.
    EXPECT_EQ(index.between(mon.addDays(-3), mon).size(), 3);
    // A range whose end precedes its start is empty, not swapped round.
    EXPECT_TRUE(index.between(mon.addDays(3), mon.addDays(1)).isEmpty());

    // Adding keeps the order.
    WorkerShiftIndex grown = index;
    grown.add(rotaTestSlot(mon.addDays(1), u"late"_s), patterns);
    // Ignored for want of a date, so the size rises only from 4 to 5.
    grown.add(u"client1_Tue_late"_s, patterns);
    ASSERT_EQ(grown.shifts().size(), 5);
    EXPECT_EQ(grown.shifts()[3].slotId, u"client1_2025-06-10_late"_s);
    EXPECT_EQ(index.shifts().size(), 4);
}

TEST(MyAssignedShifts, ListsOneWorkersShiftsByDate)
{
    const QList<ShiftPattern> patterns{rotaTestPattern(u"night"_s, u"20:00"_s, u"08:00"_s)};
    ServiceUserModel::Fields cf;
    cf.id = u"client1"_s;
    cf.name = u"Rose House"_s;
    const QList<ServiceUserModel> clients{ServiceUserModel(cf)};
    const EmployeeModel ann = rotaTestWorker(u"ann"_s);
    const QDate day(2025, 6, 9);

    RotaAssignments rota;
    rota.insert(rotaTestSlot(day.addDays(1), u"night"_s), ann);
    rota.insert(rotaTestSlot(day, u"night"_s), ann);
    rota.insert(rotaTestSlot(day, u"night"_s, 1), ann);
    rota.insert(rotaTestSlot(day, u"deleted"_s, 0, u"client9"_s), ann);
    rota.insert(rotaTestSlot(day, u"night"_s, 2), rotaTestWorker(u"bob"_s));
    rota.insert(rotaTestSlot(day, u"night"_s, 3), std::nullopt);
    rota.insert(u"client1_Mon_night"_s, ann);

    const QList<MyShift> rows = RotaRulesEngine::myAssignedShifts(rota, clients, u"ann"_s, patterns);
    const MyShift night{u"Rose House"_s, day, u"night"_s, u"20:00"_s, u"08:00"_s};
    // With neither client nor pattern found, the row shows "Unknown", the pattern id as the name,
    // and 09:00 to 17:00.
    const MyShift unknown{u"Unknown"_s, day, u"deleted"_s, u"09:00"_s, u"17:00"_s};
    MyShift nextNight = night;
    nextNight.date = day.addDays(1);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], night); // two positions of one slot give two equal rows
    EXPECT_EQ(rows[1], night);
    // This row follows the 20:00 ones despite its 09:00 start, so rows within a day are not in
    // start order.
    EXPECT_EQ(rows[2], unknown);
    EXPECT_EQ(rows[3], nextNight);
    EXPECT_TRUE(RotaRulesEngine::myAssignedShifts({}, clients, u"ann"_s, patterns).isEmpty());
}
