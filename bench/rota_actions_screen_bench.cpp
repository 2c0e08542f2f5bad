// The rota's slot actions and side panels on the 4-week instance of 700 staff, 100 clients and 5,040 slots:
// the candidate picker opening (every staff member validated and scored), the conflict report and the 700
// fairness bars after a drop (a new data revision), the same after a rebuild without a data change (kept
// per revision), and the custom rota view listing and re-filtering 4 weeks. On the same rota, the custom rota
// view's list print and one staff member's calendar file, and the shift swap queue's print of a swap on
// every fifth filled slot, each the application's whole way with the longest the window's thread was held.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/reports/ics_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/reports/rota_pdf_service.h"
#include "app/services/core/rota/validation_index.h"
#include "app/ui/screens/rota/candidate_picker_entries.h"
#include "app/ui/screens/leave_availability/swap_approval_screen.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/screens/leave_availability/swap_approval_source.h"
#include "app/ui/screens/rota/custom_rota_view_rows.h"
#include "app/ui/screens/rota/custom_rota_view_screen.h"
#include "app/ui/screens/rota/custom_rota_view_source.h"
#include "app/ui/screens/rota/fairness_bar.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/screens/rota/staff_sidebar_list.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"
#include "bench/support/widget_bench_main.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDate>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Holds one generated four-week rota that the benchmarks below share, and builds from it the
// inputs for the candidate picker, the conflict report and the custom view. The shared instance is
// constant, so a benchmark that drops staff into slots works on its own copy. Some benchmarks call
// the calculations directly, with or without a new revision for the caches. The others open a
// screen on a source that serves the same rota, wait until it has loaded, and then measure how
// long a print or export holds the window's thread.
struct FourWeeks
{
    QList<ShiftPattern> patterns;
    QList<ServiceUserModel> clients;
    QList<EmployeeModel> staff;
    RotaAssignments assignments;
    QStringList slots;
    QDate weekStart{2026, 6, 1};

    // The first call builds the rota and later calls return the same object, so references to it
    // stay valid for the whole run.
    static const FourWeeks &get()
    {
        static const FourWeeks instance = make();
        return instance;
    }

    static FourWeeks make()
    {
        FourWeeks r;
        r.patterns << ShiftPattern(
            {u"early"_s, u"Early"_s, u"07:00"_s, u"15:00"_s, ShiftPattern::defaultColorValue, u"standard"_s})
                   << ShiftPattern({u"late"_s, u"Late"_s, u"14:00"_s, u"22:00"_s, ShiftPattern::defaultColorValue,
                                    u"standard"_s});
        // Only the first 90 clients get slots below; the last ten are in the client list with
        // nothing to fill.
        for (int c = 0; c < 100; ++c) {
            ServiceUserModel::Fields f;
            f.id = u"client"_s + QString::number(c);
            f.name = u"Client "_s + QString::number(c);
            r.clients << ServiceUserModel(f);
        }
        for (int s = 0; s < 700; ++s) {
            EmployeeModel::Fields f;
            f.id = u"staff"_s + QString::number(s);
            f.name = u"Staff "_s + QString::number(s);
            f.minHours = 8;
            f.maxHours = 48;
            r.staff << EmployeeModel(f);
        }
        // 90 clients with an Early and a Late every day: 90 x 2 x 28 = 5,040 slots, nearly all filled.
        std::mt19937 rng(11);
        // The generator has a fixed seed, so repeated runs of one build get the same rota and
        // their times can be compared.
        std::uniform_int_distribution<int> pick(0, 699);
        for (int d = 0; d < 28; ++d)
            for (int c = 0; c < 90; ++c)
                for (const ShiftPattern &p : std::as_const(r.patterns)) {
                    const QString slot =
                        r.clients[c].id() + u'_' + r.weekStart.addDays(d).toString(u"yyyy-MM-dd"_s) + u'_' + p.id();
                    // The list keeps the order of creation: day, then client, then pattern. With
                    // 180 slots a day, index 185 is day 1, client 2, late, which is
                    // client2_2026-06-02_late.
                    r.slots << slot;
                    // Seventy of the 700 possible draws are multiples of ten, so about one slot in
                    // ten is open. An open slot keeps its key with no staff member, so it still
                    // counts as a slot. Staff are drawn independently for each slot, so one person
                    // can land on two slots of the same day.
                    if (pick(rng) % 10 == 0)
                        r.assignments.insert(slot, std::nullopt);
                    else
                        r.assignments.insert(slot, r.staff[pick(rng)]);
                }
        return r;
    }

