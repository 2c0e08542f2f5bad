// Over loopback on the real back end: the same create sent twice for the kinds where a second record
// would be counted twice, an organisation-wide legal hold on the account's own deletion, the ID tokens
// of the second a password changes in, and a handover note's details bounded by what its audit copy holds.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/core/backend_schema.h"
#include "server/core/rfc3339.h"
#include "server/core/sql_database.h"
#include "server/rota/rota/rota_shift_store.h"

#include <QDir>
#include <QSqlQuery>
#include <QThread>

namespace rotatest {
namespace {
namespace TAVRIN_UNIT {

class RepeatsAndHoldsTest : public RotaRoutesFixture
{
protected:
    /// Posts `body` to `path` twice: the first makes the record, the second is refused naming it; one is
    /// listed at `listPath`.
    void refusedWhenRepeated(const QString &path, const Json &body, const QString &listPath)
    {
        SCOPED_TRACE(path.toStdString());
        const Reply first = api("POST", path, m_org.token, body);
        ASSERT_EQ(first.status, 201) << first.body.toStdString();
        const Reply again = api("POST", path, m_org.token, body);
        EXPECT_EQ(again.status, 409) << again.body.toStdString();
        EXPECT_EQ(again.json["repeats_id"], first.json["id"]) << again.body.toStdString();
        const std::string detail = again.json.value("detail", std::string());
        EXPECT_NE(detail.find(first.json.value("id", std::string("?"))), std::string::npos) << detail;
        const Reply listed = api("GET", listPath, m_org.token);
        EXPECT_EQ(listed.json.size(), 1u) << listed.body.toStdString();
    }

    /// How many documents the document store keeps below organizations/{uid}.
    int documentsOf(const QString &uid)
    {
        backend::SqlDatabase db(
            QDir(m_dir->filePath(QStringLiteral("data"))).filePath(QStringLiteral("backend.sqlite")),
            QStringLiteral("test-docs"), backend::backendMigrations());
        const QString name = QStringLiteral("organizations/") + uid;
        const QString below = name + QStringLiteral("/%");
        QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*) FROM documents WHERE name = ? OR name LIKE ?"),
                              QVariantList{QVariant(name), QVariant(below)});
        return q.next() ? q.value(0).toInt() : -1;
    }

    Reply deleteAccount(const QString &idToken)
    {
        return postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:delete?key=local"),
                        Json{{"idToken", idToken.toStdString()}});
    }

    Reply lookup(const QString &idToken)
    {
        return postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=local"),
                        Json{{"idToken", idToken.toStdString()}});
    }
};

