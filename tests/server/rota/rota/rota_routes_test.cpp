// Each client's rota over loopback: the copy saved and read back with times from the pattern on the UK
// clock, one bad item refusing the whole save, publishing (kept, new and dropped shifts, the offer ledger
// and the cancellation register), the notice check and preview, and the 48-hour average check.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/services/core/uk_wall_clock.h"
#include "server/rota/rota/rota_shift_store.h"

#include <QDateTime>

#include <set>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::RotaShiftStore;
using rotatest::Json;
using rotatest::Reply;

// Each test starts with two clients, two workers and one pattern in a single organisation, and
// drives the routes through the helpers below. The usual order is save, then read or check, then
// publish, since a publish works on the copy last saved. The second client gives a test a rota
// that the first one's saves must not touch.
class RotaRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because the calls after it use m_org.
        RotaRoutesFixture::SetUp();
        client = resolveClient(m_org, "client-1", "Rose House");
        otherClient = resolveClient(m_org, "client-2", "Oak Lodge");
        ann = resolveStaff(m_org, "emp-1", "Ann Lee");
        bo = resolveStaff(m_org, "emp-2", "Bo Ray");
        // Eight hours, so 480 minutes: the limit for a break on this pattern and the length
        // expected in the cancellation register both follow from these two times.
        early = pattern("Early", "08:00", "16:00");
    }

    // Creates the pattern through the API and returns its id. The status is tested with EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value, so a failed
    // creation is reported but the test runs on.
    std::string pattern(const char *name, const char *start, const char *end, const char *type = "standard")
    {
        const Reply r = api(
            "POST", QStringLiteral("/admin/shift-patterns"), m_org.token,
            Json{{"name", name}, {"start_time", start}, {"end_time", end}, {"color_value", 1}, {"shift_type", type}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // Builds one shift as the save route takes it. Role and notes go as explicit nulls, and no
    // shift_type is sent, so the type comes from the pattern unless a test adds the key.
    static Json item(const std::string &date, const std::string &patternId, const std::string &staff,
                     qint64 breakMinutes = 0)
    {
        return Json{{"date", date},     {"shift_pattern_id", patternId}, {"staff_id", staff}, {"role", nullptr},
                    {"notes", nullptr}, {"break_minutes", breakMinutes}};
    }

    // The suffix goes between the client id and the query, so one helper reaches the rota itself
    // as well as "/publish", "/notice-check" and "/wtr-check" for the same range.
    QString rotaPath(const std::string &site, const std::string &from, const std::string &to, const char *suffix = "")
    {
        return QStringLiteral("/admin/rota/") + seg(site) + QString::fromLatin1(suffix) + QStringLiteral("?from_date=")
               + QString::fromStdString(from) + QStringLiteral("&to_date=") + QString::fromStdString(to);
    }

    // Replaces the working copy of the range with the given items: a shift left out is gone from
    // the copy, though not yet from the published rota. The reply is returned unchecked because
    // several tests send saves that must be refused.
    Reply save(const std::string &site, const std::string &from, const std::string &to, const Json &items)
    {
        return api("PUT", rotaPath(site, from, to), m_org.token, Json{{"shifts", items}});
    }

    // Reads the working copy when draft is true and the published rota when it is false. The
    // published reading also contains cancelled shifts, so a caller that counts rows has to allow
    // for them.
    Json read(const std::string &site, const std::string &from, const std::string &to, bool draft)
    {
        const Reply r = api(
            "GET", rotaPath(site, from, to) + (draft ? QStringLiteral("&draft=true") : QStringLiteral("&draft=false")),
            m_org.token);
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json;
    }

    // Sends an empty object, since the shifts to publish are those already saved for the range.
    // The counts in the answer are what the tests compare.
    Json publish(const std::string &site, const std::string &from, const std::string &to)
    {
        const Reply r = api("POST", rotaPath(site, from, to, "/publish"), m_org.token, Json::object());
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json;
    }

    // Days are counted from the fixture's fixed clock, not the real date, so notice hours come out
    // the same on each run.
    static std::string dayAfterToday(int days) { return rotatest::fixedDay(days).toStdString(); }

    std::string client, otherClient, ann, bo, early;
};

TEST_F(RotaRoutesTest, TheCopyIsSavedByRangeWithTimesFromThePatternAndOneBadItemRefusesAll)
{
    // The end is earlier in the day than the start, so the shift runs into the next date: 20:00 on
    // 1 July to 08:00 on 2 July, which is 07:00 UTC in summer time.
    const std::string night = pattern("Night", "20:00", "08:00", "waking_night");
    ASSERT_EQ(save(client, "2025-07-01", "2025-07-02",
                   Json::array({item("2025-07-01", early, ann, 30), item("2025-07-01", night, bo)}))
                  .status,
              200);
    // The item's own type wins over the "standard" of its pattern, as the read of the other client
    // shows further down.
    Json otherItem = item("2025-07-01", early, bo);
    otherItem["shift_type"] = "sleep_in";
    ASSERT_EQ(save(otherClient, "2025-07-01", "2025-07-01", Json::array({otherItem})).status, 200);

    // The rows are checked by position, with the early shift expected before the night. This
    // reading is also kept whole as the reference for the refusals below.
    const Json copy = read(client, "2025-07-01", "2025-07-02", true);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0]["start_time"], "08:00");
    EXPECT_EQ(copy[0]["starts_at"], "2025-07-01T07:00:00.000Z") << "08:00 in UK summer time";
    EXPECT_EQ(copy[0]["break_minutes"], 30);
    EXPECT_EQ(copy[0]["shift_type"], "standard");
    EXPECT_TRUE(copy[0]["published_at"].is_null());
    EXPECT_EQ(copy[1]["ends_at"], "2025-07-02T07:00:00.000Z") << "a night ends the next morning";
    EXPECT_EQ(copy[1]["shift_type"], "waking_night");
    EXPECT_EQ(read(otherClient, "2025-07-01", "2025-07-01", true)[0]["shift_type"], "sleep_in");
    EXPECT_EQ(read(client, "2025-07-01", "2025-07-02", false), Json::array()) << "nothing published yet";

    struct Case
    {
        const char *what;
        Json bad;
        int status;
        std::string detail;
    };
    // These two items start out valid and get a single fault each, so the refusal can only come
    // from the type or the extra key.
    Json unknownType = item("2025-07-02", early, ann);
    unknownType["shift_type"] = "nap";
    Json extra = item("2025-07-02", early, ann);
    extra["colour"] = "red";
    // Status 422 goes with a well-formed item whose value doesn't fit, and 400 with an item of the
    // wrong shape. The break cases sit just past each limit: -1 and 1441 around 0 to 1440, and 481
    // against the 480 minutes of the early pattern.
    const std::vector<Case> cases = {
        {"date outside", item("2025-07-03", early, ann), 422,
         "Shift 2: 2025-07-03 is outside the range 2025-07-01 to 2025-07-02."},
        {"unknown pattern", item("2025-07-02", "nope", ann), 422,
         "Shift 2: shift pattern \"nope\" is not one of this organisation's."},
        {"unknown staff", item("2025-07-02", early, "nobody"), 422,
         "Shift 2: staff member \"nobody\" is not one of this organisation's."},
        {"break too long", item("2025-07-02", early, ann, 1441), 422,
         "Shift 2: a break of 1441 minutes is outside 0 to 1440 minutes."},
        {"break longer than the shift", item("2025-07-02", early, ann, 481), 422,
         "Shift 2: a break of 481 minutes is longer than the shift's 480 minutes."},
        {"negative break", item("2025-07-02", early, ann, -1), 422,
         "Shift 2: a break of -1 minutes is outside 0 to 1440 minutes."},
        {"unknown shift type", unknownType, 422, "Shift 2: \"nap\" is not a known shift type."},
        {"unknown key", extra, 400, "Shift 2: Unknown field \"colour\"."},
        {"not an object", Json("x"), 400, "Shift 2: each shift must be an object."},
    };
    for (const Case &c : cases) {
        // The bad item is sent second, which is why the messages say "Shift 2". The valid first
        // item gives the early shift to Bo where the saved copy has Ann, so a save that stopped
        // halfway would show in the comparison after the loop.
        const Reply r = save(client, "2025-07-01", "2025-07-02", Json::array({item("2025-07-01", early, bo), c.bad}));
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.json.value("detail", std::string()), c.detail) << c.what;
    }
    EXPECT_EQ(read(client, "2025-07-01", "2025-07-02", true), copy) << "nothing changed behind a refusal";

    // A break as long as the shift is allowed; the range itself is checked.
    EXPECT_EQ(save(client, "2025-07-02", "2025-07-02", Json::array({item("2025-07-02", early, ann, 480)})).status, 200);
    // A range that ends before it starts is refused even with no shifts in it.
    EXPECT_EQ(save(client, "2025-07-02", "2025-07-01", Json::array()).status, 400);
    // This range covers 367 days counting both ends, and is refused for its length although the
    // list is empty.
    EXPECT_EQ(save(client, "2025-01-01", "2026-01-02", Json::array()).status, 400);
    // The list must be an array; a string in its place is refused as malformed.
    EXPECT_EQ(api("PUT", rotaPath(client, "2025-07-01", "2025-07-01"), m_org.token, Json{{"shifts", "all"}}).status,
              400);
    EXPECT_EQ(save("not-a-client", "2025-07-01", "2025-07-01", Json::array()).status, 404);
    // An empty list empties the range.
    EXPECT_EQ(save(otherClient, "2025-07-01", "2025-07-01", Json::array()).status, 200);
    EXPECT_EQ(read(otherClient, "2025-07-01", "2025-07-01", true), Json::array());
}

