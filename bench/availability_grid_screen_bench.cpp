// Availability at organisation size: the all-staff month of 700 staff with 28 days of 12 patterns read
// from the wire and counted; copy forward of a 24-pattern month over twelve months; the grid of 24
// patterns painted on a compact window after Select All and while scrolling (one model and delegate); and the
// screen's print of that month and the all-staff overview's print, each the application's whole way, with the
// longest the window's thread was held.
#include "app/models/availability/availability_records.h"
#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/ui/screens/leave_availability/availability_dialogs.h"
#include "app/ui/screens/leave_availability/availability_grid_model.h"
#include "app/ui/screens/leave_availability/availability_grid_screen.h"
#include "app/ui/screens/leave_availability/availability_logic.h"
#include "app/ui/widgets/busy_action.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/ui/leave_availability/fake_availability_source.h"

#include "bench/support/window_hold.h"
#include "bench/support/widget_bench_main.h"

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>

using namespace Qt::StringLiterals;
using namespace availabilitylogic;

namespace {

// Times availability work from the data up to the printed page: reading an organisation's month
// from JSON, planning a copy forward, drawing the grid into a pixmap, and printing from the real
// screen and dialog. All answers come from small formulas over the day, pattern and staff numbers,
// so every run sees the same data. The pattern ids "p0", "p1" and so on tie it together: cellKey
// combines one with a day, so the JSON, the stored months and the pattern lists must number them
// alike. Test data is built ahead of the timed loops, except in the select-all benchmark, which
// makes a new set of cells in each pass.
constexpr int kStaff = 700;

nlohmann::ordered_json orgMonth(int patterns)
{
    nlohmann::ordered_json staff = nlohmann::ordered_json::array();
    for (int s = 0; s < kStaff; ++s) {
        // ordered_json keeps keys in insertion order and finds one by walking the list, so the
        // cost of building or parsing a month grows faster than its number of cells.
        nlohmann::ordered_json month = nlohmann::ordered_json::object();
        // One answer in five is false: for staff member 0 on day 1, patterns 4 and 9 are, since 0
        // + 1 + 4 and 0 + 1 + 9 divide by 5. With 28 days and 12 patterns that is 336 answers a
        // person and 235,200 in all.
        for (const QDate &day : monthGridDates(QDate(2026, 2, 1)))
            for (int p = 0; p < patterns; ++p)
                month[cellKey(day, u"p"_s + QString::number(p)).toStdString()] = (s + day.day() + p) % 5 != 0;
        // A braced list becomes a JSON object when every element is a pair that starts with a
        // string, and an array otherwise. So this list is an object, while the single month in
        // braces is an array of one.
        staff.push_back({{"staff_id", "s-" + std::to_string(s)},
                         {"full_name", "Staff " + std::to_string(s)},
                         {"month", month},
                         {"submitted_months", {"2026-02"}},
                         {"month_locked", false}});
    }
    // The empty list is spelled out with array(), because empty braces would not produce a JSON
    // array.
    return {{"month_key", "2026-02"}, {"locked_months", nlohmann::ordered_json::array()}, {"staff", staff}};
}

void BM_AllStaffMonthParsedAndCounted(benchmark::State &state)
{
    const std::string text = orgMonth(12).dump();
    for (auto _ : state) {
        const OrgAvailability month = OrgAvailability::fromJson(nlohmann::ordered_json::parse(text));
        int submitted = 0, unavailable = 0;
        for (const AvailabilityStaffSummary &s : month.staff) {
            // A person whose month is absent adds nothing to either count, and a month that is
            // present but empty does not count as submitted.
            submitted += s.month && !s.month->isEmpty();
            unavailable += s.month ? unavailableCount(*s.month) : 0;
        }
        // Without a use of the sums the compiler could drop the counting, and the time would then
        // cover less than it claims.
        benchmark::DoNotOptimize(submitted + unavailable);
    }
}
BENCHMARK(BM_AllStaffMonthParsedAndCounted)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The JSON text alone, for comparison: how much of the above is the wire parse.
void BM_AllStaffMonthJsonTextOnly(benchmark::State &state)
{
    const std::string text = orgMonth(12).dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text).size());
}
BENCHMARK(BM_AllStaffMonthJsonTextOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

// One answer in three is false, those where day plus pattern number divides by 3: on day 1 that is
// patterns 2, 5, 8 and so on.
AvailabilityMonth fullMonth(const QDate &month, int patterns)
{
    AvailabilityMonth cells;
    for (const QDate &day : monthGridDates(month))
        for (int p = 0; p < patterns; ++p)
            cells.insert(cellKey(day, u"p"_s + QString::number(p)), (day.day() + p) % 3 != 0);
    return cells;
}

void BM_CopyForward24Patterns(benchmark::State &state)
{
    const AvailabilityMonth source = fullMonth(QDate(2026, 1, 1), 24);
    AvailabilityGrid stored;
    // Steps of two fill February, April, June, August, October and December 2026 and leave the
    // months between them empty, so the plan meets both months that already hold answers and
    // months with none.
    for (int m = 1; m <= 12; m += 2)
        stored.insert(monthKey(QDate(2026, 1, 1).addMonths(m)), fullMonth(QDate(2026, 1, 1).addMonths(m), 24));
    for (auto _ : state)
        benchmark::DoNotOptimize(planCopyForward(QDate(2026, 1, 1), source, stored).changed.size());
}
BENCHMARK(BM_CopyForward24Patterns)->Unit(benchmark::kMillisecond)->Iterations(20);

struct GridView
{
    QTableView view;
    AvailabilityGridModel model;
    GridView()
    {
        // The view takes ownership of the header through setHorizontalHeader, but setItemDelegate
        // takes none, so the delegate relies on its parent, the view, to delete it.
        auto *header = new AvailabilityGridHeader(&view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        view.setItemDelegate(new AvailabilityGridDelegate(&view));
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(40);
        QList<ShiftPattern> patterns;
        for (int p = 0; p < 24; ++p)
            patterns << ShiftPattern({.id = u"p"_s + QString::number(p), .name = u"Pattern "_s + QString::number(p)});
        // The month and patterns go in before the widths are set, because the loop below sizes the
        // columns the model has at that moment.
        model.setMonth(monthGridDates(QDate(2026, 3, 1)), patterns, {}, {}, QDate(2026, 3, 10));
        header->setSectionResizeMode(QHeaderView::Fixed);
        for (int c = 0; c < model.columnCount(); ++c)
            header->resizeSection(c, c == 0 ? 80 : 108);
        // After the 80-pixel first column fewer than four columns of 108 fit, and at most 20 rows
        // of 40, so a frame draws a small part of the month.
        view.resize(480, 800); // a compact window
        view.show();
    }
};

void BM_GridSelectAllPainted(benchmark::State &state)
{
    GridView grid;
    QPixmap frame(grid.view.size());
    bool value = true;
    for (auto _ : state) {
        AvailabilityMonth cells;
        for (const QDate &day : grid.model.days())
            for (const ShiftPattern &p : grid.model.patterns())
                cells.insert(cellKey(day, p.id()), value);
        // The value flips in each pass, so every cell differs from the pass before and no frame is
        // drawn from unchanged answers. Building the cells is part of the time.
        grid.model.setCells(cells);
        // render() draws straight into the pixmap, so the frame is finished when it returns and no
        // event loop turn is needed.
        grid.view.render(&frame);
        value = !value;
    }
}
BENCHMARK(BM_GridSelectAllPainted)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_GridScrollFrame(benchmark::State &state)
{
    GridView grid;
    QPixmap frame(grid.view.size());
    QScrollBar *across = grid.view.horizontalScrollBar();
    QScrollBar *down = grid.view.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // The remainder keeps the position between 0 and the maximum, both included, and adding 1
        // avoids dividing by zero when there is nothing to scroll. With a maximum of 500, step 6
        // gives 582 % 501, which is 81.
        across->setValue((step * 97) % (across->maximum() + 1));
        down->setValue((step * 53) % (down->maximum() + 1));
        grid.view.render(&frame);
        ++step;
    }
}
BENCHMARK(BM_GridScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

/// The availability source whose print goes the application's way (the report service, the printer).
class PrintingAvailabilitySource final : public availabilitytest::FakeAvailabilitySource
{
public:
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// One person's month of 24 patterns, every cell answered, with a week of approved leave: printed.
void printHold_availabilityGrid(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingAvailabilitySource source;
    EmployeeModel::Fields f;
    f.id = u"staff0"_s;
    f.name = u"Amelia Hughes"_s;
    const EmployeeModel person(f);
    source.directory->employees = {person};
    for (int p = 0; p < 24; ++p)
        source.patterns << ShiftPattern(
            {.id = u"p"_s + QString::number(p), .name = u"Pattern "_s + QString::number(p)});
    for (int m = 0; m < 12; ++m) {
        const QDate month = QDate(2026, 3, 1).addMonths(m);
        // Answers are looked up by the person's id and then by month key, so the id must be that
        // of the employee handed to the screen. March 2026 to February 2027 are filled.
        source.stored[person.id()].insert(monthKey(month), fullMonth(month, 24));
    }
    AvailabilityGridScreen screen({.employee = person, .source = &source, .today = QDate(2026, 3, 10)});
    screen.resize(1280, 900);
    screen.show();
    // The print is triggered only once loading has ended, so that it has the month's answers to
    // work from.
    if (!benchhold::waitUntil([&] { return !screen.isLoading(); }))
        throw std::runtime_error("the grid did not load");
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
}
BENCHMARK(printHold_availabilityGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The month overview of 700 staff, each with the month of 12 patterns answered: printed from the dialog.
void printHold_availabilityOverview(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingAvailabilitySource source;
    // The wait below needs exactly kStaff rows, so staff already in the fake directory would make
    // it fail.
    source.directory->employees.clear();
    const QDate month(2026, 3, 1);
    for (int s = 0; s < kStaff; ++s) {
        EmployeeModel::Fields f;
        f.id = u"staff"_s + QString::number(s);
        f.name = u"Staff "_s + QString::number(s);
        f.role = s % 4 ? u"Care Assistant"_s : u"Senior Carer"_s;
        source.directory->employees << EmployeeModel(f);
        // Every fifth person has no stored month, so 560 of the 700 carry answers and the overview
        // prints both kinds of row.
        if (s % 5)
            source.stored[f.id].insert(monthKey(month), fullMonth(month, 12));
    }
    QWidget window;
    window.resize(1280, 900);
    window.show();
    // Declared after the window it is given, so it is destroyed first; a parent that went first
    // would try to delete a child that lives on the stack.
    AvailabilityOverviewDialog dialog(
        source, [](const EmployeeModel &) {}, &window, QDate(2026, 3, 10));
    dialog.show();
    // The button is found by its object name, so renaming it in the dialog gives null here and
    // ends in the exception below.
    auto *print = dialog.findChild<QPushButton *>(u"availabilityOverviewPrint"_s);
    if (!print || !benchhold::waitUntil([&] { return dialog.rows()->model()->rowCount() == kStaff; }))
        throw std::runtime_error("the overview did not load");
    benchhold::drain(100);
    benchhold::holdsOf(state, capture, [&] { print->click(); });
}
BENCHMARK(printHold_availabilityOverview)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
