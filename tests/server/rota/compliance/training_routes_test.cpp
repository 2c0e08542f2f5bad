// Trainings and compliance records on the rota server: the records as the client's models read them,
// the refusals naming their key, staff of another organisation, and the expiry report on the UK calendar.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/services/core/compliance_status.h"

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Exercises trainings, compliance records, the credential expiry report and the credential types
// as an administrator of m_org. day() and record() supply dates relative to the UK's today and a
// valid record body, which tests then spoil in one place to get a refusal. Trainings are edited
// and deleted directly, whereas compliance records form a chain in which a change adds a new
// record and ends the old one. The expiry report is read from the records still current, so the
// tests save records first and then check which are listed and in what order.
class TrainingRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Dates are counted from today instead of being fixed, so the expected statuses do not change
    // as time passes. A negative offset lies in the past: day(-1) is yesterday.
    std::string day(int offset) const
    {
        return ComplianceStatus::ukToday().addDays(offset).toString(Qt::ISODate).toStdString();
    }

    // Expiry is passed as Json so that a test can give null for a record without one. The issue
    // date lies 400 days back, which makes day(-401) the nearest expiry that comes before it.
    Json record(const std::string &staff, const Json &expiry, const std::string &type = "dbs")
    {
        return Json{{"staff_id", staff},       {"type", type},          {"name", "Check"}, {"reference_number", "R"},
                    {"issue_date", day(-400)}, {"expiry_date", expiry}, {"notes", ""}};
    }
};

TEST_F(TrainingRoutesTest, TrainingLifeReadsAsTheClientsModel)
{
    const std::string staff = resolveStaff(m_org, "e1");
    const Reply created = api("POST", QStringLiteral("/admin/trainings"), m_org.token,
                              Json{{"name", "First aid"},
                                   {"date", "2025-03-05"},
                                   {"end_date", nullptr},
                                   {"location", "Hall"},
                                   {"assigned_staff_ids", Json::array({staff})}});
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const TrainingModel model = TrainingModel::fromJson(created.json);
    // The id sent has to come back through the client's own model unchanged, which checks the key
    // name and list shape as well as the value.
    EXPECT_EQ(model.assignedStaffIds(), QStringList{QString::fromStdString(staff)});
    const QString one = QStringLiteral("/admin/trainings/") + seg(created.json["id"]);
    // Only end_date is sent, which also shows that a training saved with a null end can be given
    // one later.
    const Reply patched = api("PATCH", one, m_org.token, Json{{"end_date", "2025-03-06"}});
    ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
    EXPECT_EQ(patched.json["end_date"], "2025-03-06");
    EXPECT_EQ(api("GET", QStringLiteral("/admin/trainings"), m_org.token).json.size(), 1u);
    // A training really leaves the list when deleted, with 204 and no reason asked for, unlike a
    // compliance record.
    EXPECT_EQ(api("DELETE", one, m_org.token).status, 204);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/trainings"), m_org.token).json.size(), 0u);
}

TEST_F(TrainingRoutesTest, RefusalsNameTheirKey)
{
    const std::string staff = resolveStaff(m_org, "e1");
    // A second organisation with its own staff member. That id is real, so the refusals below come
    // from whose it is and not from its being unknown.
    rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string foreign = resolveStaff(other, "e9");
    struct Case
    {
        const char *path;
        Json body;
        // The field the refusal must point at, so that a form can mark the right input.
        const char *key;
    };
    // Each body breaks one rule. An end on 4 March precedes the start on 5 March, an expiry 401
    // days ago precedes the issue 400 days ago, and names or types made of spaces count as
    // missing.
    const Case cases[] = {
        {"/admin/trainings", Json{{"name", "  "}, {"date", "2025-03-05"}}, "name"},
        {"/admin/trainings", Json{{"name", "A"}, {"date", "2025-03-05"}, {"end_date", "2025-03-04"}}, "end_date"},
        {"/admin/trainings",
         Json{{"name", "A"}, {"date", "2025-03-05"}, {"assigned_staff_ids", Json::array({foreign})}},
         "assigned_staff_ids"},
        {"/admin/compliance-records", record(foreign, nullptr), "staff_id"},
        {"/admin/compliance-records", record(staff, day(-401)), "expiry_date"},
        {"/admin/compliance-records", record(staff, nullptr, " "), "type"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QString::fromLatin1(c.path), m_org.token, c.body);
        EXPECT_EQ(r.status, 422) << c.body.dump();
        // The first entry of detail carries a location whose second part is the name of the field.
        EXPECT_EQ(r.json["detail"][0]["loc"][1], c.key) << r.body.toStdString();
    }
    // Both lists are still empty, so a refused request leaves no partial record behind.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/trainings"), m_org.token).json.size(), 0u);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/compliance-records"), m_org.token).json.size(), 0u);
}

