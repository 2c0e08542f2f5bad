// Saving and publishing every client: failures named by client with nothing checked or published after a
// failed save, the day-set publish and its per-day failures, a declined confirmation, many clients against a
// slow server within a short request limit, and a day-set publish on the local back end that leaves the
// other live days as they were.
#include "app/models/employee_model.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_publish/rota_publish_coordinator.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/services/rota_publish/rota_publish_test_server.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/record_builders.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;
using rotaapitest::RecordedRequest;
using rotapublishtest::healthy;
using rotapublishtest::SlowRotaServer;

// Keeps the reasons the logger reports.
class ReasonRecorder final : public CrashReporter
{
public:
    // Borrows the list: it must outlive the recorder, which the logger owns once it is installed.
    explicit ReasonRecorder(QStringList *reasons) : m_reasons(reasons) {}
    void recordNonFatal(const QString &reason, const QString &, const QString &) override { *m_reasons << reason; }

private:
    QStringList *m_reasons;
};

// Gives each test an in-memory protected store, a recorder of logged failures, and an API client
// pointed at a scripted server. A test calls connectTo() first, since clients() needs the service
// it creates.
class RotaPublishCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        LoggerService::setCrashReporter(std::make_unique<ReasonRecorder>(&m_logged));
    }
    void TearDown() override
    {
        // The cap is not held by the fixture, so it is put back here for whichever test runs next.
        RotaPublish::setRequestCap(RotaApiRota::maxRequestsInFlight);
        // The recorder points into m_logged, so it has to go before the fixture's members do.
        LoggerService::setCrashReporter(nullptr);
        // The rota API was built on the service's raw pointer, so it is released before the
        // service.
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    // The timeout applies to each request, not to the whole test. The default of ten seconds is
    // far above what an undelayed loopback answer takes.
    void connectTo(SlowRotaServer &server, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        m_service = std::make_unique<RotaApiService>(server.baseUrl());
        m_service->setRequestTimeout(timeout);
        m_api = std::make_unique<RotaApiRota>(m_service.get());
    }

    /// Clients c1.. with the given names, all resolved but the ones listed.
    QList<ServiceUserModel> clients(const QStringList &names, const QStringList &unresolved = {})
    {
        QList<ServiceUserModel> out, resolved;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Ids follow the position in the list, not the name: the first name becomes c1, the
            // second c2.
            out << testsupport::client(u"c"_s + QString::number(i + 1), names[i]);
            // Matched by id. A client left out here is still returned, so a save meets a client
            // that has no site id.
            if (!unresolved.contains(out.last().id()))
                resolved << out.last();
        }
        // The server answers both resolve calls itself, without the responder, so this works
        // whether or not setResponder() has been called. Client c1 becomes site-c1, the form the
        // responders look for.
        rotaapitest::runTask(m_service->resolveClientIds(resolved));
        rotaapitest::runVoidTask(m_service->resolveStaffIds({testsupport::employee(u"e1"_s)}));
        return out;
    }

    // One early slot for e1 per client and day, keyed like c1_2025-03-03_early. Three clients over
    // two days give six assignments.
    static RotaSaveInput input(const QList<ServiceUserModel> &clients, const QList<QDate> &days)
    {
        RotaSaveInput in;
        in.clients = clients;
        for (const ServiceUserModel &c : clients)
            for (const QDate &d : days)
                in.assignments.insert(c.id() + u'_' + d.toString(Qt::ISODate) + u"_early"_s,
                                      testsupport::employee(u"e1"_s));
        return in;
    }

    RotaPublish::Confirm answering(bool yes)
    {
        return [this, yes](QDate first, QDate last) -> QCoro::Task<bool> {
            // Noted before answering, so a declined confirmation is still seen as asked.
            m_asked << std::pair{first, last};
            co_return yes;
        };
    }

    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiRota> m_api;
    // Written through the recorder's pointer, in the order the failures are logged.
    QStringList m_logged;
    // One entry per confirmation, so its length also shows how often the user was asked.
    QList<std::pair<QDate, QDate>> m_asked;
};

const QDate monday(2025, 3, 3);
const QDate sunday(2025, 3, 9);

