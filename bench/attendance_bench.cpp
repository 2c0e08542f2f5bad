// The check-in lists on the local back end over a month for 700 staff and 40 clients: about 5,000 shifts
// checked into and about 5,000 nobody checked into, each list read for the month, routed in-process (the
// route alone). The month's check-ins are also read over the back end's loopback port: the answer's bytes
// alone (route, HTTP frame and socket), then as the attendance page reads them, by the application's client
// (request, answer, parse and the records made from it), and the client's part alone (the answer's text
// read row by row and made into records, as the client reads it; beside it the whole-tree reading it
// replaced). Each in-process row's label is a
// SHA-256 of the answer's bytes.
//
//   attendance_bench [Google Benchmark flags]
#include "app/models/attendance/checkin_records.h"
#include "app/services/rota_api/rota_api.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "bench/bench_organisation.h"
#include "bench/support/resolve_seed.h"
#include "server/local_backend.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/timesheets/timesheet_store.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <algorithm>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kStaff = 700;
constexpr int kClients = 40;
constexpr int kShifts = 10000; // every other one checked into
const QDate kMonthStart(2025, 3, 1);
const QDate kMonthEnd(2025, 3, 31);

struct AttendanceBench : benchkit::BenchOrganisation
{
    AttendanceBench() : BenchOrganisation(QStringLiteral("office"), QStringLiteral("office-pass")) { seed(); }

    void seed()
    {
        call("PATCH", QStringLiteral("/admin/organisation/features"),
             Json{{"checkin_enabled", true}, {"geofence_checkin_enabled", true}, {"checkin_tolerance_enabled", true}});
        const std::vector<std::string> staff = benchkit::resolveStaff(*this, kStaff);
        const std::vector<std::string> clients = benchkit::resolveClients(*this, kClients, [](Json &item, int c) {
            item["latitude"] = 53.48 + c * 0.001;
            item["longitude"] = -2.24;
            item["geofence_radius_meters"] = 120;
        });

        backend::SqlDatabase &db = rota->store().database();
        backend::rota::RotaShiftStore shifts(db);
        backend::rota::TimesheetStore checkins(db);
        backend::rota::CheckinRules rules;
        rules.geofence = rules.tolerance = true;
        db.transaction([&] {
            for (int i = 0; i < kShifts; ++i) {
                const int worker = i % kStaff;
                const QDate day = kMonthStart.addDays(((i / kStaff) * 2 + worker % 2) % 31);
                const QDateTime start(day, QTime(i % 2 ? 8 : 20, 0), Qt::UTC);
                backend::rota::RotaShift s;
                s.clientId = QString::fromStdString(clients[static_cast<size_t>(i % kClients)]);
                s.date = day.toString(Qt::ISODate);
                s.shiftPatternId = QStringLiteral("early");
                s.staffId = QString::fromStdString(staff[static_cast<size_t>(worker)]);
                s.shiftType = QStringLiteral("standard");
                s.startTime = QStringLiteral("08:00");
                s.endTime = QStringLiteral("16:00");
                s.startsAt = start.toString(Qt::ISODateWithMs);
                s.endsAt = start.addSecs(8 * 3600).toString(Qt::ISODateWithMs);
                s.publishedAt = QStringLiteral("2025-02-20T09:00:00.000Z");
                const QString id = shifts.insertPublished(org, s).id;
                if (i % 2)
                    continue; // nobody checked in
                const backend::rota::CheckinPosition at{53.48 + (i % kClients) * 0.001 + (i % 9 == 0 ? 0.01 : 0),
                                                        -2.24};
                checkins.recordCheckin(org, id, true, start.addSecs(60 * (i % 13 - 6)), at, rules);
                checkins.recordCheckin(org, id, false, start.addSecs(8 * 3600 + 300), at, rules);
            }
        });
    }

    /// The answer's bytes of a read that must succeed.
    QByteArray answer(const QString &path)
    {
        const backend::HttpResponse r = send("GET", path);
        if (r.status != 200)
            throw std::runtime_error(path.toStdString() + ": " + r.body.toStdString());
        return r.body;
    }

