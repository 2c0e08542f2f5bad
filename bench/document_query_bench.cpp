// A list page and structured queries over a collection of 20,000 documents, through the document index
// and, for comparison, by the full scan that reads and tests every document of the collection. The
// routed benchmarks go through the back end's HTTP frame in-process (no socket); the store ones call
// the document store directly.
#include "server/cloud/document_store.h"
#include "server/core/backend_schema.h"
#include "server/core/sql_database.h"
#include "server/local_backend.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kDocuments = 20000;

// Fields of document n in typed JSON, where integers travel as strings. The values steer the
// queries below: active is false for each third n (6,667 of 20,000), and the postcode cycles
// through AB0 to AB96, so n = 97 is AB0 again.
Json employeeFields(int n)
{
    return Json{
        {"n", {{"integerValue", std::to_string(n)}}},
        {"name", {{"stringValue", "Staff member " + std::to_string(n)}}},
        {"active", {{"booleanValue", n % 3 != 0}}},
        {"address", {{"mapValue", {{"fields", {{"postcode", {{"stringValue", "AB" + std::to_string(n % 97)}}}}}}}}}};
}

struct BenchBackend
{
    // Start, account, sign-in and seeding depend on each other in this order: the commits carry
    // the token, and their document names contain the project id and the uid.
    BenchBackend()
    {
        backend::BackendOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        options.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(options);
        if (!server->start())
            throw std::runtime_error("the back end did not start");
        uid = server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        // token is still empty here, so this one request goes out with no token after Bearer;
        // later requests carry the one read from this reply.
        const backend::HttpResponse r =
            post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"),
                 Json{{"email", "bench@example.org"}, {"password", "bench-password"}});
        token = QByteArray::fromStdString(Json::parse(r.body.toStdString())["idToken"].get<std::string>());
        root = QStringLiteral("projects/") + server->projectId() + QStringLiteral("/databases/(default)/documents");
        org = root + QStringLiteral("/organizations/") + uid;
        // Seeds in commits of 500, so 20,000 documents take 40; std::min shortens the last batch
        // should kDocuments not be a multiple of 500.
        for (int start = 0; start < kDocuments; start += 500) {
            Json writes = Json::array();
            for (int i = start; i < std::min(kDocuments, start + 500); ++i) {
                // Numbers are padded to five digits, so 42 becomes e00042 and the order of names
                // equals the order of numbers; without the padding e10000 would not mark the
                // middle.
                writes.push_back(
                    Json{{"update",
                          {{"name",
                            QStringLiteral("%1/employees/e%2").arg(org).arg(i, 5, 10, QLatin1Char('0')).toStdString()},
                           {"fields", employeeFields(i)}}}});
            }
            if (post(QStringLiteral("/v1/") + root + QStringLiteral(":commit"), Json{{"writes", writes}}).status != 200)
                throw std::runtime_error("seeding failed");
        }
        // What the index costs in space, beside the documents themselves.
        backend::SqlDatabase db(dir.filePath(QStringLiteral("data/backend.sqlite")), QStringLiteral("bench-size"),
                                backend::backendMigrations());
        // One row with four figures: the size of names and fields, the number of index rows, their
        // size with a flat 16 added per row, and the file size as pages times page size.
        QSqlQuery sizes =
            db.exec(QStringLiteral("SELECT (SELECT SUM(LENGTH(fields) + LENGTH(name)) FROM documents), "
                                   "(SELECT COUNT(*) FROM document_keys), "
                                   "(SELECT SUM(16 + LENGTH(path) + LENGTH(key) + LENGTH(id_key)) FROM document_keys), "
                                   "(SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size())"));
        // Printed to stderr, which keeps it out of the benchmark report on stdout.
        if (sizes.next())
            std::fprintf(stderr, "documents %lld bytes, index rows %lld of %lld bytes, database file %lld bytes\n",
                         sizes.value(0).toLongLong(), sizes.value(1).toLongLong(), sizes.value(2).toLongLong(),
                         sizes.value(3).toLongLong());
    }

    // Builds the request by hand: the part before the question mark is split into segments, empty
    // ones dropped, and the rest becomes the query. /v1/a/b?pageSize=20 gives v1, a, b and
    // pageSize=20; a suffix such as :runQuery stays on the last segment. Without a question mark
    // the query is empty.
    backend::HttpResponse send(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        backend::HttpRequest request;
        request.method = method;
        const QString pathPart = path.section(u'?', 0, 0);
        for (const QString &s : pathPart.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            request.segments.append(s);
        request.query = QUrlQuery(path.section(u'?', 1));
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}};
        request.body = body;
        return server->dispatch(request);
    }
    backend::HttpResponse post(const QString &path, const Json &body)
    {
        return send("POST", path, QByteArray::fromStdString(body.dump()));
    }

    // Declared first so that it is destroyed last, after server, whose data directory lies inside
    // it.
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    QString uid;
    QByteArray token;
    QString root;
    QString org;
};

