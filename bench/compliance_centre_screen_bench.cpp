// The Compliance Centre's whole load for a large care organisation, from the first request to the page
// shown: 2,000 current staff and 500 leavers from the directory, 60,000 documents, 20,000 compliance
// records and 3,000 right-to-work checks, a Schedule 3 status of 2,000 files and a travel-time report of
// 4,000 pay periods. The answers come from a scripted source that hands each one over on a later turn of
// the event loop, as the network would; a zero-interval timer counts the turns the window's loop made
// meanwhile ("ticks"), which shows the loop kept running between the answers.
//
//   compliance_centre_screen_bench [Google Benchmark flags]
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/ui/screens/compliance/compliance_centre_evidence_cards.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/screens/compliance/compliance_centre_source.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/evidence_year_pack.h"
#include "bench/support/window_hold.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {

// Staff are numbered 0 to 2,499: below kCurrent they are current, the kLeavers after that have
// left. The directory and the scripted source build their "emp" ids from the same numbers, so
// records and checks join to people. Documents and compliance records are spread over the whole
// 2,500, right-to-work checks over the 2,000 current staff alone.
constexpr int kCurrent = 2000;
constexpr int kLeavers = 500;

/// One turn of the event loop, as a network answer would take.
QCoro::Task<void> benchLaterTurn()
{
    // The timer lives in the coroutine's frame, so it outlasts the suspension. It must be started
    // before it is awaited: QCoro takes an inactive timer as ready and would go on at once,
    // without giving the loop its turn.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

// The answers are built once in the constructor, outside the timed loop, and handed out as copies,
// so one load cannot use up the data of the next. The page's loads wait one turn of the loop
// first; the evidence block's actions answer without waiting, so no scripted delay enters an
// export's time.
class BenchCentreSource final : public ComplianceCentreSource
{
public:
    BenchCentreSource()
    {
        dashboard_.asOf = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
        organisation_.sector = QStringLiteral("care");
        static const char *types[] = {"contract",      "proof_of_identity",  "employment_history", "reference",
                                      "qualification", "health_declaration", "dbs_certificate",    "payslip"};
        for (int i = 0; i < 60000; ++i) {
            DocumentModel d;
            d.id = QStringLiteral("doc%1").arg(i);
            d.ownerType = QStringLiteral("staff");
            // Documents name their owner with a "srv-" prefix, where the records and checks below
            // use the bare "emp" id. With 60,000 documents over 2,500 owners, each owner has 24.
            d.ownerId = QStringLiteral("srv-emp%1").arg(i % (kCurrent + kLeavers));
            // Dividing by 7 first gives runs of seven documents of one type, and so a mix per
            // owner: owner 0 holds documents 0, 2500 and 5000, which come out as contract,
            // health_declaration and employment_history. A plain i % 8 would give an owner just
            // two types, as 2,500 leaves a remainder of 4.
            d.docType = QString::fromLatin1(types[(i / 7) % 8]);
            documents_.append(d);
        }
        for (int i = 0; i < 20000; ++i) {
            ComplianceRecordModel::Fields f;
            f.id = QStringLiteral("rec%1").arg(i);
            f.staffId = QStringLiteral("emp%1").arg(i % (kCurrent + kLeavers));
            // The staff count is even, so a person's eight records share one type: emp0 has
            // records 0, 2500, 5000 and so on, all training, while emp1 has DBS records alone.
            f.type = i % 2 ? ComplianceRecordType::dbs() : ComplianceRecordType::training();
            records_.append(ComplianceRecordModel(f));
        }
        for (int i = 0; i < 3000; ++i) {
            RightToWorkCheckModel c;
            c.id = QStringLiteral("rtw%1").arg(i);
            // 3,000 checks over 2,000 people give emp0 to emp999 two checks and the other current
            // staff one. Leavers get none.
            c.staffId = QStringLiteral("emp%1").arg(i % kCurrent);
            // One check in ten, 300 in all, has no excuse established. For emp0 that holds for
            // both checks, numbers 0 and 2000.
            c.statutoryExcuseEstablished = i % 10 != 0;
            checks_.append(c);
        }
        // Taken from the dashboard, so that the two agree on the moment; the dashboard's time has
        // to be set before this line.
        schedule3_.asAt = dashboard_.asOf;
        schedule3_.staffCount = kCurrent;
        for (int i = 0; i < kCurrent; ++i)
            schedule3_.staff.append(StaffSchedule3{QStringLiteral("Worker %1").arg(i),
                                                   {{QStringLiteral("dbs"), QStringLiteral("DBS certificate")}},
                                                   {QStringLiteral("References")},
                                                   false});
        travel_.fromDate = QDate(2026, 9, 17);
        travel_.toDate = QDate(2026, 12, 16);
        for (int i = 0; i < 4000; ++i) {
            TravelTimeNmwRow row;
            row.staffName = QStringLiteral("Worker %1").arg(i % kCurrent);
            // Starts run over 80 days, from 17 September to 5 December 2026. The last period
            // therefore ends on 11 December, still inside the report's range, and a change to the
            // 80 has to keep it there.
            row.periodStart = QDate(2026, 9, 17).addDays(i % 80);
            row.periodEnd = row.periodStart.addDays(6);
            // The flag holds a value in all rows, true in 80 of the 4,000; the third case, an
            // optional left empty, does not occur in this data.
            row.underNmw = i % 50 == 0 ? std::optional<bool>(true) : std::optional<bool>(false);
            travel_.rows.append(row);
        }
    }

    /// What the evidence block's exports and print read (none while the page loads).
    InspectionPack inspection;
    // Public so that EvidenceYear can fill the packs in place after the source is built; in the
    // whole-load bench they stay empty.
    FairWorkAgencyPack fairWork;
    CqcInspectionReport cqc;

    // The evidence block's actions: not pressed while the page loads.
    QCoro::Task<InspectionPack> inspectionPack(QDate, QDate) override { co_return InspectionPack(inspection); }
    QCoro::Task<FairWorkAgencyPack> fairWorkAgencyPack(QDate, QDate) override
    {
        // An explicit copy, which leaves the member whole for the next iteration's export.
        co_return FairWorkAgencyPack(fairWork);
    }
    QCoro::Task<CqcInspectionReport> cqcInspectionReport(QDate, QDate) override { co_return CqcInspectionReport(cqc); }
    QCoro::Task<CqcNarrativeResponse> cqcNarrative(QDate, QDate) override { co_return CqcNarrativeResponse{}; }
    QCoro::Task<void> setWtrOptOut(QString, bool, std::optional<QDate>, std::optional<QDate>) override { co_return; }

    QCoro::Task<ComplianceDashboard> dashboard() override
    {
        // The dashboard is copied only after the turn has passed, so the caller is suspended first
        // and the window's loop can run. The other loads below keep this order too.
        co_await benchLaterTurn();
        co_return dashboard_;
    }
    QCoro::Task<Wtr48hReport> wtr48hReport() override
    {
        co_await benchLaterTurn();
        co_return Wtr48hReport{};
    }
    QCoro::Task<QList<WtrOptOutEntry>> optOutRegister() override
    {
        co_await benchLaterTurn();
        co_return QList<WtrOptOutEntry>{};
    }
    QCoro::Task<OrgFeatureToggles> featureToggles() override
    {
        co_await benchLaterTurn();
        co_return OrgFeatureToggles{};
    }
    QCoro::Task<TravelTimeNmwReport> travelTimeReport(QDate, QDate) override
    {
        co_await benchLaterTurn();
        co_return travel_;
    }
    QCoro::Task<OrganisationModel> organisation() override
    {
        co_await benchLaterTurn();
        co_return organisation_;
    }
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords() override
    {
        co_await benchLaterTurn();
        co_return records_;
    }
    QCoro::Task<QList<RightToWorkCheckModel>> currentRightToWorkChecks() override
    {
        co_await benchLaterTurn();
        co_return checks_;
    }
    QCoro::Task<QList<DocumentModel>> documents() override
    {
        co_await benchLaterTurn();
        // QList shares its data, so handing out 60,000 documents costs a reference count and no
        // deep copy, until one side writes to its list.
        co_return documents_;
    }
    QCoro::Task<ExtendedLiabilitySummary> extendedLiabilitySummary() override
    {
        co_await benchLaterTurn();
        co_return ExtendedLiabilitySummary{};
    }
    QCoro::Task<Schedule3Status> schedule3Status() override
    {
        co_await benchLaterTurn();
        co_return schedule3_;
    }

private:
    ComplianceDashboard dashboard_;
    OrganisationModel organisation_;
    TravelTimeNmwReport travel_;
    QList<ComplianceRecordModel> records_;
    QList<RightToWorkCheckModel> checks_;
    QList<DocumentModel> documents_;
    Schedule3Status schedule3_;
};

void wholeLoad(benchmark::State &state)
{
    // Installed before a screen is built and taken out again after the loop, when the last screen
    // is already gone.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    testsupport::FakeOrgDirectory::Installed directory;
    for (int i = 0; i < kCurrent + kLeavers; ++i) {
        // The constructor fills the basic fields and fields() gives them back as a set that can be
        // changed; the model is then built again from the finished set below.
        EmployeeModel::Fields f = EmployeeModel(QStringLiteral("emp%1").arg(i), QStringLiteral("Worker %1").arg(i),
                                                QStringLiteral("Carer"), 37.5)
                                      .fields();
        f.dateOfBirth = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        f.email = QStringLiteral("w%1@example.test").arg(i);
        f.employmentType = QStringLiteral("permanent");
        // emp2000 to emp2499 get an end date of 30 June 2026, which lies before the dashboard's 16
        // December and makes them leavers.
        if (i >= kCurrent)
            f.serviceEndDate = QDateTime(QDate(2026, 6, 30), QTime(0, 0));
        directory->employees.append(EmployeeModel(f));
    }
    BenchCentreSource source;
    // Declared before the timer, whose handler holds a reference to it, so the counter outlives
    // the timer.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(0);
    for (auto _ : state) {
        // The screen is made and destroyed inside the loop, so both its construction and its
        // teardown are part of the time. It keeps no data from one iteration to the next.
        ComplianceCentreScreen screen({}, nullptr, &source);
        screen.resize(1280, 900);
        screen.show(); // the first show starts the load
        // The 5 ms limit returns control even while the zero-interval ticker keeps the queue busy,
        // so isLoading() is asked again soon after the last answer.
        while (screen.isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Loading can end in a state other than content. Without this check a failed load would be
        // reported as a quick one.
        if (screen.screenLoad()->state() != ScreenLoad::State::content)
            throw std::runtime_error("the centre did not load");
        // repaint() paints at once instead of queueing an update, which puts the painting of the
        // loaded page inside the measured time.
        screen.repaint();
    }
    // The count runs over all iterations and the flag divides it: 500 ticks in 5 iterations are
    // reported as 100.
    state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
    PreferenceStore::install(nullptr);
}
BENCHMARK(wholeLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The card exports of the evidence block, each the application's whole way (every file's rows and bytes,
/// each written and shared), with the longest the window's thread was held: one export shares several
/// files, so it is done when the card is no longer busy.
void cardExportHolds(benchmark::State &state, benchhold::PrintCapture &capture, QPushButton *button,
                     const std::function<bool()> &busy)
{
    benchhold::drain(100);
    qint64 longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        // The share count grows through the whole bench, so completion is judged against its value
        // just before this click.
        const int before = capture.share().shared();
        // Both halves of the condition are needed. A card that is not busy, with nothing newly
        // shared, has not exported: it may not have begun, or it may have failed. A new share from
        // a card still busy means that more files may follow.
        const benchhold::Hold held = benchhold::measureHold(
            [&] { button->click(); }, [&] { return !busy() && capture.share().shared() > before; });
        // A negative time is the sign that the export did not finish. The bench is marked as
        // failed and left before the counters are set, so no partial figures are reported.
        if (held.wallMs < 0) {
            state.SkipWithError("the pack was not exported");
            return;
        }
        // The two maxima are kept apart and may come from different iterations, so they should not
        // be read as a pair.
        longest = std::max(longest, held.wallMs);
        longestCpu = std::max(longestCpu, held.cpuMs);
    }
    state.counters["longest_hold_ms"] = double(longest);
    state.counters["longest_hold_cpu_ms"] = longestCpu;
    // The capture belongs to this bench's own EvidenceYear, so its total divides evenly into files
    // per export: 6 shared files over 3 iterations give 2.
    state.counters["files_shared"] = double(capture.share().shared()) / double(state.iterations());
}

/// The evidence block's large year: evidence_pack_bench's inspection pack (40,000 offers and the rest);
/// the Fair Work Agency pack of the same offers and cancellations with a year's leave records of the
/// 2,000 current staff and their right-to-work checks; the regulator report of the page's 20,000
/// compliance records.
struct EvidenceYear
{
    EvidenceYear()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        source.inspection = InspectionPack::fromJson(benchevidence::yearPack());
        FairWorkAgencyPack &fwa = source.fairWork;
        fwa.fromDate = QDate(2025, 1, 1);
        fwa.toDate = QDate(2025, 12, 31);
        // The ledger, register and disclaimer are copied from the inspection pack, which must
        // therefore be parsed first; otherwise this pack would get empty ones.
        fwa.offerLedger = source.inspection.offerLedger;
        fwa.cancellationRegister = source.inspection.cancellationRegister;
        fwa.disclaimer = source.inspection.disclaimer;
        for (int i = 0; i < kCurrent; ++i) {
            FairWorkAgencyLeaveRecordRow leave;
            leave.id = QStringLiteral("leave%1").arg(i);
            leave.staffId = QStringLiteral("emp%1").arg(i);
            leave.staffName = QStringLiteral("Worker %1").arg(i);
            // Staff numbers divisible by 9, from 0 to 1998, get one unevidenced week: 223 of the
            // 2,000 rows.
            leave.unevidencedWeeks = i % 9 == 0 ? 1 : 0;
            fwa.annualLeaveRecords.append(leave);
            FairWorkAgencyRightToWorkRow check;
            // The check takes its id and name from the leave row, so the pack's two lists describe
            // the same people in the same order.
            check.staffId = leave.staffId;
            check.staffName = leave.staffName;
            fwa.rightToWorkChecks.append(check);
        }
        fwa.coverageNotes = {QStringLiteral("Pay records before March are not held")};
        CqcInspectionReport &cqc = source.cqc;
        cqc.fromDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        cqc.toDate = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        cqc.generatedAt = QDateTime(QDate(2026, 1, 2), QTime(9, 0), Qt::UTC);
        cqc.complianceRecords.asOf = cqc.generatedAt;
        for (int i = 0; i < 20000; ++i) {
            CqcComplianceRecordStatusRow row;
            row.id = QStringLiteral("rec%1").arg(i);
            row.staffId = QStringLiteral("emp%1").arg(i % (kCurrent + kLeavers));
            row.staffName = QStringLiteral("Worker %1").arg(i % (kCurrent + kLeavers));
            row.type = i % 2 ? QStringLiteral("dbs") : QStringLiteral("training");
            row.name = i % 2 ? QStringLiteral("Enhanced DBS") : QStringLiteral("Moving and handling");
            row.expiryDate = QDateTime(QDate(2025, 1, 1).addDays(i % 700), QTime(0, 0));
            // The status goes by position and is not worked out from the expiry date: row 0 and
            // each fifth row after it are expired, 4,000 in all. Code that needs the two to agree
            // cannot use these rows.
            row.status = i % 5 ? QStringLiteral("valid") : QStringLiteral("expired");
            cqc.complianceRecords.records.append(row);
        }
        // These totals are set by hand and not counted from the ledger, so they need changing
        // along with the size of the year's pack.
        cqc.staffingCoverage.totalShiftOffers = 40000;
        cqc.noticeAndCancellations.totalShiftOffers = 40000;
        cqc.noticeAndCancellations.totalCancellations = 4000;
    }
    // The body runs before the members are destroyed, so the store goes while the directory and
    // source still exist. The cards are declared after the year in each bench and are gone by
    // then.
    ~EvidenceYear() { PreferenceStore::install(nullptr); }
    // A copy's destructor would take the preference store away while the first object still needed
    // it.
    EvidenceYear(const EvidenceYear &) = delete;
    EvidenceYear &operator=(const EvidenceYear &) = delete;

    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchCentreSource source;
    // A fixed moment, handed to the cards in place of the clock, and the same one the dashboard
    // carries.
    const QDateTime now{QDate(2026, 12, 16), QTime(12, 0), Qt::UTC};
};

/// The year's inspection pack, exported.
void printHold_inspectionPack(benchmark::State &state)
{
    EvidenceYear year;
    // The card is given a pointer to the year's source, so the year has to be declared first and
    // outlive it.
    EvidencePackCard card(EvidencePackCard::Pack::inspection, &year.source, year.now);
    card.resize(600, 300);
    card.show();
    cardExportHolds(state, year.capture, card.exportButton(), [&] { return card.isExporting(); });
}
BENCHMARK(printHold_inspectionPack)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The year's Fair Work Agency pack, exported.
void printHold_fairWorkAgencyPack(benchmark::State &state)
{
    EvidenceYear year;
    EvidencePackCard card(EvidencePackCard::Pack::fairWorkAgency, &year.source, year.now);
    card.resize(600, 300);
    card.show();
    cardExportHolds(state, year.capture, card.exportButton(), [&] { return card.isExporting(); });
}
BENCHMARK(printHold_fairWorkAgencyPack)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The regulator report of the year's 20,000 compliance records: its two files exported, and printed.
void printHold_cqcReportExport(benchmark::State &state)
{
    EvidenceYear year;
    CqcReportCard card(&year.source, year.now);
    card.resize(600, 400);
    card.show();
    // This card reports its work through isBusy(), where the pack cards have isExporting(); the
    // wait for the last of several files works the same way.
    cardExportHolds(state, year.capture, card.exportButton(), [&] { return card.isBusy(); });
}
BENCHMARK(printHold_cqcReportExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void printHold_cqcReportPrint(benchmark::State &state)
{
    EvidenceYear year;
    CqcReportCard card(&year.source, year.now);
    card.resize(600, 400);
    card.show();
    // A print is measured by holdsOf, which needs just the click and the capture, so no busy test
    // is passed as for the exports.
    benchhold::holdsOf(state, year.capture, [&] { card.printButton()->click(); });
}
BENCHMARK(printHold_cqcReportPrint)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// QApplication has to exist before any widget, and the services' scope, declared after it, ends
// before it does. Google Benchmark then reads its own flags from the arguments.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppServices::Scope services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
