// The notes log's poll on a large care record: 50,000 notes over two years, 200 open follow-ups written
// long before the range, a 92-day range whose notes pass the 1,000 cap. One poll is the range query and
// the open follow-ups, read into records and merged (what the screen does every two minutes); an
// unchanged poll adds the comparison with the list held from the last one. Requests go through the back
// end's HTTP frame in-process (no socket). Aims: a poll under 300 ms, the merge and compare under 30 ms.
#include "app/models/care_notes/handover_note_models.h"
#include "app/services/core/care_notes/handover_notes_log.h"
#include "bench/bench_organisation.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kNotes = 50000;
constexpr int kOldFollowUps = 200;
// A fixed day, so every run measures the same range.
const QDate kToday(2026, 3, 14);

struct NotesBench : benchkit::BenchOrganisation
{
    NotesBench() : BenchOrganisation(QStringLiteral("bench"), QStringLiteral("bench-pass-1")) { seed(); }

    // One note through the route (so the table and its indexes exist), then the rest copied from it in
    // one statement: a note every ~21 minutes back from today, the oldest 200 with an open follow-up.
    void seed()
    {
        post(QStringLiteral("/v1/ostrail/admin/handover-notes"),
             Json{{"note_type", "handover"}, {"details", Json{{"summary", "Quiet night."}}}});
        backend::SqlDatabase &db = rota->store().database();
        const QString newest = QDateTime(kToday, QTime(23, 0), Qt::UTC).toString(Qt::ISODateWithMs);
        db.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO handover_notes (id, org_uid, organisation_id, note_type, details, author_type, "
                    "author_id, author_name, is_deleted, follow_up_status, created_at, updated_at) "
                    "SELECT 'bench-' || i, org_uid, organisation_id, 'handover', details, 'staff', 's1', 'Ann Lee', 0, "
                    "CASE WHEN i > %2 THEN 'active' ELSE NULL END, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ', ?, '-' || (i * 21) || ' minutes'), created_at "
                    "FROM n, (SELECT * FROM handover_notes LIMIT 1)")
                    .arg(kNotes)
                    .arg(kNotes - kOldFollowUps),
                {newest});
    }

    backend::HttpResponse send(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        backend::HttpRequest request;
        request.method = method;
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

    QList<HandoverNoteModel> notes(const QString &query)
    {
        const backend::HttpResponse r = send("GET", QStringLiteral("/v1/ostrail/admin/handover-notes") + query);
        if (r.status != 200)
            throw std::runtime_error("request refused: " + r.body.toStdString());
        QList<HandoverNoteModel> out;
        for (const Json &element : Json::parse(r.body.toStdString()))
            out << HandoverNoteModel::fromJson(element);
        return out;
    }

    QList<HandoverNoteModel> poll()
    {
        const QString range = QStringLiteral("?start_date=%1&end_date=%2")
                                  .arg(kToday.addDays(-91).toString(Qt::ISODate), kToday.toString(Qt::ISODate));
        return handover_log::mergeFollowUps(notes(range), notes(QStringLiteral("?follow_up_status=active")));
    }
};

NotesBench &notesBench()
{
    static NotesBench b;
    return b;
}

/// One poll: both queries answered, read into notes and merged.
void BM_NotesPoll(benchmark::State &state)
{
    NotesBench &b = notesBench();
    qsizetype listed = 0;
    for (auto _ : state) {
        const QList<HandoverNoteModel> merged = b.poll();
        listed = merged.size();
        benchmark::DoNotOptimize(merged.data());
    }
    state.counters["notes"] = double(listed);
}
BENCHMARK(BM_NotesPoll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The server's part of a poll: both answers computed and written out.
void BM_NotesServerAnswers(benchmark::State &state)
{
    NotesBench &b = notesBench();
    const QString range = QStringLiteral("/v1/ostrail/admin/handover-notes?start_date=%1&end_date=%2")
                              .arg(kToday.addDays(-91).toString(Qt::ISODate), kToday.toString(Qt::ISODate));
    for (auto _ : state) {
        const backend::HttpResponse a = b.send("GET", range);
        const backend::HttpResponse f =
            b.send("GET", QStringLiteral("/v1/ostrail/admin/handover-notes?follow_up_status=active"));
        if (a.status != 200 || f.status != 200)
            state.SkipWithError("the request was refused");
        benchmark::DoNotOptimize(a.body.size() + f.body.size());
    }
}
BENCHMARK(BM_NotesServerAnswers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// What an unchanged poll adds on the window's side: the merge and the comparison with the held list.
void BM_NotesMergeAndCompare(benchmark::State &state)
{
    NotesBench &b = notesBench();
    const QString range = QStringLiteral("?start_date=%1&end_date=%2")
                              .arg(kToday.addDays(-91).toString(Qt::ISODate), kToday.toString(Qt::ISODate));
    const QList<HandoverNoteModel> inRange = b.notes(range);
    const QList<HandoverNoteModel> open = b.notes(QStringLiteral("?follow_up_status=active"));
    const handover_log::NotesDelivery held{handover_log::mergeFollowUps(inRange, open), false};
    for (auto _ : state) {
        const handover_log::NotesDelivery fresh{handover_log::mergeFollowUps(inRange, open), false};
        benchmark::DoNotOptimize(fresh == held);
    }
    state.counters["notes"] = double(held.notes.size());
}
BENCHMARK(BM_NotesMergeAndCompare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
