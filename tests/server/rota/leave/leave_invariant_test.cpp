// Leave against seeded rotas: whatever order leave is added, approved, changed, declined or taken back
// in, no shift that has not started stays with someone on approved leave over it, in the published rota
// or its copy; started shifts are never touched. And an approval whose release fails is not half done:
// the request stays pending and every shift keeps its staff.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/leave/leave_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota/rota_shift_store.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::RotaShift;
using backend::rota::RotaShiftStore;
using backend::rota::ShiftSet;
using rotatest::Json;
using rotatest::Reply;

// Converts to UTC before formatting, so the literal Z is true whatever zone t came in. Each field
// is zero-padded and runs from year down to millisecond, which lets expectInvariant compare
// instants as plain text and still get time order.
QString leaveInvariantInstant(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// seedRota fills the rota and remembers it in m_original. A test then changes leave over HTTP and
// calls expectInvariant, which reads the shifts from the store and the requests from the server.
class LeaveInvariantTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        // The fixture's own set-up has to run before clients and staff are resolved against m_org.
        RotaRoutesFixture::SetUp();
        m_house = resolveClient(m_org, "client-1", "Rose House");
        // Four people share thirty shifts, seven or eight each on average, so a random stretch of
        // leave often meets a shift.
        for (int i = 0; i < 4; ++i)
            m_staff.push_back(resolveStaff(m_org, "emp-" + std::to_string(i), "Worker " + std::to_string(i)));
    }

    /// Shifts over the next fortnight (and two that started already), each person one a day or so.
    void seedRota(QRandomGenerator &random)
    {
        RotaShiftStore store(m_rota->store().database());
        const QDateTime now = rotatest::fixedNow();
        for (int n = 0; n < 30; ++n) {
            // The upper bound is exclusive, so starts fall from 6 hours ago to 335 hours ahead. A
            // shift that began 6 hours ago is still running, since each lasts 8 hours.
            const QDateTime start = now.addSecs(qint64(random.bounded(-6, 14 * 24)) * 3600);
            RotaShift s;
            s.clientId = QString::fromStdString(m_house);
            s.date = start.date().toString(Qt::ISODate);
            // A pattern of its own keeps two shifts drawn for the same house and day
            // distinguishable.
            s.shiftPatternId = QStringLiteral("pattern-%1").arg(n);
            s.staffId = QString::fromStdString(m_staff[size_t(random.bounded(int(m_staff.size())))]);
            s.shiftType = QStringLiteral("standard");
            s.startTime = start.toString(QStringLiteral("HH:mm"));
            // Only a clock time, which can wrap: a 20:00 start gives 04:00. The day of the end is
            // carried by endsAt.
            s.endTime = start.addSecs(8 * 3600).toString(QStringLiteral("HH:mm"));
            s.startsAt = leaveInvariantInstant(start);
            s.endsAt = leaveInvariantInstant(start.addSecs(8 * 3600));
            s.netMinutes = 480;
            s.publishedAt = backend::rota::rotaNowText();
            // Keyed by the id of the stored row, with the staff member as seeded, so later checks
            // compare against the rota before any leave.
            m_original.insert(store.insertPublished(m_org.owner.uid, s).id, s);
        }
    }

    Json requests() { return api("GET", QStringLiteral("/admin/leave"), m_org.token).json["requests"]; }

    /// Every unstarted shift overlapping someone's approved leave is nobody's, in the rota and its copy;
    /// every started shift keeps its first staff member.
    void expectInvariant(const std::string &step)
    {
        RotaShiftStore store(m_rota->store().database());
        const QString now = backend::rota::rotaNowText();
        // Wider than the seeded span, which reaches from 6 hours back to just under 14 days ahead,
        // so no seeded shift drops out of the check.
        const QString from = rotatest::fixedDay(-2);
        const QString to = rotatest::fixedDay(16);
        // Despite the name this holds requests of every status; the loop below skips those that
        // are not approved.
        const Json approved = requests();
        for (const ShiftSet set : {ShiftSet::Published, ShiftSet::Draft})
            for (const RotaShift &s : store.shiftsInRange(m_org.owner.uid, from, to, set)) {
                // A draft row has its own id and points at its published shift, and m_original
                // knows only published ids.
                const QString publishedId = set == ShiftSet::Published ? s.id : s.publishedId.value_or(QString());
                // A started shift leaves the loop here because it may rightly stay with someone on
                // approved leave.
                if (s.startsAt <= now) {
                    EXPECT_EQ(s.staffId, m_original.value(publishedId).staffId) << step << ": a started shift moved";
                    continue;
                }
                if (s.staffId.isEmpty())
                    continue;
                // One person can have several approved requests, so each is tested against the
                // shift.
                for (const Json &r : approved) {
                    if (r["status"] != "approved" || r["staff_id"] != s.staffId.toStdString())
                        continue;
                    const auto [dayStart, dayEnd] =
                        backend::rota::ukDayBounds(QString::fromStdString(r["start_date"].get<std::string>()),
                                                   QString::fromStdString(r["end_date"].get<std::string>()));
                    // Strict comparisons on both sides mean that touching is no clash. With
                    // dayStart at midnight, a shift from 16:00 to 00:00 the day before may stay,
                    // while one from 20:00 to 04:00 may not.
                    EXPECT_FALSE(s.startsAt < dayEnd && s.endsAt > dayStart)
                        << step << ": shift " << s.id.toStdString() << " of " << s.staffId.toStdString()
                        << " stays assigned during approved leave " << r.dump();
                }
            }
    }

    std::string m_house;
    std::vector<std::string> m_staff;
    // Filled by seedRota and not changed afterwards, whatever the leave does.
    QHash<QString, RotaShift> m_original;
};