    // Carries the rota, the patterns and the first day. The index built from it must describe the
    // same assignments as the picker inputs used beside it.
    RotaRulesEngine::RotaValidationIndex::Inputs indexInputs() const
    {
        RotaRulesEngine::RotaValidationIndex::Inputs in;
        in.currentAssignments = assignments;
        in.shiftPatterns = patterns;
        in.weekStart = weekStart;
        return in;
    }

    // Only the slot varies between calls; the staff list is passed whole, so every staff member is
    // a candidate to be judged.
    CandidatePickerInputs pickerInputs(const QString &slotId) const
    {
        CandidatePickerInputs in;
        in.slotId = slotId;
        in.client = clients[3];
        in.staff = staff;
        in.assignments = assignments;
        in.shiftPatterns = patterns;
        in.weekStart = weekStart;
        in.workerWord = u"Carer"_s;
        return in;
    }

    // The rota is a parameter and not the shared one, because the drop benchmark passes its own
    // changed copy. The revision must change whenever that rota does, since the cache keeps its
    // report by revision.
    RotaConflictInputs conflictInputs(quint64 revision, const RotaAssignments &rota) const
    {
        RotaConflictInputs in;
        in.revision = revision;
        in.assignments = rota;
        in.staff = staff;
        in.clients = clients;
        in.shiftPatterns = patterns;
        in.weekStart = weekStart;
        return in;
    }
};

