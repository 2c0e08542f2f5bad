// The compliance reports of the local back end, routed in-process over a large organisation: 2,000
// workers with 17 weeks published (five shifts a week each, 170,000 shifts) and 40,000 shift offers over
// the last 12 months. Measures the 48-hour report and the 12-month inspection pack.
//
//   compliance_bench [Google Benchmark flags]
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kWorkers = 2000;
constexpr int kWeeks = 17;
constexpr int kShiftsPerWeek = 5;
constexpr int kOffers = 40000;

struct ComplianceBench
{
    ComplianceBench()
    {
        backend::BackendOptions options;
        options.dataDir = dir.filePath(QStringLiteral("data"));
        options.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, 1000);
        if (!server->start())
            throw std::runtime_error("the back end did not start");
        uid = server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        backend::rota::OfficeStaffRow row;
        row.orgUid = uid;
        row.username = QStringLiteral("planner");
        row.passwordHash = backend::crypto::PasswordHash::make(QStringLiteral("planner-pass"), 1000);
        row.isAdmin = true;
        row.role = QStringLiteral("Manager");
        rota->store().addStaff(row);
        signIn(*rota->store().orgCodeFor(uid));
        seed();
    }

    backend::HttpResponse send(const QByteArray &method, const QString &path, const Json &body = Json(),
                               bool rotaPath = true)
    {
        backend::HttpRequest request;
        request.method = method;
        const QString full = (rotaPath ? QStringLiteral("/v1/ostrail") : QString()) + path;
        const qsizetype q = full.indexOf(QLatin1Char('?'));
        for (const QString &s : full.left(q < 0 ? full.size() : q).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            request.segments.append(s);
        if (q >= 0)
            request.query = QUrlQuery(full.mid(q + 1));
        request.headers = {{"Content-Type", "application/json"}, {"X-Goog-Api-Key", "bench"}};
        if (!token.isEmpty())
            request.headers.append({"Authorization", "Bearer " + token});
        if (!body.is_null())
            request.body = QByteArray::fromStdString(body.dump());
        return server->dispatch(request);
    }

    void signIn(const QString &code)
    {
        const Json login = Json::parse(
            send("POST", QStringLiteral("/admin/auth/staff-login"),
                 Json{{"org_code", code.toStdString()}, {"username", "planner"}, {"password", "planner-pass"}})
                .body.toStdString());
        const Json id = Json::parse(
            send("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                 Json{{"token", login["firebase_custom_token"]}, {"returnSecureToken", true}}, false)
                .body.toStdString());
        const Json session = Json::parse(
            send("POST", QStringLiteral("/auth/firebase"), Json{{"id_token", id["idToken"]}}).body.toStdString());
        token = QByteArray::fromStdString(session["token"].get<std::string>());
    }

    void seed()
    {
        backend::SqlDatabase &db = rota->store().database();
        backend::rota::PeopleStore people(db);
        QList<backend::rota::StaffResolveRow> rows;
        for (int i = 0; i < kWorkers; ++i) {
            backend::rota::StaffResolveRow r;
            r.firestoreId = QStringLiteral("emp-%1").arg(i);
            r.fullName = QStringLiteral("Worker %1").arg(i, 4, 10, QLatin1Char('0'));
            rows.append(r);
        }
        QStringList staff;
        for (const auto &[staffId, site] : people.resolveStaff(uid, rows))
            staff << staffId;
        backend::rota::ClientResolveRow home;
        home.firestoreId = QStringLiteral("client");
        home.name = QStringLiteral("Home");
        const QString client = people.resolveClients(uid, {home}).first();
        const QDate today = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
        backend::rota::RotaShiftStore shifts(db);
        db.transaction([&] {
            for (int w = 0; w < kWorkers; ++w)
                for (int k = 0; k < kWeeks * 7; ++k) {
                    if ((k + w) % 7 >= kShiftsPerWeek)
                        continue;
                    const QString date = today.addDays(-k).toString(Qt::ISODate);
                    backend::rota::RotaShift s;
                    s.clientId = client;
                    s.date = date;
                    s.shiftPatternId = QStringLiteral("pattern");
                    s.staffId = staff[w];
                    s.shiftType = QStringLiteral("standard");
                    s.startTime = QStringLiteral("08:00");
                    s.endTime = QStringLiteral("18:00");
                    s.startsAt = date + QStringLiteral("T08:00:00.000Z");
                    s.endsAt = date + QStringLiteral("T18:00:00.000Z");
                    s.netMinutes = 540 + (w % 5) * 60;
                    s.publishedAt = backend::rota::rotaNowText();
                    shifts.insertPublished(uid, s);
                }
            for (int i = 0; i < kOffers; ++i) {
                backend::rota::OfferLedgerRow offer;
                offer.shiftId = QStringLiteral("shift-%1").arg(i);
                offer.staffId = staff[i % kWorkers];
                offer.clientId = client;
                offer.noticeHours = (i % 3) ? 200 : 10;
                offer.metThreshold = (i % 3) != 0;
                offer.payloadHash = QStringLiteral("ab");
                offer.recordedAt = today.addDays(-(i % 365)).toString(Qt::ISODate) + QStringLiteral("T09:00:00.000Z");
                shifts.addOffer(uid, offer);
            }
        });
        from = today.addYears(-1).addDays(1);
        to = today;
    }

    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    QString uid;
    QByteArray token;
    QDate from;
    QDate to;
};

ComplianceBench &bench()
{
    static ComplianceBench b;
    return b;
}

void expectOk(benchmark::State &state, const backend::HttpResponse &r)
{
    if (r.status != 200)
        state.SkipWithError(("status " + std::to_string(r.status) + ": " + r.body.left(200).toStdString()).c_str());
}

void BM_Wtr48hReport(benchmark::State &state)
{
    ComplianceBench &b = bench();
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", QStringLiteral("/admin/compliance/wtr/48h"));
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_Wtr48hReport)->Unit(benchmark::kMillisecond);

void BM_InspectionPackTwelveMonths(benchmark::State &state)
{
    ComplianceBench &b = bench();
    const QString path = QStringLiteral("/admin/compliance/inspection-pack?from_date=") + b.from.toString(Qt::ISODate)
                         + QStringLiteral("&to_date=") + b.to.toString(Qt::ISODate);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_InspectionPackTwelveMonths)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
