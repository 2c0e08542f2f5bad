/*
 * Reads the leave conflicts out of a server answer by passing each object of its "conflicts" array
 * to fromJson, whose errors are not caught here, so a caller gets the complete list or an
 * exception.
 */
#include "app/services/core/rota/leave_shift_conflict.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

LeaveShiftConflict LeaveShiftConflict::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "LeaveShiftConflict");
    // Read for the check alone: both ids, and "state" further down, must be of the right kind but
    // are not kept.
    r.requireString("shift_id");
    r.requireString("site_id");
    LeaveShiftConflict conflict;
    conflict.siteName = r.optString("site_name");
    conflict.startsAt = r.requireDateTime("starts_at");
    conflict.endsAt = r.requireDateTime("ends_at");
    r.optString("state");
    conflict.releasable = r.boolean("releasable", false);
    return conflict;
}

QList<LeaveShiftConflict> leaveShiftConflictsFromJson(const nlohmann::ordered_json &answer)
{
    QList<LeaveShiftConflict> conflicts;
    // An answer that is not an object gives an empty list too, not an error.
    if (!answer.is_object())
        return conflicts;
    const auto it = answer.find("conflicts");
    if (it == answer.end() || !it->is_array())
        return conflicts;
    conflicts.reserve(qsizetype(it->size()));
    for (const nlohmann::ordered_json &element : *it) {
        if (!element.is_object())
            throw RecordTypeError(QStringLiteral("conflicts"),
                                  QStringLiteral("LeaveShiftConflicts: every conflict must be a JSON object"));
        conflicts.append(LeaveShiftConflict::fromJson(element));
    }
    return conflicts;
}
