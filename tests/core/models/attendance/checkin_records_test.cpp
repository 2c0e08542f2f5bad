// The check-in records as the rota server lists them: three-valued verdicts, present zero minutes, reals
// from integers, a real refused where a whole number belongs, the area source's wire texts, UK instants
// read into local time across the spring change, and how long ago a missed shift started.
#include "app/models/attendance/checkin_records.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;
using CheckinJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// Holds the ids and shift times and none of the optional keys. The start is half an hour before UK
// clocks go forward, at 01:00 UTC on 30 March 2025.
CheckinJson checkin()
{
    return CheckinJson::parse(R"({"id":"c1","shift_id":"sh1","staff_id":"s1","site_id":"k1",
        "shift_starts_at":"2025-03-30T00:30:00Z","shift_ends_at":"2025-03-30T08:00:00Z"})");
}

// Takes the record by value, so the caller's copy is untouched. A key already there is replaced, a
// new one is added.
CheckinJson with(CheckinJson j, const char *key, CheckinJson value)
{
    j[key] = std::move(value);
    return j;
}

TEST(CheckinRecords, VerdictsAndFiguresKeepAbsentApartFromFalseAndZero)
{
    const ShiftCheckinRecord bare = ShiftCheckinRecord::fromJson(checkin());
    EXPECT_EQ(bare.checkInWithinGeofence, std::nullopt);
    EXPECT_EQ(bare.checkInMinutesLate, std::nullopt);
    EXPECT_EQ(bare.staffName, std::nullopt);

    // A false verdict must come back as a value that is present; a reader taking false for absent
    // would give nullopt and fail here. The distance stays absent on its own account.
    const ShiftCheckinRecord outside = ShiftCheckinRecord::fromJson(with(checkin(), "check_in_within_geofence", false));
    EXPECT_EQ(outside.checkInWithinGeofence, false);
    EXPECT_EQ(outside.checkInDistanceMeters, std::nullopt);
    EXPECT_EQ(ShiftCheckinRecord::fromJson(with(checkin(), "check_in_minutes_late", 0)).checkInMinutesLate, 0);
    // The integer 8 is accepted for a real field. The reverse is refused in the next test, where
    // 5.0 fails as minutes although its value is whole.
    const auto hours = ShiftCheckinRecord::fromJson(with(checkin(), "worked_hours", 8)).workedHours;
    ASSERT_TRUE(hours);
    EXPECT_DOUBLE_EQ(*hours, 8.0);
}

TEST(CheckinRecords, AValueOfTheWrongKindFailsTheRecord)
{
    const std::vector<std::pair<const char *, CheckinJson>> bad = {
        {"check_in_minutes_early", 5.0},
        {"check_out_minutes_late", "5"},
        {"check_in_within_geofence", "false"},
        {"check_in_distance_meters", "9"},
        {"staff_name", 3},
        {"shift_starts_at", "yesterday"},
    };
    for (const auto &[key, value] : bad)
        EXPECT_THROW(ShiftCheckinRecord::fromJson(with(checkin(), key, value)), RecordError) << key;
    CheckinJson noSite = checkin();
    // Both record types need the site, so the same gap fails each of them.
    noSite.erase("site_id");
    EXPECT_THROW(ShiftCheckinRecord::fromJson(noSite), RecordError);
    EXPECT_THROW(MissedCheckinRecord::fromJson(noSite), RecordError);
}

TEST(CheckinRecords, AreaSourcesReadByTheirExactWireText)
{
    // Null means no source was given. A text in other capitals, a longer text or even a number
    // reads as unknown and does not fail the record, unlike the wrong kinds in the test above.
    const std::vector<std::pair<CheckinJson, std::optional<GeofenceSource>>> cases = {
        {nullptr, std::nullopt},
        {"client", GeofenceSource::client},
        {"branch", GeofenceSource::branch},
        {"disabled", GeofenceSource::disabled},
        {"no_fix", GeofenceSource::noFix},
        {"none", GeofenceSource::none},
        {"CLIENT", GeofenceSource::unknown},
        {"branch_office", GeofenceSource::unknown},
        {4, GeofenceSource::unknown},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(
            ShiftCheckinRecord::fromJson(with(checkin(), "check_in_geofence_source", value)).checkInGeofenceSource,
            expected)
            << value.dump();
}

TEST(CheckinRecords, InstantsBecomeLocalTimeAndZonelessTextsAreLocalAlready)
{
    const ShiftCheckinRecord before = ShiftCheckinRecord::fromJson(checkin());
    EXPECT_EQ(before.shiftStartsAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(before.shiftStartsAt.toUTC(), QDateTime(QDate(2025, 3, 30), QTime(0, 30), Qt::UTC));
    const ShiftCheckinRecord after =
        ShiftCheckinRecord::fromJson(with(checkin(), "shift_starts_at", "2025-03-30T01:30:00Z"));
    EXPECT_EQ(after.shiftStartsAt.toUTC(), QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC));
    // Wall-clock times can be stated for the UK zone only. The two instants are one hour apart,
    // yet the clock goes from 00:30 to 02:30 because the hour from 01:00 is skipped.
    if (QTimeZone::systemTimeZoneId() == "Europe/London") {
        EXPECT_EQ(before.shiftStartsAt.time(), QTime(0, 30));
        EXPECT_EQ(after.shiftStartsAt.time(), QTime(2, 30));
    }
    // With no Z or offset the text is wall time, so 09:00 stays 09:00 whatever the machine's zone.
    const ShiftCheckinRecord local =
        ShiftCheckinRecord::fromJson(with(checkin(), "shift_starts_at", "2025-03-30T09:00:00"));
    EXPECT_EQ(local.shiftStartsAt, QDateTime(QDate(2025, 3, 30), QTime(9, 0)));
}

TEST(CheckinRecords, LateByIsNowLessTheStart)
{
    const MissedCheckinRecord m = MissedCheckinRecord::fromJson(checkin());
    // The fixture's start written as a UTC instant, so the differences below hold in any zone.
    const QDateTime start(QDate(2025, 3, 30), QTime(0, 30), Qt::UTC);
    EXPECT_EQ(m.lateBy(start.addSecs(90 * 60)), std::chrono::minutes(90));
    // The sign is kept: a minute before the start gives a negative figure, not zero.
    EXPECT_LT(m.lateBy(start.addSecs(-60)).count(), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
