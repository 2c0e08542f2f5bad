/*
 * Checks the deletion of staff and client records, where the server decides first and the app then
 * removes what the server let go. A BulkDeleteJob reads the records from its backend, sends them,
 * turns the ids in the answer into document ids and deletes those documents, reporting progress by
 * signals. ScriptedDeleteBackend plays both server and local store and records the calls, while
 * watchJob gathers a job's signals into a JobEnd for the tests to inspect. BulkDataActivity runs
 * one such action at a time and holds its outcome until it is taken.
 */
#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/bulk_data/bulk_delete_service.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "tests/support/record_builders.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds one item of a server answer; the second member stays unset because no test here reads it.
BulkDeleteResultItem item(const QString &id, const QString &status, std::optional<QString> error = std::nullopt)
{
    return {id, std::nullopt, status, std::move(error)};
}

/// Answers from fields and records every call; server ids are "srv-" + the document id.
class ScriptedDeleteBackend final : public BulkDeleteBackend
{
public:
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clientList;
    BulkDeleteResult answer;
    // A null pointer means no failure. readError is honoured by employees() alone, serverError by
    // both server calls.
    std::exception_ptr readError, serverError;
    QSet<QString> failLocally; ///< document ids whose delete throws
    int serverCalls = 0, reads = 0;
    QStringList sent; ///< document ids of the records sent to the server
    // Ids are noted before a delete may throw, so this lists attempts, not successes.
    QStringList localDeletes;

    QCoro::Task<QList<EmployeeModel>> employees() override
    {
        ++reads;
        // Thrown inside the coroutine, the exception is kept in the task and comes out where the
        // task is awaited.
        if (readError)
            std::rethrow_exception(readError);
        co_return staff;
    }
    QCoro::Task<QList<ServiceUserModel>> clients() override
    {
        ++reads;
        co_return clientList;
    }
    QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel> employees) override
    {
        ++serverCalls;
        // Noted before the error is thrown, so sent and serverCalls also tell about calls that
        // failed.
        for (const EmployeeModel &e : employees)
            sent << e.id();
        if (serverError)
            std::rethrow_exception(serverError);
        co_return answer;
    }
    QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel> clients) override
    {
        ++serverCalls;
        for (const ServiceUserModel &c : clients)
            sent << c.id();
        if (serverError)
            std::rethrow_exception(serverError);
        co_return answer;
    }
    QString firestoreEmployeeId(const QString &staffId) const override
    {
        // Turns a server id back into a document id: srv-a becomes a. An id without the prefix
        // comes back unchanged.
        return staffId.startsWith(u"srv-"_s) ? staffId.mid(4) : staffId;
    }
    QString firestoreClientId(const QString &siteId) const override { return firestoreEmployeeId(siteId); }
    QCoro::Task<void> deleteEmployeeDocument(QString id) override
    {
        localDeletes << id;
        if (failLocally.contains(id))
            throw RotaApiNetworkUnavailableException();
        co_return;
    }
    // failLocally is not consulted here, so a failing local delete can be scripted for staff
    // alone.
    QCoro::Task<void> deleteClientDocument(QString id) override
    {
        localDeletes << id;
        co_return;
    }
};

// What a job signalled: run after finished, failure after failed. The one that was not signalled
// stays empty.
struct JobEnd
{
    std::optional<BulkDeleteRun> run;
    std::optional<QString> failure;
    QList<std::pair<int, int>> progress;
};

// Collects the signals of a job that is already started, which works as long as the job does not
// end before the event loop runs. The handlers write to locals of this function, so ended has to
// be the job's last signal. After the wait, job is not touched again, so it need not exist any
// more.
JobEnd watchJob(BulkDeleteJob *job)
{
    JobEnd end;
    std::optional<BulkDeleteEnd> ended;
    QObject::connect(job, &BulkDeleteJob::ended, job, [&ended](const BulkDeleteEnd &e) { ended = e; });
    QObject::connect(job, &BulkDeleteJob::progressed, job, [&end](int done, int total) {
        end.progress << std::pair{done, total};
    });
    QObject::connect(job, &BulkDeleteJob::finished, job, [&end](const BulkDeleteRun &run) { end.run = run; });
    QObject::connect(job, &BulkDeleteJob::failed, job, [&end](const QString &message) { end.failure = message; });
    EXPECT_TRUE(testsupport::waitUntil([&ended] { return ended.has_value(); }));
    // The last signal tells the same end as the one before it.
    if (ended) {
        EXPECT_EQ(ended->run.has_value(), end.run.has_value());
        // ended gives the failure as a plain string, empty after a success, hence the empty
        // default.
        EXPECT_EQ(ended->failure, end.failure.value_or(QString()));
    }
    return end;
}

JobEnd runJob(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend)
{
    return watchJob(BulkDeleteJob::start(kind, std::move(backend)));
}