// One seeded back end for the process, built by whichever benchmark asks first. They ask ahead of
// their loops, so seeding is not timed, but they also share its state: documents written by one
// are seen by the next.
BenchBackend &benchBackend()
{
    static BenchBackend b;
    return b;
}

Json fieldOrder(const char *path, const char *direction)
{
    return Json{{"field", {{"fieldPath", path}}}, {"direction", direction}};
}

// With no filter and no order, a single document is enough to answer, which sets the cost of
// reaching a first result against that of a scan.
const Json &queryLimit1()
{
    static const Json q = {{"from", {{{"collectionId", "employees"}}}}, {"limit", 1}};
    return q;
}

// The cursor has one value because orderBy has one field. Going down from 12000 with before false
// starts just past that value: the first match is n = 11999, and as multiples of 3 are inactive,
// the 20 results end at 11971.
const Json &queryActiveByNumber()
{
    static const Json q = {
        {"from", {{{"collectionId", "employees"}}}},
        {"where",
         {{"fieldFilter",
           {{"field", {{"fieldPath", "active"}}}, {"op", "EQUAL"}, {"value", {{"booleanValue", true}}}}}}},
        {"orderBy", {fieldOrder("n", "DESCENDING")}},
        {"startAt", {{"values", {{{"integerValue", "12000"}}}}, {"before", false}}},
        {"limit", 20}};
    return q;
}

// The dotted path reaches into the address map, and the comparison is on text: AB9 sorts before
// AB90, so AB90 to AB96 match, 7 postcodes with 206 documents each, 1,442 in total before the
// limit.
const Json &queryPostcodeRange()
{
    static const Json q = {{"from", {{{"collectionId", "employees"}}}},
                           {"where",
                            {{"fieldFilter",
                              {{"field", {{"fieldPath", "address.postcode"}}},
                               {"op", "GREATER_THAN_OR_EQUAL"},
                               {"value", {{"stringValue", "AB90"}}}}}}},
                           {"limit", 20}};
    return q;
}

/// A page of 20 from the middle of the collection, by the page token of the page before.
void BM_RoutedListPage(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    // An untimed request for the first half of the collection; its token marks where the next page
    // starts, so the loop repeats a page from the middle instead of the first one.
    const QString first = QStringLiteral("/v1/") + b.org + QStringLiteral("/employees?pageSize=10000");
    const backend::HttpResponse r0 = b.send("GET", first);
    const std::string token = Json::parse(r0.body.toStdString()).value("nextPageToken", std::string());
    const QString path = QStringLiteral("/v1/") + b.org + QStringLiteral("/employees?pageSize=20&pageToken=")
                         + QString::fromStdString(token);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        // An error reply may come back faster than a real page, so a bad status fails the run
        // instead of passing as a good time.
        if (r.status != 200)
            state.SkipWithError("list failed");
        benchmark::DoNotOptimize(r.body);
    }
}
BENCHMARK(BM_RoutedListPage)->Unit(benchmark::kMillisecond);

// Posts the query to the organisation's runQuery route. The JSON body is built once, but post
// serialises it and send splits the path in each iteration, so both are part of the time, unlike
// in storeQuery.
void routedQuery(benchmark::State &state, const Json &query)
{
    BenchBackend &b = benchBackend();
    const QString path = QStringLiteral("/v1/") + b.org + QStringLiteral(":runQuery");
    const Json body = {{"structuredQuery", query}};
    for (auto _ : state) {
        const backend::HttpResponse r = b.post(path, body);
        if (r.status != 200)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(r.body);
    }
}