void BM_PickerOpensWithTheLoadsIndex(benchmark::State &state)
{
    const FourWeeks &r = FourWeeks::get();
    // Built once before the loop, so its cost is not part of opening the picker. The picker
    // receives a pointer to it, so it must outlive the calls.
    const RotaRulesEngine::RotaValidationIndex index(r.indexInputs());
    const CandidatePickerInputs in = r.pickerInputs(r.slots[2000]);
    for (auto _ : state) {
        const QList<CandidateEntry> entries = buildCandidatePickerEntries(in, &index);
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_PickerOpensWithTheLoadsIndex)->Unit(benchmark::kMillisecond);

void BM_PanelAndBarsAfterADrop(benchmark::State &state)
{
    const FourWeeks &r = FourWeeks::get();
    // A private copy, so the drops do not change the rota that later benchmarks read.
    RotaAssignments rota = r.assignments;
    ConflictReportCache report;
    FairnessCache hours;
    quint64 revision = 0;
    int i = 0;
    for (auto _ : state) {
        // Neither step shares a factor with its list's length, so the drops pass through all 5,040
        // slots before one repeats. The second drop puts staff 13 into slot 37.
        rota.insert(r.slots[(i * 37) % r.slots.size()], r.staff[(i * 13) % r.staff.size()]); // the drop
        ++i;
        // Raised before both caches are asked. With the old number they could answer from the
        // result they kept, and the drop would cost nothing.
        ++revision;
        const QList<SchedulerWarning> &warnings = report.report(r.conflictInputs(revision, rota));
        const QList<StaffSidebarRow> rows = staffSidebarRows(r.staff, hours.hours(revision, rota, r.patterns, {}));
        benchmark::DoNotOptimize(warnings.size() + rows.size());
    }
}
BENCHMARK(BM_PanelAndBarsAfterADrop)->Unit(benchmark::kMillisecond);

// Makes the same drops as BM_PanelAndBarsAfterADrop but leaves out the conflict report, so
// comparing the two shows the share that belongs to the fairness hours and the rows.
void BM_FairnessBarsAloneAfterADrop(benchmark::State &state)
{
    const FourWeeks &r = FourWeeks::get();
    RotaAssignments rota = r.assignments;
    FairnessCache hours;
    quint64 revision = 0;
    int i = 0;
    for (auto _ : state) {
        rota.insert(r.slots[(i * 37) % r.slots.size()], r.staff[(i * 13) % r.staff.size()]);
        ++i;
        const QList<StaffSidebarRow> rows = staffSidebarRows(r.staff, hours.hours(++revision, rota, r.patterns, {}));
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_FairnessBarsAloneAfterADrop)->Unit(benchmark::kMillisecond);

void BM_PanelAndBarsRebuildWithoutADataChange(benchmark::State &state)
{
    const FourWeeks &r = FourWeeks::get();
    ConflictReportCache report;
    FairnessCache hours;
    const RotaConflictInputs inputs = r.conflictInputs(1, r.assignments);
    // Both caches are filled for revision 1 before the loop, so the timed calls ask for a revision
    // they already hold.
    report.report(inputs);
    hours.hours(1, r.assignments, r.patterns, {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(report.report(inputs).size());
        benchmark::DoNotOptimize(hours.hours(1, r.assignments, r.patterns, {}).size());
    }
    // The two first fills are subtracted: one computation in each cache gives 1 + 1 - 2 = 0. A
    // value above zero means that a call in the loop computed its result again.
    state.counters["recomputed"] = double(report.computations() + hours.computations() - 2);
}
BENCHMARK(BM_PanelAndBarsRebuildWithoutADataChange)->Unit(benchmark::kMicrosecond);

void BM_CustomViewListsAndRefilters(benchmark::State &state)
{
    const FourWeeks &r = FourWeeks::get();
    // The range includes both ends, so adding 27 days covers the 28 days from 1 to 28 June. The
    // empty filters leave the list unrestricted.
    CustomRotaFilters all{r.weekStart, r.weekStart.addDays(27), {}, {}, {}};
    CustomRotaFilters one = all;
    // The second listing differs only in the staff member, so each iteration goes over the same
    // four weeks twice, once wide and once narrow.
    one.staffId = r.staff[5].id();
    for (auto _ : state) {
        const QList<CustomRotaRow> rows = customRotaRows(r.assignments, r.clients, r.patterns, all, u"Client"_s);
        const QList<CustomRotaRow> filtered = customRotaRows(r.assignments, r.clients, r.patterns, one, u"Client"_s);
        benchmark::DoNotOptimize(rows.size() + filtered.size());
    }
}
BENCHMARK(BM_CustomViewListsAndRefilters)->Unit(benchmark::kMillisecond);

/// The four weeks as the custom rota view reads them; the list and the calendar file go the application's
/// way (the list laid out and printed, the calendar file written and shared).
class BenchCustomRotaSource final : public CustomRotaViewSource
{
public:
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { co_return FourWeeks::get().patterns; }
    QCoro::Task<RotaAssignments> getRotaForAllSites(QList<ServiceUserModel>, QDate, QList<EmployeeModel>,
                                                    QDate) override
    {
        co_return FourWeeks::get().assignments;
    }
    QCoro::Task<void> printList(RotaPrintInput input) override
    {
        // The document is generated completely before it is handed to the print service. The input
        // is moved along because it is not needed again.
        const QByteArray bytes = co_await RotaPdfService::generateListPdfBytes(std::move(input));
        co_await PdfReportService::printBytes(bytes, QStringLiteral("Custom_Rota.pdf"));
    }
    QCoro::Task<bool> exportCalendar(QList<MyShift> shifts, QString staffId, QString staffName,
                                     QString subject) override
    {
        // The service's task is returned directly, so this method is not a coroutine and keeps no
        // arguments of its own while the export runs.
        return IcsExportService::exportAndShare(std::move(shifts), std::move(staffId), std::move(staffName),
                                                std::move(subject));
    }
};

/// The custom rota view over the four weeks, loaded, with the directory of its staff and clients.
struct CustomViewOpen
{
    CustomViewOpen()
    {
        const FourWeeks &r = FourWeeks::get();
        // The directory is filled before the screen is built, so the screen's first load already
        // finds the staff and clients.
        directory->employees = r.staff;
        directory->clients = r.clients;
        screen = std::make_unique<CustomRotaViewScreen>(nullptr, &source, r.weekStart.addDays(14));
        screen->resize(1280, 900);
        screen->show();
        if (!benchhold::waitUntil([&] { return !screen->isLoading(); }))
            throw std::runtime_error("the custom rota view did not load");
        // The view opens on 15 June, so both ends are set to cover 1 to 28 June.
        screen->setStartDate(r.weekStart);
        screen->setEndDate(r.weekStart.addDays(27));
        // A day has 180 slots, so 22 days give at most 3,960 rows. Passing 4,000 therefore proves
        // that more than a part of the range is listed, while the limit still leaves room for open
        // slots to be left out.
        if (!benchhold::waitUntil([&] { return screen->rows().size() > 4000; }))
            throw std::runtime_error("the four weeks did not arrive");
    }
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchCustomRotaSource source;
    // Declared last and so destroyed first, while the source and the directory it reads from still
    // exist.
    std::unique_ptr<CustomRotaViewScreen> screen;
};

void printHold_customRotaList(benchmark::State &state)
{
    CustomViewOpen view;
    benchhold::holdsOf(state, view.capture, [&] { view.screen->print(); });
}
BENCHMARK(printHold_customRotaList)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One staff member's four weeks as a calendar file.
void printHold_customRotaCalendar(benchmark::State &state)
{
    CustomViewOpen view;
    // The filter is set before the measurement starts, so the call to set it is not part of the
    // export's hold.
    view.screen->setStaffFilter(FourWeeks::get().staff[5].id());
    benchhold::holdsOf(state, view.capture, [&] { view.screen->exportToCalendar(); });
}
BENCHMARK(printHold_customRotaCalendar)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A swap asked on every fifth filled slot of the four weeks (about 900), a third of them direct swaps
/// offering the partner's own slot.
class BenchSwapSource final : public SwapApprovalSource
{
public:
    BenchSwapSource()
    {
        const FourWeeks &r = FourWeeks::get();
        int n = 0;
        for (auto it = r.assignments.cbegin(); it != r.assignments.cend(); ++it) {
            // An open slot is skipped before n is raised, so only filled slots are counted. The
            // test sees the old value and the body the raised one: filled slots 0, 5 and 10 become
            // swap1, swap6 and swap11.
            if (!it.value() || n++ % 5)
                continue;
            SwapRequestModel swap;
            swap.id = QStringLiteral("swap%1").arg(n);
            swap.requesterEmployeeId = it.value()->id();
            swap.shiftSlotId = it.key();
            // The slot id is split at underscores and the middle part is the date:
            // client3_2026-06-04_early gives 2026-06-04. This works because the client ids contain
            // no underscore.
            swap.shiftDate = it.key().section(u'_', 1, 1);
            // Every fourth swap is already accepted by the colleague, such as swap16; the others
            // are pending.
            swap.status = n % 4 ? SwapStatus::pending : SwapStatus::peerAccepted;
            swap.note = QStringLiteral("Family wedding that weekend");
            if (n % 3 == 0) {
                swap.type = SwapType::direct;
                // For swap6 the partner is staff 6 and the offered slot is number 42,
                // client21_2026-06-01_early. Swaps that are not direct name the next staff member
                // as the one accepting, so swap1 names staff 2.
                swap.directPartnerEmployeeId = r.staff[n % r.staff.size()].id();
                const QString offered = r.slots[(n * 7) % r.slots.size()];
                swap.offeredShift.slotId = offered;
                swap.offeredShift.date = offered.section(u'_', 1, 1);
            } else {
                swap.acceptedByEmployeeId = r.staff[(n + 1) % r.staff.size()].id();
            }
            requests.append(swap);
        }
    }
    QList<SwapRequestModel> requests;
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { co_return FourWeeks::get().patterns; }
    QCoro::Task<OrganisationModel> getOrganisation() override { co_return OrganisationModel{}; }
    QCoro::Task<QList<SwapRequestModel>> getOpenSwapRequests() override { co_return QList<SwapRequestModel>(requests); }
    // A decision completes without touching the requests, so the list stays the same for later
    // reads.
    QCoro::Task<void> decideSwap(QString, QString, std::optional<QString>, std::optional<QString>) override
    {
        co_return;
    }
    QCoro::Task<void> setSwapsRequireAdminApproval(bool) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_swapRequests(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    // Staff and clients are set before the screen is made, and the screen is declared after the
    // source, so it is gone before the source is destroyed.
    directory->employees = FourWeeks::get().staff;
    directory->clients = FourWeeks::get().clients;
    benchhold::PrintCapture capture;
    BenchSwapSource source;
    SwapApprovalScreen screen(nullptr, &source);
    screen.resize(1280, 900);
    screen.show();
    // Throws when loading does not finish, so the print is not measured on a queue that is still
    // loading.
    if (!benchhold::waitUntil([&] { return !screen.isLoading(); }))
        throw std::runtime_error("the swaps did not load");
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
}
BENCHMARK(printHold_swapRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