TEST_F(RepeatsAndHoldsTest, TheSameCreateTwiceIsRefusedNamingTheFirst)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    const std::string client = resolveClient(m_org, "client-1");

    // Live-in agreements over the same days, whatever their minutes.
    const Json agreement{{"agreed_daily_minutes", 480},
                         {"agreed_on", "2025-01-01"},
                         {"effective_from", "2025-01-06"},
                         {"effective_to", nullptr},
                         {"notes", nullptr}};
    refusedWhenRepeated(QStringLiteral("/admin/staff/emp-1/live-in-agreements"), agreement,
                        QStringLiteral("/admin/staff/emp-1/live-in-agreements"));
    Json otherMinutes = agreement;
    otherMinutes["agreed_daily_minutes"] = 300;
    EXPECT_EQ(api("POST", QStringLiteral("/admin/staff/emp-1/live-in-agreements"), m_org.token, otherMinutes).status,
              409);

    // Right-to-work overrides of one worker over the same days; a revoked one is not repeated.
    const Json override{{"staff_id", staff},
                        {"reason", "Awaiting Home Office"},
                        {"created_by_name", "Sam"},
                        {"effective_from", "2026-06-01"},
                        {"effective_to", "2026-07-01"}};
    refusedWhenRepeated(QStringLiteral("/admin/right-to-work/overrides"), override,
                        QStringLiteral("/admin/right-to-work/overrides"));
    const Json standing = api("GET", QStringLiteral("/admin/right-to-work/overrides"), m_org.token).json[0];
    ASSERT_EQ(api("POST",
                  QStringLiteral("/admin/right-to-work/overrides/") + seg(standing["id"]) + QStringLiteral("/revoke"),
                  m_org.token, Json{{"reason", nullptr}})
                  .status,
              200);
    EXPECT_EQ(api("POST", QStringLiteral("/admin/right-to-work/overrides"), m_org.token, override).status, 201);

    // Checklist and task assignments of one template to the same client.
    const Reply samples = api("GET", QStringLiteral("/admin/checklists/samples"), m_org.token);
    const Reply checklist = api("POST", QStringLiteral("/admin/checklists/templates/from-sample"), m_org.token,
                                Json{{"sample_key", samples.json[0]["key"]}});
    ASSERT_EQ(checklist.status, 201) << checklist.body.toStdString();
    refusedWhenRepeated(QStringLiteral("/admin/checklists/assignments"),
                        Json{{"checklist_template_id", checklist.json["id"]}, {"site_id", client}},
                        QStringLiteral("/admin/checklists/assignments"));
    const Reply task = api("POST", QStringLiteral("/admin/tasks/templates"), m_org.token,
                           Json{{"name", "Water the plants"},
                                {"items", Json::array()},
                                {"frequency", "daily"},
                                {"anchor_date", "2025-01-01"}});
    ASSERT_EQ(task.status, 201) << task.body.toStdString();
    refusedWhenRepeated(QStringLiteral("/admin/tasks/assignments"),
                        Json{{"task_template_id", task.json["id"]}, {"site_id", client}},
                        QStringLiteral("/admin/tasks/assignments"));

    // Awake periods: the same period of one shift twice.
    backend::rota::RotaShift s;
    s.clientId = QString::fromStdString(client);
    s.date = QStringLiteral("2026-01-05");
    s.shiftPatternId = QStringLiteral("night");
    s.staffId = QString::fromStdString(staff);
    s.shiftType = QStringLiteral("sleep_in");
    s.startTime = QStringLiteral("22:00");
    s.endTime = QStringLiteral("07:00");
    s.startsAt = QStringLiteral("2026-01-05T22:00:00.000Z");
    s.endsAt = QStringLiteral("2026-01-06T07:00:00.000Z");
    s.publishedAt = backend::rota::rotaNowText();
    const QString shift =
        backend::rota::RotaShiftStore(m_rota->store().database()).insertPublished(m_org.owner.uid, s).id;
    const QString awake = QStringLiteral("/admin/shifts/%1/awake-periods").arg(seg(shift.toStdString()));
    const Json period{{"staff_id", staff},
                      {"started_at", "2026-01-06T01:00:00Z"},
                      {"ended_at", "2026-01-06T01:45:00Z"},
                      {"is_working", true}};
    const Reply first = api("POST", awake, m_org.token, period);
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    // The same times written another way are the same period.
    Json sameTimes = period;
    sameTimes["started_at"] = "2026-01-06T01:00:00.000+00:00";
    const Reply again = api("POST", awake, m_org.token, sameTimes);
    EXPECT_EQ(again.status, 409) << again.body.toStdString();
    EXPECT_EQ(again.json["repeats_id"], first.json["id"]);
    Json later = period;
    later["started_at"] = "2026-01-06T03:00:00Z";
    later["ended_at"] = "2026-01-06T03:30:00Z";
    EXPECT_EQ(api("POST", awake, m_org.token, later).status, 201);
}

TEST_F(RepeatsAndHoldsTest, AnOrganisationWideHoldKeepsTheAccountAndItsDocuments)
{
    resolveStaff(m_org, "emp-1");
    ASSERT_GT(documentsOf(m_org.owner.uid), 0);
    ASSERT_EQ(api("POST", QStringLiteral("/admin/documents/legal-hold"), m_org.token,
                  Json{{"legal_hold", true}, {"reason", "Tribunal claim"}})
                  .status,
              200);
    const int documents = documentsOf(m_org.owner.uid);

    // Refused on the account's own door as on the rota's, in the rota route's words; nothing goes.
    const Reply refused = deleteAccount(m_org.owner.idToken);
    EXPECT_EQ(refused.status, 409) << refused.body.toStdString();
    EXPECT_EQ(refused.errorMessage(), "The organisation is under an organisation-wide legal hold, so it cannot be "
                                      "deleted until the hold is lifted.");
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/organisations/") + m_org.owner.uid, m_org.token).status, 409);
    EXPECT_EQ(documentsOf(m_org.owner.uid), documents);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/office-staff"), m_org.token).status, 200);
    EXPECT_EQ(lookup(m_org.owner.idToken).status, 200);

    // Lifted, the deletion goes ahead and takes the organisation's documents (the one-time password's
    // bootstrap among them) with it; another organisation's stay.
    const OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const int othersDocuments = documentsOf(other.owner.uid);
    ASSERT_EQ(api("POST", QStringLiteral("/admin/documents/legal-hold"), m_org.token,
                  Json{{"legal_hold", false}, {"reason", nullptr}})
                  .status,
              200);
    const Reply deleted = deleteAccount(m_org.owner.idToken);
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    EXPECT_EQ(documentsOf(m_org.owner.uid), 0);
    EXPECT_EQ(documentsOf(other.owner.uid), othersDocuments);

    // The rota's own delete takes them too.
    ASSERT_GT(othersDocuments, 0);
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/organisations/") + other.owner.uid, other.token).status, 204);
    EXPECT_EQ(documentsOf(other.owner.uid), 0);
}

