// Check-ins and the accounting connection over loopback: the verdicts fixed when a check is recorded
// (client area, branch area with its default radius, no fix, no area, switched off, enforced, tolerances,
// hours worked), the two lists and their bounds, and the connection that cannot be made here: the refused
// sign-in, the kept staff links, the unmapped staff, the export refused while nothing is connected, and
// the wages journal built from pay records alone.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/timesheets/checkin_routes.h"
#include "server/rota/timesheets/timesheet_store.h"
#include "server/rota/timesheets/wages_journal.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <map>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// The fixture gives each test two clients that differ in whether they have a position of their
// own, and one staff member. Settings and lists go through the HTTP routes, while shifts, checks
// and pay records are written straight to the stores. That way a test can pick the instant of a
// check and the UK day of a shift freely.
class CheckinAccountingRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, since the calls below already use its organisation
        // token and its server.
        RotaRoutesFixture::SetUp();
        // Rose House has its own check-in circle; Elm Court only its site's position.
        m_rose = client("client-1", "Rose House",
                        Json{{"latitude", 53.4808}, {"longitude", -2.2426}, {"geofence_radius_meters", 100}});
        // The extra fields must be an object even when there are none, because merging a null into
        // the row would throw.
        m_elm = client("client-2", "Elm Court", Json::object());
        m_ann = resolveStaff(m_org, "emp-a", "Ann Lee");
    }

    // This is the database the server itself uses, so rows written here by SQL or through a store
    // are what the routes read back.
    backend::SqlDatabase &db() { return m_rota->store().database(); }

    // Resolves one client through the admin route and returns its site_id, or an empty string if
    // the answer has none. The tests use that value as the clientId of their shifts, and the lists
    // report it as site_id again.
    std::string client(const std::string &id, const std::string &name, Json extra)
    {
        Json row{{"firestore_client_id", id}, {"name", name}};
        row.update(extra);
        const Reply r =
            api("POST", QStringLiteral("/admin/clients/resolve"), m_org.token, Json{{"clients", Json::array({row})}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json["resolved"][0].value("site_id", std::string());
    }

    // Changes the settings through the route an administrator would use. It must run before the
    // checks it is meant to affect, because check() reads the rules afresh at each call. It
    // returns void because ASSERT_EQ cannot be used in a function that returns a value.
    void setFeatures(const Json &values)
    {
        const Reply r = api("PATCH", QStringLiteral("/admin/organisation/features"), m_org.token, values);
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
    }

    // Inserts a shift that is already published and returns its id. The UK date and the UTC
    // instants are passed separately and nothing here makes them agree, so a caller can put a
    // shift on one day and its start on another. An empty staffId gives a shift with nobody on it.
    QString shift(const std::string &clientId, const std::string &staffId, const char *ukDate, const char *startsAt,
                  const char *endsAt)
    {
        backend::rota::RotaShift s;
        s.clientId = QString::fromStdString(clientId);
        s.date = QString::fromLatin1(ukDate);
        s.shiftPatternId = QStringLiteral("pattern");
        s.staffId = QString::fromStdString(staffId);
        s.shiftType = QStringLiteral("standard");
        // The clock times are midnight in every shift, so the minutes early or late that the tests
        // expect can come from startsAt and endsAt alone.
        s.startTime = QStringLiteral("00:00");
        s.endTime = QStringLiteral("00:00");
        s.startsAt = QString::fromLatin1(startsAt);
        s.endsAt = QString::fromLatin1(endsAt);
        s.publishedAt = QStringLiteral("2026-01-01T00:00:00.000Z");
        return backend::rota::RotaShiftStore(db()).insertPublished(m_org.owner.uid, s).id;
    }

    // Records a check-in (in is true) or a check-out (in is false) at a chosen instant. No
    // position means that the phone gave none. The result is the stored row, or null when the
    // store returns nothing; a RotaRefusal from the store passes through to the caller.
    Json check(const QString &shiftId, bool in, const char *at, std::optional<std::pair<double, double>> where)
    {
        backend::rota::TimesheetStore store(db());
        const auto row = store.recordCheckin(
            m_org.owner.uid, shiftId, in, QDateTime::fromString(QString::fromLatin1(at), Qt::ISODate),
            where ? std::optional(backend::rota::CheckinPosition{where->first, where->second}) : std::nullopt,
            backend::rota::checkinRulesOf(*m_rota, m_org.owner.uid));
        return row ? *row : Json();
    }

    // Adds a pay record straight to the store. The gross is a Json value so that a test can pass
    // null for a record without a pay rate. Each record also carries an allowance of 250 pence.
    Json payRecord(const std::string &staffId, const char *name, const char *start, const char *end, Json gross,
                   const char *currency = "GBP")
    {
        const backend::rota::StaffCaller caller{m_org.owner.uid, QString(), true, QString()};
        return backend::rota::TimesheetStore(db()).addPayRecord(caller, Json{{"staff_id", staffId},
                                                                             {"staff_name", name},
                                                                             {"period_start", start},
                                                                             {"period_end", end},
                                                                             {"currency", currency},
                                                                             {"gross_pay_pence", gross},
                                                                             {"allowance_pence", 250}});
    }

    // The first two hold site ids returned by client(), the third a staff id.
    std::string m_rose, m_elm, m_ann;
};

TEST_F(CheckinAccountingRoutesTest, VerdictsAreFixedWhenACheckIsRecorded)
{
    // Gives the organisation's sites a position. Elm Court has none of its own and is measured
    // from here, with the source "branch"; Rose House keeps its own circle and the source
    // "client".
    db().exec(QStringLiteral("UPDATE sites SET latitude = 53.5, longitude = -2.25 WHERE org_uid = ?"),
              {m_org.owner.uid});
    // nearRose lies 0.0009 degrees of latitude north of atRose. A degree of latitude is about
    // 111.2 km, so that is about 100.1 m, just outside the 100 m circle. The Elm Court case below
    // is 0.0005 degrees from the site, about 56 m, and falls inside the default radius.
    const std::pair<double, double> atRose{53.4808, -2.2426}, nearRose{53.4817, -2.2426}, farAway{53.6, -2.3};
    struct Case
    {
        const char *what;
        Json features;
        std::string clientId;
        std::optional<std::pair<double, double>> where;
        // Three outcomes are possible: true, false, or null when no verdict was reached, which is
        // why this is not a bool.
        Json within;
        const char *source;
    };
    const Json on{{"geofence_checkin_enabled", true}};
    const std::vector<Case> cases = {
        {"at the client's own position", on, m_rose, atRose, true, "client"},
        {"100 m from a 100 m circle", on, m_rose, nearRose, false, "client"},
        {"at the site, within its default radius", on, m_elm, std::pair(53.5005, -2.25), true, "branch"},
        {"far from the site", on, m_elm, farAway, false, "branch"},
        {"no phone position", on, m_rose, std::nullopt, nullptr, "no_fix"},
        {"switched off", Json{{"geofence_checkin_enabled", false}}, m_rose, farAway, nullptr, "disabled"},
    };
    for (const Case &c : cases) {
        setFeatures(c.features);
        // Each case gets a shift of its own, so a check recorded for one case cannot affect the
        // next.
        const QString id =
            shift(c.clientId, m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
        const Json row = check(id, true, "2026-06-30T07:00:00Z", c.where);
        EXPECT_EQ(row["check_in_within_geofence"], c.within) << c.what;
        EXPECT_EQ(row["check_in_geofence_source"], c.source) << c.what;
        // A distance is stored exactly when there is a verdict. With no phone position or with the
        // feature off, both stay null, even though the switched-off case does pass a position.
        EXPECT_EQ(row["check_in_distance_meters"].is_number(), !c.within.is_null()) << c.what;
    }
    // No area at all: a client without a position on a site without one.
    db().exec(QStringLiteral("UPDATE sites SET latitude = NULL, longitude = NULL WHERE org_uid = ?"),
              {m_org.owner.uid});
    // The last case of the table switched the feature off, so it must be on again here; otherwise
    // the source would be "disabled" and not "none".
    setFeatures(on);
    const QString bare = shift(m_elm, m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    EXPECT_EQ(check(bare, true, "2026-06-30T07:00:00Z", farAway)["check_in_geofence_source"], "none");

    // Enforced: a check outside is refused and nothing is kept.
    setFeatures(Json{{"geofence_checkin_enabled", true}, {"checkin_enforce_geofence", true}});
    const QString enforced = shift(m_rose, m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    EXPECT_THROW(check(enforced, true, "2026-06-30T07:00:00Z", farAway), backend::rota::RotaRefusal);
    // The same shift then accepts a check-in at the client, so a refusal does not close the shift
    // to a later valid check.
    EXPECT_EQ(check(enforced, true, "2026-06-30T07:00:00Z", atRose)["check_in_within_geofence"], true);
}

TEST_F(CheckinAccountingRoutesTest, EarlyAndLateOnlyBeyondTheTolerancesAndHoursFromBothChecks)
{
    // The two tolerances differ on purpose: 10 minutes early and 5 minutes late. Mixing them up
    // would change the results below.
    setFeatures(Json{{"checkin_tolerance_enabled", true},
                     {"checkin_early_tolerance_minutes", 10},
                     {"checkin_late_tolerance_minutes", 5}});
    const QString a = shift(m_rose, m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    Json row = check(a, true, "2026-06-30T07:12:00Z", std::nullopt);
    // 07:12 against a 07:00 start is 12 minutes late, beyond the tolerance of 5. The full 12
    // minutes are reported, not the 7 beyond the tolerance, and the early field stays null.
    EXPECT_EQ(row["check_in_minutes_late"], 12);
    EXPECT_EQ(row["check_in_minutes_early"], nullptr);
    row = check(a, false, "2026-06-30T14:55:00Z", std::nullopt); // 5 early: inside the 10-minute tolerance
    EXPECT_EQ(row["check_out_minutes_early"], nullptr);
    EXPECT_EQ(row["check_out_minutes_late"], nullptr);
    // From 07:12 to 14:55 is 7 hours 43 minutes, or 463 / 60 = 7.7167 hours. The hours run between
    // the two checks and not between the planned start and end, which would give 8.
    EXPECT_NEAR(row["worked_hours"].get<double>(), 7.7167, 0.001);
    const QString b = shift(m_rose, m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    // 15 minutes early is beyond the 10 allowed, and again the whole 15 is reported.
    EXPECT_EQ(check(b, true, "2026-06-30T06:45:00Z", std::nullopt)["check_in_minutes_early"], 15);
    setFeatures(Json{{"checkin_tolerance_enabled", false}});
    const QString c = shift(m_rose, m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    // Two hours late still gives null, because no lateness is recorded while tolerances are off.
    EXPECT_EQ(check(c, true, "2026-06-30T09:00:00Z", std::nullopt)["check_in_minutes_late"], nullptr);
}

TEST_F(CheckinAccountingRoutesTest, ListsTakeShiftsStartingOnTheUkDaysOfTheRange)
{
    setFeatures(Json{{"checkin_enabled", true}});
    const std::string bea = resolveStaff(m_org, "emp-b", "Bea Cole");
    // The clock stands at noon on 1 July 2026 (UK).
    const QString late = shift(m_rose, m_ann, "2026-06-30", "2026-06-30T18:00:00.000Z", "2026-06-30T22:00:00.000Z");
    const QString early = shift(m_elm, bea, "2026-06-30", "2026-06-30T06:00:00.000Z", "2026-06-30T14:00:00.000Z");
    // UK time is an hour ahead of UTC in July, so this shift began at 09:00 UK time, three hours
    // before the test clock, and Bea has no check-in for it. That makes it the one missed shift.
    const QString missed = shift(m_rose, bea, "2026-07-01", "2026-07-01T08:00:00.000Z", "2026-07-01T16:00:00.000Z");
    shift(m_rose, bea, "2026-07-01", "2026-07-01T15:00:00.000Z", "2026-07-01T20:00:00.000Z"); // not started yet
    shift(m_rose, "", "2026-07-01", "2026-07-01T06:00:00.000Z", "2026-07-01T10:00:00.000Z");  // nobody on it
    // The later shift is checked first, so the order asserted below has to come from the start of
    // the shifts and not from the order in which the checks were recorded.
    check(late, true, "2026-06-30T18:02:00Z", std::nullopt);
    check(early, true, "2026-06-30T06:00:00Z", std::nullopt);
    shift(m_rose, m_ann, "2026-07-05", "2026-07-05T08:00:00.000Z", "2026-07-05T16:00:00.000Z");

    const Reply list = api("GET", QStringLiteral("/admin/shift-checkins?from=2026-06-30&to=2026-07-01"), m_org.token);
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    // Just the two checked shifts appear: this list is built from checks, so a shift without one
    // has no row here.
    ASSERT_EQ(list.json.size(), 2u);
    EXPECT_EQ(list.json[0]["staff_name"], "Bea Cole"); // by start
    EXPECT_EQ(list.json[0]["site_name"], "Elm Court");
    EXPECT_EQ(list.json[1]["shift_starts_at"], "2026-06-30T18:00:00.000Z");

    const Reply gone =
        api("GET", QStringLiteral("/admin/shift-checkins/missed?from=2026-06-30&to=2026-07-01"), m_org.token);
    ASSERT_EQ(gone.status, 200) << gone.body.toStdString();
    // The other shifts drop out for different reasons: two have a check-in, one starts at 16:00 UK
    // time, after the clock, one has no staff, and one falls on 5 July, outside the range.
    ASSERT_EQ(gone.json.size(), 1u);
    EXPECT_EQ(gone.json[0]["shift_id"], missed.toStdString());
    // With check-ins switched off nobody is expected to check in, so the shift that was missed a
    // moment ago is no longer reported.
    setFeatures(Json{{"checkin_enabled", false}});
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/shift-checkins/missed?from=2026-06-30&to=2026-07-01"), m_org.token).json,
        Json::array());

    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // The same range asked for by another organisation is empty, because the list is limited to
    // the caller's own shifts.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/shift-checkins?from=2026-06-30&to=2026-07-01"), other.token).json,
              Json::array());
    // Three bad ranges: an end left out, a start not in ISO form, and an end before its start. The
    // answer has to name the parameter at fault, and a reversed range is blamed on "to". The names
    // are matched with their quotes, so that a plain "to" elsewhere in the sentence does not
    // count.
    const std::vector<std::pair<QString, const char *>> bad = {
        {QStringLiteral("/admin/shift-checkins?from=2026-06-30"), "\"to\""},
        {QStringLiteral("/admin/shift-checkins/missed?from=30-06-2026&to=2026-07-01"), "\"from\""},
        {QStringLiteral("/admin/shift-checkins?from=2026-07-02&to=2026-07-01"), "\"to\""},
    };
    for (const auto &[path, key] : bad) {
        const Reply r = api("GET", path, m_org.token);
        EXPECT_EQ(r.status, 422) << path.toStdString();
        EXPECT_NE(r.json.value("detail", std::string()).find(key), std::string::npos) << r.body.toStdString();
    }
}

TEST_F(CheckinAccountingRoutesTest, ListsFollowThePublishedShiftAsItStandsNow)
{
    setFeatures(Json{{"checkin_enabled", true}});
    const char *range = "?from=2026-06-30&to=2026-06-30";
    // A check of a shift cancelled since stays on the list; the shift is no longer missed.
    const QString cancelled =
        shift(m_rose, m_ann, "2026-06-30", "2026-06-30T09:00:00.000Z", "2026-06-30T17:00:00.000Z");
    check(cancelled, false, "2026-06-30T17:00:00Z", std::nullopt); // out only: nobody checked in
    // A check of a shift moved to another day leaves the list with it.
    const QString moved = shift(m_rose, m_ann, "2026-06-30", "2026-06-30T08:00:00.000Z", "2026-06-30T16:00:00.000Z");
    check(moved, true, "2026-06-30T08:00:00Z", std::nullopt);
    // A shift at a client the organisation no longer knows shows no site name.
    const QString unknown =
        shift("no-such-client", m_ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    check(unknown, true, "2026-06-30T07:00:00Z", std::nullopt);

    Reply missed = api("GET", QStringLiteral("/admin/shift-checkins/missed") + QLatin1String(range), m_org.token);
    // Of the three shifts, the moved one and the one at the unknown client have a check-in. The
    // third has just a check-out, which does not save it from being missed.
    ASSERT_EQ(missed.json.size(), 1u) << missed.body.toStdString();
    EXPECT_EQ(missed.json[0]["shift_id"], cancelled.toStdString()); // checked out, never in

    backend::rota::RotaShiftStore shifts(db());
    ASSERT_TRUE(shifts.cancelPublished(m_org.owner.uid, cancelled, QStringLiteral("2026-06-30T10:00:00.000Z")));
    backend::rota::RotaShift later = *shifts.publishedShift(m_org.owner.uid, moved);
    // The date alone changes; startsAt still says 30 June. The row must leave the list all the
    // same, which shows that the range is matched against the shift's date and not its start
    // instant.
    later.date = QStringLiteral("2026-07-02");
    shifts.updateShift(m_org.owner.uid, later);

    const Reply list = api("GET", QStringLiteral("/admin/shift-checkins") + QLatin1String(range), m_org.token);
    ASSERT_EQ(list.json.size(), 2u) << list.body.toStdString();
    EXPECT_EQ(list.json[0]["shift_id"], unknown.toStdString()); // by start
    EXPECT_EQ(list.json[0]["site_name"], nullptr);
    EXPECT_EQ(list.json[0]["staff_name"], "Ann Lee");
    EXPECT_EQ(list.json[1]["shift_id"], cancelled.toStdString());
    // A check-out without a check-in still makes a row, with null for the side that never
    // happened.
    EXPECT_EQ(list.json[1]["checked_in_at"], nullptr);
    EXPECT_EQ(list.json[1]["checked_out_at"], "2026-06-30T17:00:00.000Z");
    missed = api("GET", QStringLiteral("/admin/shift-checkins/missed") + QLatin1String(range), m_org.token);
    EXPECT_EQ(missed.json, Json::array());
}

// The list is written as its rows are read: its text must be exactly what dumping the whole stored rows with
// their shifts gives (keys in the same order, texts escaped alike, numbers in the same shortest form).
TEST_F(CheckinAccountingRoutesTest, TheCheckinListIsTheTextOfTheStoredRowsWithTheirShifts)
{
    // Both features are on so that the stored rows hold distances, verdicts and minutes early or
    // late, giving the comparison real numbers as well as nulls.
    setFeatures(Json{{"geofence_checkin_enabled", true},
                     {"checkin_tolerance_enabled", true},
                     {"checkin_early_tolerance_minutes", 5},
                     {"checkin_late_tolerance_minutes", 5}});
    // This name mixes the characters that JSON writers treat differently: two-byte and four-byte
    // UTF-8, quotes, a backslash, a tab, a control byte, DEL and a newline.
    const std::string odd = "Zo\xC3\xAB \"Jo\" O'Neil\\\t\x01\x7F \xF0\x9F\x98\x80\n";
    const std::string zoe = resolveStaff(m_org, "emp-z", "Zoe");
    // The name is set in the table directly, after Zoe was resolved under a plain name, so exactly
    // these bytes are what the list reads.
    db().exec(QStringLiteral("UPDATE staff SET full_name = ? WHERE id = ?"),
              {QString::fromStdString(odd), QString::fromStdString(zoe)});
    const std::map<std::string, std::string> staffNames = {{m_ann, "Ann Lee"}, {zoe, odd}};
    const std::map<std::string, std::string> clientNames = {{m_rose, "Rose House"}, {m_elm, "Elm Court"}};
    const std::pair<double, double> atRose{53.4808, -2.2426}, farAway{53.6, -2.3};

    const QString both = shift(m_rose, zoe, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    check(both, true, "2026-06-30T07:12:00Z", atRose);
    check(both, false, "2026-06-30T15:00:00Z", farAway);
    const QString outOnly = shift(m_elm, m_ann, "2026-06-30", "2026-06-30T06:00:00.000Z", "2026-06-30T14:00:00.000Z");
    check(outOnly, false, "2026-06-30T13:40:00Z", std::nullopt);
    const QString noFix = shift(m_rose, m_ann, "2026-07-01", "2026-07-01T06:00:00.000Z", "2026-07-01T14:00:00.000Z");
    check(noFix, true, "2026-07-01T05:30:00Z", std::nullopt);
    // Neither id is known, so both names must come out as null. This shift also starts at the same
    // instant as the one before it, which tests the order of equal starts.
    const QString nobody =
        shift("no-such-client", "no-such-staff", "2026-07-01", "2026-07-01T06:00:00.000Z", "2026-07-01T14:00:00.000Z");
    check(nobody, true, "2026-07-01T06:00:00Z", farAway);
    const QString outside = shift(m_rose, m_ann, "2026-07-03", "2026-07-03T06:00:00.000Z", "2026-07-03T14:00:00.000Z");
    // This check lies outside the range asked for below, so it must be missing from the list and
    // from the expected rows.
    check(outside, true, "2026-07-03T06:00:00Z", atRose);
    // Numbers as written elsewhere: whole, tiny and huge ones, and integers beyond 32 bits.
    db().exec(QStringLiteral("UPDATE shift_checkins SET worked_hours = 8, check_in_latitude = 1e-7, "
                             "check_in_longitude = -1.5e21, check_in_minutes_late = 4294967296 "
                             "WHERE org_uid = ? AND shift_id = ?"),
              {m_org.owner.uid, noFix});
    // 0.1 has no exact binary form, so it shows whether a writer uses the shortest text that reads
    // back as the same number. The zero must be written as a value and not as null.
    db().exec(QStringLiteral("UPDATE shift_checkins SET check_out_distance_meters = 0.1, worked_hours = 0 "
                             "WHERE org_uid = ? AND shift_id = ?"),
              {m_org.owner.uid, both});

    // The whole rows as the record store gives them, their shifts read one by one.
    const QString org = m_org.owner.uid;
    const char *from = "2026-06-30", *to = "2026-07-01";
    backend::rota::RotaShiftStore shifts(db());
    std::vector<std::pair<std::string, Json>> rows;
    for (const Json &row :
         backend::rota::TimesheetStore(db()).checkinRows(org, QLatin1String(from), QLatin1String(to))) {
        const auto s = shifts.publishedShift(org, QString::fromStdString(row["shift_id"].get<std::string>()));
        // A row is kept by the date its shift has now. Comparing the dates as text is enough,
        // since ISO dates sort in day order.
        if (!s || s->date < QLatin1String(from) || s->date > QLatin1String(to))
            continue;
        // An id missing from the map gives null and not an empty string, as the route does for an
        // unknown client or staff member.
        const auto name = [](const std::map<std::string, std::string> &names, const QString &id) {
            const auto found = names.find(id.toStdString());
            return found == names.end() ? Json() : Json(found->second);
        };
        Json out{{"id", row["id"]},
                 {"shift_id", s->id.toStdString()},
                 {"staff_id", s->staffId.toStdString()},
                 {"staff_name", name(staffNames, s->staffId)},
                 {"site_id", s->clientId.toStdString()},
                 {"site_name", name(clientNames, s->clientId)},
                 {"shift_starts_at", s->startsAt.toStdString()},
                 {"shift_ends_at", s->endsAt.toStdString()}};
        for (const char *key : {"checked_in_at", "check_in_latitude", "check_in_longitude", "check_in_within_geofence",
                                "check_in_distance_meters", "check_in_geofence_source", "check_in_minutes_early",
                                "check_in_minutes_late", "checked_out_at", "check_out_latitude", "check_out_longitude",
                                "check_out_within_geofence", "check_out_distance_meters", "check_out_geofence_source",
                                "check_out_minutes_early", "check_out_minutes_late", "worked_hours"})
            out[key] = row[key];
        rows.emplace_back(s->startsAt.toStdString(), std::move(out));
    }
    // The start instants share one fixed UTC format, so text order is time order. The sort must be
    // stable: two shifts start at 06:00 on 1 July, and they have to stay in the order in which the
    // store returned their rows.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Json expected = Json::array();
    for (auto &[start, row] : rows)
        expected.push_back(std::move(row));
    // Five shifts were checked and the one on 3 July is out of range. Fixing the count also stops
    // the comparison from passing on two empty lists.
    ASSERT_EQ(expected.size(), 4u);

    const Reply list =
        api("GET", QStringLiteral("/admin/shift-checkins?from=%1&to=%2").arg(QLatin1String(from), QLatin1String(to)),
            m_org.token);
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    // The raw text is compared, not the parsed JSON, because parsing would hide differences in
    // escaping, key order and number format.
    EXPECT_EQ(list.body.toStdString(), expected.dump());
    // These confirm that the hard values really reached the text. A whole 8 in the hours column is
    // written 8.0, 1e-7 becomes 1e-07, and 4294967296, which is 2 to the power 32, stays an
    // integer. The tab and the control byte are escaped while DEL goes out as it is.
    for (const char *text : {"8.0", "1e-07", "-1.5e+21", "4294967296", "0.1", "\\\"Jo\\\"", "\\\\\\t\\u0001\x7F"})
        EXPECT_NE(list.body.indexOf(text), -1) << text;
}

TEST_F(CheckinAccountingRoutesTest, NoAccountingSystemCanBeConnectedFromHere)
{
    const Reply xero = api("GET", QStringLiteral("/admin/billing/accounting/xero/authorize"), m_org.token);
    EXPECT_EQ(xero.status, 503);
    EXPECT_EQ(xero.json["detail"], "Xero cannot be reached from this computer, so it was not connected.");
    EXPECT_EQ(api("GET", QStringLiteral("/admin/billing/accounting/sage/authorize"), m_org.token).json["detail"],
              "Sage Accounting cannot be reached from this computer, so it was not connected.");
    QSqlQuery attempts = db().exec(QStringLiteral("SELECT COUNT(*) FROM accounting_connect_attempts WHERE org_uid = ?"),
                                   {m_org.owner.uid});
    ASSERT_TRUE(attempts.next());
    // The Xero and Sage requests above make two rows although both failed. The count is read
    // before the cases below send another authorize request.
    EXPECT_EQ(attempts.value(0).toInt(), 2); // each attempt is recorded
    struct Case
    {
        QByteArray verb;
        QString path;
        Json body;
        int status;
    };
    // The statuses tell the reasons apart: 404 for a provider or staff member that is not known,
    // 409 for a known provider or an account choice while nothing is connected, and 422 for a
    // contact id that is blank or 201 characters long.
    const std::vector<Case> cases = {
        {"GET", QStringLiteral("/admin/billing/accounting/freeagent/authorize"), Json(), 404},
        {"GET", QStringLiteral("/admin/billing/accounting/freeagent/accounts"), Json(), 404},
        {"GET", QStringLiteral("/admin/billing/accounting/xero/accounts"), Json(), 409},
        {"POST", QStringLiteral("/admin/billing/accounting/accounts"),
         Json{{"wages_expense_account_id", "477"}, {"wages_payable_account_id", "814"}}, 409},
        {"POST", QStringLiteral("/admin/billing/accounting/mappings/nobody"), Json{{"external_contact_id", "C1"}}, 404},
        {"POST", QStringLiteral("/admin/billing/accounting/mappings/") + seg(m_ann),
         Json{{"external_contact_id", "  "}}, 422},
        {"POST", QStringLiteral("/admin/billing/accounting/mappings/") + seg(m_ann),
         Json{{"external_contact_id", std::string(201, 'x')}}, 422},
    };
    for (const Case &c : cases)
        EXPECT_EQ(api(c.verb, c.path, m_org.token, c.body).status, c.status) << c.path.toStdString();
    // Disconnecting when nothing is connected is not an error; it answers with the same
    // not_connected state.
    const Reply status = api("POST", QStringLiteral("/admin/billing/accounting/disconnect"), m_org.token);
    EXPECT_EQ(status.json["connected"], false);
    EXPECT_EQ(status.json["status"], "not_connected");

    // Staff with pay records and no contact are unmapped until a contact is kept; another organisation's
    // staff cannot be mapped.
    payRecord(m_ann, "Ann Lee", "2026-06-22", "2026-06-28", 9600);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/billing/accounting/status"), m_org.token).json["unmapped_staff"],
              Json::array({Json{{"staff_id", m_ann}, {"staff_name", "Ann Lee"}}}));
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // Ann exists, but not in this organisation, so the answer is the same 404 as for a staff id
    // that does not exist.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/billing/accounting/mappings/") + seg(m_ann), other.token,
                  Json{{"external_contact_id", "C-1"}})
                  .status,
              404);
    // Spaces around a contact id are accepted, unlike an id made of spaces alone. Once the contact
    // is kept, Ann leaves the unmapped list.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/billing/accounting/mappings/") + seg(m_ann), m_org.token,
                  Json{{"external_contact_id", " C-1 "}})
                  .status,
              200);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/billing/accounting/status"), m_org.token).json["unmapped_staff"],
              Json::array());
}

TEST_F(CheckinAccountingRoutesTest, AnExportIsBlockedWhileNothingIsConnectedAndMarksNothingExported)
{
    const auto exportPeriod = [&](const char *start, const char *end) {
        return api("POST", QStringLiteral("/admin/billing/accounting/export"), m_org.token,
                   Json{{"period_start", start}, {"period_end", end}});
    };
    // Flattens each blocker to its reason, with the staff name after a colon when it concerns one
    // person. The lists are compared as vectors, so the order of the blockers is checked as well.
    const auto reasons = [](const Reply &r) {
        std::vector<std::string> out;
        for (const Json &b : r.json["detail"]["blockers"])
            out.push_back(b["reason"].get<std::string>()
                          + (b["staff_name"].is_string() ? ":" + b["staff_name"].get<std::string>() : ""));
        return out;
    };
    using Reasons = std::vector<std::string>;
    const std::string bea = resolveStaff(m_org, "emp-b", "Bea Cole");
    // Bea is mapped and Ann is not, so "unmapped" must name Ann alone.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/billing/accounting/mappings/") + seg(bea), m_org.token,
                  Json{{"external_contact_id", "C-7"}})
                  .status,
              200);
    payRecord(m_ann, "Ann Lee", "2026-06-08", "2026-06-14", 9600);
    payRecord(bea, "Bea Cole", "2026-06-08", "2026-06-14", 12000);
    // The week of 22 June collects the remaining faults: Ann's record has no gross, Bea's is in
    // euros beside Ann's pounds, and the record added last, from 25 June to 1 July, shares four
    // days with that week without matching it.
    payRecord(m_ann, "Ann Lee", "2026-06-22", "2026-06-28", nullptr);
    payRecord(bea, "Bea Cole", "2026-06-22", "2026-06-28", 12345, "EUR");
    payRecord(bea, "Bea Cole", "2026-06-25", "2026-07-01", 500);

    const struct
    {
        const char *start, *end;
        Reasons reasons;
    } cases[] = {
        // Everything in order but the connection, which no period gets past.
        {"2026-06-08", "2026-06-14", {"not_connected", "accounts_not_mapped", "unmapped:Ann Lee"}},
        {"2026-01-05", "2026-01-11", {"not_connected", "accounts_not_mapped", "no_pay_records"}},
        {"2026-06-22",
         "2026-06-28",
         {"not_connected", "accounts_not_mapped", "unmapped:Ann Lee", "overlapping_period:Bea Cole",
          "no_pay_rate:Ann Lee", "mixed_currency:Bea Cole"}},
    };
    for (const auto &c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) { // a second try is blocked the same way
            const Reply r = exportPeriod(c.start, c.end);
            EXPECT_EQ(r.status, 409) << c.start;
            EXPECT_EQ(r.json["detail"]["error"], "EXPORT_BLOCKED");
            EXPECT_EQ(reasons(r), c.reasons) << r.body.toStdString();
        }
        const Reply status = api("GET",
                                 QStringLiteral("/admin/billing/accounting/status?period_start=%1&period_end=%2")
                                     .arg(QLatin1String(c.start), QLatin1String(c.end)),
                                 m_org.token);
        // After two refused exports the period still counts as not exported and there is no last
        // export time, so a blocked attempt leaves no trace that could pass for a finished one.
        EXPECT_EQ(status.json["period_export"]["exported"], false);
        EXPECT_EQ(status.json["last_export_at"], nullptr);
        EXPECT_EQ(status.json["connected"], false);
    }
    // A period that ends before it starts is refused as bad input with 422, not reported as a
    // blocked export with 409.
    EXPECT_EQ(exportPeriod("2026-06-28", "2026-06-22").status, 422);
}

