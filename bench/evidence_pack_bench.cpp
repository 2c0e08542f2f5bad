// A year's inspection evidence pack: 40,000 shift offers, 4,000 cancellations, 2,000 assessments, 6,000
// travel-time rows, 300 notifications and 50 candour records, read from the server's JSON and turned into
// every CSV file's bytes. Reports the peak resident memory of the run as a counter (MB).
//
//   evidence_pack_bench [Google Benchmark flags]
#include "app/models/compliance/evidence_pack_records.h"
#include "app/services/core/reports/evidence_register_rows.h"

#include "bench/support/evidence_year_pack.h"

#include <QCoreApplication>
#include <QDate>
#include <QString>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <string>

namespace {

using benchevidence::Json;
using benchevidence::yearPack;

void BM_YearPackToCsvBytes(benchmark::State &state)
{
    const std::string text = yearPack().dump();
    qint64 bytes = 0;
    for (auto _ : state) {
        const InspectionPack pack = InspectionPack::fromJson(Json::parse(text));
        const QList<evidencerows::EncodedFile> files =
            evidencerows::encodeItems(evidencerows::inspectionPackItems(pack));
        bytes = 0;
        for (const evidencerows::EncodedFile &file : files)
            bytes += file.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["csv_bytes"] = double(bytes);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_YearPackToCsvBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
