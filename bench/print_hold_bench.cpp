// The longest the window's thread is held by the prints and exports that take their rows from services
// rather than a screen's list, on the large fixtures of report_bench: the four-week rota grid (240
// clients x 28 days x 3 patterns, 700 staff) and its allocation list as the rota planner prints them, a
// 10,000-row register handed to the report service, and a 100,000 x 12 CSV export. Each goes the
// application's whole way: the rows, the layout, the preview opened over the document (the CSV written and
// shared). The screens' own prints are in their benches ("printHold_*"); bench/run_print_hold.sh lists all.
// Aim: no hold over 50 ms.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/reports/csv_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/reports/rota_pdf_service.h"
#include "bench/support/widget_bench_main.h"
#include "bench/support/rota_print_fixture.h"
#include "bench/support/window_hold.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// The rota planner's grid print: the rows and the layout, then the preview.
QCoro::Task<void> printRotaGrid(RotaPrintInput input)
{
    co_await RotaPdfService::generateRotaPdf(std::move(input));
}

/// The allocation list, printed as the planner's list print does.
QCoro::Task<void> printRotaList(RotaPrintInput input)
{
    const QString name = u"Allocation.pdf"_s;
    QByteArray bytes = co_await RotaPdfService::generateListPdfBytes(std::move(input));
    co_await PdfReportService::printBytes(std::move(bytes), name);
}

void printHold_rotaGrid(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    const RotaPrintInput input = benchsupport::fourWeekRota();
    benchhold::holdsOf(state, capture, [&] { printRotaGrid(input); });
}
BENCHMARK(printHold_rotaGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void printHold_rotaList(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    const RotaPrintInput input = benchsupport::fourWeekRota();
    benchhold::holdsOf(state, capture, [&] { printRotaList(input); });
}
BENCHMARK(printHold_rotaList)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A register of 10,000 rows whose rows a screen already holds: what the report service and the preview
/// add to any print.
void printHold_registerOfTenThousand(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PdfReportRequest request;
    request.title = u"Staff Register"_s;
    request.headers = {u"Name"_s,    u"Role"_s, u"Employment"_s, u"Contract Hrs"_s,
                       u"Started"_s, u"Site"_s, u"Email"_s,      u"Notes"_s};
    request.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    request.landscape = true;
    PdfReportSection section;
    for (int i = 0; i < 10000; ++i) {
        const QString name = benchsupport::benchPersonName(i);
        section.rows.append(
            {name, i % 4 ? u"Care Assistant"_s : u"Senior Carer"_s, u"Full Time"_s, QString::number(20 + i % 20),
             u"05 Mar 2026"_s, u"North House"_s, name.toLower().replace(u' ', u'.') + u"@example.org"_s,
             i % 3 == 0 ? u"Prefers early shifts; drives; first aid certificate renewed this spring"_s : u"-"_s});
    }
    request.sections = {section};
    benchhold::holdsOf(state, capture, [&] { PdfReportService::printReport(request, u"staff-register.pdf"_s); });
}
BENCHMARK(printHold_registerOfTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A CSV export of 100,000 rows of 12 cells, formulas neutralised: the file built, written and shared.
void printHold_csvOfHundredThousand(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    QList<CsvRow> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        CsvRow row;
        row << benchsupport::benchPersonName(i) << u"Care Assistant"_s << u"2026-03-%1"_s.arg(1 + i % 28) << 37.5 << i
            << u"North House, Mill Lane"_s << u"=HYPERLINK(\"x\")"_s << u"-12.5"_s << u"+44 7700 900123"_s
            << u"Said \"fine\" at handover"_s << u" padded "_s
            << u"notes that run on a little to make the row realistic"_s;
        rows.append(row);
    }
    const CsvRow headings{u"Name"_s, u"Role"_s,  u"Date"_s,  u"Hours"_s, u"Id"_s,     u"Site"_s,
                          u"Link"_s, u"Delta"_s, u"Phone"_s, u"Quote"_s, u"Padded"_s, u"Notes"_s};
    benchhold::holdsOf(state, capture, [&] { CsvExportService::exportAndShare(u"shifts.csv"_s, headings, rows); });
}
BENCHMARK(printHold_csvOfHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
