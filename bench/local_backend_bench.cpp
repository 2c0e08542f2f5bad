// Document reads, single writes and a 1,000-document query of the local back end, routed in-process
// through its HTTP frame (no socket), over a fresh data folder.
#include "server/local_backend.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

struct BenchBackend
{
    BenchBackend()
    {
        backend::BackendOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        options.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(options);
        if (!server->start())
            throw std::runtime_error("the back end did not start");
        uid = server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        const backend::HttpResponse r = post(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"),
                                             Json{{"email", "bench@example.org"}, {"password", "bench-password"}});
        token = QByteArray::fromStdString(Json::parse(r.body.toStdString())["idToken"].get<std::string>());
        root = QStringLiteral("projects/") + server->projectId() + QStringLiteral("/databases/(default)/documents");
    }

    backend::HttpResponse send(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        backend::HttpRequest request;
        request.method = method;
        for (const QString &s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            request.segments.append(s);
        request.headers = {{"Content-Type", "application/json"}, {"X-Goog-Api-Key", "bench"}, {"Authorization", "Bearer " + token}};
        request.body = body;
        return server->dispatch(request);
    }
    backend::HttpResponse post(const QString &path, const Json &body) { return send("POST", path, QByteArray::fromStdString(body.dump())); }

    Json setWrite(const QString &relative, int n) const
    {
        return Json{{"update", {{"name", QString(root + QLatin1Char('/') + relative).toStdString()},
                                {"fields", {{"n", {{"integerValue", std::to_string(n)}}},
                                            {"name", {{"stringValue", "Staff member " + std::to_string(n)}}},
                                            {"active", {{"booleanValue", n % 3 != 0}}}}}}}};
    }

    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    QString uid;
    QByteArray token;
    QString root;
};

BenchBackend &benchBackend()
{
    static BenchBackend b;
    return b;
}

void fillEmployees(BenchBackend &b, int count)
{
    for (int start = 0; start < count; start += 500) {
        Json writes = Json::array();
        for (int i = start; i < std::min(count, start + 500); ++i)
            writes.push_back(b.setWrite(QStringLiteral("organizations/%1/employees/e%2").arg(b.uid).arg(i), i));
        b.post(QLatin1Char('/') + QStringLiteral("v1/") + b.root + QStringLiteral(":commit"), Json{{"writes", writes}});
    }
}

void BM_DocumentRead(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    fillEmployees(b, 1000);
    const QString path = QStringLiteral("/v1/") + b.root + QStringLiteral("/organizations/") + b.uid + QStringLiteral("/employees/e500");
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        if (r.status != 200)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r.body);
    }
}
BENCHMARK(BM_DocumentRead);

void BM_DocumentWrite(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    const QString path = QStringLiteral("/v1/") + b.root + QStringLiteral(":commit");
    int n = 0;
    for (auto _ : state) {
        const backend::HttpResponse r =
            b.post(path, Json{{"writes", {b.setWrite(QStringLiteral("organizations/%1/service_users/c%2").arg(b.uid).arg(n % 100), n)}}});
        ++n;
        if (r.status != 200)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_DocumentWrite);

void BM_Query1000Documents(benchmark::State &state)
{
    BenchBackend &b = benchBackend();
    fillEmployees(b, 1000);
    const QString path = QStringLiteral("/v1/") + b.root + QStringLiteral("/organizations/") + b.uid + QStringLiteral(":runQuery");
    const Json query = {{"structuredQuery",
                         {{"from", {{{"collectionId", "employees"}}}},
                          {"where", {{"fieldFilter", {{"field", {{"fieldPath", "active"}}}, {"op", "EQUAL"}, {"value", {{"booleanValue", true}}}}}}},
                          {"orderBy", {{{"field", {{"fieldPath", "n"}}}, {"direction", "DESCENDING"}}}}}}};
    for (auto _ : state) {
        const backend::HttpResponse r = b.post(path, query);
        if (r.status != 200)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(r.body);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Query1000Documents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