TEST(BulkDelete, OnlyWhatTheServerLetGoLeavesTheAppEachRecordOnce)
{
    BulkDeleteResult answer;
    answer.results = {item(u"srv-a"_s, u"deleted"_s), item(u"srv-b"_s, u"blocked"_s, u"Kept: rota shifts"_s),
                      item(u"srv-c"_s, u"not_found"_s), item(u"srv-a"_s, u"not_found"_s),
                      item(u"srv-d"_s, u"failed"_s)};
    // srv-b was blocked and srv-d failed, so they stay. srv-a appears twice, as deleted and then
    // as not_found, but yields one id, at its first place: a, c.
    EXPECT_EQ(bulkDeleteLocalIds(answer, [](const QString &id) { return id.mid(4); }), QStringList({u"a"_s, u"c"_s}));

    auto backend = std::make_shared<ScriptedDeleteBackend>();
    backend->staff = {testsupport::employee(u"a"_s, u"Ann"_s), testsupport::employee(u"b"_s, u"Ben"_s),
                      testsupport::employee(u"c"_s, u"Cy"_s)};
    backend->answer = answer;
    const JobEnd end = runJob(BulkDeleteKind::staff, backend);
    ASSERT_TRUE(end.run);
    EXPECT_EQ(backend->localDeletes, QStringList({u"a"_s, u"c"_s}));
    EXPECT_EQ(end.run->removedLocally, QStringList({u"a"_s, u"c"_s}));
    // The names also cover records that stay, so a blocked one can be shown by name.
    EXPECT_EQ(end.run->names.value(u"b"_s), u"Ben"_s);
    EXPECT_TRUE(end.run->localFailures.isEmpty());
    // The total counts the local deletes, here 2, and not the three staff read or the five items
    // answered.
    EXPECT_EQ(end.progress.last(), (std::pair{2, 2}));
}

TEST(BulkDelete, ALocalFailureIsNotedOnItsRecordAndTheRestAreStillTried)
{
    auto backend = std::make_shared<ScriptedDeleteBackend>();
    backend->staff = {testsupport::employee(u"a"_s, u"Ann"_s), testsupport::employee(u"b"_s, u"Ben"_s),
                      testsupport::employee(u"c"_s, u"Cy"_s)};
    backend->answer.results = {item(u"srv-a"_s, u"deleted"_s), item(u"srv-b"_s, u"deleted"_s),
                               item(u"srv-c"_s, u"deleted"_s)};
    backend->answer.deletedCount = 3;
    backend->failLocally = {u"b"_s};
    const JobEnd end = runJob(BulkDeleteKind::staff, backend);
    ASSERT_TRUE(end.run);
    // b is tried and throws, and c still follows it.
    EXPECT_EQ(backend->localDeletes, QStringList({u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(end.run->removedLocally, QStringList({u"a"_s, u"c"_s}));
    ASSERT_EQ(end.run->localFailures.size(), 1);
    // Failures are keyed by the server's id, srv-b, while removedLocally holds document ids.
    EXPECT_EQ(end.run->localFailures.value(u"srv-b"_s), u"No internet connection. Please try again."_s)
        << "what the failure says for people";
}

TEST(BulkDelete, NothingIsRemovedHereWhenTheReadOrTheServerFails)
{
    struct Case
    {
        const char *name;
        bool readFails;
        bool serverFails;
    };
    // The read comes first, so its failure means 0 server calls; a server failure comes after 1
    // call. In both cases the scripted answer says deleted, so a local delete would show if the
    // job went on.
    for (const Case &c : {Case{"read", true, false}, Case{"server", false, true}}) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<ScriptedDeleteBackend>();
        backend->staff = {testsupport::employee(u"a"_s, u"Ann"_s)};
        backend->answer.results = {item(u"srv-a"_s, u"deleted"_s)};
        if (c.readFails)
            backend->readError = std::make_exception_ptr(std::runtime_error("store offline"));
        if (c.serverFails)
            backend->serverError = std::make_exception_ptr(RotaApiException(503, u"The server is offline."_s));
        const JobEnd end = runJob(BulkDeleteKind::staff, backend);
        ASSERT_TRUE(end.failure);
        // A refusal's own words; a failure with none for people is not shown as thrown.
        EXPECT_EQ(*end.failure,
                  c.serverFails ? u"The server is offline."_s : u"Something went wrong. Please try again."_s);
        EXPECT_TRUE(backend->localDeletes.isEmpty());
        EXPECT_EQ(backend->serverCalls, c.readFails ? 0 : 1);
    }

    // No records: the server is not asked at all.
    auto empty = std::make_shared<ScriptedDeleteBackend>();
    // An empty list ends as a finished run with no results, not as a failure.
    const JobEnd none = runJob(BulkDeleteKind::clients, empty);
    ASSERT_TRUE(none.run);
    EXPECT_EQ(empty->serverCalls, 0);
    EXPECT_TRUE(none.run->result.results.isEmpty());
}

TEST(BulkDelete, OneRecordIsSentAloneAndGoesHereOnceTheServerLetItGoOrNeverHeldIt)
{
    struct Case
    {
        const char *name;
        std::optional<QString> status; ///< the answer's item for the record; none: the answer names nothing
        bool serverFails;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"deleted", u"deleted"_s, false, true},      {"not found", u"not_found"_s, false, true},
        {"not named", std::nullopt, false, true},    {"blocked", u"blocked"_s, false, false},
        {"server fails", std::nullopt, true, false},
    };
    for (const bool clients : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (clients ? " (client)" : " (staff)"));
            auto backend = std::make_shared<ScriptedDeleteBackend>();
            // Two records are at hand, so sending b along with a would show up in sent.
            backend->staff = {testsupport::employee(u"a"_s, u"Ann"_s), testsupport::employee(u"b"_s, u"Ben"_s)};
            backend->clientList = {testsupport::client(u"a"_s, u"Rose"_s), testsupport::client(u"b"_s, u"Oak"_s)};
            // Without a status the answer stays empty, which a single delete takes as the server
            // not holding the record, so the local copy goes.
            if (c.status)
                backend->answer.results = {item(u"srv-a"_s, *c.status, u"Kept: rota shifts"_s)};
            if (c.serverFails)
                backend->serverError = std::make_exception_ptr(std::runtime_error("server offline"));
            const JobEnd end = watchJob(clients ? BulkDeleteJob::startOne(backend->clientList.front(), backend)
                                                : BulkDeleteJob::startOne(backend->staff.front(), backend));
            EXPECT_EQ(backend->reads, 0); // the one record, never the whole list
            EXPECT_EQ(backend->sent, QStringList{u"a"_s});
            EXPECT_EQ(backend->localDeletes, c.removed ? QStringList{u"a"_s} : QStringList());
            EXPECT_EQ(end.failure.has_value(), c.serverFails);
            // A server failure leaves run unset; the failure check above covers that case.
            if (end.run) {
                EXPECT_EQ(end.run->removedLocally, backend->localDeletes);
                EXPECT_EQ(end.run->kind, clients ? BulkDeleteKind::clients : BulkDeleteKind::staff);
            }
        }
    }
}

