// A bulk delete of staff or clients racing a write that names the person, over loopback HTTP: each round
// makes a fresh person and sends the delete and the write side by side. Either the write goes first (and
// the delete keeps the person, as a record refers to them) or the delete does (and the write is refused):
// never a record of a person who no longer exists.
#include "tests/server/rota/rota_routes_fixture.h"

#include <functional>

namespace rotatest {
namespace {
namespace TAVRIN_UNIT {

// Runs a table of writes against the bulk-delete routes and checks that the two replies of each
// round agree. Each test fills an array of Write entries, whose make function turns a fresh
// person's id into a path and a body, and hands them to race() one by one. race() creates the
// person, sends both requests through sendTogether and judges the round by the replies alone: a
// 201 for the write must come with "blocked", a refusal with "deleted". The rounds share the
// organisation in m_org, so each needs a person key of its own.
class BulkDeleteRaceTest : public RotaRoutesFixture
{
protected:
    /// One write that names a person: its path below "/v1/ostrail" and its body.
    struct Write
    {
        // Also goes into the key of each person, so entries within one test need different texts.
        const char *what;
        bool client; ///< names a client (site) rather than a staff member
        // Called once a round after the person exists, since the id is not known before; it may go
        // into the path as well as the body.
        std::function<std::pair<QString, Json>(const std::string &personId)> make;
    };

    /// Races `write` against the bulk delete of a fresh person for `rounds` rounds, each side sent first
    /// in turn.
    void race(const Write &write, int rounds)
    {
        // Which side wins is up to timing, so neither count has an expected value; a finished
        // round raises exactly one of them.
        int writesWon = 0, deletesWon = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(std::string(write.what) + " round " + std::to_string(round));
            // Resolve finds or creates by this key ("training-0", "training-1"). A repeated key
            // could bring back a person who already has a record, and the delete would then be
            // blocked whatever the timing.
            const std::string key = std::string(write.what) + "-" + std::to_string(round);
            const std::string person =
                write.client ? resolveClient(m_org, key, "Client " + key) : resolveStaff(m_org, key, "Staff " + key);
            const auto [path, body] = write.make(person);
            const ConcurrentCall remove{"POST",
                                        write.client ? QStringLiteral("/admin/clients/bulk-delete")
                                                     : QStringLiteral("/admin/staff/bulk-delete"),
                                        m_org.token,
                                        write.client ? Json{{"site_ids", Json::array({person})}}
                                                     : Json{{"staff_ids", Json::array({person})}}};
            const ConcurrentCall made{"POST", path, m_org.token, body};
            // Even rounds list the delete first, odd rounds the write, so 12 rounds try each order
            // six times.
            const bool deleteFirst = round % 2 == 0;
            const std::vector<Reply> answers =
                sendTogether(deleteFirst ? std::vector{remove, made} : std::vector{made, remove});
            // Replies are matched to calls by position: in round 0 the delete is answers[0], in
            // round 1 it is answers[1].
            const Reply &deleted = answers[deleteFirst ? 0 : 1];
            const Reply &written = answers[deleteFirst ? 1 : 0];
            // A kept person still gives 200; the outcome stands in the entry's status. A failure
            // here leaves race() only, so the caller goes on with its next write.
            ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
            const std::string outcome = deleted.json["results"][0].value("status", std::string());
            if (written.status == 201) {
                EXPECT_EQ(outcome, "blocked")
                    << "a record names a person the delete removed: " << written.body.toStdString();
                ++writesWon;
            } else {
                // A refusal naming the missing person (422), or the missing parent of the path (404).
                EXPECT_TRUE(written.status == 422 || written.status == 404) << written.body.toStdString();
                EXPECT_EQ(outcome, "deleted") << deleted.body.toStdString();
                ++deletesWon;
            }
        }
        EXPECT_EQ(writesWon + deletesWon, rounds);
    }
};

TEST_F(BulkDeleteRaceTest, AWriteNamingAStaffMemberNeverOutlivesTheirDelete)
{
    const Write writes[] = {
        {"compliance-record", false,
         [](const std::string &staff) {
             return std::pair{
                 QStringLiteral("/admin/compliance-records"),
                 Json{{"staff_id", staff}, {"type", "dbs"}, {"name", "DBS"}, {"issue_date", "2026-01-05"}}};
         }},
        {"training", false,
         [](const std::string &staff) {
             return std::pair{QStringLiteral("/admin/trainings"), Json{{"name", "Moving and handling"},
                                                                       {"date", "2026-02-01"},
                                                                       {"assigned_staff_ids", Json::array({staff})}}};
         }},
        {"right-to-work-check", false,
         [](const std::string &staff) {
             // people_routes_test.cpp sends this same body for an existing staff member and gets
             // 201, so a refusal here points to the person and not to the body.
             return std::pair{QStringLiteral("/admin/right-to-work"), Json{{"staff_id", staff},
                                                                           {"check_type", "manual_document"},
                                                                           {"outcome", "pass"},
                                                                           {"permission_type", "time_limited"},
                                                                           {"checked_on", "2025-03-20"},
                                                                           {"document_type", "brp"},
                                                                           {"permission_expires_on", "2028-04-01"}}};
         }},
        {"leave", false,
         [](const std::string &staff) {
             return std::pair{QStringLiteral("/admin/leave"), Json{{"staff_id", staff},
                                                                   {"start_date", "2026-06-01"},
                                                                   {"end_date", "2026-06-02"},
                                                                   {"leave_type", "annual"},
                                                                   {"paid_days", 2},
                                                                   {"note", ""}}};
         }},
    };
    for (const Write &w : writes)
        race(w, 12);
}

TEST_F(BulkDeleteRaceTest, AWriteNamingAClientNeverOutlivesTheirDelete)
{
    const Reply samples = api("GET", QStringLiteral("/admin/checklists/samples"), m_org.token);
    const Reply checklist = api("POST", QStringLiteral("/admin/checklists/templates/from-sample"), m_org.token,
                                Json{{"sample_key", samples.json[0]["key"]}});
    // Without a template the assignments could be refused on its account, which race() would take
    // for a missing client.
    ASSERT_EQ(checklist.status, 201) << checklist.body.toStdString();
    const std::string checklistId = checklist.json["id"];
    const Write writes[] = {
        {"note", true,
         [](const std::string &client) {
             return std::pair{QStringLiteral("/admin/handover-notes"),
                              Json{{"note_type", "handover"}, {"details", Json::object()}, {"site_id", client}}};
         }},
        {"checklist-assignment", true,
         [&](const std::string &client) {
             // checklistId is captured by reference, which holds because race() calls make while
             // this test body is still running.
             return std::pair{QStringLiteral("/admin/checklists/assignments"),
                              Json{{"checklist_template_id", checklistId}, {"site_id", client}}};
         }},
        {"important-date", true,
         [](const std::string &client) {
             // The client is named in the path and not in the body, the case for which race() also
             // accepts a 404.
             return std::pair{QStringLiteral("/admin/clients/%1/important-dates").arg(seg(client)),
                              Json{{"date", "2026-03-04"},
                                   {"end_date", nullptr},
                                   {"type", "Birthday"},
                                   {"description", "Party"},
                                   {"requirement", "Nurse Only"},
                                   {"assigned_staff_ids", Json::array()}}};
         }},
    };
    for (const Write &w : writes)
        race(w, 12);
}

} // namespace TAVRIN_UNIT
} // namespace
} // namespace rotatest
