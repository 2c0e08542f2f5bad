// Printed reports and CSV at register scale: a 10,000 x 8 staff register with wrapping cells, a four-week
// rota grid (240 clients x 28 days x 3 patterns, 85 columns, 700 staff, a fifth of shifts with a second
// position) and its allocation list, and a 100,000 x 12 CSV file. Each case reports the document size and
// the process's peak resident memory so far (run one case per process, --benchmark_filter, for a clean
// peak). bench/run_report_bench.sh runs them beside the reportlab peers in bench/peers/.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/reports/csv_text.h"
#include "app/services/core/reports/rota_report_rows.h"
#include "app/services/reports/pdf_report_renderer.h"
#include "bench/support/rota_print_fixture.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// On Linux ru_maxrss is in kilobytes, so 204,800 gives 200 MB. It is a high-water mark for the
// process and never falls: memory used by an earlier case, or while preparing the data, still
// counts. If the call fails, the zeroed struct gives 0.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QString personName(int i)
{
    return benchsupport::benchPersonName(i);
}

/// The register the peers draw too: eight columns, every third row with a note long enough to wrap.
PdfReportData registerData(int rows)
{
    PdfReportData data;
    data.title = u"Staff Register"_s;
    data.subtitle = u"%1 staff"_s.arg(rows);
    data.headers = {u"Name"_s,    u"Role"_s, u"Employment"_s, u"Contract Hrs"_s,
                    u"Started"_s, u"Site"_s, u"Email"_s,      u"Notes"_s};
    data.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    data.orgHeader.name = u"Riverside Care Ltd"_s;
    PdfReportSection section;
    // Each value comes from the row number, so a given size yields the same register each time.
    // Contract hours run from 20 to 39, one row in four is a Senior Carer, and of 10,000 rows
    // 3,334 carry the long note, which makes row heights uneven.
    for (int i = 0; i < rows; ++i) {
        const QString name = personName(i);
        section.rows.append({name, i % 4 ? u"Care Assistant"_s : u"Senior Carer"_s, u"Full Time"_s,
                             QString::number(20 + i % 20), u"05 Mar 2026"_s, u"North House"_s,
                             name.toLower().replace(u' ', u'.') + u"@example.org"_s,
                             i % 3 == 0 ? u"Prefers early shifts; drives; first aid certificate renewed this spring; "
                                          "moving and handling refresher booked"_s
                                        : u"-"_s});
    }
    data.sections = {section};
    return data;
}

const RotaPrintInput &rota()
{
    // Built on the first call and kept until the process ends, so the two rota cases share one
    // fixture when run together and the returned reference stays valid. Both fetch it ahead of
    // their loops, which keeps its cost out of their times.
    static const RotaPrintInput fixture = benchsupport::fourWeekRota();
    return fixture;
}

