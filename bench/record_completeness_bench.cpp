// Record completeness over a large care organisation: 2,000 current staff and 500 leavers, 60,000
// documents filed against the server staff ids, 20,000 compliance records and 3,000 right-to-work
// checks. The measure runs on the window's thread once per load of the compliance centre, so it must
// stay well inside a frame budget of a few tens of milliseconds.
//
//   record_completeness_bench [Google Benchmark flags]
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/compliance/record_completeness.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCurrent = 2000;
constexpr int kLeavers = 500;
constexpr int kDocuments = 60000;
constexpr int kRecords = 20000;
constexpr int kChecks = 3000;

// A fixed moment keeps the result from drifting with the day the benchmark runs. It falls after
// the leavers' end date of 30 June 2026, so they have left by then.
const QDateTime kAsOf(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

// The four lists join through one running number: emp7 in staff, records and checks is srv-emp7 in
// documents. Gaps come from remainders, not random numbers, so the inputs are the same on each
// run.
struct CompletenessInputs
{
    QList<EmployeeModel> staff;
    QList<DocumentModel> documents;
    QList<ComplianceRecordModel> records;
    QList<RightToWorkCheckModel> checks;

    CompletenessInputs()
    {
        static const char *types[] = {"contract",      "proof_of_identity",  "employment_history", "reference",
                                      "qualification", "health_declaration", "dbs_certificate",    "payslip"};
        for (int i = 0; i < kCurrent + kLeavers; ++i) {
            EmployeeModel::Fields f = EmployeeModel(QStringLiteral("emp%1").arg(i), QStringLiteral("Worker %1").arg(i),
                                                    QStringLiteral("Carer"), 37.5)
                                          .fields();
            // Fields left unset vary the completeness of the staff: numbers divisible by 3 have no
            // date of birth and those divisible by 4 no address, so emp12 lacks both.
            if (i % 3)
                f.dateOfBirth = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
            f.email = QStringLiteral("w%1@example.test").arg(i);
            if (i % 4)
                f.address = QStringLiteral("%1 High Street").arg(i);
            f.employmentType = i % 5 ? QStringLiteral("permanent") : QStringLiteral("agency");
            if (i >= kCurrent)
                f.serviceEndDate = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
            staff.append(EmployeeModel(f));
        }
        for (int i = 0; i < kDocuments; ++i) {
            DocumentModel d;
            d.id = QStringLiteral("doc%1").arg(i);
            d.ownerType = QStringLiteral("staff");
            d.ownerId = QStringLiteral("srv-emp%1").arg(i % (kCurrent + kLeavers));
            // Dividing by 7 first spreads the types over a worker's 24 documents. Document 2500
            // belongs to emp0 and gets 357 % 8 = 5, health_declaration; a plain i % 8 would leave
            // a worker with two types, since 2500 % 8 is 4.
            d.docType = QString::fromLatin1(types[(i / 7) % 8]);
            documents.append(d);
        }
        for (int i = 0; i < kRecords; ++i) {
            ComplianceRecordModel::Fields f;
            f.id = QStringLiteral("rec%1").arg(i);
            f.staffId = QStringLiteral("emp%1").arg(i % (kCurrent + kLeavers));
            // 2,500 is even, so a worker's eight records share one type: DBS for odd numbers,
            // training for even.
            f.type = i % 2 ? ComplianceRecordType::dbs() : ComplianceRecordType::training();
            records.append(ComplianceRecordModel(f));
        }
        for (int i = 0; i < kChecks; ++i) {
            RightToWorkCheckModel c;
            c.id = QStringLiteral("rtw%1").arg(i);
            // Wrapping at 2,000 gives emp0 to emp999 two checks, other current staff one and
            // leavers none.
            c.staffId = QStringLiteral("emp%1").arg(i % kCurrent);
            c.statutoryExcuseEstablished = i % 10 != 0;
            checks.append(c);
        }
    }
};

void recordCompletenessForOrganisation(benchmark::State &state)
{
    // Built before the timed loop, so making the inputs is not measured.
    const CompletenessInputs inputs;
    // Cuts the four characters of "srv-", turning srv-emp7 into emp7.
    const auto toEmployee = [](const QString &owner) { return owner.mid(4); };
    for (auto _ : state) {
        const OrganisationCompleteness result = RecordCompleteness::forOrganisation(
            kAsOf, inputs.records, inputs.documents, inputs.staff, inputs.checks, OrganisationSector::care, toEmployee);
        benchmark::DoNotOptimize(result.score());
        benchmark::DoNotOptimize(result.missingCountByLabel());
    }
}

} // namespace

BENCHMARK(recordCompletenessForOrganisation)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