TEST_F(TrainingRoutesTest, ExpiryReportJudgesOnUkTodayWithTheLookAhead)
{
    const std::string staff = resolveStaff(m_org, "e1", "Ann Lee");
    struct Case
    {
        Json expiry;
        const char *status; // "" when the record is not listed
        int days;
    };
    // The edges of the look-ahead of 30 days: the expiry day itself is still expiring_soon, day 30
    // is the last one listed and day 31 is left out. A record without an expiry is listed as well,
    // since somebody has to add the date.
    const Case cases[] = {
        {day(-1), "expired", -1},
        {nullptr, "missing_expiry", 0},
        {day(0), "expiring_soon", 0},
        {day(30), "expiring_soon", 30},
        {day(31), "", 0},
    };
    for (const Case &c : cases)
        ASSERT_EQ(api("POST", QStringLiteral("/admin/compliance-records"), m_org.token, record(staff, c.expiry)).status,
                  201);
    const Reply r = api("GET", QStringLiteral("/admin/credential-expiry?lookahead_days=30"), m_org.token);
    ASSERT_EQ(r.status, 200);
    // Five were saved and four are listed. It is an ASSERT because the loop and the checks after
    // it index four rows.
    ASSERT_EQ(r.json.size(), 4u) << r.body.toStdString();
    // Earliest first, no expiry last.
    const char *order[] = {"expired", "expiring_soon", "expiring_soon", "missing_expiry"};
    for (size_t i = 0; i < 4; ++i) {
        const auto row = ExpiringCredential::fromJson(r.json[i]);
        // fromJson gives an empty result for a row it cannot read, so this is checked before row
        // is used.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status.toStdString(), order[i]);
        EXPECT_EQ(row->staffName, QStringLiteral("Ann Lee"));
        // The label shown is not the record's own name, which is only "Check".
        EXPECT_EQ(row->credentialLabel, QStringLiteral("DBS Check"));
    }
    EXPECT_EQ(r.json[0]["days_until_expiry"], -1);
    EXPECT_EQ(r.json[2]["days_until_expiry"], 30);
    // Null, not 0, because 0 already means that the record expires today.
    EXPECT_TRUE(r.json[3]["days_until_expiry"].is_null());
    // With no look-ahead the report keeps yesterday's, today's and the one without an expiry; the
    // one 30 days off drops out.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/credential-expiry?lookahead_days=0"), m_org.token).json.size(), 3u);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/credential-expiry?lookahead_days=x"), m_org.token).status, 400);
}