// Five clients, three failures of two kinds: c2 and c4 are refused by the server, while c5 has no
// site id and fails without a request. The publish must stop there.
TEST_F(RotaPublishCoordinatorTest, FailedSavesAreNamedInOrderAndNothingIsCheckedOrPublished)
{
    SlowRotaServer server;
    connectTo(server);
    server.setResponder([](const RecordedRequest &r) -> std::pair<int, QByteArray> {
        if (r.target.contains("site-c2"))
            return {500, R"({"detail":"Database locked"})"};
        if (r.target.contains("site-c4"))
            return {409, R"({"detail":"Someone else is saving"})"};
        return healthy(r);
    });
    const auto all = clients({u"Oak"_s, u"Zed"_s, u"ash"_s, u"Elm"_s, u"Birch"_s}, {u"c5"_s});
    try {
        rotaapitest::runTask(RotaPublish::saveAndPublishRotaForAllClients(*m_api, *m_service, input(all, {monday}),
                                                                          monday, sunday, answering(true)));
        FAIL() << "the save should have failed";
    } catch (const RotaSaveFailed &failed) {
        // Failures are listed by name, although the input order was Zed, Elm, Birch. Oak comes
        // before ash, where an order that ignores case would put ash first. The server's detail is
        // shown for Elm and Zed; Birch gets the general text.
        EXPECT_EQ(failed.message(),
                  u"Birch: Something went wrong. Please try again.\nElm: Someone else is saving\nZed: Database "
                  u"locked\n\nSaved: Oak, ash."_s)
            << "a client the id bridge does not know is the log's text, not the user's";
        // The general error path must pass this message through unchanged, so a caller that only
        // holds an exception pointer shows the same text.
        EXPECT_EQ(rotaapi::userText(std::make_exception_ptr(failed)), failed.message());
    }
    EXPECT_TRUE(m_asked.isEmpty()) << "no confirmation after a failed save";
    // Counts cannot be negative, so a sum of zero means that none of the three was requested.
    EXPECT_EQ(server.countOf("/notice-check") + server.countOf("/wtr-check") + server.countOf("/publish"), 0);
    // Four saves for five clients: c5 never gets as far as a request, and the failures of c2 and
    // c4 do not stop the others.
    EXPECT_EQ(std::count_if(server.requests().cbegin(), server.requests().cend(),
                            [](const RecordedRequest &r) { return r.method == "PUT"; }),
              4)
        << "every resolved client was tried";
    // Saves may finish in any order, so the log is sorted before it is compared.
    m_logged.sort();
    EXPECT_EQ(m_logged,
              (QStringList{u"Rota save failed for c2"_s, u"Rota save failed for c4"_s, u"Rota save failed for c5"_s}))
        << "the log names ids, not names";
}

// Both saves succeed here, so the confirmation is reached and its answer alone decides that
// nothing is published.
TEST_F(RotaPublishCoordinatorTest, ADeclinedConfirmationPublishesNothing)
{
    SlowRotaServer server;
    connectTo(server);
    server.setResponder(healthy);
    const auto all = clients({u"Oak"_s, u"Ash"_s});
    const PublishOutcome outcome = rotaapitest::runTask(RotaPublish::saveAndPublishRotaForAllClients(
        *m_api, *m_service, input(all, {monday}), monday, sunday, answering(false)));
    EXPECT_EQ(outcome, PublishOutcome::empty());
    // Asked once for the whole range given, although only Monday holds assignments.
    EXPECT_EQ(m_asked, (QList<std::pair<QDate, QDate>>{{monday, sunday}}));
    EXPECT_EQ(server.countOf("/publish"), 0);
}

