// The organisation's deletion as a sequence of steps over scripted calls: nothing is deleted until the
// password and the lookup have passed, each step's outcome is kept, a failure stops the run where it
// happened, and running again finishes what is left without asking the password again.
#include "app/services/org_admin/organisation_deletion.h"

#include "app/services/rota_api/rota_api_exceptions.h"
#include "tests/support/run_task.h"

#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Kind = OrganisationDeletion::StepKind;
using State = OrganisationDeletion::StepState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Records each call by name; a call named in `failOnce` fails the first time it is made.
class ScriptedCalls final : public OrganisationDeletionCalls
{
public:
    // The call is noted before the password is compared, so a wrong password still leaves
    // "reauthenticate" in the record. Only "right" passes, with no need for an entry in failOnce.
    QCoro::Task<void> reauthenticate(QString password) override
    {
        note(u"reauthenticate"_s);
        if (password != u"right"_s)
            throw std::runtime_error("The password is invalid.");
        co_return;
    }
    // The answer chooses the plan. An id leads to a server deletion and a sign-out, while nullopt
    // leads to the sign-in account being deleted instead.
    QCoro::Task<std::optional<QString>> findServerOrganisation() override
    {
        note(u"findServerOrganisation"_s);
        co_return serverHolds ? std::optional<QString>(u"org-1"_s) : std::nullopt;
    }
    QCoro::Task<bool> organisationOnLegalHold() override
    {
        note(u"organisationOnLegalHold"_s);
        co_return onHold;
    }
    // Gives back the paths of logo files that stayed behind. They are a result and not a failure,
    // so a non-empty list does not stop the run.
    QCoro::Task<QStringList> deleteDocuments() override
    {
        note(u"deleteDocuments"_s);
        co_return logosLeft;
    }
    QCoro::Task<void> deleteServerOrganisation(QString id) override
    {
        note(u"deleteServerOrganisation"_s);
        deletedId = id;
        co_return;
    }
    QCoro::Task<void> signOut() override
    {
        note(u"signOut"_s);
        co_return;
    }
    QCoro::Task<void> deleteSignInAccount(QString password) override
    {
        note(u"deleteSignInAccount"_s);
        accountPassword = password;
        co_return;
    }
    QCoro::Task<void> endSession() override
    {
        note(u"endSession"_s);
        co_return;
    }

    // Names in the order the calls were made, including calls that then threw. Tests clear it
    // between two runs to see the second run alone.
    QStringList calls;
    // Names still due to fail. An entry is used up by its first failure, which lets a retry on the
    // same object succeed.
    QStringList failOnce;
    bool serverHolds = true;
    bool onHold = false;
    QStringList logosLeft;
    QString deletedId;
    QString accountPassword;

private:
    // Recording comes before throwing, so the failing call is the last name in the list. The
    // lookup fails with the server's own exception type, status 0 and a message; other names fail
    // with a plain runtime_error such as "signOut refused".
    void note(const QString &name)
    {
        calls.append(name);
        if (failOnce.removeOne(name)) {
            if (name == u"findServerOrganisation"_s)
                throw RotaApiException(0, u"Could not reach the rota server."_s);
            throw std::runtime_error(QString(name + u" refused"_s).toStdString());
        }
    }
};

// Reduces the plan to kind and state in step order, so that a whole run can be compared with one
// expected list. Error texts are left out and checked separately.
std::vector<std::pair<Kind, State>> states(const OrganisationDeletion &d)
{
    std::vector<std::pair<Kind, State>> out;
    for (const OrganisationDeletion::Step &s : d.steps())
        out.emplace_back(s.kind, s.state);
    return out;
}

