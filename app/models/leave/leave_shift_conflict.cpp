/*
 * Reads the shifts that clash with a leave request. The outer fromJson checks the keys of the
 * answer, then passes each element to the inner one and keeps their order.
 */
#include "app/models/leave/leave_shift_conflict.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

LeaveShiftConflict LeaveShiftConflict::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "LeaveShiftConflict");
    // The ids are checked but not kept, so a shift without them fails the whole answer.
    r.requireString("shift_id");
    r.requireString("site_id");
    LeaveShiftConflict c;
    c.siteName = r.optString("site_name");
    c.startsAt = r.requireDateTime("starts_at");
    c.endsAt = r.requireDateTime("ends_at");
    r.optString("state");
    c.releasable = r.boolean("releasable", false);
    return c;
}

LeaveShiftConflicts LeaveShiftConflicts::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "LeaveShiftConflicts");
    // Checked before the list, so an answer without "request_id" fails even when it reports no
    // conflicts.
    r.requireString("request_id");
    r.requireString("staff_id");
    r.requireDate("start_date");
    r.requireDate("end_date");
    LeaveShiftConflicts out;
    const auto list = json.find("conflicts");
    if (list == json.end() || !list->is_array())
        return out;
    for (const nlohmann::ordered_json &row : *list) {
        if (!row.is_object())
            throw RecordTypeError(QStringLiteral("conflicts"),
                                  QStringLiteral("LeaveShiftConflicts.conflicts: every element must be an object."));
        out.conflicts.append(LeaveShiftConflict::fromJson(row));
    }
    return out;
}
