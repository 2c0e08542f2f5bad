/*
 * Checks the rules by which DashboardService picks, names and orders the rows of a dashboard: open
 * shift slots, pending leave requests, important dates that need staff, and service end dates. The
 * small builders make models with just the fields a rule reads, and each test passes them, with
 * the day or time that counts as now, to a static compute function and compares the rows returned.
 * No state is shared between tests, so they can run in any order. Several dates straddle a clock
 * change on purpose, because the windows are counted in calendar days and not in hours.
 */
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/dashboard_service.h"
#include "tests/support/qt_printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The hours are the same for every pattern built here, so the 08:00 start that the clock cases
// below depend on is set in this one place. Changing it shifts the boundary those cases test.
ShiftPattern dashPattern(const QString &id, const QString &name)
{
    ShiftPattern::Fields f;
    f.id = id;
    f.name = name;
    f.startTime = u"08:00"_s;
    f.endTime = u"14:00"_s;
    return ShiftPattern(std::move(f));
}

// The needs map a pattern id to the number of staff wanted per day, so {am: 2} asks for two slots
// each day. An empty map asks for none.
ServiceUserModel dashClient(const QString &id, const QString &name, QMap<QString, int> needs,
                            QList<ImportantDateModel> dates = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.shiftStaffingRequirements = std::move(needs);
    f.importantDates = std::move(dates);
    return ServiceUserModel(std::move(f));
}

// Leaving out the end gives an employee with no service end date, which is what the shift tests
// need. The id alone tells workers apart.
EmployeeModel dashWorker(const QString &id, std::optional<QDateTime> end = std::nullopt)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = u"Name "_s + id;
    f.serviceEndDate = end;
    return EmployeeModel(std::move(f));
}

// An empty assigned list is the state that makes a date need staff; a single id in it is enough to
// take the date off the list.
ImportantDateModel dashDate(const QString &id, const QDateTime &when, QStringList assigned = {})
{
    ImportantDateModel::Fields f;
    f.id = id;
    f.date = when;
    f.type = u"Birthday"_s;
    f.assignedStaffIds = std::move(assigned);
    return ImportantDateModel(std::move(f));
}

// Flattens each row to "client|date|shift" in the order received, so one list comparison checks
// the content, the order and the number of duplicates together. The time of day is dropped here
// and has to be checked apart.
QStringList dashShiftTexts(const QList<UnfilledShift> &rows)
{
    QStringList out;
    for (const UnfilledShift &row : rows)
        out << row.clientName + u'|' + row.date.date().toString(Qt::ISODate) + u'|' + row.shiftName;
    return out;
}

// Two days with three slots each make six slots; two are filled, so four rows must remain.
TEST(DashboardUnfilledShifts, ListsEverySlotNobodyFills)
{
    const QDate mon(2025, 3, 3);
    const QDate tue(2025, 3, 4);
    const QList<ShiftPattern> patterns{dashPattern(u"am"_s, u"Morning"_s),
                                       dashPattern(u"night_long"_s, u"Long night"_s)};
    const QList<ServiceUserModel> clients{
        dashClient(u"c1"_s, u"Alice"_s, {{u"am"_s, 2}, {u"night_long"_s, 1}}),
        dashClient(u"c2"_s, u"Bob"_s, {}), // no requirement: no rows
    };
    // A key is client id, ISO date and pattern id joined by underscores. The first slot has no
    // suffix and the second ends in "_1", so the Monday morning needs both keys to count as fully
    // staffed.
    DashboardService::Assignments assignments;
    assignments.insert(u"c1_2025-03-03_am"_s, dashWorker(u"w1"_s));         // filled
    assignments.insert(u"c1_2025-03-03_am_1"_s, std::nullopt);              // present but empty
    assignments.insert(u"c1_2025-03-04_night_long"_s, dashWorker(u"w2"_s)); // filled
    // Wed and the other slots have no entry at all.
    const auto rows = DashboardService::computeUnfilledShifts(clients, assignments, patterns, {tue, mon});
    // Monday's rows come first although Tuesday is passed first, so the result is ordered by date
    // and not by the argument. Tuesday morning appears twice because each open slot has its own
    // row.
    EXPECT_EQ(dashShiftTexts(rows), (QStringList{
                                        u"Alice|2025-03-03|Morning"_s,    // present but empty
                                        u"Alice|2025-03-03|Long night"_s, // a pattern id holding "_"
                                        u"Alice|2025-03-04|Morning"_s,
                                        u"Alice|2025-03-04|Morning"_s,
                                    }));
    // The row carries the day at midnight, not the 08:00 start of the shift, so code that needs
    // the start has to take it from the pattern.
    for (const UnfilledShift &row : rows)
        EXPECT_EQ(row.date.time(), QTime(0, 0));
}

