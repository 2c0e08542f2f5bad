/*
 * Turns the JSON objects of staff requests into model structs. Each fromJson wraps its object in a
 * wire::JsonReader: the require calls throw on a missing key, the opt calls give none, and the
 * calls with a default fill one in. Status texts go through small word tables that share one
 * lookup. Leave and swap requests also pass staff ids through the caller's id map, while profile
 * and open-shift records keep the ids as sent.
 */
#include "app/models/staff_request_models.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Scans the table for an exact, case-sensitive match, so "Pending" gives the fallback just as a
// missing text does. The array's length is deduced, so a table can grow without a count to keep in
// step.
template<typename E, std::size_t N>
E staffRequestEnumFromWire(const std::optional<QString> &text, const std::pair<QStringView, E> (&table)[N], E fallback)
{
    if (!text)
        return fallback;
    for (const auto &[wire, value] : table) {
        if (wire == *text)
            return value;
    }
    return fallback;
}

// An empty std::function would throw when called, so without a map the server id passes through
// unchanged.
QString staffRequestMapId(const FirestoreEmployeeIdMap &map, const QString &serverId)
{
    return map ? map(serverId) : serverId;
}

} // namespace

TimeOffRequestStatus timeOffRequestStatusFromWire(const std::optional<QString> &text)
{
    static constexpr std::pair<QStringView, TimeOffRequestStatus> table[] = {
        {u"declined", TimeOffRequestStatus::denied},     {u"pending", TimeOffRequestStatus::pending},
        {u"approved", TimeOffRequestStatus::approved},   {u"denied", TimeOffRequestStatus::denied},
        {u"cancelled", TimeOffRequestStatus::cancelled},
    };
    return staffRequestEnumFromWire(text, table, TimeOffRequestStatus::pending);
}

TimeOffRequestModel TimeOffRequestModel::fromJson(const nlohmann::ordered_json &json,
                                                  const FirestoreEmployeeIdMap &firestoreEmployeeId)
{
    const wire::JsonReader r(json, "TimeOffRequestModel");
    TimeOffRequestModel m;
    m.id = r.requireString("id");
    m.staffId = staffRequestMapId(firestoreEmployeeId, r.requireString("staff_id"));
    m.startDate = r.requireDateTime("start_date");
    m.endDate = r.requireDateTime("end_date");
    m.note = r.string("note");
    // A null status counts as missing and ends as pending, but a status that is not a text throws.
    m.status = timeOffRequestStatusFromWire(r.optString("status"));
    m.requestedAt = r.requireDateTime("requested_at");
    m.decidedAt = r.optDateTime("decided_at");
    m.responseNote = r.string("response_note");
    m.leaveType = r.string("leave_type", u"annual"_s);
    m.paidDays = r.optNumber("paid_days");
    return m;
}

double TimeOffRequestModel::rangeDayCount() const
{
    // Calendar fields only: no clock time or zone change can shift the count.
    const QDate start = startDate.date();
    const QDate end = endDate.date();
    // 3 to 5 March is 2 days apart and counts 3; the same range with its ends swapped gives -2,
    // then 2, then 3 as well.
    return double(std::llabs(start.daysTo(end)) + 1);
}

SwapType swapTypeFromWire(const std::optional<QString> &text)
{
    return text && *text == u"direct"_s ? SwapType::direct : SwapType::giveAway;
}

SwapStatus swapStatusFromWire(const std::optional<QString> &text)
{
    static constexpr std::pair<QStringView, SwapStatus> table[] = {
        {u"pending", SwapStatus::pending},     {u"peer_accepted", SwapStatus::peerAccepted},
        {u"approved", SwapStatus::approved},   {u"rejected", SwapStatus::rejected},
        {u"cancelled", SwapStatus::cancelled},
    };
    return staffRequestEnumFromWire(text, table, SwapStatus::unknown);
}

