// The rota planner's grid at its aimed size, offscreen: four weeks, 700 staff, 100 clients, 5,040 slots.
// Aims: building and painting the page with every filled slot validated under 100 ms; one drop (check,
// assign, re-validate what it touches, repaint) under 16 ms; one scroll step under 16 ms. A run of 100 drops
// reports the median drop and the process's peak resident memory; run it alone beside a scrolling run alone
// (--benchmark_filter=hundredDrops, then =scrollStep) to compare the peaks, as both start from the same page.
// A drop is measured twice: painted as the window paints it (the cells the drop changed, at the next pass of
// the event loop), and with the whole viewport painted again, for comparison. The page's label is a digest of
// every filled slot's validation, so two builds' answers can be compared.
#include "app/models/organization_model.h"
#include "app/services/core/rota/slot_id.h"
#include "app/ui/screens/rota/rota_grid_model.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "bench/support/widget_bench_main.h"
#include "bench/support/scheduler_instances.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QScrollBar>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct RotaGridBenchWorld
{
    AutoScheduler::Inputs in;
    int slots = 0;

    RotaGridBenchWorld()
    {
        in = makeSchedulerInstance(schedulerFourWeekGrid());
        // Twenty clients need no late: 80 x 2 x 28 + 20 x 28 = 5,040 slots.
        for (int k = 80; k < in.clients.size(); ++k) {
            ServiceUserModel::Changes change;
            change.shiftStaffingRequirements = QMap<QString, int>{{u"Early"_s, 1}};
            in.clients[k] = in.clients[k].copyWith(change);
        }
        QList<QDate> days;
        for (int d = 0; d < 28; ++d)
            days << in.weekStart.addDays(d);
        in.slotIds = AutoScheduler::buildAllSlotIds(in.clients, in.shiftPatterns, days);
        slots = int(in.slotIds.size());
        RotaAssignments kept;
        for (const QString &id : std::as_const(in.slotIds))
            if (const auto it = in.assignments.constFind(id); it != in.assignments.cend())
                kept.insert(id, *it);
        in.assignments = kept;
    }

    RotaSources sources() const
    {
        auto self = std::make_shared<AutoScheduler::Inputs>(in);
        RotaSources s;
        s.staff = [self]() -> QCoro::Task<QList<EmployeeModel>> {
            auto copy = self->staff;
            co_return copy;
        };
        s.clients = [self]() -> QCoro::Task<QList<ServiceUserModel>> {
            auto copy = self->clients;
            co_return copy;
        };
        s.organization = []() -> QCoro::Task<OrganizationModel> {
            co_return OrganizationModel(OrganizationModel::Fields{});
        };
        s.priorityConfigs = []() -> QCoro::Task<QList<PriorityConfig>> { co_return {}; };
        s.teamLeaderAssignments = [self](QDate, QDate) -> QCoro::Task<QList<TeamLeaderAssignment>> {
            auto copy = self->teamLeaderAssignments;
            co_return copy;
        };
        s.shiftPatterns = [self]() -> QCoro::Task<QList<ShiftPattern>> {
            auto copy = self->shiftPatterns;
            co_return copy;
        };
        s.resolveIds = [](QList<EmployeeModel>, QList<ServiceUserModel>) -> QCoro::Task<void> { co_return; };
        s.trainings = [self]() -> QCoro::Task<QList<TrainingModel>> {
            auto copy = self->trainings;
            co_return copy;
        };
        s.complianceRecords = [self]() -> QCoro::Task<QList<ComplianceRecordModel>> {
            auto copy = self->complianceRecords;
            co_return copy;
        };
        s.withAvailability = [](QList<EmployeeModel> staff, QStringList) -> QCoro::Task<QList<EmployeeModel>> {
            co_return staff;
        };
        s.approvedLeaveDays = []() -> QCoro::Task<LeaveDaysByStaff> { co_return {}; };
        s.withImportantDates = [](QList<ServiceUserModel> c, QDate, QDate) -> QCoro::Task<QList<ServiceUserModel>> {
            co_return c;
        };
        s.clientRota = [self](ServiceUserModel client, QDate, QDate, QList<EmployeeModel>,
                              bool) -> QCoro::Task<RotaClientRead> {
            RotaClientRead out;
            const QString prefix = client.id() + u'_';
            for (auto it = self->assignments.lowerBound(prefix);
                 it != self->assignments.cend() && it.key().startsWith(prefix); ++it)
                if (*it)
                    out.assignments.insert(it.key(), **it);
            co_return out;
        };
        s.clientSlotTimes = [](ServiceUserModel, QDate, QDate, bool) -> QCoro::Task<RotaSlotMap<RotaSlotTimes>> {
            co_return {};
        };
        s.liveInDailyMinutes = [](QDate) -> QCoro::Task<QHash<QString, qint64>> { co_return {}; };
        s.rightToWork = []() -> QCoro::Task<RotaRightToWorkFacts> { co_return {}; };
        s.adjustmentConstraints = [self]() -> QCoro::Task<QList<AdjustmentConstraint>> {
            auto copy = self->adjustmentConstraints;
            co_return copy;
        };
        s.sponsorships = []() -> QCoro::Task<RotaSponsorshipFacts> { co_return {}; };
        s.sites = []() -> QCoro::Task<QList<SiteModel>> { co_return {}; };
        s.clientBranchIds = []() -> QCoro::Task<QHash<QString, QString>> { co_return {}; };
        s.staffBranchIds = [] { return QHash<QString, QString>{}; };
        s.brokerClientId = [](const QString &id) -> std::optional<QString> { return id; };
        s.knowsStaff = [](const QString &) { return true; };
        s.now = [] { return QDateTime(QDate(2025, 3, 3), QTime(9, 0)); };
        return s;
    }
};