TEST_F(RotaRoutesTest, PublishingKeepsShiftsStillThereOffersNewOnesAndRegistersDroppedOnes)
{
    // Twenty days ahead keeps the shifts unstarted, so a publish may take them off, and well
    // beyond the week of notice that the offers are tested against.
    const std::string day = dayAfterToday(20);
    ASSERT_EQ(save(client, day, day, Json::array({item(day, early, ann), item(day, early, bo)})).status, 200);
    const Json first = publish(client, day, day);
    EXPECT_EQ(first["published_count"], 2);
    EXPECT_EQ(first["new_count"], 2);
    EXPECT_EQ(first["evidence_missing_count"], 0);
    EXPECT_EQ(first["evidence_complete"], true);
    const Json live = read(client, day, day, false);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_FALSE(live[0]["published_at"].is_null());
    EXPECT_EQ(read(client, day, day, true)[0]["published_at"], live[0]["published_at"]) << "the copy carries it";

    // Ann stays, Bo is taken off, a second Ann-less slot goes to a new pattern.
    const std::string late = pattern("Late", "14:00", "22:00");
    // Bo moves from the early to the late pattern on the same day. A match needs the same pattern,
    // so his late shift is new and his early one is left over and cancelled, while Ann's is kept:
    // one of each.
    ASSERT_EQ(save(client, day, day, Json::array({item(day, early, ann), item(day, late, bo)})).status, 200);
    const Json second = publish(client, day, day);
    EXPECT_EQ(second["kept_count"], 1);
    EXPECT_EQ(second["new_count"], 1);
    EXPECT_EQ(second["cancelled_count"], 1);
    EXPECT_EQ(second["published_count"], 2);
    // Three rows although two shifts are published, because the cancelled one is still returned
    // with its state changed.
    const Json after = read(client, day, day, false);
    ASSERT_EQ(after.size(), 3u);
    Json annRow, droppedRow;
    // Bo now has two rows, so the dropped shift is found by its state and Ann's by her worker id.
    for (const Json &row : after) {
        if (row["staff_id"] == ann)
            annRow = row;
        if (row["state"] == "cancelled")
            droppedRow = row;
    }
    // Both first shifts start at the same time, so the test looks up Ann's row and doesn't rely on
    // which came first.
    const Json annBefore = live[0]["staff_id"] == ann ? live[0] : live[1];
    EXPECT_EQ(annRow["id"], annBefore["id"]);
    EXPECT_EQ(annRow["published_at"], annBefore["published_at"]);
    EXPECT_EQ(droppedRow["staff_id"], bo);
    EXPECT_EQ(droppedRow["shift_pattern_id"], early);

    // A store on the fixture's own database reads the offer ledger and the register directly, past
    // the routes that wrote them.
    RotaShiftStore store(m_rota->store().database());
    // The window is yesterday to tomorrow although the shifts are twenty days away: it selects
    // offers by when they were recorded, not by shift date.
    const auto offers = store.offers(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1));
    // Two offers come from the first publish and one from Bo's late shift in the second. Ann's
    // kept shift adds none, so publishing again doesn't offer a worker the same shift twice.
    ASSERT_EQ(offers.size(), 3);
    for (const auto &offer : offers) {
        EXPECT_FALSE(offer.delivered);
        EXPECT_EQ(offer.payloadHash.size(), 64);
        EXPECT_TRUE(offer.metThreshold) << "20 days is more than a week's notice";
        // The bound is 19 days, not 20, because the early shift starts at an earlier hour than the
        // clock's time of day and so falls some hours short of 480.
        EXPECT_GT(offer.noticeHours, 19 * 24.0);
    }
    const auto register_ = store.cancellations(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1));
    ASSERT_EQ(register_.size(), 1);
    EXPECT_EQ(register_[0].shiftId.toStdString(), droppedRow["id"]);
    // The early pattern runs from 08:00 to 16:00 and the item had no break, which gives 480
    // minutes.
    EXPECT_EQ(register_[0].originalMinutes, 480);
    EXPECT_FALSE(register_[0].recordedByOfficeStaffId->isEmpty());

    // A cancelled shift stays out: its copy went with it, so publishing the copy again does not revive it.
    const std::string annId = annRow["id"];
    // Ann's shift is cancelled through the store here, not by a publish, so the publish that
    // follows must cope with a change made outside it. Only Bo's late shift is then left to count
    // as published.
    ASSERT_TRUE(store.cancelPublished(m_org.owner.uid, QString::fromStdString(annId),
                                      QStringLiteral("2025-01-01T00:00:00.000Z")));
    const Json third = publish(client, day, day);
    EXPECT_EQ(third["new_count"], 0);
    EXPECT_EQ(third["published_count"], 1);
    for (const Json &row : read(client, day, day, true))
        EXPECT_NE(row["staff_id"], ann);
}