TEST_F(LeaveInvariantTest, NoUnstartedShiftStaysWithSomeoneOnApprovedLeave)
{
    // A fixed seed repeats the same draws on each run, so the step number in a failure leads back
    // to the same state. Adding or reordering a draw changes every later step.
    QRandomGenerator random(20261215);
    seedRota(random);
    std::vector<std::string> ids;
    for (int step = 0; step < 40; ++step) {
        // Until a request exists there is nothing to decide or amend, so the first steps can only
        // add.
        const int op = ids.empty() ? 0 : random.bounded(4);
        // Leave starts between yesterday and 11 days ahead and lasts one to four days, as the
        // upper bounds are exclusive.
        const QDate first = rotatest::fixedToday(random.bounded(-1, 12));
        const QDate last = first.addDays(random.bounded(0, 4));
        const std::string id = ids.empty() ? std::string() : ids[size_t(random.bounded(int(ids.size())))];
        const QString path = QStringLiteral("/admin/leave/") + seg(id);
        std::string what;
        Reply r;
        switch (op) {
        case 0:
            what = "add";
            r = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                    Json{{"staff_id", m_staff[size_t(random.bounded(int(m_staff.size())))]},
                         {"start_date", first.toString(Qt::ISODate).toStdString()},
                         {"end_date", last.toString(Qt::ISODate).toStdString()},
                         {"leave_type", "annual"},
                         {"paid_days", 1},
                         {"note", ""}});
            // Only stored requests join the pool that later steps draw from.
            if (r.status == 201)
                ids.push_back(r.json["id"]);
            break;
        case 1:
            what = "approve";
            r = api("POST", path + QStringLiteral("/decide"), m_org.token, Json{{"decision", "approve"}});
            break;
        case 2:
            what = "amend";
            // The same random dates can lengthen, shorten or move leave, so a change to an
            // approved request may cover shifts that were clear before.
            r = api("PATCH", path, m_org.token,
                    Json{{"start_date", first.toString(Qt::ISODate).toStdString()},
                         {"end_date", last.toString(Qt::ISODate).toStdString()},
                         {"paid_days", 2},
                         {"response_note", ""},
                         {"suppress_notification", true}});
            break;
        default:
            what = "decline or take back";
            r = api("POST", path + QStringLiteral("/decide"), m_org.token, Json{{"decision", "decline"}});
            break;
        }
        // A random operation may not fit the status of the request it drew, so 409 is a fair
        // answer. The invariant is checked after refusals too.
        EXPECT_TRUE(r.status == 200 || r.status == 201 || r.status == 409) << what << ": " << r.body.toStdString();
        expectInvariant("step " + std::to_string(step) + " (" + what + ")");
    }
}

TEST_F(LeaveInvariantTest, AnApprovalWhoseReleaseFailsIsRolledBack)
{
    QRandomGenerator random(7);
    seedRota(random);
    // Taking the worker from a seeded shift guarantees someone who has at least one.
    const std::string worker = m_original.cbegin()->staffId.toStdString();
    const Reply added = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                            Json{{"staff_id", worker},
                                 {"start_date", rotatest::fixedDay().toStdString()},
                                 {"end_date", rotatest::fixedDay(14).toStdString()},
                                 {"leave_type", "annual"},
                                 {"paid_days", 10},
                                 {"note", ""}});
    ASSERT_EQ(added.status, 201);
    // Unassigning any shift now fails inside the store.
    m_rota->store().database().exec(
        QStringLiteral("CREATE TRIGGER leave_release_fails BEFORE UPDATE OF staff_id ON rota_shifts "
                       "WHEN NEW.staff_id IS NULL BEGIN SELECT RAISE(ABORT, 'release refused'); END"));
    const QString decide = QStringLiteral("/admin/leave/") + seg(added.json["id"]) + QStringLiteral("/decide");
    // Approval has to set staff_id to NULL on clashing shifts, and the trigger aborts that update.
    const Reply failed = api("POST", decide, m_org.token, Json{{"decision", "approve"}});
    EXPECT_GE(failed.status, 500) << failed.body.toStdString();
    EXPECT_EQ(requests()[0]["status"], "pending") << "the decision went back with the release";
    EXPECT_TRUE(requests()[0]["decided_at"].is_null());
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it) {
        const auto now = RotaShiftStore(m_rota->store().database()).publishedShift(m_org.owner.uid, it.key());
        // Checked before the dereference below, since the lookup may come back empty.
        ASSERT_TRUE(now);
        EXPECT_EQ(now->staffId, it.value().staffId);
    }

    // With the trigger gone the same request is approved again, which shows that the failed
    // attempt left it open to a decision.
    m_rota->store().database().exec(QStringLiteral("DROP TRIGGER leave_release_fails"));
    const Reply approved = api("POST", decide, m_org.token, Json{{"decision", "approve"}});
    ASSERT_EQ(approved.status, 200) << approved.body.toStdString();
    expectInvariant("after the retry");
}

} // namespace TAVRIN_UNIT
} // namespace