    /// The answer's row count and a digest that two runs (and two builds) share when they answer the same:
    /// the ids the store mints afresh each run ("id" and every "…_id") are left out and the rows sorted, so
    /// what is compared is each row's contents.
    static void label(benchmark::State &state, const QByteArray &body)
    {
        const Json rows = Json::parse(body.toStdString());
        state.counters["rows"] = double(rows.size());
        std::vector<std::string> kept;
        kept.reserve(rows.size());
        for (const Json &row : rows) {
            Json contents = Json::object();
            for (const auto &[key, value] : row.items())
                if (key != "id" && !(key.size() > 3 && key.compare(key.size() - 3, 3, "_id") == 0))
                    contents[key] = value;
            kept.push_back(contents.dump());
        }
        std::sort(kept.begin(), kept.end());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const std::string &row : kept)
            hash.addData(QByteArrayView(row.data(), qsizetype(row.size() + 1))); // with its terminating zero
        state.SetLabel("answers " + hash.result().toHex().left(16).toStdString());
    }

    QString range(const char *path) const
    {
        return QString::fromLatin1(path) + QStringLiteral("?from=") + kMonthStart.toString(Qt::ISODate)
               + QStringLiteral("&to=") + kMonthEnd.toString(Qt::ISODate);
    }

    /// The application's client of the back end's loopback port, signed in as the bench's admin.
    RotaApiService &client()
    {
        if (!service) {
            service = std::make_unique<RotaApiService>(server->baseUrl().toString() + QStringLiteral("/v1/ostrail"));
            service->setRequestTimeout(std::chrono::seconds(60));
            service->adoptSessionToken(QString::fromLatin1(token));
        }
        return *service;
    }

    std::unique_ptr<RotaApiService> service;
};

AttendanceBench &bench()
{
    static AttendanceBench instance;
    return instance;
}

void BM_TheMonthsCheckins(benchmark::State &state)
{
    AttendanceBench &b = bench();
    QByteArray body;
    for (auto _ : state)
        body = b.answer(b.range("/admin/shift-checkins"));
    b.label(state, body);
}
BENCHMARK(BM_TheMonthsCheckins)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TheMonthsCheckinsBytesOverLoopback(benchmark::State &state)
{
    AttendanceBench &b = bench();
    QNetworkAccessManager http;
    QNetworkRequest request(
        QUrl(b.server->baseUrl().toString() + QStringLiteral("/v1/ostrail") + b.range("/admin/shift-checkins")));
    request.setRawHeader("Authorization", "Bearer " + b.token);
    QByteArray body;
    for (auto _ : state) {
        QNetworkReply *reply = http.get(request);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        if (status != 200)
            throw std::runtime_error("the check-ins over loopback answered " + std::to_string(status));
    }
    b.label(state, body);
}
BENCHMARK(BM_TheMonthsCheckinsBytesOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TheMonthsCheckinsOverLoopback(benchmark::State &state)
{
    AttendanceBench &b = bench();
    RotaApi api(&b.client());
    qsizetype rows = 0;
    for (auto _ : state)
        rows = testsupport::runTask(api.timesheets.getShiftCheckins(kMonthStart, kMonthEnd)).size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TheMonthsCheckinsOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TheMonthsCheckinsDecoded(benchmark::State &state)
{
    AttendanceBench &b = bench();
    const QByteArray body = b.answer(b.range("/admin/shift-checkins"));
    qsizetype rows = 0;
    for (auto _ : state) {
        // As the client reads the answer: its UTF-8 text read row by row, each row made a record.
        rows = RotaApiTimesheets::readShiftCheckins(body).size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TheMonthsCheckinsDecoded)->Unit(benchmark::kMillisecond)->Iterations(5);

// For comparison, the whole-tree reading the client did before: the text decoded to UTF-16 and back,
// parsed into one tree, then each row made a record.
void BM_TheMonthsCheckinsDecodedAsOneTree(benchmark::State &state)
{
    AttendanceBench &b = bench();
    const QByteArray body = b.answer(b.range("/admin/shift-checkins"));
    qsizetype rows = 0;
    for (auto _ : state) {
        QList<ShiftCheckinRecord> out;
        for (const Json &row : Json::parse(QString::fromUtf8(body).toStdString()))
            out.append(ShiftCheckinRecord::fromJson(row));
        rows = out.size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TheMonthsCheckinsDecodedAsOneTree)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TheMonthsMissedShifts(benchmark::State &state)
{
    AttendanceBench &b = bench();
    QByteArray body;
    for (auto _ : state)
        body = b.answer(b.range("/admin/shift-checkins/missed"));
    b.label(state, body);
}
BENCHMARK(BM_TheMonthsMissedShifts)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
