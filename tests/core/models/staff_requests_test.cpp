/*
 * Checks how leave requests, shift swaps, open shifts and profile edits are read from JSON, and
 * the small answers computed from them, such as day counts and expiry. Tests take a valid request,
 * change or erase a key, and read the result. Leave and swap reads also take a bridge function
 * that turns server staff ids into local ones; open shifts and profile edits take none and keep
 * ids as sent. Failed reads are checked by the key they name, apart from a badly written date,
 * which is checked by its error type.
 */
#include "app/models/record_error.h"
#include "app/models/staff_request_models.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QHash>

using namespace Qt::StringLiterals;
using RequestJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

/// The identity bridge as the tests see it: knows two server ids, gives any other id back unchanged.
QString staffRequestsBridge(const QString &serverId)
{
    static const QHash<QString, QString> known = {{u"srv-1"_s, u"fs-1"_s}, {u"srv-2"_s, u"fs-2"_s}};
    return known.value(serverId, serverId);
}

// Holds just the keys a leave request cannot do without, so tests can add an optional key or erase
// a required one. Each call parses afresh, and changes made by one test do not reach another.
RequestJson leaveRequest()
{
    return RequestJson::parse(R"({"id":"lr-1","staff_id":"srv-1","start_date":"2024-03-25","end_date":"2024-04-02",
                           "requested_at":"2024-03-01T09:00:00Z"})");
}

// Has no type, status or expiry, which tests add as needed. The shift reference lacks an end time
// on purpose: ShiftReferences checks that it reads as unset.
RequestJson swapRequest()
{
    return RequestJson::parse(R"({"id":"sw-1","requester_employee_id":"srv-1","target_employee_id":"srv-2",
        "shift_ref":{"date":"2024-05-01","slot_id":"c1_2024-05-01_p1","site_name":"North","start_time":"08:00"}})");
}

// Runs read and expects a RecordTypeError that names key. A read that succeeds is recorded as a
// failure, and an exception unrelated to RecordTypeError is not caught here, so it fails the
// calling test. The label only marks the case in the output.
template<typename Read>
void staffRequestsExpectKeyFailure(const Read &read, const char *key, const std::string &label)
{
    try {
        read();
        ADD_FAILURE() << label << ": read without failure";
    } catch (const RecordTypeError &e) {
        EXPECT_EQ(e.key(), QString::fromUtf8(key)) << label;
    }
}

TEST(TimeOffRequestModel, StatusFallsBackToPending)
{
    // "declined" and "denied" are two spellings of one status. Matching is case-sensitive, so
    // "Approved" is as unknown as "maybe", and both fall back to pending rather than to a decision
    // nobody made.
    const std::vector<std::pair<RequestJson, TimeOffRequestStatus>> cases = {
        {"declined", TimeOffRequestStatus::denied},   {"denied", TimeOffRequestStatus::denied},
        {"approved", TimeOffRequestStatus::approved}, {"cancelled", TimeOffRequestStatus::cancelled},
        {"pending", TimeOffRequestStatus::pending},   {nullptr, TimeOffRequestStatus::pending},
        {"maybe", TimeOffRequestStatus::pending},     {"Approved", TimeOffRequestStatus::pending},
    };
    for (const auto &[status, expected] : cases) {
        RequestJson j = leaveRequest();
        j["status"] = status;
        EXPECT_EQ(TimeOffRequestModel::fromJson(j, staffRequestsBridge).status, expected) << status.dump();
    }
    // A missing status key behaves like the null case above.
    EXPECT_EQ(TimeOffRequestModel::fromJson(leaveRequest(), staffRequestsBridge).status, TimeOffRequestStatus::pending);
}