TEST(BulkDelete, AScreensOwnCallsDeleteOneRecordAndEveryItemOfTheAnswerIsAboutIt)
{
    for (const char *status : {"deleted", "blocked"}) {
        SCOPED_TRACE(status);
        int serverCalls = 0;
        QStringList removed;
        // The server names the record by an id of its own, whatever the bridge knows.
        BulkDeleteResult answer;
        // server-7 has no link to the document id a, so the local delete can depend on the item's
        // status alone.
        answer.results = {item(u"server-7"_s, QString::fromLatin1(status))};
        // Both callbacks capture locals by reference; watchJob waits for the job's end before
        // those go out of scope.
        auto backend = recordDeleteBackend(u"a"_s, {.onServer = [&]() -> QCoro::Task<BulkDeleteResult> {
                                                        ++serverCalls;
                                                        co_return answer;
                                                    },
                                                    .removeDocument = [&]() -> QCoro::Task<void> {
                                                        removed << u"a"_s;
                                                        co_return;
                                                    }});
        const JobEnd end = watchJob(BulkDeleteJob::startOne(testsupport::employee(u"a"_s, u"Ann"_s), backend));
        ASSERT_TRUE(end.run);
        EXPECT_EQ(serverCalls, 1);
        // status is a char pointer, and == on it would compare addresses rather than letters.
        const bool gone = std::string_view(status) == "deleted";
        EXPECT_EQ(removed, gone ? QStringList{u"a"_s} : QStringList());
        EXPECT_EQ(end.run->removedLocally, removed);
    }
}

TEST(BulkDataActivity, KeepsTheOutcomeUntilAPageTakesItAndRefusesASecondAction)
{
    BulkDataActivity activity;
    auto backend = std::make_shared<ScriptedDeleteBackend>();
    backend->clientList = {testsupport::client(u"c1"_s, u"Rose House"_s)};
    backend->answer.results = {item(u"srv-c1"_s, u"deleted"_s)};
    ASSERT_TRUE(activity.startDelete(BulkDeleteKind::clients, backend));
    EXPECT_TRUE(activity.busy());
    // A different kind is refused as well while the first action runs, and the refusal leaves that
    // action undisturbed: c1 is still deleted below.
    EXPECT_FALSE(activity.startDelete(BulkDeleteKind::staff, backend));
    ASSERT_TRUE(testsupport::waitUntil([&] { return activity.hasOutcome(); }));
    EXPECT_FALSE(activity.busy());
    const std::optional<BulkDataOutcome> outcome = activity.takeOutcome();
    ASSERT_TRUE(outcome && outcome->deleted);
    EXPECT_EQ(outcome->action, BulkDataOutcome::Action::clientsDelete);
    EXPECT_EQ(backend->localDeletes, QStringList({u"c1"_s}));
    // takeOutcome hands the outcome over once; a second call finds nothing.
    EXPECT_FALSE(activity.takeOutcome());
}

} // namespace TAVRIN_UNIT
} // namespace
