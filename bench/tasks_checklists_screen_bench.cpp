// The tasks and checklists screen at its largest: an unchanged poll of 200 checklist templates of 20
// items compared with the last (what the stream does every 12 seconds; equal lists emit nothing, so
// nothing repaints), 500 checklist completions of 30 items shown in the completions list (items are laid
// out only when a card is opened), and the 500-section "Checklist Completions" print laid out to bytes
// (the work the layout worker does off the window's thread). Aims: 5 ms, 150 ms and 4 s. The prints of the
// completions, of the checklists themselves, of the recurring tasks and of their occurrences, the
// application's whole way, with the window's longest hold.
#include "app/models/care_notes/task_checklist_models.h"
#include "app/services/core/reports/task_checklist_report_rows.h"
#include "app/services/reports/pdf_report_renderer.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/care_tasks/checklists_screen.h"
#include "app/ui/screens/care_tasks/tasks_screen.h"
#include "app/ui/widgets/record_list_pane.h"
#include "tests/support/run_task.h"
#include "tests/ui/care_tasks/fake_tasks_source.h"

#include "bench/support/widget_bench_main.h"
#include "bench/support/window_hold.h"

#include <QApplication>
#include <QTabBar>
#include <QToolButton>

#include <stdexcept>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QList<ChecklistTemplateModel> templates(int count, int items)
{
    QList<ChecklistTemplateModel> out;
    for (int t = 0; t < count; ++t) {
        ChecklistTemplateModel m{u"tpl-%1"_s.arg(t), u"Checklist %1"_s.arg(t), {}, std::nullopt};
        for (int i = 0; i < items; ++i)
            m.items << u"Item %1 of checklist %2, checked and initialled"_s.arg(i).arg(t);
        out << m;
    }
    return out;
}

QList<ChecklistCompletionModel> completions(int count, int items)
{
    QList<ChecklistCompletionModel> out;
    const QDateTime start(QDate(2026, 3, 2), QTime(7, 0));
    for (int c = 0; c < count; ++c) {
        ChecklistCompletionModel m;
        m.id = u"cmp-%1"_s.arg(c);
        m.checklistName = u"Medication round"_s;
        m.staffName = u"Carer %1"_s.arg(c % 40);
        m.siteName = u"Client %1"_s.arg(c % 25);
        m.shiftStartsAt = start.addSecs(-3600 * (c / 4));
        m.shiftEndsAt = m.shiftStartsAt.addSecs(8 * 3600);
        m.totalItems = items;
        for (int i = 0; i < items; ++i) {
            const bool ticked = (c + i) % 3 != 0;
            m.items.append({u"Step %1 of the round"_s.arg(i), ticked,
                            ticked ? std::optional<QDateTime>(m.shiftStartsAt.addSecs(600 * i)) : std::nullopt});
            m.tickedItems += ticked ? 1 : 0;
        }
        m.complete = m.tickedItems == m.totalItems;
        m.submittedAt = m.shiftEndsAt;
        m.autoSubmitted = c % 5 == 0;
        out << m;
    }
    return out;
}

void unchangedPollCompared(benchmark::State &state)
{
    const QList<ChecklistTemplateModel> last = templates(200, 20);
    const QList<ChecklistTemplateModel> next = templates(200, 20); // equal by value, separate copies
    bool same = false;
    for (auto _ : state) {
        same = last == next;
        benchmark::DoNotOptimize(same);
    }
    state.counters["equal"] = same ? 1 : 0;
}
BENCHMARK(unchangedPollCompared)->Unit(benchmark::kMillisecond);

void completionsListShown(benchmark::State &state)
{
    caretaskstest::FakeTasksSource source;
    source.completions = completions(500, 30);
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new ChecklistsScreen(source, &window);
    screen->resize(1280, 720);
    window.show();
    screen->tabs()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        testsupport::runTask(screen->loadCompletions());
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(screen->completionsPane()->model()->rowCount());
}
BENCHMARK(completionsListShown)->Unit(benchmark::kMillisecond)->Iterations(5);

