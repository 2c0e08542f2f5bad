// Organisation administration against the local back end over its loopback port, through the program's
// own services:
// - the deletion of a whole organisation (700 staff, 300 clients, 12 weeks of 5,040 rota slots and 20,000
//   documents) as the admin settings page runs it: password check, lookup, documents and logo files, the
//   rota server's organisation, sign-out, end of session. Beside the time, the longest the window's event
//   loop went without turning while it ran ("longest_gap_ms": the window stays responsive when it is small).
// - the travel-time panel's load with 300 clients and 2,000 pairs: settings, pairs, client names, server
//   ids, the list filled.
//
//   org_admin_bench [Google Benchmark flags]
#include "app/models/organisation/organisation_settings.h"
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_admin/organisation_deletion.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/screens/admin/travel_time_panel.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/cloud/callable_functions.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/file_storage.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/run_task.h"

#include "bench/support/widget_bench_main.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

/// `prefix` followed by `n` ("e12", "Worker 12").
std::string numbered(const char *prefix, int n)
{
    return QString(QString::fromLatin1(prefix) + QString::number(n)).toStdString();
}

// The server is started with the same number of rounds as the planner's hash is made with, so both
// the owner's and the planner's passwords are hashed alike.
constexpr int kIterations = 1000; // password hashing rounds of the bench's accounts
// Must stay a multiple of 100: seedForDeletion() sends the staff in blocks of 100 and does not
// shorten the last block.
constexpr int kStaff = 700;
constexpr int kClients = 300;
// Must not exceed kClients, because the rota loop takes its clients from the front of the list
// that the server resolved.
constexpr int kRotaClients = 60; // 60 clients x 84 days = 5,040 slots
constexpr int kWeeks = 12;
// The total with staff and clients included: 20,000 - 700 - 300 leaves 19,000 care notes.
constexpr int kDocuments = 20000;
// Has to stay at or below 7 x kClients = 2,100, since the travel-time set-up makes at most seven
// pairs for a client.
constexpr int kPairs = 2000;
const QDate kFirstMonday(2026, 4, 6);

const QString kPassword = u"bench-password"_s;
const QString kPlanner = u"planner"_s;
const QString kPlannerPassword = u"Planner-pass-1"_s;

/// One back end for the whole run, and the process-wide services pointed at it.
struct OrgAdminBench
{
    // Declared before the servers so that it is destroyed after them: members go in reverse order,
    // rota first because it was built on *server, then server, then the data directory they were
    // given.
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    // Counts up with makeOrganisation(), which puts it in the e-mail address; accounts made in one
    // run therefore never share an address.
    int organisations = 0;