TEST_F(RotaRoutesTest, TheNoticeCheckAndPreviewBandShiftsByTheThresholds)
{
    // A shift ten hours from now, on the UK clock.
    const UkWallClock soon = ukWallClockOf(rotatest::fixedNow().addSecs(10 * 3600 + 120));
    const QString start =
        QStringLiteral("%1:%2").arg(soon.hour, 2, 10, QLatin1Char('0')).arg(soon.minute, 2, 10, QLatin1Char('0'));
    // The modulo keeps the end a valid time when the start falls in the last hour of the day:
    // 23:02 gives 00:02, not 24:02.
    const QString end = QStringLiteral("%1:%2")
                            .arg((soon.hour + 1) % 24, 2, 10, QLatin1Char('0'))
                            .arg(soon.minute, 2, 10, QLatin1Char('0'));
    const std::string now10 = pattern("Soon", start.toLatin1().constData(), end.toLatin1().constData());
    // The date is taken from the UK clock along with the time, since ten hours from now may
    // already be the next day there.
    const std::string soonDay = soon.date().toString(Qt::ISODate).toStdString();
    const std::string later = dayAfterToday(6), far = dayAfterToday(30);
    const std::string from = rotatest::fixedDay().toStdString();
    // The three shifts have about 10 h, 140 h and 716 h of notice, spread so that changing the
    // thresholds moves them between bands.
    ASSERT_EQ(
        save(client, from, far, Json::array({item(soonDay, now10, ann), item(later, early, bo), item(far, early, ann)}))
            .status,
        200);

    // With the default threshold of 168 h the first two shifts are breaches. The one thirty days
    // away falls in no band and is left out of the list, hence two rows for three shifts.
    Reply check = api("GET", rotaPath(client, from, far, "/notice-check"), m_org.token);
    ASSERT_EQ(check.status, 200);
    EXPECT_EQ(check.json["notice_threshold_hours"], 168);
    EXPECT_EQ(check.json["breach_count"], 2) << "10 h and 6 days are below a week";
    EXPECT_EQ(check.json["warning_count"], 0);
    ASSERT_EQ(check.json["shifts"].size(), 2u);
    EXPECT_EQ(check.json["shifts"][0]["band"], "red");
    EXPECT_NEAR(check.json["shifts"][0]["notice_hours"].get<double>(), 10.0, 0.1);

    // With red below 72 h and amber below 1000 h, only the 10 h shift stays red, while those at
    // about 140 h and 716 h turn amber: one breach and two warnings.
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/compliance/settings"), m_org.token,
                  Json{{"notice_threshold_hours", 72}, {"notice_amber_threshold_hours", 1000}})
                  .status,
              200);
    check = api("GET", rotaPath(client, from, far, "/notice-check"), m_org.token);
    EXPECT_EQ(check.json["breach_count"], 1);
    EXPECT_EQ(check.json["warning_count"], 2);
    EXPECT_EQ(check.json["notice_amber_threshold_hours"], 1000);

    // Once published, nothing is newly offered.
    publish(client, from, far);
    EXPECT_EQ(api("GET", rotaPath(client, from, far, "/notice-check"), m_org.token).json["shifts"], Json::array());

    // Proposals are judged without being saved to the rota. The ref is the caller's own text and
    // comes back unchanged, which lets the caller pair each answer with its proposal.
    const Json proposals = Json::array({Json{{"ref", "client-1_" + soonDay + "_" + now10},
                                             {"date", soonDay},
                                             {"shift_pattern_id", now10},
                                             {"staff_id", bo}},
                                        Json{{"ref", "client-1_" + far + "_" + early + "_1"},
                                             {"date", far},
                                             {"shift_pattern_id", early},
                                             {"staff_id", bo}}});
    const Reply preview = api("POST", QStringLiteral("/admin/rota/") + seg(client) + QStringLiteral("/notice-preview"),
                              m_org.token, Json{{"shifts", proposals}});
    ASSERT_EQ(preview.status, 200) << preview.body.toStdString();
    ASSERT_EQ(preview.json["shifts"].size(), 2u);
    EXPECT_EQ(preview.json["shifts"][0]["ref"], proposals[0]["ref"]);
    EXPECT_EQ(preview.json["shifts"][0]["band"], "red");
    EXPECT_EQ(preview.json["shifts"][1]["ref"], proposals[1]["ref"]);
    EXPECT_EQ(preview.json["shifts"][1]["band"], "amber");
    EXPECT_EQ(preview.json["breach_count"], 1);
    EXPECT_FALSE(preview.json["defaults_basis"].get<std::string>().empty());
    // Only the second proposal is spoiled, so a single unknown id is enough to refuse the whole
    // preview.
    for (const char *key : {"shift_pattern_id", "staff_id"}) {
        Json bad = proposals;
        bad[1][key] = "unknown";
        EXPECT_EQ(api("POST", QStringLiteral("/admin/rota/") + seg(client) + QStringLiteral("/notice-preview"),
                      m_org.token, Json{{"shifts", bad}})
                      .status,
                  422)
            << key;
    }
}