TEST(TimeOffRequestModel, DefaultsAndIdMapping)
{
    const TimeOffRequestModel m = TimeOffRequestModel::fromJson(leaveRequest(), staffRequestsBridge);
    // The request says srv-1; the bridge has replaced it with the local id.
    EXPECT_EQ(m.staffId, u"fs-1"_s);
    EXPECT_EQ(m.leaveType, u"annual"_s);
    EXPECT_TRUE(m.note.isEmpty());
    EXPECT_TRUE(m.responseNote.isEmpty());
    EXPECT_EQ(m.paidDays, std::nullopt);
    EXPECT_EQ(m.decidedAt, std::nullopt);
    EXPECT_EQ(m.requestedAt, QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC));

    // An id the bridge does not know comes through unchanged and does not fail the read. paid_days
    // may be a JSON integer and is held as a real, so 3 compares equal to 3.0.
    RequestJson unknown = leaveRequest();
    unknown["staff_id"] = "srv-unknown";
    unknown["paid_days"] = 3;
    unknown["leave_type"] = "sick";
    const TimeOffRequestModel kept = TimeOffRequestModel::fromJson(unknown, staffRequestsBridge);
    EXPECT_EQ(kept.staffId, u"srv-unknown"_s);
    EXPECT_EQ(kept.paidDays, 3.0);
    EXPECT_EQ(kept.leaveType, u"sick"_s);
}

TEST(TimeOffRequestModel, RangeDayCountCountsCalendarDays)
{
    struct Case
    {
        const char *start;
        const char *end;
        double days;
    };
    // Both end days count: 25 March to 2 April is 8 days apart, which gives 9. Dividing elapsed
    // time by 24 hours would go wrong: where summer time begins on 31 March those local midnights
    // are an hour short of 8 days, and the case from 23:30 to 00:15 spans only 7 days and 45
    // minutes.
    const std::vector<Case> cases = {
        {"2024-03-28", "2024-03-28", 1},
        {"2024-03-25", "2024-04-02", 9},                     // summer time begins on 31 March
        {"2024-04-02", "2024-03-25", 9},                     // reversed still counts forwards
        {"2024-03-25T23:30:00Z", "2024-04-02T00:15:00Z", 9}, // clock times play no part
        {"2024-10-26T00:00:00", "2024-10-28T00:00:00", 3},   // summer time ends on 27 October
        {"2023-12-31", "2024-01-01", 2},
    };
    for (const Case &c : cases) {
        RequestJson j = leaveRequest();
        j["start_date"] = c.start;
        j["end_date"] = c.end;
        EXPECT_EQ(TimeOffRequestModel::fromJson(j, staffRequestsBridge).rangeDayCount(), c.days)
            << c.start << " to " << c.end;
    }
}

TEST(TimeOffRequestModel, RequiredKeysAndFormats)
{
    // Erases one required key at a time and expects the failure to name that same key.
    for (const char *key : {"id", "staff_id", "start_date", "end_date", "requested_at"}) {
        RequestJson j = leaveRequest();
        j.erase(key);
        staffRequestsExpectKeyFailure([&] { TimeOffRequestModel::fromJson(j, staffRequestsBridge); }, key, key);
    }
    RequestJson wrongType = leaveRequest();
    wrongType["paid_days"] = "2";
    staffRequestsExpectKeyFailure([&] { TimeOffRequestModel::fromJson(wrongType, staffRequestsBridge); }, "paid_days",
                                  "paid_days");
    // The value has the right type, text, but is not an ISO date, so the failure is a
    // RecordFormatError rather than a complaint about the type.
    RequestJson badDate = leaveRequest();
    badDate["start_date"] = "25/03/2024";
    EXPECT_THROW(TimeOffRequestModel::fromJson(badDate, staffRequestsBridge), RecordFormatError);
}