    OrgAdminBench()
    {
        backend::BackendOptions options;
        options.dataDir = dir.path();
        options.passwordIterations = kIterations;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, kIterations);
        // The base URL is read further down, once start() has succeeded; a failed start ends the
        // set-up with the server's own message.
        QString error;
        if (!server->start(&error))
            throw std::runtime_error(error.toStdString());
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        // Has to come before the sign-in service below, which is built from
        // CloudOptions::active().
        CloudOptions::setActive(
            CloudOptions::loopback(server->baseUrl(), u"local-key"_s, server->projectId(), server->defaultBucket()));
        CloudAuth::install(std::make_unique<RestCloudAuth>(CloudOptions::active()));
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        FirestoreService::holder().install(std::make_unique<FirestoreService>());
        auto service = std::make_unique<RotaApiService>(server->baseUrl().toString() + u"/v1/ostrail"_s);
        // Gives a single request up to 60 seconds, as removing an organisation with 5,040 slots is
        // one of the calls measured here.
        service->setRequestTimeout(std::chrono::seconds(60));
        RotaApiService::holder().install(std::move(service));
    }

    ~OrgAdminBench()
    {
        // Runs before the members are destroyed, so the services that point at the back end are
        // taken down while it still exists. The order is roughly the constructor's in reverse: the
        // API services first, then sign-in, then the two stores.
        RotaApiService::holder().reset();
        FirestoreService::holder().reset();
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        PreferenceStore::install(nullptr);
    }

    backend::HttpResponse send(const QByteArray &method, const QString &path, const Json &body, const QByteArray &token)
    {
        // Builds the request by hand and passes it straight to the server's dispatcher, so seeding
        // needs neither a socket nor the event loop. The path is split at slashes with empty parts
        // dropped: "/v1/a/b?x=1" gives the segments v1, a, b and the query x=1. A suffix such as
        // ":commit" stays attached to its segment.
        backend::HttpRequest request;
        request.method = method;
        const qsizetype q = path.indexOf(u'?');
        for (const QString &s : path.left(q < 0 ? path.size() : q).split(u'/', Qt::SkipEmptyParts))
            request.segments.append(s);
        if (q >= 0)
            request.query = QUrlQuery(path.mid(q + 1));
        request.headers = {{"Content-Type", "application/json"}, {"X-Goog-Api-Key", "local-key"}};
        if (!token.isEmpty())
            request.headers.append({"Authorization", "Bearer " + token});
        // A null Json means no body at all, whereas Json::object() is sent as "{}"; the publish
        // call relies on the latter.
        if (!body.is_null())
            request.body = QByteArray::fromStdString(body.dump());
        return server->dispatch(request);
    }

    Json call(const QByteArray &method, const QString &path, const Json &body, const QByteArray &token)
    {
        // Turns a status of 300 or more into an exception, so a failed seeding step stops the
        // benchmark instead of leaving it to measure a smaller organisation. An empty reply comes
        // back as a null Json.
        const backend::HttpResponse r = send(method, path, body, token);
        if (r.status >= 300)
            throw std::runtime_error(method.toStdString() + " " + path.toStdString() + ": " + r.body.toStdString());
        return r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString());
    }

    /// A new organisation account with its planner, signed in on the process-wide services.
    struct Organisation
    {
        QString uid, email, code;
        QByteArray cloudToken, rotaToken;
    };
    Organisation makeOrganisation()
    {
        // Signs in twice over. The process-wide services are signed in first, because the code
        // being measured works through them and so always acts on the organisation made last. Then
        // raw tokens are fetched for call(), which does not use those services.
        Organisation org;
        org.email = u"bench%1@example.org"_s.arg(++organisations);
        org.uid = server->createOrganisationAccount(org.email, kPassword);
        // Relies on the rota store having a code for the account as soon as it is created; the
        // optional is dereferenced directly.
        org.code = *rota->store().orgCodeFor(org.uid);
        backend::rota::OfficeStaffRow row;
        row.orgUid = org.uid;
        row.username = kPlanner;
        row.passwordHash = backend::crypto::PasswordHash::make(kPlannerPassword, kIterations);
        row.isAdmin = true;
        row.role = u"Manager"_s;
        rota->store().addStaff(row);
        testsupport::runTask(CloudAuth::instance().signInWithEmailAndPassword(org.email, kPassword));
        testsupport::runTask(RotaApiService::instance().loginOfficeStaff(org.code, kPlanner, kPlannerPassword));

        const Json password = call("POST", u"/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"_s,
                                   Json{{"email", org.email.toStdString()},
                                        {"password", kPassword.toStdString()},
                                        {"returnSecureToken", true}},
                                   {});
        org.cloudToken = QByteArray::fromStdString(password["idToken"].get<std::string>());
        // The rota token takes three steps: the staff login yields a custom token, the identity
        // endpoint exchanges that for an ID token, and the rota server exchanges the ID token for
        // its own session token.
        const Json login = call("POST", u"/v1/ostrail/admin/auth/staff-login"_s,
                                Json{{"org_code", org.code.toStdString()},
                                     {"username", kPlanner.toStdString()},
                                     {"password", kPlannerPassword.toStdString()}},
                                {});
        const Json custom = call("POST", u"/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken"_s,
                                 Json{{"token", login["firebase_custom_token"]}, {"returnSecureToken", true}}, {});
        const Json session = call("POST", u"/v1/ostrail/auth/firebase"_s, Json{{"id_token", custom["idToken"]}}, {});
        org.rotaToken = QByteArray::fromStdString(session["token"].get<std::string>());
        return org;
    }

    QString documentsRoot() const { return u"projects/"_s + server->projectId() + u"/databases/(default)/documents"_s; }

    /// `count` documents named by `name(i)` below the organisation, 500 a commit.
    void fillDocuments(const Organisation &org, int count, const std::function<std::pair<QString, Json>(int)> &doc)
    {
        // Splits the documents into commits of at most 500 writes: 700 staff go as 500 and 200,
        // and 19,000 notes as 38 commits. The writes carry the organisation's cloud token, not the
        // planner's.
        const QString path = u"/v1/"_s + documentsRoot() + u":commit"_s;
        for (int start = 0; start < count; start += 500) {
            Json writes = Json::array();
            for (int i = start; i < std::min(count, start + 500); ++i) {
                // doc(i) returns the path below the organisation, such as "employees/e12", and the
                // fields in the store's typed form.
                const std::pair<QString, Json> named = doc(i);
                const QString name = documentsRoot() + u"/organizations/"_s + org.uid + u'/' + named.first;
                Json update = Json::object();
                update["name"] = name.toStdString();
                update["fields"] = named.second;
                writes.push_back(Json{{"update", update}});
            }
            call("POST", path, Json{{"writes", writes}}, org.cloudToken);
        }
    }

    // Gives {"name": {"stringValue": "Client 3"}}, the typed value form in which Firestore's REST
    // interface takes fields.
    static Json named(const std::string &name) { return Json{{"name", {{"stringValue", name}}}}; }

    /// Staff, clients and the rest of the documents; the staff and clients known to the rota server; 12
    /// weeks of one slot a day for 60 clients, saved and published; two logo files.
    void seedForDeletion(const Organisation &org)
    {
        // Documents come first, then the rota server's staff and clients, then the shifts, which
        // need the ids returned by those two resolve calls and by the shift pattern. The
        // organisation must be the one signed in last, because the logos go through the
        // process-wide file storage.
        fillDocuments(org, kStaff, [](int i) {
            return std::pair{u"employees/e%1"_s.arg(i), named(numbered("Worker ", i))};
        });
        fillDocuments(org, kClients, [](int i) {
            return std::pair{u"service_users/c%1"_s.arg(i), named(numbered("Client ", i))};
        });
        fillDocuments(org, kDocuments - kStaff - kClients, [](int i) {
            return std::pair{u"care_notes/n%1"_s.arg(i), named(numbered("Note ", i))};
        });

        std::vector<std::string> staff, clients;
        // Seven requests of 100. The ids e0 to e699 match the names of the employee documents
        // written above, which ties the server's staff to those documents.
        for (int start = 0; start < kStaff; start += 100) {
            Json employees = Json::array();
            for (int i = start; i < start + 100; ++i)
                employees.push_back(Json{{"firestore_employee_id", numbered("e", i)},
                                         {"full_name", numbered("Worker ", i)},
                                         {"username", nullptr},
                                         {"employment_type", nullptr},
                                         {"date_of_birth", nullptr}});
            const Json answer = call("POST", u"/v1/ostrail/admin/staff/resolve"_s,
                                     Json{{"authoritative_profile", false}, {"employees", employees}}, org.rotaToken);
            for (const Json &r : answer["resolved"])
                staff.push_back(r["staff_id"]);
        }
        Json list = Json::array();
        for (int c = 0; c < kClients; ++c)
            list.push_back(Json{{"firestore_client_id", numbered("c", c)}, {"name", numbered("Client ", c)}});
        const Json resolvedClients =
            call("POST", u"/v1/ostrail/admin/clients/resolve"_s, Json{{"clients", list}}, org.rotaToken);
        for (const Json &r : resolvedClients["resolved"])
            clients.push_back(r["site_id"]);
        const Json pattern = call("POST", u"/v1/ostrail/admin/shift-patterns"_s,
                                  Json{{"name", "Day"},
                                       {"start_time", "08:00"},
                                       {"end_time", "20:00"},
                                       {"color_value", 1},
                                       {"shift_type", "standard"}},
                                  org.rotaToken);
        // The last day of the range, inclusive: 83 days after Monday 6 April 2026 is Sunday 28
        // June 2026.
        const QDate last = kFirstMonday.addDays(7 * kWeeks - 1);
        // Client c has staff[(c * 7 + d) % 700] on day d. On one day two clients differ by a
        // multiple of 7 that is at most 413, so they never share an entry of the list. The same
        // entry does return on other days: entry 7 is with client 0 on day 7 and with client 1 on
        // day 0.
        for (int c = 0; c < kRotaClients; ++c) {
            Json items = Json::array();
            for (int d = 0; d < 7 * kWeeks; ++d)
                items.push_back(Json{{"date", kFirstMonday.addDays(d).toString(Qt::ISODate).toStdString()},
                                     {"shift_pattern_id", pattern["id"]},
                                     {"staff_id", staff[std::size_t((c * 7 + d) % kStaff)]},
                                     {"role", nullptr},
                                     {"notes", nullptr},
                                     {"break_minutes", 30}});
            // The %1 sits between the client id and the query. Filled with nothing it is the
            // address for saving the range; filled with "/publish" it is the address for
            // publishing the same range.
            const QString range = u"/v1/ostrail/admin/rota/"_s + QString::fromStdString(clients[std::size_t(c)])
                                  + u"%1?from_date="_s + kFirstMonday.toString(Qt::ISODate) + u"&to_date="_s
                                  + last.toString(Qt::ISODate);
            // Saving must come before publishing, which sends no shifts of its own and just names
            // the dates.
            call("PUT", range.arg(QString()), Json{{"shifts", items}}, org.rotaToken);
            call("POST", range.arg(u"/publish"_s), Json::object(), org.rotaToken);
        }
        for (const QString &name : {u"logo_1.jpg"_s, u"logo_2.jpg"_s})
            testsupport::runTask(FileStorage::instance().upload(u"organization_logos/"_s + org.uid + u'/' + name,
                                                                QByteArray(20000, 'x'), u"image/jpeg"_s));
    }
};