TEST_F(RotaRoutesTest, TheWorkingTimeCheckAveragesPublishedHoursOverTheReferencePeriod)
{
    // 17 weeks to Sunday 2 March 2025: Ann works five 12-hour days a week (60 h), Bo five 8-hour days (40 h).
    const std::string day12 = pattern("Long", "08:00", "20:00");
    const QDate end(2025, 3, 2);
    // Seventeen weeks are 119 days, and both ends count, so the start lies 118 days back, on
    // Monday 4 November 2024.
    const QDate start = end.addDays(1 - 7 * 17);
    Json items = Json::array();
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        // Qt numbers the days from Monday as 1 to Sunday as 7, so this skips the weekend and
        // leaves five shifts a week for each worker.
        if (d.dayOfWeek() > 5)
            continue;
        const std::string text = d.toString(Qt::ISODate).toStdString();
        items.push_back(item(text, day12, ann));
        items.push_back(item(text, early, bo));
    }
    const std::string from = start.toString(Qt::ISODate).toStdString(), to = end.toString(Qt::ISODate).toStdString();
    ASSERT_EQ(save(client, from, to, items).status, 200);
    publish(client, from, to);

    // Only the last week is asked for, yet the averages come out at the full 60 h and 40 h,
    // because the check reaches back over the whole reference period. One week alone, spread over
    // 17, would give Ann about 3.5 h.
    Reply check = api("GET", rotaPath(client, "2025-02-24", to, "/wtr-check"), m_org.token);
    ASSERT_EQ(check.status, 200) << check.body.toStdString();
    EXPECT_EQ(check.json["reference_period_weeks"], 17);
    EXPECT_EQ(check.json["breach_count"], 1);
    ASSERT_EQ(check.json["staff"].size(), 2u);
    for (const Json &row : check.json["staff"]) {
        const bool isAnn = row["staff_id"] == ann;
        // The copy and the published rota are the same at this point, so the current and the
        // projected average must agree.
        EXPECT_DOUBLE_EQ(row["current_average_weekly_hours"].get<double>(), isAnn ? 60.0 : 40.0);
        EXPECT_DOUBLE_EQ(row["projected_average_weekly_hours"].get<double>(), isAnn ? 60.0 : 40.0);
        EXPECT_EQ(row["projected_breach"], isAnn);
        EXPECT_EQ(row["opted_out"], false);
        EXPECT_EQ(row["full_name"], isAnn ? "Ann Lee" : "Bo Ray");
    }

    // Ann's last week emptied in the copy: the projection drops to 16 weeks of 60 h over 17.
    Json lastWeek = Json::array();
    // Bo's five shifts are saved again because the save replaces the week; without them he would
    // drop out of the copy too.
    for (QDate d = QDate(2025, 2, 24); d <= end; d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            lastWeek.push_back(item(d.toString(Qt::ISODate).toStdString(), early, bo));
    ASSERT_EQ(save(client, "2025-02-24", to, lastWeek).status, 200);
    check = api("GET", rotaPath(client, "2025-02-24", to, "/wtr-check"), m_org.token);
    // Ann's projection would still be 960 h over 17 weeks, about 56.5 h, but with no shift in the
    // copy of this range she is neither listed nor counted as a breach.
    ASSERT_EQ(check.json["staff"].size(), 1u) << "only workers of the copy are assessed";
    EXPECT_EQ(check.json["breach_count"], 0);

    // A night across the autumn clock change is 13 hours on the UK clock.
    const std::string night = pattern("Night", "20:00", "08:00");
    // The shift runs from 19:00 UTC on 25 October to 08:00 UTC on the 26th, as the clocks go back
    // in between. 13 / 17 is 0.7647, reported as 0.76. It is saved but not published, so it counts
    // in the projection while the current average stays 0.
    ASSERT_EQ(save(otherClient, "2025-10-25", "2025-10-25", Json::array({item("2025-10-25", night, bo)})).status, 200);
    check = api("GET", rotaPath(otherClient, "2025-10-25", "2025-10-25", "/wtr-check"), m_org.token);
    EXPECT_DOUBLE_EQ(check.json["staff"][0]["projected_average_weekly_hours"].get<double>(), 0.76)
        << "13 h over 17 weeks";
    EXPECT_DOUBLE_EQ(check.json["staff"][0]["current_average_weekly_hours"].get<double>(), 0.0);
}