void registerPdf(benchmark::State &state)
{
    // The register is prepared before the loop, so the time is that of turning finished rows into
    // a PDF. Its memory still counts towards the peak.
    const PdfReportData data = registerData(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = generateReportPdfFromRaw(data).size();
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakRssMb();
}
BENCHMARK(registerPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void rotaGridPdf(benchmark::State &state)
{
    const RotaPrintInput &f = rota();
    qint64 bytes = 0;
    // Unlike the register case, headings and sections are built inside the loop, so the time
    // covers turning assignments into cells as well as drawing them.
    for (auto _ : state) {
        PdfReportData data;
        data.title = u"Weekly Care Rota"_s;
        data.subtitle = u"02 Mar - 29 Mar"_s;
        data.landscape = true;
        data.firstColumnWidth = 100;
        data.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
        data.headers = rotareport::buildRotaGridHeaders(f.days, f.shiftPatterns);
        data.sections = rotareport::buildRotaGridSections(f.assignments, f.clients, f.days, f.shiftPatterns);
        bytes = generateReportPdfFromRaw(data).size();
    }
    // Built once more, outside the timed loop, just to report the width: one client column plus 28
    // days x 3 patterns = 85.
    state.counters["columns"] = double(rotareport::buildRotaGridHeaders(f.days, f.shiftPatterns).size());
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakRssMb();
}
BENCHMARK(rotaGridPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void rotaListPdf(benchmark::State &state)
{
    const RotaPrintInput &f = rota();
    qint64 bytes = 0;
    qsizetype rows = 0;
    // As in the grid, the rows are built within the timed part. Their number is read from the
    // single section before rendering and reported beside the size.
    for (auto _ : state) {
        PdfReportData data;
        data.title = u"Staff Allocation Report"_s;
        data.subtitle = u"02 Mar - 29 Mar"_s;
        data.landscape = true;
        data.generatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
        data.headers = {u"Date"_s, u"Client"_s, u"Shift"_s, u"Type"_s, u"Staff"_s};
        data.sections = {PdfReportSection{
            u"All Shifts"_s, rotareport::buildRotaListRows(f.assignments, f.clients, f.days, f.shiftPatterns)}};
        rows = data.sections[0].rows.size();
        bytes = generateReportPdfFromRaw(data).size();
    }
    state.counters["rows"] = double(rows);
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakRssMb();
}
BENCHMARK(rotaListPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void csvFile(benchmark::State &state)
{
    QList<CsvRow> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        CsvRow row;
        // Mixes plain text with numbers and with awkward text: a comma, inner quotes, a leading
        // equals, minus or plus sign, and spaces at both ends. A comma or a quote makes a CSV
        // field need quoting, so the writer's slower paths are used in every row.
        row << personName(i) << u"Care Assistant"_s << u"2026-03-%1"_s.arg(1 + i % 28) << 37.5 << i
            << u"North House, Mill Lane"_s << u"=HYPERLINK(\"x\")"_s << u"-12.5"_s << u"+44 7700 900123"_s
            << u"Said \"fine\" at handover"_s << u" padded "_s
            << u"notes that run on a little to make the row realistic"_s;
        rows.append(row);
    }
    const CsvRow headings{u"Name"_s, u"Role"_s,  u"Date"_s,  u"Hours"_s, u"Id"_s,     u"Site"_s,
                          u"Link"_s, u"Delta"_s, u"Phone"_s, u"Quote"_s, u"Padded"_s, u"Notes"_s};
    qint64 bytes = 0;
    // The rows exist before timing starts, so this measures writing alone. No iteration count is
    // set, so the library chooses it.
    for (auto _ : state)
        bytes = csvtext::buildCsvFile(headings, rows).size();
    state.counters["csv_MB"] = double(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakRssMb();
}
BENCHMARK(csvFile)->Unit(benchmark::kMillisecond);

/// The same file written field by field from the records, with no rows of values in between (as an
/// export that writes its records itself does). Run on its own (--benchmark_filter) for its peak.
void csvFileWrittenStraight(benchmark::State &state)
{
    // Holds the four values that a record carries itself; the other eight columns are constants
    // written straight into the file, so no list of twelve values is kept per row.
    struct Shift
    {
        QString name;
        QString date;
        double hours;
        qint64 id;
    };
    QList<Shift> shifts;
    shifts.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        shifts.append({personName(i), u"2026-03-%1"_s.arg(1 + i % 28), 37.5, i});
    const CsvRow headings{u"Name"_s, u"Role"_s,  u"Date"_s,  u"Hours"_s, u"Id"_s,     u"Site"_s,
                          u"Link"_s, u"Delta"_s, u"Phone"_s, u"Quote"_s, u"Padded"_s, u"Notes"_s};
    qint64 bytes = 0;
    for (auto _ : state) {
        csvtext::CsvWriter csv;
        // Asks for 160 per record, 16,000,000 for the 100,000, so that the buffer need not be
        // regrown and copied repeatedly as it fills.
        csv.reserve(qsizetype(shifts.size()) * 160);
        csv.record(headings);
        for (const Shift &s : shifts) {
            // Opens a record, after which the calls fill the columns in order. They must stay in
            // the order of the headings, twelve in number, and match the values in csvFile, or the
            // two cases no longer compare like with like.
            csv.beginRecord();
            csv.text(s.name);
            csv.text(u"Care Assistant");
            csv.text(s.date);
            csv.number(s.hours);
            csv.number(s.id);
            csv.text(u"North House, Mill Lane");
            csv.text(u"=HYPERLINK(\"x\")");
            csv.text(u"-12.5");
            csv.text(u"+44 7700 900123");
            csv.text(u"Said \"fine\" at handover");
            csv.text(u" padded ");
            csv.text(u"notes that run on a little to make the row realistic");
        }
        bytes = csv.take().size();
    }
    state.counters["csv_MB"] = double(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = peakRssMb();
}
BENCHMARK(csvFileWrittenStraight)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to run before the application object is made, since Qt picks its platform plugin then. A
    // value already set by the caller is kept; otherwise the offscreen plugin lets the bench run
    // with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
