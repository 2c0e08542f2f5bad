// Important dates over loopback: kept per client, the refusals (bad dates, a range ending before it
// starts, other organisations' clients), unknown staff dropped, the organisation-wide list over a range,
// and a client with dates kept by a bulk delete.
#include "tests/server/rota/rota_routes_fixture.h"

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Both helpers supply valid input by default, so a test passes only the value it cares about and
// the rest of the request cannot be the cause of a refusal.
class ImportantDateRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // The start date is plain text rather than a date type, so malformed days can be sent through
    // the same helper. All six keys are written on every call; a test that needs one missing or of
    // the wrong kind edits the returned object afterwards.
    static Json body(const char *date, Json end = nullptr, Json staff = Json::array())
    {
        return Json{{"date", date},
                    {"end_date", end},
                    {"type", "Birthday"},
                    {"description", "Party"},
                    {"requirement", "Nurse Only"},
                    {"assigned_staff_ids", staff}};
    }
    // The id goes into the path as it stands, without escaping. Appending "/" and a date's id
    // gives the path for PATCH and DELETE.
    QString datesOf(const std::string &client) const
    {
        return QStringLiteral("/admin/clients/%1/important-dates").arg(QString::fromStdString(client));
    }
};

TEST_F(ImportantDateRoutesTest, DatesAreKeptPerClientWithTheirStaffAndRefusedWhenMalformed)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann");
    const std::string house = resolveClient(m_org, "client-1", "Rose House");
    const std::string flat = resolveClient(m_org, "client-2", "Flat 2");
    // Ann appears on both sides of an unknown id, so one request covers two rules: [ann, nobody,
    // ann] must come back as [ann].
    const Reply made =
        api("POST", datesOf(house), m_org.token, body("2026-03-04", nullptr, Json::array({ann, "nobody", ann})));
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json["date"], "2026-03-04");
    EXPECT_TRUE(made.json["end_date"].is_null());
    EXPECT_EQ(made.json["client_id"], house);
    EXPECT_EQ(made.json["assigned_staff_ids"], Json::array({ann})) << "unknown staff dropped, each once";
    const std::string id = made.json["id"];

    // The PATCH turns the single day into a range from 4 to 6 March. Its staff list replaces the
    // stored one: only an unknown id is sent, so the result is empty rather than still holding
    // Ann.
    const Reply changed = api("PATCH", datesOf(house) + QStringLiteral("/") + QString::fromStdString(id), m_org.token,
                              body("2026-03-04", "2026-03-06", Json::array({"nobody"})));
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    EXPECT_EQ(changed.json["end_date"], "2026-03-06");
    EXPECT_EQ(changed.json["assigned_staff_ids"], Json::array());
    // Still one entry, so the PATCH changed the row in place and did not add a second.
    EXPECT_EQ(api("GET", datesOf(house), m_org.token).json.size(), 1u);
    EXPECT_TRUE(api("GET", datesOf(flat), m_org.token).json.empty());
    // The date belongs to its client: another client's path does not reach it.
    EXPECT_EQ(
        api("PATCH", datesOf(flat) + QStringLiteral("/") + QString::fromStdString(id), m_org.token, body("2026-03-04"))
            .status,
        404);
    EXPECT_EQ(api("DELETE", datesOf(flat) + QStringLiteral("/") + QString::fromStdString(id), m_org.token).status, 404);

    // The key is looked for anywhere in the raw answer, so the check does not depend on whether a
    // 400 and a 422 lay out their detail alike.
    struct Case
    {
        const char *what;
        Json body;
        int status;
        const char *key;
    };
    // body() writes "date" on every call, so the key is removed afterwards.
    Json noDate = body("2026-03-04");
    noDate.erase("date");
    Json flag = body("2026-03-04");
    flag["type"] = true;
    // An unreadable date or a type that is not text gives 400; a range that runs backwards or a
    // number among the staff ids gives 422. 2026-02-30 has the right shape and fails only because
    // the calendar has no such day.
    const std::vector<Case> cases = {
        {"no date", noDate, 400, "date"},
        {"not yyyy-MM-dd", body("04/03/2026"), 400, "date"},
        {"no such day", body("2026-02-30"), 400, "date"},
        {"end before start", body("2026-03-04", "2026-03-03"), 422, "end_date"},
        {"a type that is no text", flag, 400, "type"},
        {"staff not a list of texts", body("2026-03-04", nullptr, Json::array({1})), 422, "assigned_staff_ids"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", datesOf(house), m_org.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
        EXPECT_NE(r.body.indexOf(c.key), -1) << c.what << ": " << r.body.toStdString();
    }
    // The one entry is the date made at the top, which also shows that the DELETE through the
    // other client's path removed nothing.
    EXPECT_EQ(api("GET", datesOf(house), m_org.token).json.size(), 1u) << "nothing stored by a refusal";
    EXPECT_EQ(
        api("POST", datesOf("no-such-client"), m_org.token, body("2026-03-04")).json.value("detail", std::string()),
        "Client not found.");

    // Another organisation reaches neither the client nor the date.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.com"));
    // The status is 404 rather than 403, the same as for a date reached through the wrong client.
    EXPECT_EQ(api("GET", datesOf(house), other.token).status, 404);
    EXPECT_EQ(api("POST", datesOf(house), other.token, body("2026-03-04")).status, 404);
    // This path names no client, so the other organisation gets its own list, which is empty.
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/important-dates"), other.token).json.empty());

    // A 204 here shows the date outlived the refused attempts above.
    EXPECT_EQ(api("DELETE", datesOf(house) + QStringLiteral("/") + QString::fromStdString(id), m_org.token).status,
              204);
    EXPECT_TRUE(api("GET", datesOf(house), m_org.token).json.empty());
}

