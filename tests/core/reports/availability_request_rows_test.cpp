/*
 * Checks the cells that the reportrows builders produce for staff availability, shift swap
 * requests and profile edit requests. Small helpers make models with fixed values, each test
 * passes them to a builder, and the returned rows are compared whole with a literal list, so a
 * changed word, column or row order makes the test fail. The tests share no state. Input is often
 * given out of order or padded with spaces, because sorting, trimming and the "-" for a missing
 * value are part of what is pinned down.
 */
#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/core/reports/availability_request_rows.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The pattern's id is what the availability map is keyed by, while its name becomes the column
// header. Every pattern gets the same times, so start time cannot decide the column order.
ShiftPattern availabilityPattern(const QString &id, const QString &name)
{
    return ShiftPattern(
        ShiftPattern::Fields{id, name, u"08:00"_s, u"14:00"_s, ShiftPattern::defaultColorValue, u"standard"_s});
}

EmployeeModel availabilityPerson(const QString &id, const QString &name, const QString &role)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    return EmployeeModel(f);
}

// Leave fills every pattern of its day whatever the map says; otherwise only a stored true is "Yes" (a false
// and a missing key alike print "-"); the header follows the patterns' order.
TEST(AvailabilityRows, MonthGridLeaveOverridesTheMap)
{
    // PM stands before AM on purpose: a builder that sorted the columns by name or id would swap
    // them and fail.
    const QList<ShiftPattern> patterns = {availabilityPattern(u"pm"_s, u"PM"_s), availabilityPattern(u"am"_s, u"AM"_s)};
    // A key is the ISO date, an underscore and the pattern id, so the 5 March cell under AM is
    // found through "2026-03-05_am". 7 March has no key at all.
    const AvailabilityMonth map = {{u"2026-03-05_am"_s, true},
                                   {u"2026-03-05_pm"_s, false},
                                   {u"2026-03-06_am"_s, true},
                                   {u"2026-03-06_pm"_s, true}};
    // Returning nullopt means no leave that day and lets the map decide. A label replaces every
    // cell of the day, so 6 March prints "Holiday" twice although both its keys are true.
    const reportrows::LeaveLabelLookup leave = [](const QDate &day) -> std::optional<QString> {
        if (day == QDate(2026, 3, 6))
            return u"Holiday"_s;
        return std::nullopt;
    };
    EXPECT_EQ(reportrows::buildAvailabilityHeaders(patterns), (ReportRow{u"Date"_s, u"PM"_s, u"AM"_s}));
    // The days go in as 7, 5, 6 March and must come back in that order, because the builder keeps
    // the caller's order and does not sort by date.
    EXPECT_EQ(reportrows::buildAvailabilityRows(map, {QDate(2026, 3, 7), QDate(2026, 3, 5), QDate(2026, 3, 6)}, leave,
                                                patterns),
              (QList<ReportRow>{{u"Sat 07 Mar"_s, u"-"_s, u"-"_s},
                                {u"Thu 05 Mar"_s, u"-"_s, u"Yes"_s},
                                {u"Fri 06 Mar"_s, u"Holiday"_s, u"Holiday"_s}}));
    // With no patterns there are no slot columns, yet the day still gets its row, holding just the
    // date. The leave lookup is left empty here too.
    EXPECT_EQ(reportrows::buildAvailabilityRows(map, {QDate(2026, 3, 5)}, {}, {}),
              (QList<ReportRow>{{u"Thu 05 Mar"_s}}));
}

// The summary is looked up by the employee's own id. Staff without a usable month still get a row,
// so the result has one row per person in staff order.
TEST(AvailabilityRows, SummaryCountsEachPersonsSlotsByDocumentId)
{
    const QList<EmployeeModel> staff = {
        availabilityPerson(u"e1"_s, u"Ann"_s, u"Carer"_s), availabilityPerson(u"e2"_s, u"Bo"_s, u"Nurse"_s),
        availabilityPerson(u"e3"_s, u"Cy"_s, u"Carer"_s), availabilityPerson(u"e4"_s, u"Di"_s, QString())};
    QHash<QString, AvailabilityStaffSummary> summaries;
    // Two slots are true and one is false, which gives "Yes", "2" and "1": available slots first,
    // then unavailable ones.
    summaries.insert(u"e1"_s, {u"s1"_s, AvailabilityMonth{{u"a"_s, true}, {u"b"_s, true}, {u"c"_s, false}}});
    // A summary without a month and one with an empty month (e4 below) both print "No" with
    // dashes, the same as having no summary at all.
    summaries.insert(u"e3"_s, {u"s3"_s, std::nullopt});
    summaries.insert(u"e4"_s, {u"s4"_s, AvailabilityMonth()});
    summaries.insert(u"s2"_s, {u"s2"_s, AvailabilityMonth{{u"a"_s, true}}}); // keyed by the server id: not Bo's
    // Di's missing role stays an empty cell. It does not turn into "-" the way the missing counts
    // do.
    EXPECT_EQ(reportrows::buildAvailabilitySummaryRows(staff, summaries),
              (QList<ReportRow>{{u"Ann"_s, u"Carer"_s, u"Yes"_s, u"2"_s, u"1"_s},
                                {u"Bo"_s, u"Nurse"_s, u"No"_s, u"-"_s, u"-"_s},
                                {u"Cy"_s, u"Carer"_s, u"No"_s, u"-"_s, u"-"_s},
                                {u"Di"_s, QString(), u"No"_s, u"-"_s, u"-"_s}}));
}

