// Open-shift offers, swap decisions and cancellations over loopback: what each may act on, the
// published rota and its working copy changing together, and the cancellation register's entries.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/wire_json.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/shift_changes/shift_change_store.h"

#include <QDateTime>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::RotaShift;
using backend::rota::RotaShiftStore;
using backend::rota::ShiftSet;
using rotatest::Json;
using rotatest::Reply;

// Sets up one client and two workers, and seeds shifts and swap requests through the stores, so
// each test can act over HTTP and then look at the published shift and its working copy directly.
class ShiftChangeRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        m_ann = resolveStaff(m_org, "emp-ann", "Ann Lee");
        m_bob = resolveStaff(m_org, "emp-bob", "Bob Roe");
        m_client = resolveClient(m_org, "client-1");
    }

    // Makes a new store over the server's database each time, so a check after a request reads
    // what is stored now and not something kept from before.
    RotaShiftStore shifts() { return RotaShiftStore(m_rota->store().database()); }

    /// A published 8-hour shift of `staff` starting `hoursAhead` from now, with its working copy. Two
    /// shifts of one pattern on one day share a slot and are numbered by publication, so a test that
    /// reads a slot id gives the other shifts of that day a pattern of their own.
    RotaShift publish(const std::string &staff, double hoursAhead, const char *pattern = "pattern-1")
    {
        // Counted from the fixture's fixed time and not from the system clock, so notice periods
        // come out the same on every run. The product is turned into whole seconds: 48 hours are
        // 172,800.
        const QDateTime start = rotatest::fixedNow().addSecs(qint64(hoursAhead * 3600));
        RotaShift s;
        s.clientId = QString::fromStdString(m_client);
        // Taken from the computed start, so hoursAhead decides the day as well as the time.
        s.date = start.date().toString(Qt::ISODate);
        s.shiftPatternId = QString::fromLatin1(pattern);
        s.staffId = QString::fromStdString(staff);
        s.shiftType = QStringLiteral("standard");
        s.startTime = start.toString(QStringLiteral("HH:mm"));
        // Only the time of day is kept. For a start at 20:00 this is "04:00", earlier than the
        // start; the full instants below carry the date.
        s.endTime = start.addSecs(8 * 3600).toString(QStringLiteral("HH:mm"));
        // formatInstant is also used for the values the tests compare with and send, so stored
        // times can be compared as text.
        s.startsAt = wire::formatInstant(start);
        s.endsAt = wire::formatInstant(start.addSecs(8 * 3600));
        // The whole eight hours, with no break taken off; the cancellation test expects the same
        // figure as the original minutes.
        s.netMinutes = 480;
        s.publishedAt = wire::formatInstant(rotatest::fixedNow());
        return shifts().insertPublished(m_org.owner.uid, s);
    }

    // Builds a swap request for the store's addSwap, so that a test can begin at the status it
    // needs, such as one the colleague has already accepted, without going through the steps
    // before it.
    static backend::rota::SwapSeed swapOf(const std::string &requester, const std::optional<std::string> &target,
                                          const char *type, const char *status, const QString &shiftId,
                                          const std::optional<QString> &offered = std::nullopt,
                                          const std::optional<QString> &group = std::nullopt)
    {
        backend::rota::SwapSeed seed;
        seed.requesterStaffId = QString::fromStdString(requester);
        // Without a target the request is open to no one in particular, and the office has to name
        // who covers before it can be approved.
        if (target)
            seed.targetStaffId = QString::fromStdString(*target);
        seed.type = QString::fromLatin1(type);
        seed.status = QString::fromLatin1(status);
        seed.shiftId = shiftId;
        // Set only for an exchange, where the colleague's shift comes back in return. The group
        // ties together requests made to several colleagues over one shift.
        seed.offeredShiftId = offered;
        seed.swapGroupId = group;
        return seed;
    }

    // Fills a path pattern's %1 with an id passed through seg(), for ids that the stores give as
    // QString.
    QString path(const char *pattern, const QString &id)
    {
        return QString::fromLatin1(pattern).arg(seg(id.toStdString()));
    }

    std::string m_ann, m_bob, m_client;
};