TEST_F(ImportantDateRoutesTest, TheOrganisationListHoldsEveryDateOrRangeTouchingTheRange)
{
    const std::string house = resolveClient(m_org, "client-1", "Rose House");
    const std::string flat = resolveClient(m_org, "client-2", "Flat 2");
    for (const auto &[client, start, end] :
         std::vector<std::tuple<std::string, const char *, Json>>{{house, "2026-03-01", nullptr},
                                                                  {house, "2026-02-20", "2026-03-01"},
                                                                  {flat, "2026-03-31", "2026-04-02"},
                                                                  {flat, "2026-02-28", nullptr},
                                                                  {flat, "2026-04-01", nullptr}})
        ASSERT_EQ(api("POST", datesOf(client), m_org.token, body(start, end)).status, 201);

    // Both bounds count as inside. The range from 20 February is included through its last day, 1
    // March, and the one ending 2 April through its first day, 31 March. The single days 28
    // February and 1 April lie just outside.
    const Reply march =
        api("GET", QStringLiteral("/admin/important-dates?from_date=2026-03-01&to_date=2026-03-31"), m_org.token);
    ASSERT_EQ(march.status, 200) << march.body.toStdString();
    std::vector<std::string> got;
    for (const Json &d : march.json)
        got.push_back(d["date"].get<std::string>() + " " + d["site_name"].get<std::string>() + " "
                      + (d["site_id"] == house ? "house" : "flat"));
    // Ordered by start date, not by creation: the range from 20 February was posted second and is
    // listed first.
    EXPECT_EQ(got, (std::vector<std::string>{"2026-02-20 Rose House house", "2026-03-01 Rose House house",
                                             "2026-03-31 Flat 2 flat"}));
    // Without bounds, all five dates are returned.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/important-dates"), m_org.token).json.size(), 5u);
    const Reply bad = api("GET", QStringLiteral("/admin/important-dates?from_date=2026-13-01"), m_org.token);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.json.value("detail", std::string()), "\"from_date\" must be a date (yyyy-MM-dd).");
}

TEST_F(ImportantDateRoutesTest, AClientWithImportantDatesIsKeptByABulkDelete)
{
    const std::string house = resolveClient(m_org, "client-1", "Rose House");
    const std::string flat = resolveClient(m_org, "client-2", "Flat 2");
    // Only the first client gets a date, so one request shows a blocked and a deleted client side
    // by side.
    ASSERT_EQ(api("POST", datesOf(house), m_org.token, body("2026-03-01")).status, 201);
    const Reply r = api("POST", QStringLiteral("/admin/clients/bulk-delete"), m_org.token,
                        Json{{"site_ids", Json::array({house, flat})}});
    // The request succeeds even though a client was kept; the outcome is reported per client, in
    // the order the ids were sent.
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["results"][0]["status"], "blocked");
    EXPECT_EQ(r.json["results"][0]["error"], "Kept: important dates on this server still refer to them.");
    EXPECT_EQ(r.json["results"][1]["status"], "deleted");
}

} // namespace TAVRIN_UNIT
} // namespace
