#include "app/models/shift_change_requests.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

nlohmann::ordered_json CreateOpenShiftOfferRequest::toJson() const
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["shift_id"] = shiftId.toStdString();
    body["note"] = note.toStdString();
    body["offered_to_staff_ids"] = wire::stringArray(offeredToStaffIds);
    return body;
}

nlohmann::ordered_json CancelShiftRequest::toJson() const
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["kind"] = kind.toStdString();
    if (newStart)
        body["new_starts_at"] = wire::formatInstant(*newStart).toStdString();
    if (newEnd)
        body["new_ends_at"] = wire::formatInstant(*newEnd).toStdString();
    if (!reason.isEmpty())
        body["reason"] = reason.toStdString();
    return body;
}

CancelShiftResult CancelShiftResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CancelShiftResult");
    r.requireString("id");
    r.requireString("shift_id");
    r.requireString("staff_id");
    CancelShiftResult result;
    result.kind = r.requireString("kind");
    result.noticeHours = r.requireNumber("notice_hours");
    r.requireNumber("original_minutes");
    r.optNumber("revised_minutes");
    r.optString("reason");
    r.requireDateTime("recorded_at");
    r.optString("recorded_by");
    return result;
}