// The published rota saved live after its copy drifted: shifts still on the rota keep their ids and
// write no register entry, and a shift leave released is filled in place.
TEST_F(RotaRoutesTest, ALiveSaveKeepsThePublishedShiftsItShowsAndFillsReleasedOnes)
{
    const std::string cy = resolveStaff(m_org, "emp-3", "Cy Moss");
    const QString monday = rotatest::fixedDay(5), friday = rotatest::fixedDay(9);
    const std::string from = monday.toStdString(), to = friday.toStdString();
    // Each day adds Ann's shift and then Bo's, so two neighbouring entries make one day; the
    // shortened copy further down depends on this order.
    Json week = Json::array();
    for (int d = 5; d <= 9; ++d) {
        week.push_back(item(dayAfterToday(d), early, ann));
        week.push_back(item(dayAfterToday(d), early, bo));
    }
    ASSERT_EQ(save(client, from, to, week).status, 200);
    ASSERT_EQ(publish(client, from, to)["new_count"], 10);
    // The ids of the ten published shifts are kept to prove at the end that none was replaced by a
    // new row.
    std::set<std::string> idsBefore;
    for (const Json &row : read(client, from, to, false))
        idsBefore.insert(row["id"].get<std::string>());

    // The working copy loses Thursday and Friday; leave over Tuesday releases Ann's shift on it.
    Json mondayToWednesday = Json::array();
    // The first six entries are three days of two workers.
    for (int i = 0; i < 6; ++i)
        mondayToWednesday.push_back(week[static_cast<size_t>(i)]);
    // This is saved but not published, so the copy holds six shifts while the published rota still
    // has all ten.
    ASSERT_EQ(save(client, from, to, mondayToWednesday).status, 200);
    const std::string tuesday = dayAfterToday(6);
    // The leave covers a single day on which Ann has one shift, so exactly one shift can be
    // released.
    const Reply leave = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                            Json{{"staff_id", ann},
                                 {"start_date", tuesday},
                                 {"end_date", tuesday},
                                 {"leave_type", "annual"},
                                 {"paid_days", 1},
                                 {"note", "Away"}});
    ASSERT_EQ(leave.status, 201) << leave.body.toStdString();
    // The request alone is not enough here: the answer to the approval is what names the released
    // shift.
    const Reply decided =
        api("POST", QStringLiteral("/admin/leave/") + seg(leave.json["id"]) + QStringLiteral("/decide"), m_org.token,
            Json{{"decision", "approve"}});
    ASSERT_EQ(decided.status, 200) << decided.body.toStdString();
    ASSERT_EQ(decided.json["released_shifts"].size(), 1u);

    // Live save: what the published rota shows, with the open slot given to Cy.
    Json shown = Json::array();
    std::string releasedId;
    // The released shift shows up in the published rota with no worker. Giving its day and pattern
    // to Cy makes a copy that fits no shift of his own, so the publish has to use the open one.
    for (const Json &row : read(client, from, to, false)) {
        if (row["staff_id"].is_null()) {
            releasedId = row["id"];
            shown.push_back(item(row["date"], row["shift_pattern_id"], cy));
        } else {
            shown.push_back(item(row["date"], row["shift_pattern_id"], row["staff_id"]));
        }
    }
    ASSERT_FALSE(releasedId.empty());
    // The last two days return to the copy here after having been dropped from it, so their
    // published shifts must be found again by day, pattern and worker.
    ASSERT_EQ(save(client, from, to, shown).status, 200);
    const Reply check = api("GET", rotaPath(client, from, to, "/notice-check"), m_org.token);
    ASSERT_EQ(check.status, 200) << check.body.toStdString();
    EXPECT_EQ(check.json["taken_off"], Json::array());
    EXPECT_EQ(check.json["taken_off_count"], 0);

    RotaShiftStore store(m_rota->store().database());
    // The first publish has already written offers for these shifts, so the ledger is read before
    // the second one and the difference compared, not the total.
    const auto offersBefore = store.offers(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1));
    const Json answer = publish(client, from, to);
    // The filled shift counts as kept, not new, although its new worker does get an offer. That is
    // why ten are kept and none is new while the ledger grows by one.
    EXPECT_EQ(answer["cancelled_count"], 0);
    EXPECT_EQ(answer["new_count"], 0);
    EXPECT_EQ(answer["kept_count"], 10);
    EXPECT_TRUE(store.cancellations(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1)).isEmpty())
        << "no shift was taken off";
    const auto offersAfter = store.offers(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1));
    ASSERT_EQ(offersAfter.size(), offersBefore.size() + 1) << "one offer: the released shift, to Cy";
    // This relies on the store returning the newest offer last.
    EXPECT_EQ(offersAfter.back().shiftId.toStdString(), releasedId);
    EXPECT_EQ(offersAfter.back().staffId.toStdString(), cy);
    std::set<std::string> idsAfter;
    for (const Json &row : read(client, from, to, false)) {
        idsAfter.insert(row["id"].get<std::string>());
        EXPECT_EQ(row["state"], "scheduled");
        if (row["id"] == releasedId) {
            EXPECT_EQ(row["staff_id"], cy);
        }
    }
    EXPECT_EQ(idsAfter, idsBefore) << "published ids unchanged";

    // Publishing the same again changes nothing: every copy shift is linked now.
    const Json again = publish(client, from, to);
    EXPECT_EQ(again["kept_count"], 10);
    EXPECT_EQ(store.offers(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1)).size(), offersAfter.size());
}