// The journal is built from the records and a contact lookup passed in by the caller, so this test
// needs neither the server nor the fixture.
TEST(WagesJournalTest, OneExpenseLinePerPayRecordThenTheTotalOwed)
{
    const Json records = Json::array({
        Json{{"staff_id", "a"},
             {"staff_name", "Ann Lee"},
             {"currency", "GBP"},
             {"gross_pay_pence", 9600},
             {"allowance_pence", 250}},
        Json{{"staff_id", "b"},
             {"staff_name", "Bea Cole"},
             {"currency", "GBP"},
             {"gross_pay_pence", 12005},
             {"allowance_pence", 0}},
    });
    const backend::rota::WagesJournal built =
        backend::rota::buildWagesJournal(records, QStringLiteral("2026-06-08"), QStringLiteral("2026-06-14"),
                                         [](const QString &staffId) -> std::optional<QString> {
                                             if (staffId == QLatin1String("b"))
                                                 return QStringLiteral("C-7");
                                             // A missing contact does not stop the journal from
                                             // being built: Ann's line gets a null contact_id and
                                             // an empty contact column in the CSV.
                                             return std::nullopt;
                                         });
    const Json &lines = built.journal["lines"];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["debit_pence"], 9850); // gross and allowance
    EXPECT_EQ(lines[0]["contact_id"], nullptr);
    EXPECT_EQ(lines[1]["contact_id"], "C-7");
    EXPECT_EQ(lines[2]["account"], "Wages Payable");
    // The closing credit equals the sum of the debits, 9850 + 12005 = 21855 pence, so the journal
    // balances.
    EXPECT_EQ(lines[2]["credit_pence"], 9850 + 12005);
    EXPECT_EQ(built.journal["total_pence"], 21855);
    EXPECT_EQ(built.journal["currency"], "GBP");
    // Lines are dated on the last day of the period. Pence are written as pounds with two
    // decimals, so 12005 becomes 120.05 and keeps its zero. Rows are parted by CRLF, with none
    // after the last, and the side that does not apply is left empty.
    EXPECT_EQ(built.csv, QStringLiteral("date,account,contact,description,debit,credit\r\n"
                                        "2026-06-14,Wages Expense,,Ann Lee,98.50,\r\n"
                                        "2026-06-14,Wages Expense,C-7,Bea Cole,120.05,\r\n"
                                        "2026-06-14,Wages Payable,,Wages 2026-06-08 to 2026-06-14,,218.55"));
    const backend::rota::WagesJournal empty =
        backend::rota::buildWagesJournal(Json::array(), QStringLiteral("2026-06-08"), QStringLiteral("2026-06-14"),
                                         [](const QString &) { return std::optional<QString>(); });
    // Without pay records the line for the total is still written, so a caller cannot take an
    // empty list of lines as the sign of an empty period.
    EXPECT_EQ(empty.journal["lines"].size(), 1u);
    EXPECT_EQ(empty.journal["total_pence"], 0);
}

} // namespace TAVRIN_UNIT
} // namespace
