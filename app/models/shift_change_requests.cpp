/*
 * Builds the JSON body of a shift offer; keys go out in the order they are assigned, and an empty
 * note is still sent.
 */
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