// A draft dropping shifts: those not started are taken off (named in the notice check beforehand, with
// worker and notice), a started one stays.
TEST_F(RotaRoutesTest, APublishTakesOffOnlyTheDroppedShiftsNotStartedAndTheCheckNamesThem)
{
    const std::string today = dayAfterToday(0), tomorrow = dayAfterToday(1), dayAfter = dayAfterToday(2);
    // Four shifts are published: Ann today and tomorrow, Bo tomorrow and the day after. The draft
    // that follows keeps one, leaving three to be either taken off or left standing.
    ASSERT_EQ(save(otherClient, today, dayAfter,
                   Json::array({item(today, early, ann), item(tomorrow, early, ann), item(tomorrow, early, bo),
                                item(dayAfter, early, bo)}))
                  .status,
              200);
    publish(otherClient, today, dayAfter);
    // The draft keeps only Bo's shift tomorrow; Ann's shift today started at 08:00.
    ASSERT_EQ(save(otherClient, today, dayAfter, Json::array({item(tomorrow, early, bo)})).status, 200);

    const Reply check = api("GET", rotaPath(otherClient, today, dayAfter, "/notice-check"), m_org.token);
    ASSERT_EQ(check.status, 200) << check.body.toStdString();
    EXPECT_EQ(check.json["taken_off_count"], 2);
    // This refers into the reply, which stays unchanged until the end of the test; its shift ids
    // are compared with the register after the publish.
    const Json &takenOff = check.json["taken_off"];
    ASSERT_EQ(takenOff.size(), 2u);
    struct Expected
    {
        std::string staff, name, date;
        double notice;
    };
    // 08:00 UK summer time is 07:00 UTC; the clock reads 11:00 UTC today.
    const std::vector<Expected> expected = {{ann, "Ann Lee", tomorrow, 20.0}, {bo, "Bo Ray", dayAfter, 44.0}};
    // Rows are compared by position, so the expected order, earliest shift first, must hold both
    // in the check here and in the register further down.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(takenOff[i]["staff_id"], expected[i].staff) << i;
        EXPECT_EQ(takenOff[i]["staff_name"], expected[i].name) << i;
        EXPECT_EQ(takenOff[i]["date"], expected[i].date) << i;
        EXPECT_EQ(takenOff[i]["shift_pattern_name"], "Early") << i;
        EXPECT_NEAR(takenOff[i]["notice_hours"].get<double>(), expected[i].notice, 0.1) << i;
    }
    // Ann's shift today began four hours before the clock's time, so it is listed apart and not
    // among those to be taken off.
    ASSERT_EQ(check.json["staying_started"].size(), 1u);
    EXPECT_EQ(check.json["staying_started"][0]["staff_id"], ann);
    EXPECT_EQ(check.json["staying_started"][0]["date"], today);

    // Two are cancelled, not three: the answer has to agree with what the check announced before
    // the publish.
    const Json answer = publish(otherClient, today, dayAfter);
    EXPECT_EQ(answer["cancelled_count"], 2);
    RotaShiftStore store(m_rota->store().database());
    const auto entries = store.cancellations(m_org.owner.uid, rotatest::fixedDay(-1), rotatest::fixedDay(1));
    ASSERT_EQ(entries.size(), 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Qt containers are indexed with a signed type, hence the cast from the loop's size_t.
        const auto &entry = entries[static_cast<qsizetype>(i)];
        EXPECT_EQ(entry.staffId.toStdString(), expected[i].staff) << i;
        // The register must name the very shifts the check listed, not merely the same number of
        // them.
        EXPECT_EQ(entry.shiftId.toStdString(), takenOff[i]["shift_id"]) << i;
        EXPECT_NEAR(entry.noticeHours, expected[i].notice, 0.1) << i;
    }
    // Starts as false so that the test also fails if Ann's row for today is missing altogether,
    // not only if its state has changed.
    bool startedStays = false;
    for (const Json &row : read(otherClient, today, dayAfter, false))
        if (row["date"] == today && row["staff_id"] == ann)
            startedStays = row["state"] == "scheduled";
    EXPECT_TRUE(startedStays) << "a shift that has started is never taken off by a publish";
}