// One target id in the JSON can fill three fields. A direct swap makes it the direct partner,
// other types make it the one who accepted, and an approved status also makes it the covering
// employee.
TEST(SwapRequestModel, TargetRolesFollowTypeAndStatus)
{
    struct Case
    {
        RequestJson type;
        RequestJson status;
        SwapType swapType;
        SwapStatus swapStatus;
        // Whether the target id is expected in each of these fields; false means the field is
        // unset.
        bool partner, acceptedBy, covering;
    };
    // Only the exact text "direct" gives a direct swap; null, "DIRECT" and "swap" all read as a
    // give-away. An unrecognised or null status becomes unknown here, whereas a leave request
    // falls back to pending.
    const std::vector<Case> cases = {
        {"direct", "approved", SwapType::direct, SwapStatus::approved, true, false, true},
        {"direct", "pending", SwapType::direct, SwapStatus::pending, true, false, false},
        {"give_away", "peer_accepted", SwapType::giveAway, SwapStatus::peerAccepted, false, true, false},
        {nullptr, "approved", SwapType::giveAway, SwapStatus::approved, false, true, true},
        {"DIRECT", "rejected", SwapType::giveAway, SwapStatus::rejected, false, true, false},
        {"swap", "expired", SwapType::giveAway, SwapStatus::unknown, false, true, false},
        {"direct", nullptr, SwapType::direct, SwapStatus::unknown, true, false, false},
    };
    const std::optional<QString> target = u"fs-2"_s; // the bridge maps srv-2
    for (const Case &c : cases) {
        RequestJson j = swapRequest();
        j["type"] = c.type;
        j["status"] = c.status;
        const SwapRequestModel m = SwapRequestModel::fromJson(j, staffRequestsBridge);
        const std::string label = c.type.dump() + " " + c.status.dump();
        EXPECT_EQ(m.type, c.swapType) << label;
        EXPECT_EQ(m.status, c.swapStatus) << label;
        EXPECT_EQ(m.directPartnerEmployeeId, c.partner ? target : std::nullopt) << label;
        EXPECT_EQ(m.acceptedByEmployeeId, c.acceptedBy ? target : std::nullopt) << label;
        EXPECT_EQ(m.coveringEmployeeId, c.covering ? target : std::nullopt) << label;
    }

    // Approval alone does not produce a covering employee: without a target id there is nobody to
    // name, and both fields stay unset.
    RequestJson noTarget = swapRequest();
    noTarget.erase("target_employee_id");
    noTarget["status"] = "approved";
    const SwapRequestModel alone = SwapRequestModel::fromJson(noTarget, staffRequestsBridge);
    EXPECT_EQ(alone.coveringEmployeeId, std::nullopt);
    EXPECT_EQ(alone.acceptedByEmployeeId, std::nullopt);
    EXPECT_EQ(alone.requesterEmployeeId, u"fs-1"_s);
}

TEST(SwapRequestModel, ShiftReferences)
{
    const SwapRequestModel m = SwapRequestModel::fromJson(swapRequest(), staffRequestsBridge);
    EXPECT_EQ(m.shiftDate, u"2024-05-01"_s);
    EXPECT_EQ(m.shiftSlotId, u"c1_2024-05-01_p1"_s);
    EXPECT_EQ(m.shiftSiteName, u"North"_s);
    EXPECT_EQ(m.shiftStartTime, u"08:00"_s);
    // The reference has no end_time, so the field is unset rather than empty text.
    EXPECT_EQ(m.shiftEndTime, std::nullopt);
    EXPECT_EQ(m.offeredShift.date, std::nullopt);
    EXPECT_EQ(m.offeredShift.slotId, std::nullopt);

    // Without shift_ref the swap still reads, but its date and slot id become empty text. The
    // offered shift differs: its missing parts are unset, so callers have to test the two in
    // different ways.
    RequestJson bare = swapRequest();
    bare.erase("shift_ref");
    bare["offered_shift_ref"] = RequestJson::parse(R"({"date":"2024-05-02","end_time":"20:00"})");
    const SwapRequestModel b = SwapRequestModel::fromJson(bare, staffRequestsBridge);
    EXPECT_TRUE(b.shiftDate.isEmpty());
    EXPECT_TRUE(b.shiftSlotId.isEmpty());
    EXPECT_EQ(b.offeredShift.date, u"2024-05-02"_s);
    EXPECT_EQ(b.offeredShift.endTime, u"20:00"_s);
    EXPECT_EQ(b.offeredShift.slotId, std::nullopt);

    // A missing reference is accepted, but one of the wrong type is not: the slot id as plain text
    // fails and names shift_ref.
    RequestJson wrong = swapRequest();
    wrong["shift_ref"] = "c1_2024-05-01_p1";
    staffRequestsExpectKeyFailure([&] { SwapRequestModel::fromJson(wrong, staffRequestsBridge); }, "shift_ref",
                                  "shift_ref");
}