void BM_RoutedQueryLimit1(benchmark::State &state)
{
    routedQuery(state, queryLimit1());
}
BENCHMARK(BM_RoutedQueryLimit1)->Unit(benchmark::kMillisecond);
void BM_RoutedQueryFilterOrderCursor(benchmark::State &state)
{
    routedQuery(state, queryActiveByNumber());
}
BENCHMARK(BM_RoutedQueryFilterOrderCursor)->Unit(benchmark::kMillisecond);
void BM_RoutedQueryNestedRange(benchmark::State &state)
{
    routedQuery(state, queryPostcodeRange());
}
BENCHMARK(BM_RoutedQueryNestedRange)->Unit(benchmark::kMillisecond);

/// The same queries on the store itself: through the index (arg 0) or by the full scan (arg 1).
void storeQuery(benchmark::State &state, const Json &query)
{
    // Asked for first: it creates and seeds the database file that is then opened directly, beside
    // the running server.
    BenchBackend &b = benchBackend();
    backend::SqlDatabase db(b.dir.filePath(QStringLiteral("data/backend.sqlite")), QStringLiteral("bench-store"),
                            backend::backendMigrations());
    backend::DocumentStore store(db, b.root);
    const auto evaluation = state.range(0) == 0 ? backend::DocumentStore::Evaluation::Indexed
                                                : backend::DocumentStore::Evaluation::FullScan;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.runQuery(b.org, query, evaluation));
}

void BM_StoreQueryLimit1(benchmark::State &state)
{
    storeQuery(state, queryLimit1());
}
// Each Arg registers a run of its own, reported with /0 for the index and /1 for the full scan.
BENCHMARK(BM_StoreQueryLimit1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_StoreQueryFilterOrderCursor(benchmark::State &state)
{
    storeQuery(state, queryActiveByNumber());
}
BENCHMARK(BM_StoreQueryFilterOrderCursor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_StoreQueryNestedRange(benchmark::State &state)
{
    storeQuery(state, queryPostcodeRange());
}
BENCHMARK(BM_StoreQueryNestedRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// A page of 20 on the store, and the whole collection read as the list route once did for every page.
void BM_StoreListPage(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    backend::SqlDatabase db(b.dir.filePath(QStringLiteral("data/backend.sqlite")), QStringLiteral("bench-list"),
                            backend::backendMigrations());
    backend::DocumentStore store(db, b.root);
    bool more = false;
    for (auto _ : state) {
        // Argument 1 means something else here than in storeQuery: a plain read of the whole
        // collection, with no query evaluated. Argument 0 asks for 20 documents from the position
        // e10000.
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(
                store.listPage(b.org, QStringLiteral("employees"), 20, QStringLiteral("e10000"), &more));
        else
            benchmark::DoNotOptimize(store.collection(b.org, QStringLiteral("employees")));
    }
}
BENCHMARK(BM_StoreListPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// One commit of a document (its index rows rewritten with it).
void BM_RoutedDocumentWrite(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    const QString path = QStringLiteral("/v1/") + b.root + QStringLiteral(":commit");
    int n = 0;
    for (auto _ : state) {
        // Cycles over e00000 to e00099, so the collection keeps its size, while the fields come
        // from the full n: round 100 writes e00000 again with n = 100, active true and AB3 where
        // round 0 wrote 0, false and AB0. The indexed values thus change between passes.
        const Json write = {
            {"update",
             {{"name",
               QStringLiteral("%1/employees/e%2").arg(b.org).arg(n % 100, 5, 10, QLatin1Char('0')).toStdString()},
              {"fields", employeeFields(n)}}}};
        ++n;
        // Json::array states the one-element array outright; plain braces round a single JSON
        // value can be taken as a copy of that value.
        if (b.post(path, Json{{"writes", Json::array({write})}}).status != 200)
            state.SkipWithError("write failed");
    }
}
// Registered last, so by default it runs after the read benchmarks, which then measure the
// documents as seeded.
BENCHMARK(BM_RoutedDocumentWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