// Base request that each case below alters. The requester is e1 and no taker, partner, note or
// offered shift is set, so whatever a case prints in those columns comes from its own lines.
SwapRequestModel swapOf(const QString &date, SwapType type, SwapStatus status)
{
    SwapRequestModel r;
    r.requesterEmployeeId = u"e1"_s;
    r.type = type;
    r.status = status;
    r.shiftDate = date;
    // The padding must be trimmed before the parts are joined, giving "North · Day · 08:00-14:00".
    r.shiftSiteName = u" North "_s;
    r.shiftPatternName = u"Day"_s;
    r.shiftStartTime = u"08:00"_s;
    r.shiftEndTime = u"14:00"_s;
    return r;
}

// Each case is built and checked alone first, so a wrong cell is reported with its case name. Then
// all requests go in together to check the sorting.
TEST(SwapRequestRows, OneRowPerRequestEarliestShiftFirst)
{
    const QHash<QString, QString> names = {{u"e1"_s, u"Ann Lee"_s}, {u"e2"_s, u"Bo Ray"_s}};
    struct Case
    {
        const char *what;
        SwapRequestModel request;
        ReportRow row;
    };
    // Keep the cases in rising shift date. The combined check takes their order as the expected
    // one, so a case added out of order would fail there although its own row is right.
    QList<Case> cases;
    {
        SwapRequestModel r = swapOf(u"2026-03-10"_s, SwapType::giveAway, SwapStatus::pending);
        cases.append({"a give-away nobody took",
                      r,
                      {u"2026-03-10"_s, u"North · Day · 08:00-14:00"_s, u"Ann Lee"_s, u"Give-away"_s,
                       u"Nothing — given away"_s, u"Pending"_s, u"-"_s, u"-"_s, u"-"_s}});
    }
    {
        SwapRequestModel r = swapOf(u"2026-03-11"_s, SwapType::giveAway, SwapStatus::peerAccepted);
        // A taker who is not yet approved is printed with a warning after the name, so that the
        // row cannot be read as settled cover.
        r.acceptedByEmployeeId = u"e2"_s;
        r.note = u"  Wedding  "_s;
        cases.append(
            {"a give-away taken but not approved",
             r,
             {u"2026-03-11"_s, u"North · Day · 08:00-14:00"_s, u"Ann Lee"_s, u"Give-away"_s, u"Nothing — given away"_s,
              u"PeerAccepted"_s, u"Bo Ray (accepted, NOT yet approved)"_s, u"Wedding"_s, u"-"_s}});
    }
    {
        SwapRequestModel r = swapOf(u"2026-03-12"_s, SwapType::direct, SwapStatus::peerAccepted);
        // Naming a partner is not the same as cover: the cover cell stays "-" even though the
        // status is PeerAccepted.
        r.directPartnerEmployeeId = u"e2"_s;
        r.offeredShift.date = u"2026-03-14"_s;
        // A blank site counts as missing. With no site, pattern or full time range left, the label
        // falls back to "-" after the date.
        r.offeredShift.siteName = u"  "_s;
        r.offeredShift.startTime = u"20:00"_s; // no end: no times
        cases.append({"a direct swap offering a shift without a label",
                      r,
                      {u"2026-03-12"_s, u"North · Day · 08:00-14:00"_s, u"Ann Lee"_s, u"Direct swap"_s,
                       u"2026-03-14 -"_s, u"PeerAccepted"_s, u"-"_s, u"-"_s, u"-"_s}});
    }
    {
        SwapRequestModel r = swapOf(u"2026-03-13"_s, SwapType::giveAway, SwapStatus::approved);
        r.acceptedByEmployeeId = u"e2"_s;
        // The covering employee takes precedence over the one who accepted, so e2 is not printed.
        // An id that the names do not hold is printed as it stands.
        r.coveringEmployeeId = u"gone"_s;
        r.responseNote = u"Covered by the bank"_s;
        cases.append({"an approved cover the names do not hold",
                      r,
                      {u"2026-03-13"_s, u"North · Day · 08:00-14:00"_s, u"Ann Lee"_s, u"Give-away"_s,
                       u"Nothing — given away"_s, u"Approved"_s, u"gone"_s, u"-"_s, u"Covered by the bank"_s}});
    }
    {
        SwapRequestModel r = swapOf(u"2026-03-15"_s, SwapType::direct, SwapStatus::cancelled);
        r.requesterEmployeeId = u"e9"_s;
        r.shiftSiteName.reset();
        r.shiftPatternName = u" "_s;
        // The end time is still set, but a range needs both ends. Site and pattern are blank as
        // well, so the whole shift cell becomes "-".
        r.shiftStartTime.reset();
        r.offeredShift.date = u"2026-03-16"_s;
        r.offeredShift.shiftPatternName = u"Night"_s;
        // The reason code is turned into words and goes into the status cell, giving "Cancelled
        // (Shift removed)". The response note column stays "-".
        r.cancelReason = u"shift_removed"_s;
        cases.append({"a cancelled swap of an unknown requester",
                      r,
                      {u"2026-03-15"_s, u"-"_s, u"e9"_s, u"Direct swap"_s, u"2026-03-16 Night"_s,
                       u"Cancelled (Shift removed)"_s, u"-"_s, u"-"_s, u"-"_s}});
    }
    {
        SwapRequestModel r = swapOf(u"2026-03-17"_s, SwapType::giveAway, SwapStatus::unknown);
        r.requesterEmployeeId.clear();
        // The field is set but holds an empty id. That still counts as taken and prints
        // "Unassigned" with the warning, unlike the first case, where the field was never set and
        // the cell is "-".
        r.acceptedByEmployeeId = QString();
        cases.append(
            {"no requester and an empty taker",
             r,
             {u"2026-03-17"_s, u"North · Day · 08:00-14:00"_s, u"Unassigned"_s, u"Give-away"_s,
              u"Nothing — given away"_s, u"Unknown"_s, u"Unassigned (accepted, NOT yet approved)"_s, u"-"_s, u"-"_s}});
    }

    QList<SwapRequestModel> requests;
    QList<ReportRow> expected;
    for (const Case &c : cases) {
        EXPECT_EQ(reportrows::buildSwapRequestRows({c.request}, names), (QList<ReportRow>{c.row})) << c.what;
        requests.prepend(c.request); // latest first in, earliest first out
        expected.append(c.row);
    }
    // The requests are now in falling date order, so the builder has to reverse them to match.
    EXPECT_EQ(reportrows::buildSwapRequestRows(requests, names), expected);
    EXPECT_TRUE(reportrows::buildSwapRequestRows({}, names).isEmpty());
}

