// The care-record answers of the rota server on a large organisation: 3,000 staff with 10 compliance
// records each fetched, read into records and compared with the previous poll (what a polling screen
// does every 12 seconds), the credential-expiry report over those 30,000 records, and 92 days of
// occurrences of 200 recurring tasks (those two timed as the server's answer, written out). Requests go
// through the back end's HTTP frame in-process (no socket). Aims: under 300 ms for the fetch and
// compare, under 100 ms for each of the other two.
#include "app/models/compliance/compliance_record_model.h"
#include "server/local_backend.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/care/task_routes.h"
#include "server/rota/compliance/training_routes.h"
#include "bench/bench_organisation.h"

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Seeds one large organisation on first use and then times three read routes against it. Staff are
// created through a request, since their ids come from the server, while compliance records and
// task templates are written straight to the record stores. The benchmarks share that one
// organisation through careBench() and only read from it, so their order does not matter. Dates
// are set relative to the current day, which keeps the mix of expired, soon and later records the
// same whenever the bench is run.
constexpr int kStaff = 3000;
constexpr int kRecordsPerStaff = 10;
constexpr int kTemplates = 200;

// The base class has started the server and signed in before seed() runs, so the seeding requests
// already carry a token. The send() below hides the base class's send(): it takes the whole path,
// including /v1/ostrail, and a body already written as bytes.
struct CareBench : benchkit::BenchOrganisation
{
    CareBench() : BenchOrganisation(QStringLiteral("bench"), QStringLiteral("bench-pass-1")) { seed(); }

    void seed()
    {
        QStringList staffIds;
        // Six requests of 500 staff each; the ids are gathered in the order the answers list them.
        for (int start = 0; start < kStaff; start += 500) {
            Json employees = Json::array();
            for (int n = start; n < std::min(kStaff, start + 500); ++n)
                employees.push_back(Json{{"firestore_employee_id", "emp-" + std::to_string(n)},
                                         {"full_name", "Staff member " + std::to_string(n)},
                                         {"username", nullptr},
                                         {"employment_type", nullptr},
                                         {"date_of_birth", nullptr}});
            const Json resolved = post(QStringLiteral("/v1/ostrail/admin/staff/resolve"),
                                       Json{{"authoritative_profile", false}, {"employees", employees}});
            // An answer without a "resolved" list adds no ids and raises no error here; the count
            // below is what catches it.
            for (const Json &r : resolved.value("resolved", Json::array()))
                staffIds << QString::fromStdString(r.value("staff_id", std::string()));
        }
        if (staffIds.size() != kStaff)
            throw std::runtime_error("staff seeding failed");
        // Writing to the stores directly skips the request's sign-in, so the caller is built by
        // hand. Its organisation must be the one the token belongs to, or the routes would not
        // find these records.
        const backend::rota::StaffCaller caller{org, QStringLiteral("bench"), true, QStringLiteral("Manager")};
        backend::SqlDatabase &db = rota->store().database();
        const QDate today = QDate::currentDate();
        static const char *const types[] = {"dbs", "rightToWork", "drivingLicense", "training", "siaLicence"};
        // One transaction covers all 30,000 records and 200 templates, which spares the database a
        // commit for every row.
        db.transaction([&] {
            backend::rota::RecordStore records(db, backend::rota::complianceRecordKind());
            for (int s = 0; s < kStaff; ++s)
                for (int r = 0; r < kRecordsPerStaff; ++r) {
                    // Runs from -60 to 339 days from today, and the 30,000 records pass through
                    // those 400 values exactly 75 times. Staff member 0's first record expired 60
                    // days ago, and staff member 6's first expires today (60 - 60). The nine
                    // values above 330 mean no expiry date, 675 records; 4,500 have expired and
                    // 2,325 fall within the next 30 days, today included.
                    const int spread = (s * kRecordsPerStaff + r) % 400 - 60; // expired, soon, later, none
                    // With ten records and five types, each person holds every type twice: records
                    // 0 and 5 are both "dbs".
                    records.create(
                        caller, Json{{"staff_id", staffIds[s].toStdString()},
                                     {"type", types[r % 5]},
                                     {"name", "Record " + std::to_string(r)},
                                     {"issue_date", today.addYears(-3).toString(Qt::ISODate).toStdString()},
                                     {"expiry_date",
                                      spread > 330 ? Json()
                                                   : Json(today.addDays(spread).toString(Qt::ISODate).toStdString())}});
                }
            backend::rota::RecordStore templates(db, backend::rota::taskTemplateKind());
            // Forty templates of each frequency, anchored 0 to 39 days back, so every anchor lies
            // inside the 92 days asked for below. Template 41, for example, is weekly and anchored
            // yesterday.
            static const char *const frequencies[] = {"daily", "weekly", "monthly", "quarterly", "yearly"};
            for (int t = 0; t < kTemplates; ++t)
                templates.create(caller,
                                 Json{{"name", "Task " + std::to_string(t)},
                                      {"items", Json::array({"a", "b"})},
                                      {"frequency", frequencies[t % 5]},
                                      {"anchor_date", today.addDays(-(t % 40)).toString(Qt::ISODate).toStdString()}});
        });
    }