void completionsPrintToBytes(benchmark::State &state)
{
    PdfReportData data;
    data.title = u"Checklist Completions"_s;
    data.subtitle = u"2 Mar 2026 - 15 Mar 2026 · 500 completions"_s;
    data.headers = {u"Ticked"_s, u"Item"_s, u"Ticked at"_s};
    data.sections = buildChecklistCompletionSections(completions(500, 30));
    data.generatedAt = QDateTime(QDate(2026, 3, 16), QTime(9, 0));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = generateReportPdfFromRaw(data).size();
    state.counters["pdf_MB"] = double(bytes) / 1e6;
}
BENCHMARK(completionsPrintToBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The fake source whose prints go the application's way (the report service, the printer).
class PrintingTasksSource final : public caretaskstest::FakeTasksSource
{
public:
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The completions tab's print of 500 completions of 30 items, the application's whole way (rows, layout,
/// the preview opened): the longest the window's thread was held.
void printHold_checklistCompletions(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingTasksSource source;
    source.completions = completions(500, 30);
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new ChecklistsScreen(source, &window);
    screen->resize(1280, 720);
    window.show();
    screen->tabs()->setCurrentIndex(1);
    testsupport::runTask(screen->loadCompletions());
    QCoreApplication::processEvents();
    benchhold::holdsOf(state, capture, [&] { screen->printButton()->click(); });
}
BENCHMARK(printHold_checklistCompletions)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The checklists tab's print of 200 checklists of 20 items, each assigned to 24 of 240 clients (4,800
/// assignments counted per checklist), the application's whole way.
void printHold_checklistTemplates(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingTasksSource source;
    source.checklists = templates(200, 20);
    for (int a = 0; a < 4800; ++a)
        source.checklistAssignments.append(
            {u"asg-%1"_s.arg(a), u"tpl-%1"_s.arg(a % 200), std::nullopt, u"srv-c%1"_s.arg(a % 240)});
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new ChecklistsScreen(source, &window);
    screen->resize(1280, 720);
    window.show();
    if (!benchhold::waitUntil([&] {
            return screen->templatesPane()->model()->rowCount() == 200 && screen->assignments().size() == 4800;
        }))
        throw std::runtime_error("the checklists did not load");
    benchhold::holdsOf(state, capture, [&] { screen->printButton()->click(); });
}
BENCHMARK(printHold_checklistTemplates)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The tasks tab's print of 200 recurring tasks of 12 steps, each assigned to 24 of 240 clients.
void printHold_taskTemplates(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingTasksSource source;
    for (int t = 0; t < 200; ++t) {
        TaskTemplateModel m{
            u"task-%1"_s.arg(t), u"Weekly room check %1"_s.arg(t),         {}, u"weekly"_s, std::nullopt,
            QDate(2026, 3, 2),   QDateTime(QDate(2026, 3, 9), QTime(9, 0))};
        for (int i = 0; i < 12; ++i)
            m.items << u"Step %1: checked, cleaned and signed for"_s.arg(i);
        source.tasks << m;
    }
    for (int a = 0; a < 4800; ++a)
        source.taskAssignments.append(
            {u"tasg-%1"_s.arg(a), u"task-%1"_s.arg(a % 200), std::nullopt, u"srv-c%1"_s.arg(a % 240)});
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new TasksScreen(source, &window);
    screen->resize(1280, 720);
    window.show();
    if (!benchhold::waitUntil([&] {
            return screen->templatesPane()->model()->rowCount() == 200 && screen->assignments().size() == 4800;
        }))
        throw std::runtime_error("the tasks did not load");
    benchhold::holdsOf(state, capture, [&] { screen->printButton()->click(); });
}
BENCHMARK(printHold_taskTemplates)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The occurrences tab's print of two weeks of 500 occurrences of 12 steps.
void printHold_taskOccurrences(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingTasksSource source;
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
    for (int o = 0; o < 500; ++o) {
        TaskOccurrenceModel m;
        m.id = u"occ-%1"_s.arg(o);
        m.taskName = u"Weekly room check %1"_s.arg(o % 40);
        m.dueAt = start.addSecs(-3600 * (o / 2));
        m.status = o % 6 ? u"completed"_s : u"overdue"_s;
        m.siteName = u"Client %1"_s.arg(o % 25);
        for (int i = 0; i < 12; ++i) {
            const bool ticked = (o + i) % 4 != 0;
            m.items.append({u"Step %1: checked, cleaned and signed for"_s.arg(i), ticked});
            m.tickedItems += ticked ? 1 : 0;
        }
        m.totalItems = 12;
        if (m.status == u"completed"_s)
            m.completedAt = m.dueAt.addSecs(1800);
        source.occurrences << m;
    }
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new TasksScreen(source, &window);
    screen->resize(1280, 720);
    window.show();
    screen->tabs()->setCurrentIndex(1);
    testsupport::runTask(screen->loadOccurrences());
    QCoreApplication::processEvents();
    if (screen->occurrencesPane()->model()->rowCount() != 500)
        throw std::runtime_error("the occurrences did not load");
    benchhold::holdsOf(state, capture, [&] { screen->printButton()->click(); });
}
BENCHMARK(printHold_taskOccurrences)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
