// The notes log on a large care record: 50,000 notes of every kind over two years by 500 staff about
// 300 clients, 200 open follow-ups written long before the range, a 92-day range whose notes pass the
// 1,000 cap, 500 checklist completions and 500 completed tasks. The back end answers through its HTTP
// frame in-process (no socket).
// - The poll itself: the range query and the open follow-ups, read into records and merged (what the
//   screen does every two minutes), the server's part alone, and the merge and comparison alone.
// - The screen (offscreen, 1280x720): opened to its first painted list, the 92-day range picked to painted,
//   a poll that brings a new note to painted, an unchanged poll (the answers as a socket would bring them,
//   read, merged and compared; nothing may repaint, counted from a settled window), and a filter change
//   relaid and painted.
// - The print pack of one client's month (620 notes of every kind, 186 completions of 20 items, 62
//   tasks): from Print to the PDF's bytes, with the longest the window's thread went without turning
//   its event loop, the pages and the peak resident memory.
// Aims: open and range 1 s, poll 300 ms, unchanged poll 30 ms with no repaint, filter change 16 ms, pack
// 4 s with the window never held over 50 ms.
#include "app/base/app_clock.h"
#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/wire_json.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/core/care_notes/handover_notes_log.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/screens/care_notes/handover_notes_source.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "bench/bench_organisation.h"
#include "bench/support/window_hold.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/fake_org_directory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::ordered_json;

constexpr int kNotes = 50000;
constexpr int kOldFollowUps = 200;
constexpr int kStaff = 500;
constexpr int kClients = 300;
constexpr int kCompletions = 500;
constexpr int kTasks = 500;
// A fixed day, so every run measures the same range; the clock stands at 21:00 on it, an hour after
// the newest note, so a note the poll bench writes is the newest of the range.
const QDate kToday(2026, 3, 14);
const QDateTime kNow(kToday, QTime(21, 0), Qt::UTC);

struct NotesBench : benchkit::BenchOrganisation
{
    NotesBench() : BenchOrganisation(QStringLiteral("bench"), QStringLiteral("bench-pass-1")) { seed(); }