TEST(DashboardUnfilledShifts, OnlyShiftsStillToStartAreListed)
{
    // The pattern starts at 08:00 on the UK wall clock, whatever the machine's zone; summer time on 31 March.
    const QList<ShiftPattern> patterns{dashPattern(u"am"_s, u"Morning"_s)};
    const QList<ServiceUserModel> clients{dashClient(u"c1"_s, u"Alice"_s, {{u"am"_s, 1}})};
    const QTimeZone uk("Europe/London");
    const QList<QDate> monTue{QDate(2025, 3, 3), QDate(2025, 3, 4)};
    const QList<QDate> summer{QDate(2025, 3, 31)};
    // The first two cases pin the boundary: at 07:59 Monday's shift is still listed, and at 08:00
    // exactly it has started and drops out. The last two use the same clock reading in different
    // zones, so comparing wall times without converting them would give the wrong answer for one.
    const struct
    {
        QDateTime now;
        QList<QDate> days;
        QStringList rows;
    } cases[] = {
        {QDateTime(QDate(2025, 3, 3), QTime(7, 59), uk),
         monTue,
         {u"Alice|2025-03-03|Morning"_s, u"Alice|2025-03-04|Morning"_s}},
        {QDateTime(QDate(2025, 3, 3), QTime(8, 0), uk), monTue, {u"Alice|2025-03-04|Morning"_s}},
        {QDateTime(QDate(2025, 3, 4), QTime(9, 0), uk), monTue, {}},
        {QDateTime(QDate(2025, 3, 31), QTime(7, 30), uk), summer, {u"Alice|2025-03-31|Morning"_s}},
        {QDateTime(QDate(2025, 3, 31), QTime(7, 30), QTimeZone::utc()), summer, {}}, // 08:30 in London
    };
    // The assignments are empty, so each slot is open and the clock alone decides what is listed.
    for (const auto &c : cases)
        EXPECT_EQ(dashShiftTexts(DashboardService::computeUnfilledShifts(clients, {}, patterns, c.days, c.now)), c.rows)
            << c.now.toString(Qt::ISODate).toStdString();
    // Without a clock every slot is listed, as before.
    EXPECT_EQ(DashboardService::computeUnfilledShifts(clients, {}, patterns, monTue).size(), 2);
}

TEST(DashboardUnfilledShifts, NamesFallBackForSlotsThatReadAsUnknown)
{
    // A later pattern of the same id wins. A client id that looks like "{id}_{date}" makes its slots read as
    // another client's with another pattern: "Unknown Client" and the pattern id as read.
    const QList<ShiftPattern> patterns{dashPattern(u"pm"_s, u"Old"_s), dashPattern(u"pm"_s, u"Afternoon"_s)};
    struct Case
    {
        ServiceUserModel client;
        QStringList rows;
    };
    // The second client's key is "c9_2025-03-01_2025-03-04_pm". The first date found ends the
    // client id, giving client "c9", day 2025-03-01 and the remainder "2025-03-04_pm" as the
    // pattern, neither of which is known. For "c9_x" the piece after "c9" is "x", so no row can be
    // made.
    const Case cases[] = {
        {dashClient(u"c1"_s, u"Alice"_s, {{u"pm"_s, 1}}), {u"Alice|2025-03-04|Afternoon"_s}},
        {dashClient(u"c9_2025-03-01"_s, u"Odd"_s, {{u"pm"_s, 1}}), {u"Unknown Client|2025-03-01|2025-03-04_pm"_s}},
        {dashClient(u"c9_x"_s, u"Odd"_s, {{u"pm"_s, 1}}), {}}, // the date piece is no date: skipped
    };
    for (const Case &c : cases) {
        const auto rows = DashboardService::computeUnfilledShifts({c.client}, {}, patterns, {QDate(2025, 3, 4)});
        EXPECT_EQ(dashShiftTexts(rows), c.rows) << c.client.id().toStdString();
    }
    EXPECT_TRUE(DashboardService::computeUnfilledShifts({}, {}, patterns, {QDate(2025, 3, 4)}).isEmpty());
}

// The requests are given as late, early, mid, so neither the given order nor its reverse would
// pass for the sorted one.
TEST(DashboardPendingLeave, SortsByRequestTimeWithoutTouchingTheArgument)
{
    const auto request = [](const QString &id, const QDateTime &at) {
        TimeOffRequestModel r;
        r.id = id;
        r.requestedAt = at;
        return r;
    };
    const QList<TimeOffRequestModel> given{request(u"late"_s, QDateTime(QDate(2025, 3, 5), QTime(9, 0))),
                                           request(u"early"_s, QDateTime(QDate(2025, 3, 1), QTime(9, 0))),
                                           request(u"mid"_s, QDateTime(QDate(2025, 3, 3), QTime(9, 0)))};
    const auto sorted = DashboardService::computePendingTimeOffRequests(given);
    QStringList ids;
    for (const auto &r : sorted)
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{u"early"_s, u"mid"_s, u"late"_s}));
    // The caller's list must keep its own order, since the sort has to work on a copy.
    EXPECT_EQ(given.first().id, u"late"_s);
    EXPECT_TRUE(DashboardService::computePendingTimeOffRequests({}).isEmpty());
}