// A record is never changed in place: a change is a new record superseding the old, a delete withdraws,
// each with who, when and why; lists and the expiry report read current records unless asked for all.
TEST_F(TrainingRoutesTest, ComplianceRecordsAreSupersededAndWithdrawnNeverEditedOrDeleted)
{
    const std::string staff = resolveStaff(m_org, "e1", "Ann Lee");
    const QString base = QStringLiteral("/admin/compliance-records");
    // Expires in 10 days, inside the look-ahead of 30 used at the end, so its absence there can
    // only come from its having been superseded.
    const Reply made = api("POST", base, m_org.token, record(staff, day(10)));
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json["state"], "current");
    EXPECT_FALSE(made.json["recorded_by"].get<std::string>().empty());
    const std::string firstId = made.json["id"];
    const QString first = base + QStringLiteral("/") + seg(firstId);

    // Method and path vary by row, because changing and withdrawing are refused by the same rule
    // about reasons.
    struct Refusal
    {
        const char *what;
        QByteArray method;
        QString path;
        Json body;
        int status;
    };
    // These run before the real change, while the first record is still current, so the missing
    // reason causes the 422 and not the record's state. The unknown id comes with a valid reason,
    // so 404 is about the record alone.
    const std::vector<Refusal> refusals = {
        {"a change without a reason", "PATCH", first, Json{{"name", "DBS enhanced"}}, 422},
        {"a blank reason", "PATCH", first, Json{{"name", "DBS enhanced"}, {"reason", "  "}}, 422},
        {"a reason that is not a text", "PATCH", first, Json{{"name", "DBS enhanced"}, {"reason", 3}}, 422},
        {"a withdrawal without a reason", "DELETE", first, Json(), 422},
        {"an unknown record", "PATCH", base + QStringLiteral("/nope"), Json{{"reason", "typo"}}, 404},
    };
    for (const Refusal &r : refusals)
        EXPECT_EQ(api(r.method, r.path, m_org.token, r.body).status, r.status) << r.what;

    // The change: a new record, the old one kept and marked, both naming each other.
    const Reply changed =
        api("PATCH", first, m_org.token, Json{{"expiry_date", day(400)}, {"reason", "Renewed certificate"}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    const std::string secondId = changed.json["id"];
    // The reply to a change describes the new record, so a client must go on with the new id; the
    // old one no longer accepts changes.
    EXPECT_NE(secondId, firstId);
    EXPECT_EQ(changed.json["supersedes_id"], firstId);
    EXPECT_EQ(changed.json["change_reason"], "Renewed certificate");
    EXPECT_EQ(changed.json["expiry_date"], day(400));
    EXPECT_EQ(changed.json["name"], "Check") << "what the change did not name is carried over";
    const Reply old = api("GET", first, m_org.token);
    EXPECT_EQ(old.json["state"], "superseded");
    EXPECT_EQ(old.json["superseded_by_id"], secondId);
    // The one reason given is kept on both sides, as change_reason on the new record and
    // ended_reason on the old.
    EXPECT_EQ(old.json["ended_reason"], "Renewed certificate");
    EXPECT_EQ(old.json["expiry_date"], day(10)) << "the old record is unchanged";
    EXPECT_FALSE(old.json["ended_at"].is_null());
    EXPECT_FALSE(old.json["ended_by"].get<std::string>().empty());
    EXPECT_EQ(api("PATCH", first, m_org.token, Json{{"name", "x"}, {"reason", "again"}}).status, 409)
        << "only the current record can change";

    // The withdrawal: kept, with who, when and why.
    const Reply withdrawn =
        api("DELETE",
            base + QStringLiteral("/") + seg(secondId) + QStringLiteral("?reason=Entered%20for%20the%20wrong%20person"),
            m_org.token);
    // A withdrawal answers 200 with the ended record, not 204. Its reason travels in the query,
    // where %20 is read back as a space.
    ASSERT_EQ(withdrawn.status, 200) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.json["state"], "withdrawn");
    EXPECT_EQ(withdrawn.json["ended_reason"], "Entered for the wrong person");
    EXPECT_EQ(
        api("DELETE", base + QStringLiteral("/") + seg(secondId) + QStringLiteral("?reason=again"), m_org.token).status,
        409);

    // Current records only, unless the history is asked for; the expiry report counts current ones.
    const Reply third = api("POST", base, m_org.token, record(staff, day(5)));
    ASSERT_EQ(third.status, 201);
    const Reply current = api("GET", base, m_org.token);
    // Three records exist by now, one superseded, one withdrawn and one current, and only the last
    // is listed by default.
    ASSERT_EQ(current.json.size(), 1u);
    EXPECT_EQ(current.json[0]["id"], third.json["id"]);
    EXPECT_EQ(api("GET", base + QStringLiteral("?include_history=true"), m_org.token).json.size(), 3u);
    const Reply expiring = api("GET", QStringLiteral("/admin/credential-expiry?lookahead_days=30"), m_org.token);
    // The withdrawn record would be outside the 30 days anyway, as it expires in 400, so the first
    // record is the one that tests the rule.
    ASSERT_EQ(expiring.json.size(), 1u) << "the superseded record expiring in 10 days is not counted";
    EXPECT_EQ(expiring.json[0]["record_id"], third.json["id"]);
}

// Reads the types through the client's model and compares the keys as an ordered list, so a change
// of order fails like a missing key.
TEST_F(TrainingRoutesTest, CredentialTypesAreTheFiveBuiltInKinds)
{
    const Reply r = api("GET", QStringLiteral("/admin/credential-types"), m_org.token);
    ASSERT_EQ(r.status, 200);
    QStringList keys;
    for (const Json &row : r.json) {
        const auto option = CredentialTypeOption::fromJson(row);
        ASSERT_TRUE(option);
        EXPECT_TRUE(option->expires);
        keys << option->key;
    }
    // The extra parentheses are needed: without them the preprocessor would split the braced list
    // at its commas into further macro arguments.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("dbs"), QStringLiteral("rightToWork"), QStringLiteral("drivingLicense"),
                                 QStringLiteral("training"), QStringLiteral("siaLicence")}));
}

} // namespace TAVRIN_UNIT
} // namespace