const RotaGridBenchWorld &rotaGridBenchWorld()
{
    static const RotaGridBenchWorld world;
    return world;
}

/// The process's peak resident memory so far, in MB (VmHWM).
double rotaGridBenchPeakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

/// Counts what the grid's viewport paints: the events and the pixels of their regions.
struct RotaGridBenchPaints : QObject
{
    qint64 events = 0;
    qint64 pixels = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++events;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

/// How a drop's frame is painted: as the window paints it, or the whole viewport at once.
enum class RotaGridBenchPaint { changedCells, wholeViewport };

void rotaGridBenchPaint(RotaScreen *screen, RotaGridBenchPaint how)
{
    if (how == RotaGridBenchPaint::wholeViewport) {
        screen->gridView()->viewport()->repaint();
        return;
    }
    // The updates the drop asked for (its cells' dataChanged), painted as the event loop would.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void rotaGridBenchSettle(RotaScreen *screen)
{
    while (screen->state().isLoading || screen->state().legalRuleLoadsRunning > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

/// An open planner over the four weeks.
std::unique_ptr<RotaScreen> rotaGridBenchScreen()
{
    auto screen = std::make_unique<RotaScreen>(rotaGridBenchWorld().sources());
    screen->resize(1600, 1000);
    screen->show();
    rotaGridBenchSettle(screen.get());
    RotaScreenState &s = screen->mutableState();
    s.customRange = RotaRulesEngine::DateRange{QDate(2025, 3, 3), QDate(2025, 3, 30)};
    screen->reload();
    rotaGridBenchSettle(screen.get());
    QCoreApplication::processEvents();
    return screen;
}

void pageBuiltPaintedAndValidated(benchmark::State &state)
{
    auto screen = rotaGridBenchScreen();
    int filled = 0;
    for (auto _ : state) {
        // Everything the page shows is worked out again: the index, the layout, the cells painted and
        // every filled slot of the four weeks judged.
        screen->invalidateValidation();
        screen->gridModel()->setLayout(screen->visibleClients(), screen->windowedDates());
        screen->gridView()->viewport()->repaint();
        filled = 0;
        for (auto it = screen->state().assignments.cbegin(); it != screen->state().assignments.cend(); ++it)
            if (*it) {
                benchmark::DoNotOptimize(screen->validationFor(it.key()));
                ++filled;
            }
    }
    state.counters["slots"] = rotaGridBenchWorld().slots;
    state.counters["filled"] = filled;
    // Every answer of the page, as a digest to compare two builds by.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (auto it = screen->state().assignments.cbegin(); it != screen->state().assignments.cend(); ++it)
        if (*it) {
            const ValidationResult r = screen->validationFor(it.key());
            digest.addData(QString(it.key() + u'\t' + (*it)->id() + u'\t' + QString::number(int(r.severity)) + u'\t'
                                   + QString::number(int(r.isValid)) + u'\t' + r.message + u'\n')
                               .toUtf8());
        }
    state.SetLabel("answers " + digest.result().toHex().left(16).toStdString());
}
BENCHMARK(pageBuiltPaintedAndValidated)->Unit(benchmark::kMillisecond);

void oneDrop(benchmark::State &state)
{
    auto screen = rotaGridBenchScreen();
    const RotaGridBenchWorld &world = rotaGridBenchWorld();
    // Slots in the visible corner, alternating staff, so every drop changes a holder.
    QStringList slots;
    for (int k = 0; k < 6; ++k)
        slots << RotaSlotId::build(world.in.clients[k].id(), QDate(2025, 3, 4 + k % 3), u"Early"_s);
    for (const QString &slot : std::as_const(slots))
        screen->validationFor(slot);
    qint64 i = 0;
    for (auto _ : state) {
        const QString &slot = slots[i % slots.size()];
        const EmployeeModel &staff = world.in.staff[int((i * 37) % world.in.staff.size())];
        ++i;
        const ValidationResult check = screen->checkAssignment(staff, slot);
        benchmark::DoNotOptimize(check);
        if (check.severity != ValidationSeverity::block)
            screen->assignFromDrop(slot, staff);
        screen->gridView()->viewport()->repaint();
    }
}
BENCHMARK(oneDrop)->Unit(benchmark::kMillisecond);

// A hundred drops in a row, each an undo step: the median drop and the memory the run reaches.
void hundredDrops(benchmark::State &state, RotaGridBenchPaint how)
{
    auto screen = rotaGridBenchScreen();
    RotaGridBenchPaints paints;
    const RotaGridBenchWorld &world = rotaGridBenchWorld();
    QStringList slots;
    for (int k = 0; k < 6; ++k)
        slots << RotaSlotId::build(world.in.clients[k].id(), QDate(2025, 3, 4 + k % 3), u"Early"_s);
    for (const QString &slot : std::as_const(slots))
        screen->validationFor(slot);
    const double pageMb = rotaGridBenchPeakRssMb();
    rotaGridBenchPaint(screen.get(), RotaGridBenchPaint::changedCells); // nothing left over from the set-up
    screen->gridView()->viewport()->installEventFilter(&paints);
    std::vector<double> drops;
    qint64 i = 0;
    int assigned = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const QString &slot = slots[i % slots.size()];
        const EmployeeModel &staff = world.in.staff[int((i * 37) % world.in.staff.size())];
        ++i;
        timer.start();
        const ValidationResult check = screen->checkAssignment(staff, slot);
        benchmark::DoNotOptimize(check);
        if (check.severity != ValidationSeverity::block) {
            screen->assignFromDrop(slot, staff);
            ++assigned;
        }
        rotaGridBenchPaint(screen.get(), how);
        drops.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    screen->gridView()->viewport()->removeEventFilter(&paints);
    std::sort(drops.begin(), drops.end());
    state.counters["median_ms"] = drops.empty() ? 0 : drops[drops.size() / 2];
    state.counters["max_ms"] = drops.empty() ? 0 : drops.back();
    state.counters["page_rss_mb"] = pageMb;
    state.counters["peak_rss_mb"] = rotaGridBenchPeakRssMb();
    state.counters["undo_steps"] = double(screen->state().history.undoDepth());
    state.counters["assigned"] = assigned;
    state.counters["paints"] = double(paints.events);
    const QSize viewport = screen->gridView()->viewport()->size();
    state.counters["painted_share"] =
        drops.empty() ? 0 : double(paints.pixels) / double(drops.size()) / double(viewport.width() * viewport.height());
}
BENCHMARK_CAPTURE(hundredDrops, changedCells, RotaGridBenchPaint::changedCells)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hundredDrops, wholeViewport, RotaGridBenchPaint::wholeViewport)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void scrollStep(benchmark::State &state)
{
    auto screen = rotaGridBenchScreen();
    QScrollBar *v = screen->gridView()->verticalScrollBar();
    QScrollBar *h = screen->gridView()->horizontalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // A wheel step down, and across every fourth step; back to the top at the end.
        v->setValue(v->value() + 120 > v->maximum() ? 0 : v->value() + 120);
        if (++step % 4 == 0)
            h->setValue(h->value() + 230 > h->maximum() ? 0 : h->value() + 230);
        screen->gridView()->viewport()->repaint();
    }
    state.counters["peak_rss_mb"] = rotaGridBenchPeakRssMb();
}
BENCHMARK(scrollStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
