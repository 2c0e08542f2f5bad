/*
 * Reads check-ins and missed check-ins from the rota server's JSON with a strict reader, turning
 * their date-times into local time on the way. Required keys identify the shift, worker and site
 * and give the shift's times, while everything about the checks themselves may be absent. The
 * geofence source is the lenient part: geofence_source::fromWire maps an unfamiliar value to
 * unknown where the reader would throw.
 */
#include "app/models/attendance/checkin_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/wire_list_reader.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

QDateTime checkinLocal(const QDateTime &value)
{
    return wire::toLocalTime(value);
}

// Keeps "no time sent" apart from a time, so a worker who has not checked out yet has no
// checkedOutAt at all. A text that does not parse still throws in the reader.
std::optional<QDateTime> checkinOptLocal(const wire::JsonReader &r, const char *key)
{
    const auto value = r.optDateTime(key);
    if (!value)
        return std::nullopt;
    return checkinLocal(*value);
}

} // namespace

std::optional<GeofenceSource> geofence_source::fromWire(const nlohmann::ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    // A value that is not a text is compared by its JSON form, so the number 5 becomes "5",
    // matches no name and ends as unknown instead of failing the list.
    const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
    // The text "none" is a value of its own and differs from the empty optional, which means that
    // nothing was sent. The match is exact: "Client" gives unknown.
    static const std::pair<const char *, GeofenceSource> known[] = {{"client", GeofenceSource::client},
                                                                    {"branch", GeofenceSource::branch},
                                                                    {"disabled", GeofenceSource::disabled},
                                                                    {"no_fix", GeofenceSource::noFix},
                                                                    {"none", GeofenceSource::none}};
    for (const auto &[wire, source] : known)
        if (text == wire)
            return source;
    return GeofenceSource::unknown;
}

ShiftCheckinRecord ShiftCheckinRecord::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "shift check-in");
    ShiftCheckinRecord c;
    c.id = r.requireString("id");
    c.shiftId = r.requireString("shift_id");
    c.staffId = r.requireString("staff_id");
    c.staffName = r.optString("staff_name");
    c.siteId = r.requireString("site_id");
    c.siteName = r.optString("site_name");
    c.shiftStartsAt = checkinLocal(r.requireDateTime("shift_starts_at"));
    c.shiftEndsAt = checkinLocal(r.requireDateTime("shift_ends_at"));
    c.checkedInAt = checkinOptLocal(r, "checked_in_at");
    c.checkInLatitude = r.optNumber("check_in_latitude");
    c.checkInLongitude = r.optNumber("check_in_longitude");
    c.checkInWithinGeofence = r.optBool("check_in_within_geofence");
    c.checkInDistanceMeters = r.optNumber("check_in_distance_meters");
    // Passes the raw member instead of using a typed read, so that a source of an unexpected kind
    // reaches fromWire and does not throw.
    c.checkInGeofenceSource = geofence_source::fromWire(r.find("check_in_geofence_source"));
    c.checkInMinutesEarly = r.optInt("check_in_minutes_early");
    c.checkInMinutesLate = r.optInt("check_in_minutes_late");
    // The check-out half mirrors the check-in half key for key. The two are read independently,
    // and no rule here ties a check-out to a check-in.
    c.checkedOutAt = checkinOptLocal(r, "checked_out_at");
    c.checkOutLatitude = r.optNumber("check_out_latitude");
    c.checkOutLongitude = r.optNumber("check_out_longitude");
    c.checkOutWithinGeofence = r.optBool("check_out_within_geofence");
    c.checkOutDistanceMeters = r.optNumber("check_out_distance_meters");
    c.checkOutGeofenceSource = geofence_source::fromWire(r.find("check_out_geofence_source"));
    c.checkOutMinutesEarly = r.optInt("check_out_minutes_early");
    c.checkOutMinutesLate = r.optInt("check_out_minutes_late");
    // Taken as the server sends it, not worked out from the two check times.
    c.workedHours = r.optNumber("worked_hours");
    return c;
}

// Has no check times, since nobody checked in; the lateness is worked out on demand by lateBy from
// the start kept here.
MissedCheckinRecord MissedCheckinRecord::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "missed check-in");
    MissedCheckinRecord m;
    m.shiftId = r.requireString("shift_id");
    m.staffId = r.requireString("staff_id");
    m.staffName = r.optString("staff_name");
    m.siteId = r.requireString("site_id");
    m.siteName = r.optString("site_name");
    m.shiftStartsAt = checkinLocal(r.requireDateTime("shift_starts_at"));
    m.shiftEndsAt = checkinLocal(r.requireDateTime("shift_ends_at"));
    return m;
}

std::chrono::milliseconds MissedCheckinRecord::lateBy(const QDateTime &now) const
{
    // msecsTo compares instants, so now may be in another time zone. For a start at 09:00,
    // 09:07:30 gives 450000 ms and 08:55 gives -300000 ms; an invalid date-time on either side
    // gives 0.
    return std::chrono::milliseconds(shiftStartsAt.msecsTo(now));
}
