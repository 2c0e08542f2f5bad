// The planner's window read from its sources: every client asked over the window widened by the rules'
// reach, the rotas merged, and which failures fail the read.
#include "app/models/team_leader_assignment.h"
#include "app/services/rota_publish/rota_planner_load.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// What the scripted sources were asked, and which of their answers fail.
struct PlannerLoadScript
{
    QString failingRota;  ///< a client id whose rota read fails
    QString failingTimes; ///< a client id whose slot times read fails
    // Not tied to a client: the team leader read is made once per window here, so this flag fails
    // it as a whole.
    bool leadersFail = false;
    QStringList rotaAsked; ///< "<client> <from> <to>"
    // Client ids only. The dates given to the slot times read are not kept, so the widened reach
    // is checked on the rota reads alone.
    QStringList timesAsked;
};

// Each lambda holds its own reference to the script, so the test can read the record after the
// load has ended or thrown. The bodies are coroutines, so a throw is stored in the task and
// reaches whoever awaits it, not the caller that starts the read.
RotaSources plannerLoadSources(std::shared_ptr<PlannerLoadScript> script)
{
    RotaSources s;
    s.teamLeaderAssignments = [script](QDate, QDate) -> QCoro::Task<QList<TeamLeaderAssignment>> {
        if (script->leadersFail)
            throw std::runtime_error("leaders down");
        co_return {};
    };
    s.clientRota = [script](ServiceUserModel client, QDate from, QDate to, QList<EmployeeModel> staff,
                            bool) -> QCoro::Task<RotaClientRead> {
        // Recorded before the throw below, so a client whose read fails still counts as asked.
        script->rotaAsked.append(client.id() + u' ' + from.toString(Qt::ISODate) + u' ' + to.toString(Qt::ISODate));
        if (client.id() == script->failingRota)
            throw std::runtime_error("rota down");
        RotaClientRead read;
        // first() needs a non-empty list, so the load has to hand the roster's staff on. The
        // client id leads the key, which keeps the three clients' slots apart once they are
        // merged.
        read.assignments.insert(client.id() + u"_2025-03-05_am"_s, staff.first());
        read.shiftSlots.insert(client.id() + u"_2025-03-05_am"_s);
        co_return read;
    };
    s.clientSlotTimes = [script](ServiceUserModel client, QDate, QDate,
                                 bool) -> QCoro::Task<RotaSlotMap<RotaSlotTimes>> {
        script->timesAsked.append(client.id());
        if (client.id() == script->failingTimes)
            throw std::runtime_error("times down");
        RotaSlotMap<RotaSlotTimes> times;
        // Same key as the assignment above, so a merged time can be matched to its slot.
        times.insert(client.id() + u"_2025-03-05_am"_s, RotaSlotTimes{u"08:00"_s, u"14:00"_s});
        co_return times;
    };
    return s;
}

struct PlannerLoadCase
{
    const char *name;
    QString failingRota;
    QString failingTimes;
    bool leadersFail;
    bool noDays;
    // Compared with the whole what() text, so a read that fails for another reason does not pass.
    std::string expectFailure; ///< empty: the read succeeds
    QStringList expectSlots;   ///< assignments in order
    // Differs from the number of slots when a times read fails: with c2 failing, three slots stay
    // and two have times.
    int expectTimes;
};

// Runs the load once per row against fresh sources and compares three things: the error raised,
// what the sources were asked, and what was merged.
TEST(RotaPlannerLoad, TheWindowAsksEveryClientOverTheReachAndFailsOnlyOnARotaOrTheLeaders)
{
    const QList<QDate> week{QDate(2025, 3, 3), QDate(2025, 3, 4), QDate(2025, 3, 5), QDate(2025, 3, 6),
                            QDate(2025, 3, 7), QDate(2025, 3, 8), QDate(2025, 3, 9)};
    const QStringList all{u"c1_2025-03-05_am"_s, u"c2_2025-03-05_am"_s, u"c3_2025-03-05_am"_s};
    const std::vector<PlannerLoadCase> cases{
        {"every read answers", {}, {}, false, false, "", all, 3},
        {"a client's rota fails the read", u"c2"_s, {}, false, false, "rota down", {}, 0},
        {"a client's saved times are only left out", {}, u"c2"_s, false, false, "", all, 2},
        {"the team leaders fail the read", {}, {}, true, false, "leaders down", {}, 0},
        {"a window of no days asks nothing", {}, {}, false, true, "The window holds no days", {}, 0},
    };
    for (const PlannerLoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each row, or the requests recorded for one row would be counted in the
        // next.
        auto script = std::make_shared<PlannerLoadScript>();
        script->failingRota = c.failingRota;
        script->failingTimes = c.failingTimes;
        script->leadersFail = c.leadersFail;
        RotaRoster roster;
        roster.staff = {testsupport::employee(u"e1"_s)};
        roster.clients = {testsupport::client(u"c1"_s), testsupport::client(u"c2"_s), testsupport::client(u"c3"_s)};
        const QList<QDate> visible = c.noDays ? QList<QDate>{} : week;
        // Stays empty when the load throws, which is how the checks below tell a failed read from
        // an empty one.
        std::optional<RotaWindowRead> read;
        std::string raised;
        try {
            // With a reach of 3, Monday 2025-03-03 goes back to 2025-02-28 and Sunday 2025-03-09
            // goes on to 2025-03-12.
            read = testsupport::runTask(
                RotaPlannerLoad::window(plannerLoadSources(script), roster, visible, 3, /*draft=*/true));
        } catch (const std::runtime_error &e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, c.expectFailure);
        if (c.noDays) {
            // None of the scripted sources raises the no-days text, so it comes from the load
            // itself, before a client's rota is requested.
            EXPECT_TRUE(script->rotaAsked.isEmpty());
            continue;
        }
        // Every client is asked once over Monday - 3 .. Sunday + 3, whatever failed.
        EXPECT_EQ(script->rotaAsked, (QStringList{u"c1 2025-02-28 2025-03-12"_s, u"c2 2025-02-28 2025-03-12"_s,
                                                  u"c3 2025-02-28 2025-03-12"_s}));
        // Holds for the failing rows too: a rota or team leader failure does not keep the other
        // reads from being started.
        EXPECT_EQ(script->timesAsked.size(), 3);
        // A failed row has nothing merged to compare; its error text was checked above.
        if (!read)
            continue;
        EXPECT_EQ(read->assignments.keys(), c.expectSlots);
        EXPECT_EQ(read->shiftSlots.size(), c.expectSlots.size());
        EXPECT_EQ(read->slotTimes.size(), c.expectTimes);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
