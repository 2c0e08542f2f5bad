#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/bulk_data/bulk_delete_service.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "tests/support/record_builders.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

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
    std::exception_ptr readError, serverError;
    QSet<QString> failLocally; ///< document ids whose delete throws
    int serverCalls = 0;
    QStringList localDeletes;

    QCoro::Task<QList<EmployeeModel>> employees() override
    {
        if (readError)
            std::rethrow_exception(readError);
        co_return staff;
    }
    QCoro::Task<QList<ServiceUserModel>> clients() override { co_return clientList; }
    QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel>) override
    {
        ++serverCalls;
        if (serverError)
            std::rethrow_exception(serverError);
        co_return answer;
    }
    QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel>) override
    {
        ++serverCalls;
        co_return answer;
    }
    QString firestoreEmployeeId(const QString &staffId) const override
    {
        return staffId.startsWith(u"srv-"_s) ? staffId.mid(4) : staffId;
    }
    QString firestoreClientId(const QString &siteId) const override { return firestoreEmployeeId(siteId); }
    QCoro::Task<void> deleteEmployeeDocument(QString id) override
    {
        localDeletes << id;
        if (failLocally.contains(id))
            throw std::runtime_error("Failed to delete employee: offline");
        co_return;
    }
    QCoro::Task<void> deleteClientDocument(QString id) override
    {
        localDeletes << id;
        co_return;
    }
};

struct JobEnd
{
    std::optional<BulkDeleteRun> run;
    std::optional<QString> failure;
    QList<std::pair<int, int>> progress;
};

JobEnd runJob(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend)
{
    JobEnd end;
    BulkDeleteJob *job = BulkDeleteJob::start(kind, std::move(backend));
    QObject::connect(job, &BulkDeleteJob::progressed, job, [&end](int done, int total) {
        end.progress << std::pair{done, total};
    });
    QObject::connect(job, &BulkDeleteJob::finished, job, [&end](const BulkDeleteRun &run) { end.run = run; });
    QObject::connect(job, &BulkDeleteJob::failed, job, [&end](const QString &message) { end.failure = message; });
    EXPECT_TRUE(testsupport::waitUntil([&end] { return end.run || end.failure; }));
    return end;
}

TEST(BulkDelete, OnlyWhatTheServerLetGoLeavesTheAppEachRecordOnce)
{
    BulkDeleteResult answer;
    answer.results = {item(u"srv-a"_s, u"deleted"_s), item(u"srv-b"_s, u"blocked"_s, u"Kept: rota shifts"_s),
                      item(u"srv-c"_s, u"not_found"_s), item(u"srv-a"_s, u"not_found"_s),
                      item(u"srv-d"_s, u"failed"_s)};
    EXPECT_EQ(bulkDeleteLocalIds(answer, [](const QString &id) { return id.mid(4); }), QStringList({u"a"_s, u"c"_s}));

    auto backend = std::make_shared<ScriptedDeleteBackend>();
    backend->staff = {testsupport::employee(u"a"_s, u"Ann"_s), testsupport::employee(u"b"_s, u"Ben"_s),
                      testsupport::employee(u"c"_s, u"Cy"_s)};
    backend->answer = answer;
    const JobEnd end = runJob(BulkDeleteKind::staff, backend);
    ASSERT_TRUE(end.run);
    EXPECT_EQ(backend->localDeletes, QStringList({u"a"_s, u"c"_s}));
    EXPECT_EQ(end.run->removedLocally, QStringList({u"a"_s, u"c"_s}));
    EXPECT_EQ(end.run->names.value(u"b"_s), u"Ben"_s);
    EXPECT_TRUE(end.run->localFailures.isEmpty());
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
    EXPECT_EQ(backend->localDeletes, QStringList({u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(end.run->removedLocally, QStringList({u"a"_s, u"c"_s}));
    ASSERT_EQ(end.run->localFailures.size(), 1);
    EXPECT_TRUE(end.run->localFailures.value(u"srv-b"_s).contains(u"offline"_s));
}

TEST(BulkDelete, NothingIsRemovedHereWhenTheReadOrTheServerFails)
{
    struct Case
    {
        const char *name;
        bool readFails;
        bool serverFails;
    };
    for (const Case &c : {Case{"read", true, false}, Case{"server", false, true}}) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<ScriptedDeleteBackend>();
        backend->staff = {testsupport::employee(u"a"_s, u"Ann"_s)};
        backend->answer.results = {item(u"srv-a"_s, u"deleted"_s)};
        if (c.readFails)
            backend->readError = std::make_exception_ptr(std::runtime_error("store offline"));
        if (c.serverFails)
            backend->serverError = std::make_exception_ptr(std::runtime_error("server offline"));
        const JobEnd end = runJob(BulkDeleteKind::staff, backend);
        ASSERT_TRUE(end.failure);
        EXPECT_TRUE(end.failure->contains(u"offline"_s));
        EXPECT_TRUE(backend->localDeletes.isEmpty());
        EXPECT_EQ(backend->serverCalls, c.readFails ? 0 : 1);
    }

    // No records: the server is not asked at all.
    auto empty = std::make_shared<ScriptedDeleteBackend>();
    const JobEnd none = runJob(BulkDeleteKind::clients, empty);
    ASSERT_TRUE(none.run);
    EXPECT_EQ(empty->serverCalls, 0);
    EXPECT_TRUE(none.run->result.results.isEmpty());
}

TEST(BulkDataActivity, KeepsTheOutcomeUntilAPageTakesItAndRefusesASecondAction)
{
    BulkDataActivity activity;
    auto backend = std::make_shared<ScriptedDeleteBackend>();
    backend->clientList = {testsupport::client(u"c1"_s, u"Rose House"_s)};
    backend->answer.results = {item(u"srv-c1"_s, u"deleted"_s)};
    ASSERT_TRUE(activity.startDelete(BulkDeleteKind::clients, backend));
    EXPECT_TRUE(activity.busy());
    EXPECT_FALSE(activity.startDelete(BulkDeleteKind::staff, backend));
    ASSERT_TRUE(testsupport::waitUntil([&] { return activity.hasOutcome(); }));
    EXPECT_FALSE(activity.busy());
    const std::optional<BulkDataOutcome> outcome = activity.takeOutcome();
    ASSERT_TRUE(outcome && outcome->deleted);
    EXPECT_EQ(outcome->action, BulkDataOutcome::Action::clientsDelete);
    EXPECT_EQ(backend->localDeletes, QStringList({u"c1"_s}));
    EXPECT_FALSE(activity.takeOutcome());
}

} // namespace TAVRIN_UNIT
} // namespace