// A person on a saved rota is not deleted from under it: the bulk deletes keep them and say why.
TEST_F(RotaRoutesTest, PeopleOnARotaAreKeptByTheBulkDeletes)
{
    const std::string day = dayAfterToday(9);
    // The rota is saved but not published, so a working copy alone must be enough to keep Ann and
    // the client. Bo and the other client are on no rota and serve as the contrast.
    ASSERT_EQ(save(client, day, day, Json::array({item(day, early, ann)})).status, 200);

    // The request succeeds as a whole while each person gets their own result, in the order sent:
    // Ann is blocked and Bo, named after her, is still deleted.
    const Reply staff = api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token,
                            Json{{"staff_ids", Json::array({ann, bo})}});
    ASSERT_EQ(staff.status, 200) << staff.body.toStdString();
    EXPECT_EQ(staff.json["results"][0]["status"], "blocked");
    EXPECT_EQ(staff.json["results"][0]["error"], "Kept: rota shifts on this server still refer to them.");
    EXPECT_EQ(staff.json["results"][1]["status"], "deleted");

    // Clients follow the same rule as staff: the one with the saved shift is kept with the same
    // message, and the one without is deleted.
    const Reply clients = api("POST", QStringLiteral("/admin/clients/bulk-delete"), m_org.token,
                              Json{{"site_ids", Json::array({client, otherClient})}});
    ASSERT_EQ(clients.status, 200) << clients.body.toStdString();
    EXPECT_EQ(clients.json["results"][0]["status"], "blocked");
    EXPECT_EQ(clients.json["results"][0]["error"], "Kept: rota shifts on this server still refer to them.");
    EXPECT_EQ(clients.json["results"][1]["status"], "deleted");
}

} // namespace TAVRIN_UNIT
} // namespace