TEST_F(RotaPublishCoordinatorTest, ADaySetSavesAndPublishesEachDayAndOneFailedDayFailsItsClient)
{
    SlowRotaServer server;
    connectTo(server);
    // Wednesday is left out between the two days, so a publish over the range from first to last
    // would show up in the request dates.
    const QDate tuesday = monday.addDays(1), thursday = monday.addDays(3);
    server.setResponder([](const RecordedRequest &r) -> std::pair<int, QByteArray> {
        // Tested before the general publish answer below, which would match it too. Only Thursday
        // fails for Oak; its Tuesday publish succeeds.
        if (r.target.contains("site-c1/publish?from_date=2025-03-06"))
            return {500, R"({"detail":"boom"})"};
        if (r.target.contains("/publish"))
            return {200, r.target.contains("site-c2") ? R"({"published_count":1,"evidence_missing_count":1})"
                                                      : R"({"published_count":1})"};
        // Saves and checks fall through to the usual answers, so the publish is the only step that
        // fails.
        return healthy(r);
    });
    const auto all = clients({u"Oak"_s, u"Ash"_s, u"Elm"_s});
    const PublishOutcome outcome = rotaapitest::runTask(RotaPublish::saveAndPublishRotaDaysForAllClients(
        *m_api, *m_service, input(all, {tuesday, thursday}), {tuesday, thursday}, answering(true)));
    // One failed day is enough: Oak is listed as failed and not as published, even though its
    // Tuesday went out.
    EXPECT_EQ(outcome.failed, QStringList{u"Oak"_s});
    EXPECT_EQ(outcome.published, (QStringList{u"Ash"_s, u"Elm"_s}));
    EXPECT_EQ(outcome.evidenceIncomplete, QStringList{u"Ash"_s});
    EXPECT_EQ(outcome.evidenceMissingTotal, 2) << "both of Ash's days count";
    // A single confirmation covers the set, from its first day to its last; the gap is not visible
    // in these two dates.
    EXPECT_EQ(m_asked, (QList<std::pair<QDate, QDate>>{{tuesday, thursday}}));
    EXPECT_EQ(server.countOf("/publish"), 6) << "every client and day, the failing one included";
    // Looks at saves and publishes only, since checks and id lookups need not be split by day.
    // Each must start and end on the same day, 4 or 6 March.
    for (const RecordedRequest &r : server.requests())
        if (r.method == "PUT" || r.target.contains("/publish")) {
            EXPECT_TRUE(r.target.contains("from_date=2025-03-04&to_date=2025-03-04")
                        || r.target.contains("from_date=2025-03-06&to_date=2025-03-06"))
                << "one day at a time: " << r.target.toStdString();
        }
    // Looks for this one entry and leaves room for others in the log.
    EXPECT_TRUE(m_logged.contains(u"Publish failed for c1"_s));
}

TEST_F(RotaPublishCoordinatorTest, AHundredClientsAgainstASlowServerFinishWithinAShortRequestLimit)
{
    // Each answer takes 300 ms and every request may wait 2.4 s: started all at once (about 200 requests
    // over six connections, 10 s of answers), most of them would wait their turn for a connection until the
    // limit ran out. The limit leaves a slow machine room for eight answers' worth of delay per request.
    SlowRotaServer server(300);
    connectTo(server, std::chrono::milliseconds(2400));
    server.setResponder(healthy);
    QStringList names;
    // Padded to three digits, so that sorting by name gives the same order as counting: 001, 002,
    // up to 100.
    for (int i = 1; i <= 100; ++i)
        names << u"Client %1"_s.arg(i, 3, 10, QChar(u'0'));
    const auto all = clients(names);
    const PublishOutcome outcome = rotaapitest::runTask(RotaPublish::saveAndPublishRotaForAllClients(
        *m_api, *m_service, input(all, {monday}), monday, sunday,
        [this, all](QDate first, QDate last) -> QCoro::Task<bool> {
            // The checks run inside the confirmation, so their requests face the same slow server
            // and time limit as the saves and publishes. The 100 working-time checks counted below
            // come from here.
            const PrePublishCheckReport report = co_await RotaPublish::runPrePublishChecks(*m_api, all, first, last);
            // Goes on to publish only when the report is empty. A check that reported something
            // would decline, and the published count below would then be 0.
            co_return !report.hasAnything();
        }));
    // Prints the names of the failed clients, which shows whether a few or nearly all ran out of
    // time.
    EXPECT_FALSE(outcome.anyFailed()) << outcome.failed.join(u", "_s).toStdString();
    EXPECT_EQ(outcome.published.size(), 100);
    EXPECT_EQ(server.countOf("/publish"), 100);
    EXPECT_EQ(server.countOf("/wtr-check"), 100);
    // The server counts a request as open from its complete arrival until its delayed answer is
    // written, so this is the peak over resolves, saves, checks and publishes together.
    EXPECT_LE(server.mostOpenAtOnce(), RotaApiRota::maxRequestsInFlight);
    EXPECT_GT(server.mostOpenAtOnce(), 1) << "clients run side by side";
}