// Sends four withdrawals of one offer at the same moment. Exactly one may succeed, and the rest
// must be told that the offer is no longer open.
TEST_F(ShiftChangeRoutesTest, AnOfferIsWithdrawnOnceHoweverTheRequestsMeet)
{
    const RotaShift shift = publish(m_ann, 48);
    // Whether the requests really overlap depends on timing, so one round could pass by luck;
    // repeating makes a lost race more likely to show.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round makes a new offer for the same shift, which is allowed since the last one was
        // withdrawn.
        const Reply made =
            api("POST", QStringLiteral("/admin/open-shifts"), m_org.token, Json{{"shift_id", shift.id.toStdString()}});
        ASSERT_EQ(made.status, 201) << made.body.toStdString();
        const QString withdraw = path("/admin/open-shifts/%1/withdraw", QString::fromStdString(made.json["id"]));
        // Four copies of the identical call, so the only difference between them is which one
        // arrives first.
        const std::vector<Reply> r =
            sendTogether(std::vector<rotatest::ConcurrentCall>(4, {"POST", withdraw, m_org.token, Json()}));
        int withdrawn = 0;
        // A reply must be either the one success or the ordinary 409 with its text. A server
        // error, such as one from a busy database, fails here.
        for (const Reply &reply : r) {
            if (reply.status == 200) {
                ++withdrawn;
                continue;
            }
            EXPECT_EQ(reply.status, 409) << reply.body.toStdString();
            EXPECT_EQ(reply.json.value("detail", std::string()), "Only an open offer can be withdrawn.");
        }
        // Catches both directions: two successes, and also no success at all.
        EXPECT_EQ(withdrawn, 1);
    }
}

