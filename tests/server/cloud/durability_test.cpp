// A back end killed in the middle of a transaction keeps what was committed and nothing of the rest. The
// writer is this same test program, started as a child process and killed with SIGKILL while a large
// transaction is open.
#include "tests/server/cloud/backend_fixture.h"

#include "server/cloud/document_store.h"
#include "server/core/backend_schema.h"
#include "server/core/rfc3339.h"
#include "server/core/sql_database.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdio>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

const char kDurabilityDirVariable[] = "TAVRIN_DURABILITY_CHILD_DIR";
const QString kDurabilityRoot = QStringLiteral("projects/tavrin-local/databases/(default)/documents");

Json durabilityWrite(const QString &relative, int n)
{
    return Json{{"update",
                 {{"name", QString(kDurabilityRoot + QLatin1Char('/') + relative).toStdString()},
                  {"fields", {{"n", {{"integerValue", std::to_string(n)}}}}}}}};
}

// Runs only as the child of the test below.
TEST(DurabilityChild, WritesUntilKilled)
{
    const QString dir = qEnvironmentVariable(kDurabilityDirVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs only as the writer child of BackendDurability";
    backend::SqlDatabase db(dir + QStringLiteral("/backend.sqlite"), QStringLiteral("durability"),
                            backend::backendMigrations());
    backend::DocumentStore store(db, kDurabilityRoot);
    store.commit(Json::array({durabilityWrite(QStringLiteral("organizations/o1/employees/committed"), 1)}),
                 backend::systemMicros());
    db.transaction([&] {
        for (int i = 0; i < 1000000; ++i) {
            store.commit(
                Json::array({durabilityWrite(QStringLiteral("organizations/o1/employees/pending%1").arg(i), i)}),
                backend::systemMicros());
            if (i == 300) {
                std::printf("IN-TRANSACTION\n");
                std::fflush(stdout);
            }
        }
    });
}

TEST(BackendDurability, AKillMidTransactionKeepsCommittedWritesAndDropsTheOpenOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDurabilityDirVariable), dir.path());
    // The child runs one test of its own: a shard of a sharded run would leave it out.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DurabilityChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    const bool inTransaction = testsupport::waitUntil(
        [&] {
            output += child.readAllStandardOutput();
            return output.contains("IN-TRANSACTION") || child.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(inTransaction && output.contains("IN-TRANSACTION")) << output.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    backend::SqlDatabase db(dir.path() + QStringLiteral("/backend.sqlite"), QStringLiteral("durability-check"),
                            backend::backendMigrations());
    backend::DocumentStore store(db, kDurabilityRoot);
    EXPECT_FALSE(store.get(kDurabilityRoot + QStringLiteral("/organizations/o1/employees/committed")).is_null());
    const Json all =
        store.collection(kDurabilityRoot + QStringLiteral("/organizations/o1"), QStringLiteral("employees"));
    EXPECT_EQ(all.size(), 1u);
    QSqlQuery check = db.exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