TEST(DashboardWindow, EndsAtLocalMidnightOfTheFourteenthDay)
{
    struct Case
    {
        QDateTime from;
        QDate end;
    };
    // Adding 14 times 24 hours would fail where the clocks change on these Sundays: 23:30 on 20
    // March would land at 00:30 on 4 April, and 00:15 on 20 October at 23:15 on 2 November.
    const Case cases[] = {
        {QDateTime(QDate(2025, 3, 20), QTime(23, 30)), QDate(2025, 4, 3)},  // over the last Sunday of March
        {QDateTime(QDate(2025, 10, 20), QTime(0, 15)), QDate(2025, 11, 3)}, // over the last Sunday of October
        {QDateTime(QDate(2025, 12, 25), QTime(12, 0)), QDate(2026, 1, 8)},
    };
    for (const Case &c : cases) {
        const QDateTime end = DashboardService::calendarDaysAfter(c.from);
        EXPECT_EQ(end.date(), c.end) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(end.time(), QTime(0, 0));
        EXPECT_EQ(end.timeSpec(), Qt::LocalTime);
    }
}

TEST(DashboardImportantDates, ListsUnassignedDatesInTheWindow)
{
    // The time is mid-afternoon so that the case at 00:00 today lies in the past by the clock and
    // yet must be listed: the window opens at the start of the day.
    const QDateTime today(QDate(2025, 3, 20), QTime(15, 0));
    // Days are added to the date before the time is attached, so the wall time stays as asked
    // across the March change.
    const auto at = [](int days, QTime time = QTime(10, 0)) {
        return QDateTime(QDate(2025, 3, 20).addDays(days), time);
    };
    struct Case
    {
        const char *what;
        QDateTime when;
        QStringList assigned;
        bool listed;
    };
    // Both edges are tested to the minute: 23:59 yesterday is out, 23:59 on the 14th day is in,
    // and 00:00 on the 15th is out. The last day therefore counts in full.
    const Case cases[] = {
        {"today, earlier than now", at(0, QTime(0, 0)), {}, true},
        {"yesterday", at(-1, QTime(23, 59)), {}, false},
        {"14 days ahead (over the March change), late", at(14, QTime(23, 59)), {}, true},
        {"15 days ahead", at(15, QTime(0, 0)), {}, false},
        {"one assigned", at(3), {u"w1"_s}, false},
    };
    for (const Case &c : cases) {
        const QList<ServiceUserModel> clients{
            dashClient(u"c1"_s, u"Alice"_s, {}, {dashDate(u"d"_s, c.when, c.assigned)})};
        const auto rows = DashboardService::computeUpcomingImportantDatesNeedingStaff(clients, today);
        EXPECT_EQ(rows.size(), c.listed ? 1 : 0) << c.what;
    }

    // Bob's date falls between Alice's two, so the rows must be sorted across clients; going
    // client by client would put "mid" last.
    const QList<ServiceUserModel> clients{
        dashClient(u"c1"_s, u"Alice"_s, {}, {dashDate(u"late"_s, at(5)), dashDate(u"early"_s, at(1))}),
        dashClient(u"c2"_s, u"Bob"_s, {}, {dashDate(u"mid"_s, at(3))}),
    };
    const auto rows = DashboardService::computeUpcomingImportantDatesNeedingStaff(clients, today);
    // Stops the test on a wrong count, because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].importantDate.id(), u"early"_s);
    EXPECT_EQ(rows[1].importantDate.id(), u"mid"_s);
    EXPECT_EQ(rows[1].client.id(), u"c2"_s);
    EXPECT_EQ(rows[2].importantDate.id(), u"late"_s);
}

TEST(DashboardServiceEnds, ListsEndDatesInTheWindowWithTheirTime)
{
    const QDateTime today(QDate(2025, 10, 20), QTime(8, 0));
    const QDateTime lateToday(QDate(2025, 10, 20), QTime(23, 45));
    // Of the five, one has no end date, one ended yesterday and one ends on the 15th day, which
    // leaves two. They are given with the later end first, so the output order shows the sort by
    // end date.
    const QList<EmployeeModel> staff{
        dashWorker(u"none"_s),
        dashWorker(u"yesterday"_s, QDateTime(QDate(2025, 10, 19), QTime(12, 0))),
        dashWorker(u"day14"_s, QDateTime(QDate(2025, 11, 3), QTime(0, 0))), // over the October change
        dashWorker(u"day15"_s, QDateTime(QDate(2025, 11, 4), QTime(0, 0))),
        dashWorker(u"today"_s, lateToday),
    };
    const auto rows = DashboardService::computeUpcomingServiceEndDates(staff, today);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].employee.id(), u"today"_s);
    EXPECT_EQ(rows[0].endDate, lateToday);
    // Comparing whole days for the window must not strip the time from the date that is returned.
    EXPECT_EQ(rows[0].endDate.time(), QTime(23, 45));
    EXPECT_EQ(rows[1].employee.id(), u"day14"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