SwapRequestModel SwapRequestModel::fromJson(const nlohmann::ordered_json &json,
                                            const FirestoreEmployeeIdMap &firestoreEmployeeId)
{
    const wire::JsonReader r(json, "SwapRequestModel");
    SwapRequestModel m;
    m.id = r.requireString("id");
    m.requesterEmployeeId = staffRequestMapId(firestoreEmployeeId, r.requireString("requester_employee_id"));
    // Type and status are read before the target colleague, whose roles below depend on both.
    m.type = swapTypeFromWire(r.optString("type"));
    m.status = swapStatusFromWire(r.optString("status"));

    if (const auto target = r.optString("target_employee_id")) {
        const QString mapped = staffRequestMapId(firestoreEmployeeId, *target);
        // An approved direct swap sets the partner and the covering colleague; a give-away still
        // pending sets just the accepting one.
        if (m.type == SwapType::direct)
            m.directPartnerEmployeeId = mapped;
        else
            m.acceptedByEmployeeId = mapped;
        if (m.status == SwapStatus::approved)
            m.coveringEmployeeId = mapped;
    }

    if (const auto *shift = r.optObject("shift_ref")) {
        // A reader of its own puts the nested path into errors, as in
        // "SwapRequestModel.shift_ref.date".
        const wire::JsonReader s(*shift, "SwapRequestModel.shift_ref");
        m.shiftDate = s.string("date");
        m.shiftSlotId = s.string("slot_id");
        m.shiftSiteName = s.optString("site_name");
        m.shiftPatternName = s.optString("shift_pattern_name");
        m.shiftStartTime = s.optString("start_time");
        m.shiftEndTime = s.optString("end_time");
    }
    if (const auto *offered = r.optObject("offered_shift_ref")) {
        const wire::JsonReader s(*offered, "SwapRequestModel.offered_shift_ref");
        // Filled by position: the order must match the fields of SwapShiftRef, and as all six have
        // the same type the compiler would not notice two exchanged.
        m.offeredShift = {s.optString("date"),       s.optString("slot_id"),
                          s.optString("site_name"),  s.optString("shift_pattern_name"),
                          s.optString("start_time"), s.optString("end_time")};
    }

    m.note = r.string("note");
    m.responseNote = r.string("response_note");
    m.swapGroupId = r.optString("swap_group_id");
    m.cancelReason = r.optString("cancel_reason");
    // Read as a text and parsed here, because optDateTime would throw on a malformed date and lose
    // the whole request. An unreadable expiry leaves none, which isExpired takes as not expired.
    if (const auto expires = r.optString("expires_at"))
        m.expiresAt = wire::parseIsoDateTime(*expires);
    return m;
}

bool SwapRequestModel::isExpired(const QDateTime &now) const
{
    // Strictly after: at the expiry instant itself the request still stands.
    return expiresAt && now.toUTC() > expiresAt->toUTC();
}

ProfileEditRequestModel ProfileEditRequestModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ProfileEditRequestModel");
    ProfileEditRequestModel m;
    m.id = r.requireString("id");
    m.staffId = r.requireString("staff_id");
    m.staffFullName = r.requireString("staff_full_name");
    m.status = r.requireString("status");
    m.requestedFullName = r.optString("requested_full_name");
    m.requestedEmail = r.optString("requested_email");
    m.requestedPhone = r.optString("requested_phone");
    m.requestedAddress = r.optString("requested_address");
    m.hasRequestedPhoto = r.boolean("has_requested_photo", false);
    m.photoWasSubmitted = r.boolean("photo_was_submitted", false);
    m.finalFullName = r.optString("final_full_name");
    m.finalEmail = r.optString("final_email");
    m.finalPhone = r.optString("final_phone");
    m.finalAddress = r.optString("final_address");
    m.hasFinalPhoto = r.boolean("has_final_photo", false);
    m.adminNote = r.optString("admin_note");
    m.createdAt = r.requireDateTime("created_at");
    m.decidedAt = r.optDateTime("decided_at");
    return m;
}

OpenShiftStatus openShiftStatusFromWire(const std::optional<QString> &text)
{
    static constexpr std::pair<QStringView, OpenShiftStatus> table[] = {
        {u"open", OpenShiftStatus::open},
        {u"filled", OpenShiftStatus::filled},
        {u"withdrawn", OpenShiftStatus::withdrawn},
    };
    return staffRequestEnumFromWire(text, table, OpenShiftStatus::unknown);
}

OpenShiftModel OpenShiftModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "OpenShiftModel");
    OpenShiftModel m;
    m.id = r.requireString("id");
    // Called for its check alone: an offer without a text under "shift_id" throws, though the id
    // is not kept.
    r.requireString("shift_id");
    m.status = openShiftStatusFromWire(r.optString("status"));
    m.note = r.string("note");
    // A missing list reads as empty, which makes isTargeted false.
    m.offeredToStaffIds = r.stringList("offered_to_staff_ids");
    return m;
}