// Takes an offer from being made to being withdrawn, with the requests that must not make one
// tried in between, and ends with an offer that has been filled.
TEST_F(ShiftChangeRoutesTest, OffersAreMadeForLiveShiftsAndOnlyOpenOnesWithdrawn)
{
    const RotaShift shift = publish(m_ann, 48);
    const Reply made =
        api("POST", QStringLiteral("/admin/open-shifts"), m_org.token,
            Json{{"shift_id", shift.id.toStdString()}, {"note", "Cover?"}, {"offered_to_staff_ids", {m_bob, m_bob}}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json["status"], "open");
    // The same colleague was named twice in the request and is kept once.
    EXPECT_EQ(made.json["offered_to_staff_ids"], Json::array({m_bob}));
    // Nothing in the body names the recorder; the route takes it from the session.
    EXPECT_FALSE(made.json["recorded_by_office_staff_id"].get<std::string>().empty());
    const std::string offerId = made.json["id"];

    struct Case
    {
        const char *what;
        Json body;
        int status;
    };
    const RotaShift gone = publish(m_ann, 72);
    // Checked because the "cancelled shift" case below would test nothing if this had failed.
    ASSERT_TRUE(shifts().cancelPublished(m_org.owner.uid, gone.id, backend::rota::rotaNowText()));
    // The working copy is a shift with an id of its own, but only the published id can be offered,
    // so it is as unknown as "nope". A shift that exists but is cancelled is a conflict, a
    // colleague who is not on the staff breaks a rule, and an unknown key makes the request
    // malformed.
    const std::vector<Case> refused = {
        {"unknown shift", Json{{"shift_id", "nope"}}, 404},
        {"the working copy", Json{{"shift_id", shifts().copyOf(m_org.owner.uid, shift.id)->id.toStdString()}}, 404},
        {"cancelled shift", Json{{"shift_id", gone.id.toStdString()}}, 409},
        {"stranger", Json{{"shift_id", shift.id.toStdString()}, {"offered_to_staff_ids", {"someone"}}}, 422},
        {"no shift", Json{{"note", "x"}}, 422},
        {"unknown key", Json{{"shift_id", shift.id.toStdString()}, {"to", "x"}}, 400},
    };
    for (const Case &c : refused)
        EXPECT_EQ(api("POST", QStringLiteral("/admin/open-shifts"), m_org.token, c.body).status, c.status) << c.what;

    const QString list = QStringLiteral("/admin/open-shifts?status=all&shift_id=") + seg(shift.id.toStdString());
    // One offer for this shift, so the refused requests that named it left nothing behind.
    ASSERT_EQ(api("GET", list, m_org.token).json.size(), 1u);
    EXPECT_EQ(api("POST", path("/admin/open-shifts/%1/withdraw", QString::fromStdString(offerId)), m_org.token)
                  .json["status"],
              "withdrawn");
    // The same request again is a conflict, not a silent success.
    EXPECT_EQ(api("POST", path("/admin/open-shifts/%1/withdraw", QString::fromStdString(offerId)), m_org.token).status,
              409);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/open-shifts"), m_org.token).json.size(), 0u); // open ones by default
    // Withdrawing changes the status and keeps the offer, so it stays visible when every status is
    // asked for.
    EXPECT_EQ(api("GET", list, m_org.token).json[0]["status"], "withdrawn");
    // An unknown status is an error, so a misspelt filter is not mistaken for an empty list.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/open-shifts?status=gone"), m_org.token).status, 400);

    // An offer a colleague claimed in the staff app is filled: it can no longer be withdrawn.
    backend::rota::ShiftChangeStore store(m_rota->store().database());
    const std::string claimed =
        api("POST", QStringLiteral("/admin/open-shifts"), m_org.token, Json{{"shift_id", shift.id.toStdString()}})
            .json["id"];
    // Sets the status directly through the store, since no admin request fills an offer in these
    // tests.
    store.setOffer(m_org.owner.uid, QString::fromStdString(claimed), Json{{"status", "filled"}});
    EXPECT_EQ(api("POST", path("/admin/open-shifts/%1/withdraw", QString::fromStdString(claimed)), m_org.token).status,
              409);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/open-shifts?status=filled"), m_org.token).json.size(), 1u);
}

// First shows that refused cancellations change nothing, then cancels once and checks the answer,
// the published rota, the working copy and the register.
TEST_F(ShiftChangeRoutesTest, CancellingLeavesTheRotaAndItsCopyAndEntersTheRegister)
{
    const RotaShift shift = publish(m_ann, 10);
    const QString cancel = path("/admin/shifts/%1/cancel", shift.id);
    struct Case
    {
        const char *what;
        Json body;
        int status;
    };
    // Moving or shortening needs both new times, in order. "Too long" runs from 10:00 to 10:01 the
    // next day, one minute over 24 hours. A time that cannot be read is malformed and gets 400;
    // the others are readable but break a rule and get 422.
    const std::vector<Case> refused = {
        {"no kind", Json::object(), 422},
        {"unknown kind", Json{{"kind", "deleted"}}, 422},
        {"moved without times", Json{{"kind", "moved"}}, 422},
        {"end before start",
         Json{
             {"kind", "curtailed"}, {"new_starts_at", "2030-01-01T10:00:00Z"}, {"new_ends_at", "2030-01-01T09:00:00Z"}},
         422},
        {"too long",
         Json{{"kind", "moved"}, {"new_starts_at", "2030-01-01T10:00:00Z"}, {"new_ends_at", "2030-01-02T10:01:00Z"}},
         422},
        {"not a time", Json{{"kind", "moved"}, {"new_starts_at", "soon"}, {"new_ends_at", "2030-01-02T10:01:00Z"}},
         400},
    };
    for (const Case &c : refused)
        EXPECT_EQ(api("POST", cancel, m_org.token, c.body).status, c.status) << c.what;
    // All the refusals went to this one shift, so its state shows whether any of them took effect.
    EXPECT_TRUE(shifts().publishedShift(m_org.owner.uid, shift.id)->state != QLatin1String("cancelled"));

    const Reply done = api("POST", cancel, m_org.token, Json{{"kind", "cancelled"}, {"reason", "Client in hospital"}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    // The shift was published 10 hours ahead of the fixed time; the tolerance is three minutes.
    EXPECT_NEAR(done.json["notice_hours"].get<double>(), 10.0, 0.05);
    EXPECT_EQ(done.json["original_minutes"], 480);
    // An outright cancellation has no new length, so this is null and not 0. The shortening test
    // gets a number here.
    EXPECT_TRUE(done.json["revised_minutes"].is_null());
    // A general word for the office as the source; the member who did it is recorded by id in the
    // register entry checked below.
    EXPECT_EQ(done.json["recorded_by"], "admin");
    EXPECT_EQ(done.json["notified"], false);
    EXPECT_EQ(api("POST", cancel, m_org.token, Json{{"kind", "cancelled"}}).status, 409);
    // The working copy is gone, not left behind marked as cancelled.
    EXPECT_FALSE(shifts().copyOf(m_org.owner.uid, shift.id));
    EXPECT_TRUE(shifts()
                    .clientShifts(m_org.owner.uid, QString::fromStdString(m_client), shift.date, shift.date,
                                  ShiftSet::Published)
                    .isEmpty());
    // The name ends in an underscore because register is a reserved word in C++. The range goes a
    // day either side of the fixed time, and exactly one entry shows that neither the refused
    // requests nor the repeated one were registered.
    const auto register_ = shifts().cancellations(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1));
    ASSERT_EQ(register_.size(), 1);
    EXPECT_EQ(register_[0].kind, QStringLiteral("cancelled"));
    // The optional must hold an id before the next line reads through it.
    ASSERT_TRUE(register_[0].recordedByOfficeStaffId);
    EXPECT_FALSE(register_[0].recordedByOfficeStaffId->isEmpty());
    EXPECT_EQ(register_[0].reason, std::optional<QString>(QStringLiteral("Client in hospital")));
}

// Shortening uses the cancel route with the kind "curtailed": the shift stays on the rota with new
// times.
TEST_F(ShiftChangeRoutesTest, ShorteningMovesTheTimesOfTheShiftAndItsCopy)
{
    const RotaShift shift = publish(m_ann, 30);
    const QDateTime start = QDateTime::fromString(shift.startsAt, Qt::ISODateWithMs);
    // The start is sent unchanged and the end comes four hours after it, so eight hours become
    // four, or 240 minutes.
    const Reply done = api("POST", path("/admin/shifts/%1/cancel", shift.id), m_org.token,
                           Json{{"kind", "curtailed"},
                                {"new_starts_at", wire::formatInstant(start).toStdString()},
                                {"new_ends_at", wire::formatInstant(start.addSecs(4 * 3600)).toStdString()}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_EQ(done.json["revised_minutes"], 240);
    const RotaShift after = *shifts().publishedShift(m_org.owner.uid, shift.id);
    EXPECT_EQ(after.endsAt, wire::formatInstant(start.addSecs(4 * 3600)));
    EXPECT_EQ(after.netMinutes, 240);
    // The copy must move together with the published shift, or the office would go on editing the
    // old times.
    EXPECT_EQ(shifts().copyOf(m_org.owner.uid, shift.id)->endsAt, after.endsAt);
}

// Covers approval after the colleague accepted, the refusals before that, and approval where the
// office names who covers. The checks depend on order, as later lists and statuses build on
// earlier decisions.
TEST_F(ShiftChangeRoutesTest, SwapApprovalMovesTheShiftAndSettlesTheGroup)
{
    backend::rota::ShiftChangeStore store(m_rota->store().database());
    const RotaShift mine = publish(m_ann, 50);
    const QString bob = QString::fromStdString(m_bob);
    const std::string carl = resolveStaff(m_org, "emp-carl", "Carl Poe");
    // Two requests to give away the same shift, to two colleagues, share the group "g1". One is
    // accepted and the other pending, so approving the first has a sibling to settle.
    const std::string acceptedId =
        store.addSwap(m_org.owner.uid, swapOf(m_ann, m_bob, "give_away", "peer_accepted", mine.id, std::nullopt,
                                              QStringLiteral("g1")))["id"];
    const std::string siblingId = store.addSwap(m_org.owner.uid, swapOf(m_ann, carl, "give_away", "pending", mine.id,
                                                                        std::nullopt, QStringLiteral("g1")))["id"];
    // A separate shift with a pattern of its own, so that the slot id checked below does not get
    // numbered if both shifts fall on one day.
    const std::string askedId = store.addSwap(
        m_org.owner.uid, swapOf(m_ann, m_bob, "direct", "pending", publish(m_ann, 60, "pattern-2").id))["id"];

    const Reply listed = api("GET", QStringLiteral("/admin/swaps"), m_org.token);
    ASSERT_EQ(listed.json["swaps"].size(), 3u);
    EXPECT_EQ(listed.json["swaps"][0]["requester_employee_id"], m_ann);
    // The slot id is client, date and pattern joined by underscores.
    EXPECT_EQ(listed.json["swaps"][0]["shift_ref"]["slot_id"], "client-1_" + mine.date.toStdString() + "_pattern-1");
    EXPECT_EQ(listed.json["swaps"][0]["shift_ref"]["site_name"], "Rose House");

    const auto decide = [&](const std::string &id, const Json &body) {
        return api("POST", path("/admin/swaps/%1/decide", QString::fromStdString(id)), m_org.token, body);
    };
    // The colleague asked has not accepted yet, and no coverer is named.
    EXPECT_EQ(decide(askedId, Json{{"decision", "approve"}}).status, 409);
    // Any decision other than approve or reject is refused before the state of the swap comes into
    // it: this swap cannot be approved yet, but the answer is 422 and not 409.
    EXPECT_EQ(decide(askedId, Json{{"decision", "maybe"}}).status, 422);
    EXPECT_EQ(decide(askedId, Json{{"decision", "approve"}, {"coverer_staff_id", "stranger"}}).status, 422);

    const Reply approved = decide(acceptedId, Json{{"decision", "approve"}, {"response_note", "Thanks"}});
    ASSERT_EQ(approved.status, 200) << approved.body.toStdString();
    EXPECT_EQ(approved.json["status"], "approved");
    // The published shift and its working copy must both name the new worker, or the next
    // publication could bring the old one back.
    EXPECT_EQ(shifts().publishedShift(m_org.owner.uid, mine.id)->staffId, bob);
    EXPECT_EQ(shifts().copyOf(m_org.owner.uid, mine.id)->staffId, bob);
    // The shift has already changed hands, so the other request over it is closed and cannot be
    // approved as well.
    EXPECT_EQ((*store.swap(m_org.owner.uid, QString::fromStdString(siblingId)))["status"], "cancelled");
    // A decision is final: a settled swap can be neither rejected nor decided again.
    EXPECT_EQ(decide(acceptedId, Json{{"decision", "reject"}}).status, 409);
    // Rejecting does not need the colleague's acceptance, unlike approving the same request above.
    EXPECT_EQ(decide(askedId, Json{{"decision", "reject"}}).json["status"], "rejected");
    // The list shows swaps still waiting for a decision, so the approved, the rejected and the
    // cancelled one have all left it.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/swaps"), m_org.token).json["swaps"].size(), 0u);

    // Nobody asked, but the office names a coverer.
    const RotaShift later = publish(m_ann, 80);
    const std::string openId =
        store.addSwap(m_org.owner.uid, swapOf(m_ann, std::nullopt, "give_away", "pending", later.id))["id"];
    // Naming someone is what is missing here, so the same swap is approved further down once a
    // coverer is given. The refusals in between leave it undecided.
    EXPECT_EQ(decide(openId, Json{{"decision", "approve"}}).status, 409);
    EXPECT_EQ(decide(openId, Json{{"decision", "approve"}, {"coverer_staff_id", m_ann}}).status, 422); // the requester
    const Reply covered = decide(openId, Json{{"decision", "approve"}, {"coverer_staff_id", carl}});
    ASSERT_EQ(covered.status, 200) << covered.body.toStdString();
    // The named coverer becomes the target of the swap that had none.
    EXPECT_EQ(covered.json["target_employee_id"], carl);
    EXPECT_EQ(shifts().publishedShift(m_org.owner.uid, later.id)->staffId, QString::fromStdString(carl));
}

// Here two shifts change hands at once: the requester's goes to the colleague and the one offered
// in return comes back. A give-away moves only one.
TEST_F(ShiftChangeRoutesTest, DirectSwapsExchangeBothShifts)
{
    backend::rota::ShiftChangeStore store(m_rota->store().database());
    const RotaShift mine = publish(m_ann, 50), theirs = publish(m_bob, 70);
    // Seeded as already accepted, so the office can approve it without naming a coverer.
    const std::string id =
        store.addSwap(m_org.owner.uid, swapOf(m_ann, m_bob, "direct", "peer_accepted", mine.id, theirs.id))["id"];
    ASSERT_EQ(api("POST", path("/admin/swaps/%1/decide", QString::fromStdString(id)), m_org.token,
                  Json{{"decision", "approve"}})
                  .status,
              200);
    EXPECT_EQ(shifts().publishedShift(m_org.owner.uid, mine.id)->staffId, QString::fromStdString(m_bob));
    EXPECT_EQ(shifts().publishedShift(m_org.owner.uid, theirs.id)->staffId, QString::fromStdString(m_ann));
}

} // namespace TAVRIN_UNIT
} // namespace

namespace {
namespace TAVRIN_UNIT {

// Uses real ids from a second organisation. Each would be valid at home, so the refusals show that
// ids in a body are looked up only within the caller's own organisation.
TEST_F(ShiftChangeRoutesTest, IdsOfAnotherOrganisationInBodiesAreNotOurs)
{
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string theirStaff = resolveStaff(other, "emp-x");
    const RotaShift shift = publish(m_ann, 48);
    // Their session names our shift and our staff; we name their staff.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/open-shifts"), other.token, Json{{"shift_id", shift.id.toStdString()}})
                  .status,
              404);
    // The same answer as for a staff id that does not exist at all, so it does not reveal that the
    // id belongs elsewhere.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/open-shifts"), m_org.token,
                  Json{{"shift_id", shift.id.toStdString()}, {"offered_to_staff_ids", {theirStaff}}})
                  .status,
              422);
    backend::rota::ShiftChangeStore store(m_rota->store().database());
    const std::string swapId =
        store.addSwap(m_org.owner.uid, swapOf(m_ann, std::nullopt, "give_away", "pending", shift.id))["id"];
    // The swap has no target and needs a coverer, so only the foreign id stands in the way of
    // approval.
    EXPECT_EQ(api("POST", path("/admin/swaps/%1/decide", QString::fromStdString(swapId)), m_org.token,
                  Json{{"decision", "approve"}, {"coverer_staff_id", theirStaff}})
                  .status,
              422);
    // The period starts with the shift and is left open, which is allowed; the worker named is the
    // only thing wrong.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/shifts/%1/awake-periods").arg(seg(shift.id.toStdString())),
                  m_org.token, Json{{"staff_id", theirStaff}, {"started_at", shift.startsAt.toStdString()}})
                  .status,
              422);
    // Nothing moved behind the refusals.
    EXPECT_EQ(shifts().publishedShift(m_org.owner.uid, shift.id)->staffId, QString::fromStdString(m_ann));
    // Every status is asked for, so no offer of any kind came out of the refused requests.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/open-shifts?status=all"), m_org.token).json.size(), 0u);
    // The swap is still undecided, so the failed approval did not use it up.
    EXPECT_EQ((*store.swap(m_org.owner.uid, QString::fromStdString(swapId)))["status"], "pending");
}

} // namespace TAVRIN_UNIT
} // namespace