    backend::HttpResponse send(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        backend::HttpRequest request;
        request.method = method;
        // The part before the question mark becomes the segments, with the empty piece ahead of
        // the leading slash dropped. A path without a question mark gives an empty query.
        for (const QString &s : path.section(u'?', 0, 0).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            request.segments.append(s);
        request.query = QUrlQuery(path.section(u'?', 1));
        request.headers = {{"Content-Type", "application/json"}};
        if (!token.isEmpty())
            request.headers.append({"Authorization", "Bearer " + token});
        request.body = body;
        return server->dispatch(request);
    }

    Json post(const QString &path, const Json &body)
    {
        const backend::HttpResponse r = send("POST", path, QByteArray::fromStdString(body.dump()));
        if (r.status >= 300)
            throw std::runtime_error("seeding request refused: " + r.body.toStdString());
        return Json::parse(r.body.toStdString());
    }

    Json getJson(const QString &path)
    {
        const backend::HttpResponse r = send("GET", path);
        // Only 200 will do, because the body is parsed as the answer; anything else ends the
        // benchmark with the server's own text.
        if (r.status != 200)
            throw std::runtime_error("request refused: " + r.body.toStdString());
        return Json::parse(r.body.toStdString());
    }
};

// The organisation is built on the first call and kept until the program ends. The library may
// call a benchmark function several times to settle its number of passes, and a local object would
// be seeded again each time.
CareBench &careBench()
{
    static CareBench b;
    return b;
}

QList<ComplianceRecordModel> readRecords(const Json &answer)
{
    QList<ComplianceRecordModel> out;
    out.reserve(qsizetype(answer.size()));
    for (const Json &element : answer)
        out << ComplianceRecordModel::fromJson(element);
    return out;
}

/// One poll of every compliance record: fetched, read and compared with the list held from the last poll.
void BM_ComplianceRecordsFetchAndCompare(benchmark::State &state)
{
    CareBench &b = careBench();
    const QList<ComplianceRecordModel> held =
        readRecords(b.getJson(QStringLiteral("/v1/ostrail/admin/compliance-records")));
    for (auto _ : state) {
        const QList<ComplianceRecordModel> fresh =
            readRecords(b.getJson(QStringLiteral("/v1/ostrail/admin/compliance-records")));
        // Nothing changes between polls, so the lists match and the comparison has to go through
        // all the records; a difference would let it stop early.
        benchmark::DoNotOptimize(fresh == held);
    }
    state.counters["records"] = double(held.size());
}
BENCHMARK(BM_ComplianceRecordsFetchAndCompare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The server's answer, computed and written out; its rows are counted once, outside the timing.
void benchAnswer(benchmark::State &state, const QString &path)
{
    CareBench &b = careBench();
    // This first request also proves that the path is answered, since getJson throws on any status
    // but 200. The loop then takes the raw response, so parsing JSON stays out of the time.
    const std::size_t rows = b.getJson(path).size();
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        if (r.status != 200)
            state.SkipWithError("the request was refused");
        benchmark::DoNotOptimize(r.body.size());
    }
    state.counters["rows"] = double(rows);
}

void BM_CredentialExpiryReport(benchmark::State &state)
{
    benchAnswer(state, QStringLiteral("/v1/ostrail/admin/credential-expiry?lookahead_days=30"));
}
BENCHMARK(BM_CredentialExpiryReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TaskOccurrences92Days(benchmark::State &state)
{
    // The range runs from 45 days ago to 46 days ahead, since 91 is added to the first day, and
    // counting both ends gives 92.
    const QDate from = QDate::currentDate().addDays(-45);
    benchAnswer(state, QStringLiteral("/v1/ostrail/admin/tasks/occurrences?from_date=%1&to_date=%2")
                           .arg(from.toString(Qt::ISODate), from.addDays(91).toString(Qt::ISODate)));
}
BENCHMARK(BM_TaskOccurrences92Days)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The application object comes first, so that the organisation, built during the first
    // benchmark that needs it, is created while it exists.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
