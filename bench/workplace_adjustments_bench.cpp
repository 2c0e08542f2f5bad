// The workplace adjustments register with 500 requests and 800 rota constraints: the four sections and
// every constraint line worked out once, as one load does; the register's cards built for an open screen;
// and the workforce data set export's incomplete-workers counts for 2,000 workers.
//
//   workplace_adjustments_bench [Google Benchmark flags]
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_screen.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

const QStringList kBenchStatuses = {QStringLiteral("requested"), QStringLiteral("under_review"),
                                    QStringLiteral("agreed"),    QStringLiteral("declined"),
                                    QStringLiteral("withdrawn"), QStringLiteral("expired")};

QList<WorkplaceAdjustment> benchAdjustments()
{
    QList<WorkplaceAdjustment> out;
    for (int n = 0; n < 500; ++n) {
        WorkplaceAdjustment a;
        a.id = QStringLiteral("a%1").arg(n);
        a.staffId = QStringLiteral("e%1").arg(n % 200);
        a.status = kBenchStatuses.at(n % kBenchStatuses.size());
        a.requestedOn = QDate(2026, 1, 1).addDays(n % 180);
        a.daysSinceRequested = n % 90;
        if (n % 3 == 0)
            a.reviewDueOn = QDate(2026, 6, 1).addDays(n % 60);
        out << a;
    }
    return out;
}

QList<AdjustmentConstraint> benchConstraints()
{
    QList<AdjustmentConstraint> out;
    const QStringList &types = AdjustmentConstraintType::values();
    for (int n = 0; n < 800; ++n) {
        AdjustmentConstraint::Fields f;
        f.id = QStringLiteral("c%1").arg(n);
        f.adjustmentId = QStringLiteral("a%1").arg((n * 6 + 2) % 500);
        f.constraintType = types.at(n % types.size());
        if (AdjustmentConstraintType::isNumeric(f.constraintType))
            f.numericValue = 7.5 + n % 30;
        f.effectiveFrom = QDate(2026, 1, 1).addDays(n % 200);
        out << AdjustmentConstraint(f);
    }
    return out;
}

void BM_AdjustmentSectionsAndConstraintLines(benchmark::State &state)
{
    const QList<WorkplaceAdjustment> adjustments = benchAdjustments();
    const QList<AdjustmentConstraint> constraints = benchConstraints();
    const QDate today(2026, 7, 1);
    for (auto _ : state) {
        qsizetype shown = 0;
        for (const auto section : {workplaceadjustments::Section::awaiting, workplaceadjustments::Section::dueForReview,
                                   workplaceadjustments::Section::agreed, workplaceadjustments::Section::declined})
            shown += workplaceadjustments::sectionOf(section, adjustments, today).size();
        for (const AdjustmentConstraint &c : constraints)
            shown += workplaceadjustments::constraintLine(c).size();
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_AdjustmentSectionsAndConstraintLines)->Unit(benchmark::kMillisecond);

void BM_AscWdsIncompleteCounts(benchmark::State &state)
{
    AscWdsCompleteness report;
    report.workerCount = 2000;
    report.completeCount = 1200;
    for (int n = 0; n < 2000; ++n) {
        AscWdsWorkerCompleteness w;
        w.staffId = QStringLiteral("s%1").arg(n);
        w.fullName = QStringLiteral("Worker %1").arg(n);
        if (n % 5 < 2)
            w.missingFields = {QStringLiteral("main_job_role_code"), QStringLiteral("ethnicity_code")};
        report.workers << w;
    }
    for (auto _ : state) {
        const auto counts = ascwdsexport::incompleteCounts(report);
        benchmark::DoNotOptimize(counts.n);
    }
}
BENCHMARK(BM_AscWdsIncompleteCounts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