// The rows are sorted by creation time, newest first: 5 March, 2 March, 20 February, from an input
// in none of these orders.
TEST(ProfileEditRequestRows, AskedForAndApprovedAsNewestFirst)
{
    ProfileEditRequestModel photoOnly;
    photoOnly.staffFullName = u"Ann Lee"_s;
    photoOnly.status = u"pending"_s;
    photoOnly.photoWasSubmitted = true;
    // Noon UTC leaves room on both sides, so the printed day does not slip to a neighbouring date
    // in most local time zones.
    photoOnly.createdAt = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

    // No staff name is set, so the first cell is "-". The requested name is not used in its place.
    ProfileEditRequestModel amended;
    amended.status = u"amended"_s;
    // The outer spaces go but the double space inside stays, so the cell shows the name as it was
    // asked for.
    amended.requestedFullName = u"  Bo  Ray "_s;
    // A blank value is treated as not asked for and gets no line in the cell.
    amended.requestedEmail = u"  "_s;
    amended.requestedPhone = u"0123"_s;
    amended.requestedAddress = u"1 Mill Lane"_s;
    amended.finalFullName = u"Bo Ray"_s;
    // No final address is set, so the approved cell lists the name and phone alone although an
    // address was requested.
    amended.finalPhone = u"0124"_s;
    amended.adminNote = u"  Phone typo fixed "_s;
    amended.createdAt = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    amended.decidedAt = QDateTime(QDate(2026, 3, 6), QTime(12, 0), Qt::UTC);

    ProfileEditRequestModel rejected;
    rejected.staffFullName = u"Cy Dee"_s;
    rejected.status = u"rejected"_s;
    rejected.adminNote = u" "_s;
    rejected.createdAt = QDateTime(QDate(2026, 2, 20), QTime(12, 0), Qt::UTC);
    rejected.decidedAt = QDateTime(QDate(2026, 2, 21), QTime(12, 0), Qt::UTC);

    EXPECT_EQ(
        reportrows::buildProfileEditRequestRows({photoOnly, rejected, amended}, u"d MMM yyyy"_s),
        (QList<ReportRow>{{u"-"_s, u"5 Mar 2026"_s, u"Name: Bo  Ray\nPhone: 0123\nAddress: 1 Mill Lane"_s,
                           u"Name: Bo Ray\nPhone: 0124"_s, u"Amended"_s, u"6 Mar 2026"_s, u"Phone typo fixed"_s},
                          {u"Ann Lee"_s, u"2 Mar 2026"_s, u"Photo"_s, u"-"_s, u"Pending"_s, u"-"_s, u"-"_s},
                          {u"Cy Dee"_s, u"20 Feb 2026"_s, u"-"_s, u"-"_s, u"Rejected"_s, u"21 Feb 2026"_s, u"-"_s}}));
    // The caller's date format is applied as given. Cell 1 is the creation date.
    EXPECT_EQ(reportrows::buildProfileEditRequestRows({photoOnly}, u"dd/MM/yyyy"_s).front().value(1), u"02/03/2026"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