OrgAdminBench &bench()
{
    // Built on the first call, from inside a benchmark, so nothing is started before main() or
    // when the chosen benchmarks do not use it.
    static OrgAdminBench b;
    return b;
}

/// The longest time the event loop went without running a 1 ms timer, while it is on.
class LoopGapMeter
{
public:
    LoopGapMeter()
    {
        // A tick is due every millisecond and can run only when the event loop turns. The time
        // since the previous tick is therefore how long the loop was held up: a handler that
        // blocks for 40 ms shows as a gap of about 40. An idle loop still reads about 1 ms.
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start()
    {
        // Clears the previous result, so one meter serves several iterations.
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        // Counts the stretch since the last tick too. Without it, a loop that never turned between
        // start() and stop() would report 0 instead of the whole time.
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

void BM_DeleteOrganisation(benchmark::State &state)
{
    OrgAdminBench &b = bench();
    LoopGapMeter meter;
    qint64 longest = 0;
    for (auto _ : state) {
        // A deletion uses up its organisation, so each iteration makes and fills a new one, with
        // the clock paused.
        state.PauseTiming();
        const OrgAdminBench::Organisation org = b.makeOrganisation();
        b.seedForDeletion(org);
        OrganisationDeletion deletion;
        state.ResumeTiming();

        // The meter runs just around the deletion, so the long blocking calls of the seeding do
        // not count as gaps.
        meter.start();
        const bool done = testsupport::runTask(deletion.run(kPassword));
        // Keeps the worst gap over the iterations, not an average.
        longest = std::max(longest, meter.stop());

        state.PauseTiming();
        // A deletion that stopped early would look fast, so an unsuccessful one ends the run
        // instead of giving a time.
        if (!done)
            throw std::runtime_error("a step of the deletion failed");
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longest);
}
// The count is fixed because the library would otherwise choose it from the measured time alone,
// while each iteration also has to seed 20,000 documents.
BENCHMARK(BM_DeleteOrganisation)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One organisation with 300 clients known to the server and 2,000 travel-time pairs between them.
struct TravelTimeOrganisation
{
    TravelTimeOrganisation()
    {
        // The order matters: makeOrganisation() signs the services in, the directory then fetches
        // that organisation's clients, and resolving them comes before their server ids are looked
        // up for the pairs.
        OrgAdminBench &b = bench();
        const OrgAdminBench::Organisation org = b.makeOrganisation();
        b.fillDocuments(org, kClients, [](int i) {
            return std::pair{u"service_users/c%1"_s.arg(i), OrgAdminBench::named(numbered("Client ", i))};
        });
        const QList<ServiceUserModel> clients = testsupport::runTask(OrgDirectory::instance().fetchClients());
        testsupport::runTask(OrgDirectory::instance().resolveClientIds(clients));
        QStringList sites;
        for (const ServiceUserModel &c : clients)
            sites << OrgDirectory::instance().brokerClientId(c.id());
        int made = 0;
        // Pairs each client with the next seven in the list until 2,000 are made: clients 0 to 284
        // give 1,995 and client 285 the last five. As seven is far less than half of 300, no pair
        // comes up again with its ends swapped. Travel times run from 5 to 44 minutes; client 285
        // and client 290 get 5 + 290 % 40 = 15.
        for (int a = 0; a < sites.size() && made < kPairs; ++a)
            for (int step = 1; step <= 7 && made < kPairs; ++step, ++made)
                b.call("PUT", u"/v1/ostrail/admin/travel-times"_s,
                       Json{{"site_a_id", sites[a].toStdString()},
                            {"site_b_id", sites[(a + step) % sites.size()].toStdString()},
                            {"travel_minutes", 5 + (a + step) % 40}},
                       org.rotaToken);
        source = makeServicesAdminSettingsSource();
    }
    // Panels hold on to this source by reference, so it has to outlive them.
    std::unique_ptr<AdminSettingsSource> source;
};

void BM_TravelTimeLoad(benchmark::State &state)
{
    // Set up once, before the timed loop. The services stay signed in to this organisation only
    // until makeOrganisation() is called again, so the deletion benchmark is registered ahead of
    // this one.
    static TravelTimeOrganisation org;
    qsizetype pairs = 0;
    for (auto _ : state) {
        // The time covers building the panel, its load and its destruction at the end of the
        // iteration.
        auto panel = std::make_unique<TravelTimePanel>(*org.source);
        auto *load = panel->findChild<ScreenLoad *>();
        // The load needs the event loop, so events are processed here until it leaves the loading
        // state. It leaves that state on failure too, hence the check that follows.
        while (load->state() == ScreenLoad::State::loading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (load->state() != ScreenLoad::State::content)
            throw std::runtime_error("the travel-time panel did not load");
        pairs = panel->pairs().size();
    }
    // The pairs in the panel after the last iteration; a figure other than 2,000 means the time is
    // for a different amount of work.
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_TravelTimeLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