TEST(SwapRequestModel, ExpiryIsLenientAndComparedAsInstants)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    struct Case
    {
        RequestJson expires;
        bool hasExpiry;
        bool expired;
    };
    // Expiry is strict: a request expires only once now is past the instant, so equality is not
    // enough. The offset case is 12:00:01 UTC and still ahead. Text that is not a date leaves the
    // request without an expiry, and such a request does not count as expired.
    const std::vector<Case> cases = {
        {"2024-05-01T11:59:59Z", true, true},       // one second in the past
        {"2024-05-01T12:00:00Z", true, false},      // not after: not yet expired
        {"2024-05-01T13:00:01+01:00", true, false}, // one second ahead, written with an offset
        {"next week", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const Case &c : cases) {
        RequestJson j = swapRequest();
        j["expires_at"] = c.expires;
        const SwapRequestModel m = SwapRequestModel::fromJson(j, staffRequestsBridge);
        EXPECT_EQ(m.expiresAt.has_value(), c.hasExpiry) << c.expires.dump();
        EXPECT_EQ(m.isExpired(now), c.expired) << c.expires.dump();
    }
}

TEST(OpenShiftModel, StatusTargetsAndChecks)
{
    // "cancelled" is a known status for leave requests but not for open shifts, where it reads as
    // unknown without failing. With no list of staff ids the offer is not targeted.
    const RequestJson offer = RequestJson::parse(R"({"id":"os-1","shift_id":"sh-9","status":"cancelled"})");
    const OpenShiftModel m = OpenShiftModel::fromJson(offer);
    EXPECT_EQ(m.status, OpenShiftStatus::unknown);
    EXPECT_FALSE(m.isTargeted());
    EXPECT_TRUE(m.note.isEmpty());

    RequestJson targeted = offer;
    targeted["status"] = "open";
    targeted["offered_to_staff_ids"] = RequestJson::parse(R"(["srv-1","srv-2"])");
    const OpenShiftModel t = OpenShiftModel::fromJson(targeted);
    EXPECT_EQ(t.status, OpenShiftStatus::open);
    EXPECT_TRUE(t.isTargeted());
    EXPECT_EQ(t.offeredToStaffIds, (QStringList{u"srv-1"_s, u"srv-2"_s})); // server ids, not mapped

    // One number among the ids fails the whole read, and the error names the list's key rather
    // than the position of the entry. "list" is just the label for the output.
    RequestJson numberInList = offer;
    numberInList["offered_to_staff_ids"] = RequestJson::parse(R"(["srv-1", 7])");
    staffRequestsExpectKeyFailure([&] { OpenShiftModel::fromJson(numberInList); }, "offered_to_staff_ids", "list");
    RequestJson noShift = offer;
    noShift.erase("shift_id");
    staffRequestsExpectKeyFailure([&] { OpenShiftModel::fromJson(noShift); }, "shift_id", "shift_id");
}

TEST(ProfileEditRequestModel, FlagsDefaultToFalseAndIdsStayAsSent)
{
    // None of the photo flags is sent, so all three have to come out as false.
    const RequestJson request = RequestJson::parse(R"({"id":"pe-1","staff_id":"srv-1","staff_full_name":"Ann Lee",
        "status":"amended","requested_phone":"+447700900456","created_at":"2024-05-01T10:00:00Z",
        "final_phone":"+447700900457","admin_note":"typo fixed"})");
    const ProfileEditRequestModel m = ProfileEditRequestModel::fromJson(request);
    EXPECT_EQ(m.staffId, u"srv-1"_s);
    // The status stays as the text that was sent, not an enum value as in the other requests.
    EXPECT_EQ(m.status, u"amended"_s);
    EXPECT_FALSE(m.hasRequestedPhoto);
    EXPECT_FALSE(m.photoWasSubmitted);
    EXPECT_FALSE(m.hasFinalPhoto);
    EXPECT_EQ(m.requestedPhone, u"+447700900456"_s);
    EXPECT_EQ(m.requestedEmail, std::nullopt);
    EXPECT_EQ(m.finalPhone, u"+447700900457"_s);
    EXPECT_EQ(m.adminNote, u"typo fixed"_s);
    EXPECT_EQ(m.decidedAt, std::nullopt);

    for (const char *key : {"id", "staff_id", "staff_full_name", "status", "created_at"}) {
        RequestJson j = request;
        j.erase(key);
        staffRequestsExpectKeyFailure([&] { ProfileEditRequestModel::fromJson(j); }, key, key);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