// End to end: a day-set publish copies only the days asked from the saved draft.
class RotaPublishLocalTest : public testsupport::LocalBackendFixture
{};

// Puts Ann live on both days, saves Bob over both in the draft, then publishes only the second
// day. A publish that copied the whole draft would put Bob on the first day too.
TEST_F(RotaPublishLocalTest, ADaySetPublishLeavesEveryOtherLiveDayAsItWas)
{
    signIn();
    RotaApiRota api(m_service.get());
    const QList<EmployeeModel> staff = {testsupport::employee(u"emp-1"_s, u"Ann"_s),
                                        testsupport::employee(u"emp-2"_s, u"Bob"_s)};
    const QList<ServiceUserModel> clients = {testsupport::client(u"c1"_s, u"Rose House"_s),
                                             testsupport::client(u"c2"_s, u"Oak Lodge"_s)};
    // Staff and clients need their back-end ids before a save or a read can refer to them.
    run(m_service->resolveStaffIds(staff));
    run(m_service->resolveClientIds(clients));
    RotaApiSites sites(m_service.get());
    // The pattern goes in without an id and comes back with one. The slot keys below use that id,
    // so the pattern has to be created before a plan is built.
    const QString early =
        run(sites.createShiftPattern(
                ShiftPattern({{}, u"Early"_s, u"08:00"_s, u"16:00"_s, ShiftPattern::defaultColorValue, u"standard"_s})))
            .id();
    const ScopedAppClock clock(testsupport::fixedNow());
    // Both days are derived from the fixed date, so the result does not depend on the day the test
    // runs.
    const QDate first = testsupport::fixedToday(30);
    const QDate second = first.addDays(1);
    const auto slot = [&](const QString &client, const QDate &day) -> QString {
        return client + u'_' + day.toString(Qt::ISODate) + u'_' + early;
    };
    // Fills all four slots, two clients over two days, with one employee: 0 is Ann and 1 is Bob.
    const auto plan = [&](int who) {
        RotaSaveInput in;
        in.clients = clients;
        for (const ServiceUserModel &c : clients)
            for (const QDate &d : {first, second})
                in.assignments.insert(slot(c.id(), d), staff[who]);
        return in;
    };
    const auto yes = [](QDate, QDate) -> QCoro::Task<bool> { co_return true; };

    // Both days live with Ann.
    const PublishOutcome once =
        run(RotaPublish::saveAndPublishRotaForAllClients(api, *m_service, plan(0), first, second, yes));
    // Listed by name: Oak Lodge comes first although Rose House leads the client list.
    EXPECT_EQ(once.published, (QStringList{u"Oak Lodge"_s, u"Rose House"_s}));

    // Bob in the whole draft; only the second day is published.
    run(RotaPublish::saveRotaForAllClients(api, *m_service, plan(1), first, second));
    // The plan still covers both days; the day list alone limits what goes live.
    const PublishOutcome daySet =
        run(RotaPublish::saveAndPublishRotaDaysForAllClients(api, *m_service, plan(1), {second}, yes));
    EXPECT_FALSE(daySet.anyFailed());
    for (const ServiceUserModel &c : clients) {
        // The last argument, false, reads the live rota; the draft has Bob on both days and would
        // hide a wrong publish.
        const auto live = run(api.getRota(c.id(), m_service->brokerClientId(c.id()), first, second, staff, false));
        // Stops before the lookups below, which dereference what find() returns and need both
        // slots to be present.
        ASSERT_EQ(live.size(), 2);
        EXPECT_EQ(live.find(slot(c.id(), first))->id(), u"emp-1"_s) << "the first live day is as it was";
        EXPECT_EQ(live.find(slot(c.id(), second))->id(), u"emp-2"_s);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