    // One note through the route (so the table and its indexes exist), then the rest copied from it in
    // one statement: a note every ~21 minutes back from 20:00 today, the seven kinds in turn, by 500 staff
    // about 300 clients, the oldest 200 with an open follow-up.
    void seed()
    {
        post(QStringLiteral("/v1/ostrail/admin/handover-notes"),
             Json{{"note_type", "handover"}, {"details", Json{{"summary", "Quiet night."}}}});
        backend::SqlDatabase &db = rota->store().database();
        const QString newest = QDateTime(kToday, QTime(20, 0), Qt::UTC).toString(Qt::ISODateWithMs);
        db.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO handover_notes (id, org_uid, organisation_id, site_id, client_name, note_type, "
                    "details, author_type, author_id, author_name, is_deleted, follow_up_status, created_at, "
                    "updated_at) "
                    "SELECT 'bench-' || i, org_uid, organisation_id, 'srv-client' || (i % %3), "
                    "'Client ' || (i % %3), "
                    "CASE i % 7 WHEN 0 THEN 'incident' WHEN 1 THEN 'abc' WHEN 2 THEN 'health_report' "
                    "WHEN 3 THEN 'body_map' WHEN 4 THEN 'periodic_entry' WHEN 5 THEN 'cleaning_inspection' "
                    "ELSE 'handover' END, details, 'staff', 'srv-staff' || (i % %4), 'Staff member ' || (i % %4), "
                    "CASE WHEN i % 97 = 0 THEN 1 ELSE 0 END, CASE WHEN i > %2 THEN 'active' ELSE NULL END, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ', ?, '-' || (i * 21) || ' minutes'), created_at "
                    "FROM n, (SELECT * FROM handover_notes LIMIT 1)")
                    .arg(kNotes)
                    .arg(kNotes - kOldFollowUps)
                    .arg(kClients)
                    .arg(kStaff),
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

    /// The answer to a notes query as it would come off the socket.
    QByteArray body(const QString &query)
    {
        const backend::HttpResponse r = send("GET", QStringLiteral("/v1/ostrail/admin/handover-notes") + query);
        if (r.status != 200)
            throw std::runtime_error("request refused: " + r.body.toStdString());
        return r.body;
    }

    static QList<HandoverNoteModel> read(const QByteArray &body)
    {
        QList<HandoverNoteModel> out;
        for (const Json &element : Json::parse(body.toStdString()))
            out << HandoverNoteModel::fromJson(element);
        return out;
    }

    QList<HandoverNoteModel> notes(const QString &query) { return read(body(query)); }

    static QString rangeQuery(const QDate &start, const QDate &end)
    {
        return QStringLiteral("?start_date=%1&end_date=%2").arg(start.toString(Qt::ISODate), end.toString(Qt::ISODate));
    }

    QList<HandoverNoteModel> poll()
    {
        return handover_log::mergeFollowUps(notes(rangeQuery(kToday.addDays(-91), kToday)),
                                            notes(QStringLiteral("?follow_up_status=active")));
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
    const QString range =
        QStringLiteral("/v1/ostrail/admin/handover-notes") + NotesBench::rangeQuery(kToday.addDays(-91), kToday);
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
    const QList<HandoverNoteModel> inRange = b.notes(NotesBench::rangeQuery(kToday.addDays(-91), kToday));
    const QList<HandoverNoteModel> open = b.notes(QStringLiteral("?follow_up_status=active"));
    const handover_log::NotesDelivery held{handover_log::mergeFollowUps(inRange, open), false};
    for (auto _ : state) {
        const handover_log::NotesDelivery fresh{handover_log::mergeFollowUps(inRange, open), false};
        benchmark::DoNotOptimize(fresh == held);
    }
    state.counters["notes"] = double(held.notes.size());
}
BENCHMARK(BM_NotesMergeAndCompare)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- The screen ----------------------------------------------------------------------------------

/// Ticks the poll when the bench says so.
class BenchPollTimer final : public PollTimer
{
public:
    explicit BenchPollTimer(std::function<void()> *slot) : m_slot(slot) {}
    void start(std::chrono::milliseconds, std::function<void()> tick) override { *m_slot = std::move(tick); }
    void stop() override { *m_slot = {}; }

private:
    std::function<void()> *m_slot;
};

/// The log's source: the notes from the in-process back end (or, once `replay` is set, its last
/// answers again, as a socket would bring them), the completions and tasks from memory; the pack's
/// bytes kept.
class BenchNotesSource final : public HandoverNotesSource
{
public:
    NotesBench *server = nullptr;
    QList<HandoverNoteModel> fixedNotes; ///< when there is no server
    QList<ChecklistCompletionModel> completionList;
    QList<TaskOccurrenceModel> taskList;
    bool replay = false;
    QHash<QString, QByteArray> answers;
    int notesAnswered = 0;
    std::function<void()> tick;
    QByteArray printed;

    QCoro::Task<QList<HandoverNoteModel>> rangeNotes(QDate start, QDate end) override
    {
        co_return answer(NotesBench::rangeQuery(start, end));
    }
    QCoro::Task<QList<HandoverNoteModel>> openFollowUps() override
    {
        co_return answer(QStringLiteral("?follow_up_status=active"));
    }
    QCoro::Task<QList<ChecklistCompletionModel>> completions(QDate, QDate) override
    {
        co_return QList<ChecklistCompletionModel>(completionList);
    }
    QCoro::Task<QList<TaskOccurrenceModel>> completedTasks(QDate, QDate) override
    {
        co_return QList<TaskOccurrenceModel>(taskList);
    }
    QCoro::Task<std::optional<QString>> sectorText() override { co_return std::optional<QString>(u"care"_s); }
    QCoro::Task<bool> summariesEnabled() override { co_return false; }
    QCoro::Task<qint64> intervalMinutes() override { co_return 60; }
    QCoro::Task<qint64> setIntervalMinutes(qint64 minutes) override { co_return minutes; }
    bool throughPrinter = false; ///< the print goes the application's whole way, to the installed printer
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        if (throughPrinter) {
            co_await PdfReportService::printReport(std::move(request), std::move(fileName));
            co_return;
        }
        QByteArray bytes = co_await PdfReportService::buildBytes(std::move(request));
        printed = std::move(bytes);
    }
    PollTimerFactory pollTimers() const override
    {
        auto *slot = const_cast<std::function<void()> *>(&tick);
        return [slot] { return std::make_unique<BenchPollTimer>(slot); };
    }
    QDateTime now() const override { return AppClock::now(); }

private:
    QList<HandoverNoteModel> answer(const QString &query)
    {
        ++notesAnswered;
        if (!server)
            return query.startsWith(u"?start_date"_s) ? fixedNotes : QList<HandoverNoteModel>();
        if (!replay || !answers.contains(query))
            answers.insert(query, server->body(query));
        return NotesBench::read(answers.value(query));
    }
};

QList<EmployeeModel> benchStaff()
{
    QList<EmployeeModel> staff;
    for (int i = 0; i < kStaff; ++i) {
        EmployeeModel::Fields f;
        f.id = u"staff%1"_s.arg(i);
        f.name = u"Staff member %1"_s.arg(i);
        staff << EmployeeModel(f);
    }
    return staff;
}

QList<ServiceUserModel> benchClients()
{
    QList<ServiceUserModel> clients;
    for (int i = 0; i < kClients; ++i) {
        ServiceUserModel::Fields f;
        f.id = u"client%1"_s.arg(i);
        f.name = u"Client %1"_s.arg(i);
        clients << ServiceUserModel(f);
    }
    return clients;
}

/// `count` completions of `items` items each, four a day back from the end of `last`.
QList<ChecklistCompletionModel> benchCompletions(int count, int items, const QDate &last)
{
    QList<ChecklistCompletionModel> out;
    for (int c = 0; c < count; ++c) {
        ChecklistCompletionModel m;
        m.id = u"cmp-%1"_s.arg(c);
        m.checklistName = c % 2 == 0 ? u"Medication round"_s : u"Night checks"_s;
        m.staffName = u"Staff member %1"_s.arg(c % kStaff);
        m.siteName = u"Client %1"_s.arg(c % kClients);
        m.shiftStartsAt = QDateTime(last, QTime(7, 0)).addSecs(-6 * 3600 * c);
        m.shiftEndsAt = m.shiftStartsAt.addSecs(6 * 3600);
        m.totalItems = items;
        for (int i = 0; i < items; ++i) {
            const bool ticked = (c + i) % 4 != 0;
            m.items.append({u"Step %1 of the round, checked and initialled"_s.arg(i + 1), ticked,
                            ticked ? std::optional<QDateTime>(m.shiftStartsAt.addSecs(300 * i)) : std::nullopt});
            m.tickedItems += ticked ? 1 : 0;
        }
        m.complete = m.tickedItems == m.totalItems;
        m.submittedAt = m.shiftEndsAt;
        out << m;
    }
    return out;
}

/// `count` completed tasks of five items, one every `hours` back from the evening of `last`.
QList<TaskOccurrenceModel> benchTasks(int count, const QDate &last, int hours)
{
    QList<TaskOccurrenceModel> out;
    for (int t = 0; t < count; ++t) {
        TaskOccurrenceModel m;
        m.id = u"occ-%1"_s.arg(t);
        m.taskName = t % 3 == 0 ? u"Weekly fridge clean"_s : u"Change the bed linen"_s;
        m.dueAt = QDateTime(last, QTime(18, 0)).addSecs(-3600 * hours * t);
        m.status = u"completed"_s;
        m.siteId = u"srv-client%1"_s.arg(t % kClients);
        m.siteName = u"Client %1"_s.arg(t % kClients);
        m.completedAt = m.dueAt.addSecs(-1800);
        m.submittedAt = m.completedAt;
        m.totalItems = m.tickedItems = 5;
        for (int i = 0; i < 5; ++i)
            m.items.append({u"Part %1 done"_s.arg(i + 1), true});
        out << m;
    }
    return out;
}

/// Runs the event loop until `done` holds (ten seconds at most).
bool benchWait(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// Turns the event loop for `ms`: posted layouts, the timers they start and the paints they ask for all
/// land, however many turns that takes.
void benchDrain(int ms)
{
    QElapsedTimer turned;
    turned.start();
    while (turned.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

/// Counts the paints of a widget.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct NotesWindow
{
    explicit NotesWindow(BenchNotesSource &source)
    {
        directory->employees = benchStaff();
        directory->clients = benchClients();
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new HandoverNotesScreen(host.get(), &source);
        layout->addWidget(screen);
        host->resize(1280, 720);
        host->show();
    }
    bool loaded() const
    {
        return screen->load()->state() == ScreenLoad::State::content && !screen->visibleNotes().isEmpty();
    }
    /// Lays the list out and paints what shows, as the next frame would.
    void paint() const
    {
        screen->list()->doItemsLayout();
        screen->list()->viewport()->repaint();
    }

    testsupport::FakeOrgDirectory::Installed directory;
    std::unique_ptr<QWidget> host;
    HandoverNotesScreen *screen = nullptr;
};

BenchNotesSource largeSource()
{
    BenchNotesSource source;
    source.server = &notesBench();
    source.completionList = benchCompletions(kCompletions, 20, kToday);
    source.taskList = benchTasks(kTasks, kToday, 4);
    return source;
}

const handover_log::DateRange kWide{kToday.addDays(-91), kToday};

/// From the screen made to its first list painted (the opening four days, the 200 old follow-ups pinned).
void BM_ScreenOpenToPainted(benchmark::State &state)
{
    BenchNotesSource source = largeSource();
    qsizetype listed = 0;
    for (auto _ : state) {
        NotesWindow window(source);
        if (!benchWait([&] { return window.loaded(); }))
            state.SkipWithError("the log did not load");
        window.paint();
        listed = window.screen->visibleNotes().size();
        state.PauseTiming();
        window.host.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notes"] = double(listed);
}
BENCHMARK(BM_ScreenOpenToPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The 92-day range picked (past the 1,000 cap) to the list painted; the opening range is put back
/// between runs, untimed.
void BM_ScreenWideRangeToPainted(benchmark::State &state)
{
    BenchNotesSource source = largeSource();
    NotesWindow window(source);
    benchWait([&] { return window.loaded(); });
    const handover_log::DateRange opening = handover_log::openingRange(kToday);
    qsizetype listed = 0;
    for (auto _ : state) {
        window.screen->setRange(kWide);
        if (!benchWait([&] { return window.screen->visibleNotes().size() > 1000; }))
            state.SkipWithError("the wide range did not load");
        window.paint();
        listed = window.screen->visibleNotes().size();
        state.PauseTiming();
        window.screen->setRange(opening);
        benchWait([&] { return window.screen->visibleNotes().size() < 1000; });
        state.ResumeTiming();
    }
    state.counters["notes"] = double(listed);
}
BENCHMARK(BM_ScreenWideRangeToPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

/// A poll that finds a new note, on the 92-day range: from the timer's tick to the list painted with it.
void BM_ScreenPollToPainted(benchmark::State &state)
{
    BenchNotesSource source = largeSource();
    NotesWindow window(source);
    window.screen->setRange(kWide);
    benchWait([&] { return window.screen->visibleNotes().size() > 1000; });
    NotesBench &b = notesBench();
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = QString::fromStdString(
            b.post(QStringLiteral("/v1/ostrail/admin/handover-notes"),
                   Json{{"note_type", "handover"}, {"details", Json{{"summary", "Agency carer briefed."}}}})["id"]
                .get<std::string>());
        state.ResumeTiming();
        source.tick();
        const bool shown = benchWait([&] {
            const QList<HandoverNoteModel> &notes = window.screen->visibleNotes();
            return std::any_of(notes.cbegin(), notes.cend(), [&](const HandoverNoteModel &n) { return n.id == id; });
        });
        if (!shown)
            state.SkipWithError("the new note did not show");
        window.paint();
    }
}
BENCHMARK(BM_ScreenPollToPainted)->Unit(benchmark::kMillisecond)->Iterations(10);

/// An unchanged poll on the 92-day range, the answers as the socket brings them: read, merged and
/// compared with what is shown; nothing repaints and the rows stay as they are. The paints and the model's
/// signals are counted from a settled window (what the range change and the priming poll asked for has
/// landed first, and a quiet spell with no poll must count nothing), and each poll is followed, untimed,
/// by event-loop turns enough for any layout or paint it asked for to land in its own count.
void BM_ScreenUnchangedPoll(benchmark::State &state)
{
    BenchNotesSource source = largeSource();
    NotesWindow window(source);
    window.screen->setRange(kWide);
    benchWait([&] { return window.screen->visibleNotes().size() > 1000; });
    window.paint();
    // One poll first, so the answers held for replay are those of the list shown.
    source.replay = true;
    const int primed = source.notesAnswered;
    source.tick();
    benchWait([&] { return source.notesAnswered >= primed + 2; });
    benchDrain(300);
    PaintCounter counter;
    window.screen->list()->viewport()->installEventFilter(&counter);
    int changes = 0;
    RecordTableModel<HandoverLogRow> *model = window.screen->model();
    const auto count = [&changes] { ++changes; };
    QObject::connect(model, &QAbstractItemModel::dataChanged, count);
    QObject::connect(model, &QAbstractItemModel::modelReset, count);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, count);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, count);
    // The quiet spell: a window that still paints with no poll at all would be counted against the polls.
    benchDrain(100);
    const int quiet = counter.paints + changes;
    for (auto _ : state) {
        const int before = source.notesAnswered;
        source.tick();
        benchWait([&] { return source.notesAnswered >= before + 2; });
        QCoreApplication::processEvents();
        state.PauseTiming();
        benchDrain(20);
        state.ResumeTiming();
    }
    state.counters["repaints"] = double(counter.paints);
    state.counters["row_changes"] = double(changes);
    if (quiet != 0)
        state.SkipWithError("the window was still changing before the first poll");
    else if (counter.paints != 0 || changes != 0)
        state.SkipWithError("an unchanged poll repainted the list");
}
BENCHMARK(BM_ScreenUnchangedPoll)->Unit(benchmark::kMillisecond)->Iterations(20);

/// One filter change on the 92-day range, relaid and painted: 0 the type drop-down, 1 "Show deleted",
/// 2 the all / by-client switch. Each run flips the control one way or back.
void BM_ScreenFilterChange(benchmark::State &state)
{
    BenchNotesSource source = largeSource();
    NotesWindow window(source);
    window.screen->setRange(kWide);
    benchWait([&] { return window.screen->visibleNotes().size() > 1000; });
    window.paint();
    HandoverNotesScreen *screen = window.screen;
    int n = 0;
    for (auto _ : state) {
        const bool there = n++ % 2 == 0;
        switch (state.range(0)) {
        case 0:
            screen->typeFilter()->setCurrentIndex(there ? 1 : 0);
            break;
        case 1:
            screen->showDeleted()->setChecked(there);
            break;
        default:
            (there ? screen->byClientView() : screen->allView())->click();
            break;
        }
        window.paint();
    }
    state.counters["rows"] = double(screen->model()->rowCount());
}
BENCHMARK(BM_ScreenFilterChange)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(40);

/// One client's month of notes of every kind (620: twenty a day), as the server would send them.
QList<HandoverNoteModel> clientMonthNotes(const QDate &last)
{
    static const char *const kinds[] = {
        "incident", "abc",        "health_report", "body_map", "periodic_entry", "cleaning_inspection",
        "handover", "night_check"};
    QList<HandoverNoteModel> out;
    for (int i = 0; i < 620; ++i) {
        const QString at = wire::formatInstant(QDateTime(last, QTime(22, 0), Qt::UTC).addSecs(-3600 * 36 * i / 30));
        const std::string kind = kinds[i % 8];
        Json details;
        if (kind == "incident")
            details = {{"title", "Fall in the lounge"},
                       {"incident_datetime", at.toStdString()},
                       {"incident_type", "fall"},
                       {"severity", "minor"},
                       {"description", "Slipped from the chair, no injury seen; helped up with the standing aid."},
                       {"immediate_action_taken", "Observed for 30 minutes, family told."},
                       {"follow_up_required", false}};
        else if (kind == "abc")
            details = {{"datetime", at.toStdString()},
                       {"antecedent", "Tea served late"},
                       {"behaviour", "Shouted and pushed the plate away"},
                       {"consequence", "Quiet room offered; calmer after ten minutes"},
                       {"duration_minutes", 10}};
        else if (kind == "health_report")
            details = {{"datetime", at.toStdString()},
                       {"observation_type", "vitals"},
                       {"vitals", Json{{"temperature", 37.2}, {"pulse", 78}, {"oxygen_saturation", 97}}},
                       {"action_taken", "Recorded; nothing to act on."},
                       {"gp_contacted", false}};
        else if (kind == "body_map")
            details = {{"datetime", at.toStdString()},
                       {"markers", Json::array({Json{{"view", "front"},
                                                     {"x", 0.4},
                                                     {"y", 0.6},
                                                     {"region_label", "Left knee"},
                                                     {"description", "Red mark"},
                                                     {"severity", "minor"}},
                                                Json{{"view", "back"},
                                                     {"x", 0.5},
                                                     {"y", 0.3},
                                                     {"region_label", "Lower back"},
                                                     {"description", "Bruise"},
                                                     {"severity", "minor"}}})}};
        else if (kind == "periodic_entry")
            details = {{"summary", "Breakfast eaten, morning medication given and signed for."},
                       {"is_handover_summary", false}};
        else if (kind == "cleaning_inspection")
            details = {{"areas_checked", Json::array({"Kitchen", "Bathroom"})}, {"standard_rating", "pass"}};
        else if (kind == "handover")
            details = {{"summary", "Quiet night; settled after a drink at 03:00."}};
        else
            details = {{"values", Json{{"rooms_checked", 6}, {"settled", true}, {"observations", "All asleep."}}}};
        Json note = {{"id", "month-" + std::to_string(i)},
                     {"organisation_id", "org"},
                     {"site_id", "srv-client7"},
                     {"client_name", "Client 7"},
                     {"note_type", kind},
                     {"details", details},
                     {"author_type", "staff"},
                     {"author_id", "srv-staff" + std::to_string(i % 40)},
                     {"author_name", "Staff member " + std::to_string(i % 40)},
                     {"is_deleted", false},
                     {"created_at", at.toStdString()},
                     {"updated_at", at.toStdString()}};
        if (kind == "handover")
            note["handover_signatures"] =
                Json::array({Json{{"staff_id", "srv-staff1"},
                                  {"staff_name", "Staff member 1"},
                                  {"acknowledged_at", at.toStdString()}},
                             Json{{"staff_id", "srv-staff2"}, {"staff_name", "Staff member 2"}}});
        out << HandoverNoteModel::fromJson(note);
    }
    return out;
}

/// The peak resident memory of the process so far, in megabytes.
double peakRssMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression hwm(u"VmHWM:\\s+(\\d+) kB"_s);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

/// Print on one client's month: from Print to the PDF's bytes, the window's thread watched by a 5 ms
/// timer whose longest gap is the longest it was held.
void BM_PackOfOneClientsMonth(benchmark::State &state)
{
    const QDate last = kToday;
    BenchNotesSource source;
    source.fixedNotes = clientMonthNotes(last);
    source.completionList = benchCompletions(186, 20, last);
    source.taskList = benchTasks(62, last, 12);
    NotesWindow window(source);
    window.screen->setRange({last.addDays(-30), last});
    benchWait([&] { return window.screen->visibleNotes().size() == 620; });
    qint64 longestHold = 0;
    qint64 pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        source.printed.clear();
        QElapsedTimer sinceTick;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] { longestHold = std::max(longestHold, sinceTick.restart()); });
        sinceTick.start();
        watch.start();
        window.screen->printNotes();
        if (!benchWait([&] { return !source.printed.isEmpty(); }))
            state.SkipWithError("the pack was not made");
        longestHold = std::max(longestHold, sinceTick.elapsed());
        watch.stop();
        bytes = source.printed.size();
        static const QRegularExpression page(u"/Type\\s*/Page[^s]"_s);
        pages = QString::fromLatin1(source.printed).count(page);
    }
    state.counters["pages"] = double(pages);
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
    state.counters["longest_hold_ms"] = double(longestHold);
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_PackOfOneClientsMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The two prints of the notes log on one client's month, the application's whole way (rows, layout, the
/// preview opened): the longest the window's thread was held (a 1 ms timer's longest gap).
void printHold_notes(benchmark::State &state, bool byClient)
{
    const QDate last = kToday;
    BenchNotesSource source;
    source.fixedNotes = clientMonthNotes(last);
    source.completionList = benchCompletions(186, 20, last);
    source.taskList = benchTasks(62, last, 12);
    source.throughPrinter = true;
    benchhold::PrintCapture capture;
    NotesWindow window(source);
    window.screen->setRange({last.addDays(-30), last});
    benchWait([&] { return window.screen->visibleNotes().size() == 620; });
    if (byClient)
        window.screen->byClientView()->click();
    benchhold::drain(200);
    benchhold::holdsOf(state, capture, [&] { window.screen->printNotes(); });
    if (const char *dump = std::getenv("TAVRIN_PRINT_HOLD_PDF_DIR")) {
        QFile out(QString::fromLocal8Bit(dump) + (byClient ? u"/notes-by-client.pdf"_s : u"/notes-pack.pdf"_s));
        if (out.open(QIODevice::WriteOnly))
            out.write(capture.printer().bytes());
    }
}
BENCHMARK_CAPTURE(printHold_notes, pack, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(printHold_notes, byClient, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ScopedAppClock clock(kNow);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