// Failures before the plan exists come out of run() as exceptions. Failures inside a step are
// different: run() then gives false and the step holds the error.
TEST(OrganisationDeletionTest, AWrongPasswordOrAFailedLookupDeletesNothing)
{
    struct Case
    {
        const char *name;
        QString password;
        QStringList failOnce;
        QStringList calls;
    };
    const std::vector<Case> cases = {
        {"wrong password", u"wrong"_s, {}, {u"reauthenticate"_s}},
        {"server down at the lookup",
         u"right"_s,
         {u"findServerOrganisation"_s},
         {u"reauthenticate"_s, u"findServerOrganisation"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCalls calls;
        calls.failOnce = c.failOnce;
        OrganisationDeletion deletion(&calls);
        EXPECT_ANY_THROW(testsupport::runTask(deletion.run(c.password)));
        EXPECT_EQ(calls.calls, c.calls);
        // An empty step list shows that the plan is made only after the checks pass, so there is
        // no half-made plan for a later run to pick up.
        EXPECT_THAT(deletion.steps(), IsEmpty());
        EXPECT_FALSE(deletion.anythingDeleted());
    }
}

TEST(OrganisationDeletionTest, TheLegalHoldIsReadBeforeAnythingIsDeleted)
{
    ScriptedCalls calls;
    calls.onHold = true;
    OrganisationDeletion deletion(&calls);
    // A try block is used because the text matters as well as the type: the exception must carry
    // the exact on-hold message.
    try {
        testsupport::runTask(deletion.run(u"right"_s));
        ADD_FAILURE() << "the deletion ran under the hold";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), OrganisationDeletion::kOrganisationOnHoldText);
    }
    // The hold is asked about after the lookup has found a server organisation and before
    // deleteDocuments, the first call that removes something.
    EXPECT_EQ(calls.calls,
              (QStringList{u"reauthenticate"_s, u"findServerOrganisation"_s, u"organisationOnLegalHold"_s}));
    EXPECT_THAT(deletion.steps(), IsEmpty());

    // Once lifted, the same deletion runs from the start.
    calls.onHold = false;
    // Without this clear, names from the refused run would stay in the list and mix with those of
    // the second run.
    calls.calls.clear();
    EXPECT_TRUE(testsupport::runTask(deletion.run(u"right"_s)));
    EXPECT_TRUE(calls.calls.contains(u"deleteServerOrganisation"_s));
}

TEST(OrganisationDeletionTest, TheServerAnswerDecidesWhetherTheAccountIsSignedOutOrDeleted)
{
    ScriptedCalls onServer;
    OrganisationDeletion withServer(&onServer);
    EXPECT_TRUE(testsupport::runTask(withServer.run(u"right"_s)));
    // The documents go first and the session ends last. The sign-in account is not deleted on this
    // path, only signed out.
    EXPECT_THAT(onServer.calls,
                ElementsAre(u"reauthenticate"_s, u"findServerOrganisation"_s, u"organisationOnLegalHold"_s,
                            u"deleteDocuments"_s, u"deleteServerOrganisation"_s, u"signOut"_s, u"endSession"_s));
    EXPECT_EQ(onServer.deletedId, u"org-1"_s);
    EXPECT_TRUE(withServer.finished());

    ScriptedCalls documentsOnly;
    documentsOnly.serverHolds = false;
    OrganisationDeletion withoutServer(&documentsOnly);
    EXPECT_TRUE(testsupport::runTask(withoutServer.run(u"right"_s)));
    // With no server organisation there is no legal hold to ask about, so that call is missing
    // too. Five calls remain, against seven with a server.
    EXPECT_THAT(documentsOnly.calls, ElementsAre(u"reauthenticate"_s, u"findServerOrganisation"_s, u"deleteDocuments"_s,
                                                 u"deleteSignInAccount"_s, u"endSession"_s));
    // The password given to run() is passed on to the account deletion, which comes well after the
    // first check.
    EXPECT_EQ(documentsOnly.accountPassword, u"right"_s);
}