TEST_F(RepeatsAndHoldsTest, APasswordChangeEndsTheTokensOfItsOwnSecond)
{
    // The back end's clock at the start of the next second; the change comes within that second.
    const qint64 nextSecond = (backend::systemMicros() / 1000000 + 1) * 1000000;
    m_clockMicros = nextSecond + 1000;
    const Reply before = signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse"));
    ASSERT_EQ(before.status, 200);
    const QString oldToken = QString::fromStdString(before.json.value("idToken", std::string()));
    ASSERT_EQ(lookup(oldToken).status, 200);
    while (backend::systemMicros() < nextSecond)
        QThread::msleep(5);
    const backend::CreateOrgResult changed =
        backend::setOrganisationPassword(m_dir->filePath(QStringLiteral("data")), QStringLiteral("owner@example.org"),
                                         QStringLiteral("battery-staple"), 1000);
    ASSERT_TRUE(changed.ok) << changed.error.toStdString();
    ASSERT_LT(backend::systemMicros(), nextSecond + 1000000) << "the change was meant to come within the second";

    EXPECT_NE(lookup(oldToken).status, 200);
    // A sign-in after the change, in the same second, gives a token that holds.
    const Reply after = signIn(QStringLiteral("owner@example.org"), QStringLiteral("battery-staple"));
    ASSERT_EQ(after.status, 200) << after.body.toStdString();
    EXPECT_EQ(lookup(QString::fromStdString(after.json.value("idToken", std::string()))).status, 200);
}

TEST_F(RepeatsAndHoldsTest, NoteDetailsAreBoundedByWhatTheirAuditCopyHolds)
{
    const auto nested = [](int depth) {
        Json value = Json{{"leaf", "x"}};
        for (int i = 1; i < depth; ++i)
            value = Json{{"d", value}};
        return value;
    };
    const Reply made = api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                           Json{{"note_type", "handover"}, {"details", Json::object()}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const QString one = QStringLiteral("/admin/handover-notes/") + seg(made.json["id"]);
    // Deeper than an audit row may hold: refused on write, by the note itself.
    const Reply deep = api("PATCH", one, m_org.token, Json{{"details", nested(33)}});
    EXPECT_EQ(deep.status, 422) << deep.body.toStdString();
    EXPECT_EQ(api("POST", QStringLiteral("/admin/handover-notes"), m_org.token,
                  Json{{"note_type", "handover"}, {"details", nested(33)}})
                  .status,
              422);
    // The deepest allowed is kept, and the note can still be edited and deleted (each copying it into the
    // audit trail).
    ASSERT_EQ(api("PATCH", one, m_org.token, Json{{"details", nested(32)}}).status, 200);
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"details", nested(32)}}).status, 200);
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"details", Json{{"text", "plain"}}}}).status, 200);
    ASSERT_EQ(api("PATCH", one, m_org.token, Json{{"details", nested(32)}}).status, 200);
    EXPECT_EQ(api("DELETE", one, m_org.token).status, 204);
    // The audit trail reads back every copy.
    const Reply audit = api("GET", one + QStringLiteral("/audit-log"), m_org.token);
    EXPECT_EQ(audit.status, 200) << audit.body.toStdString().substr(0, 300);
    EXPECT_EQ(audit.body.count("\"leaf\""), 3) << audit.body.toStdString().substr(0, 300);
}

} // namespace TAVRIN_UNIT
} // namespace
} // namespace rotatest