// Fails one step at a time and then runs the same object again. With the server deletion failing,
// documents stays done, the two later steps stay notReached, and the retry makes just three calls,
// starting at the failed one.
TEST(OrganisationDeletionTest, AFailureAtEachStepKeepsWhatIsDoneAndARetryRunsWhatIsLeft)
{
    struct Case
    {
        bool serverHolds;
        QString failing;
        std::vector<std::pair<Kind, State>> afterFailure;
        QStringList retryCalls;
    };
    const std::vector<Case> cases = {
        {true,
         u"deleteDocuments"_s,
         {{Kind::documents, State::failed},
          {Kind::serverOrganisation, State::notReached},
          {Kind::signOut, State::notReached},
          {Kind::session, State::notReached}},
         // Nothing was gone yet: the password and the lookup are asked again.
         {u"reauthenticate"_s, u"findServerOrganisation"_s, u"organisationOnLegalHold"_s, u"deleteDocuments"_s,
          u"deleteServerOrganisation"_s, u"signOut"_s, u"endSession"_s}},
        {true,
         u"deleteServerOrganisation"_s,
         {{Kind::documents, State::done},
          {Kind::serverOrganisation, State::failed},
          {Kind::signOut, State::notReached},
          {Kind::session, State::notReached}},
         {u"deleteServerOrganisation"_s, u"signOut"_s, u"endSession"_s}},
        {true,
         u"signOut"_s,
         {{Kind::documents, State::done},
          {Kind::serverOrganisation, State::done},
          {Kind::signOut, State::failed},
          {Kind::session, State::notReached}},
         {u"signOut"_s, u"endSession"_s}},
        {true,
         u"endSession"_s,
         {{Kind::documents, State::done},
          {Kind::serverOrganisation, State::done},
          {Kind::signOut, State::done},
          {Kind::session, State::failed}},
         {u"endSession"_s}},
        {false,
         u"deleteSignInAccount"_s,
         {{Kind::documents, State::done}, {Kind::signInAccount, State::failed}, {Kind::session, State::notReached}},
         {u"deleteSignInAccount"_s, u"endSession"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        ScriptedCalls calls;
        calls.serverHolds = c.serverHolds;
        // The failure is spent during the first run, so the second run meets no obstacle.
        calls.failOnce = {c.failing};
        OrganisationDeletion deletion(&calls);
        EXPECT_FALSE(testsupport::runTask(deletion.run(u"right"_s)));
        EXPECT_EQ(states(deletion), c.afterFailure);
        // The error text and the failed state go together: a failed step must have a text, and a
        // step in another state must have none.
        for (const OrganisationDeletion::Step &s : deletion.steps())
            EXPECT_EQ(s.error.isEmpty(), s.state != State::failed);
        EXPECT_FALSE(deletion.finished());

        // Clearing here makes the next comparison cover the retry alone. A step already done would
        // show up as an extra name.
        calls.calls.clear();
        EXPECT_TRUE(testsupport::runTask(deletion.run(u"right"_s)));
        EXPECT_EQ(calls.calls, c.retryCalls);
        EXPECT_TRUE(deletion.finished());
    }
}

// Watches progress through the changed callback, which must fire after each state change and while
// steps() already shows the new state.
TEST(OrganisationDeletionTest, EachStepIsAnnouncedRunningThenDoneAndLogoFilesLeftAreKept)
{
    ScriptedCalls calls;
    calls.logosLeft = {u"organization_logos/u1/logo_2.jpg"_s};
    OrganisationDeletion deletion(&calls);
    QStringList seen;
    // Writes the whole plan as one digit per step. "2100" means the documents are done, the server
    // organisation is being deleted, and the sign-out and session are still waiting.
    deletion.changed = [&] {
        QString line;
        for (const OrganisationDeletion::Step &s : deletion.steps())
            line += QString::number(int(s.state));
        seen.append(line);
    };
    // Four steps give nine announcements: one for the fresh plan and two for each step.
    EXPECT_TRUE(testsupport::runTask(deletion.run(u"right"_s)));
    // notReached 0, running 1, done 2: the plan, then each step running and done in turn.
    EXPECT_THAT(seen, ElementsAre(u"0000"_s, u"1000"_s, u"2000"_s, u"2100"_s, u"2200"_s, u"2210"_s, u"2220"_s,
                                  u"2221"_s, u"2222"_s));
    EXPECT_THAT(deletion.logoFilesLeft(), ElementsAre(u"organization_logos/u1/logo_2.jpg"_s));
}

} // namespace TAVRIN_UNIT
} // namespace
