// One automatic scheduler run on one of the seeded rotas of scheduler_bench, for instruction counts under
// valgrind --tool=callgrind --toggle-collect='AutoScheduler::generateSchedule*' (repeatable on a loaded machine)
// and for comparing two builds' answers: it prints the wall time of each run, the processor time and page faults it
// took, and a SHA-256 of every proposal, reason and warning. The seed picks the instance, so that a second copy
// run with the same arguments on another core gives the same work (a repeatable load beside a measured run).
// Usage: scheduler_single_run <small|medium|understaffed_medium|large|medium_x2|medium_x4|medium_x8> [runs, default 1]
//        [seed, default 1]
#include "bench/support/scheduler_instances.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool singleRunSize(const char *name, unsigned seed, SchedulerInstanceSize *size)
{
    const struct
    {
        const char *name;
        SchedulerInstanceSize size;
    } sizes[] = {
        {"small", schedulerSmall(seed)},
        {"medium", schedulerMedium(seed)},
        {"understaffed_medium", schedulerUnderstaffedMedium(seed)},
        {"large", schedulerLarge(seed)},
        {"medium_x2", schedulerMediumScaled(2, seed)},
        {"medium_x4", schedulerMediumScaled(4, seed)},
        {"medium_x8", schedulerMediumScaled(8, seed)},
    };
    for (const auto &known : sizes)
        if (std::strcmp(known.name, name) == 0) {
            *size = known.size;
            return true;
        }
    return false;
}

QByteArray singleRunDigest(const ScheduleResult &result)
{
    QString text;
    for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it)
        text += it.key() + u'\t' + it.value().id() + u'\t' + result.reasons.value(it.key()) + u'\n';
    for (const SchedulerWarning &w : result.warnings)
        text += w.slotId + u'\t' + w.staffName + u'\t' + w.message + u'\n';
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

/// Processor time (user and system, and the system's part alone) in milliseconds and minor page faults of this
/// process so far.
struct SingleRunUsage
{
    double cpuMs = 0;
    double systemMs = 0;
    long faults = 0;
};

SingleRunUsage singleRunUsage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(u.ru_utime) + ms(u.ru_stime), ms(u.ru_stime), u.ru_minflt};
}

} // namespace

int main(int argc, char **argv)
{
    SchedulerInstanceSize size;
    const unsigned seed = argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : 1u;
    if (argc < 2 || !singleRunSize(argv[1], seed, &size)) {
        std::fprintf(stderr,
                     "usage: %s <small|medium|understaffed_medium|large|medium_x2|medium_x4|medium_x8> [runs] "
                     "[seed]\n",
                     argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const AutoScheduler::Inputs in = makeSchedulerInstance(size);
    for (int run = 0; run < runs; ++run) {
        const SingleRunUsage before = singleRunUsage();
        QElapsedTimer timer;
        timer.start();
        const ScheduleResult result = AutoScheduler::generateSchedule(in);
        const qint64 ns = timer.nsecsElapsed();
        const SingleRunUsage after = singleRunUsage();
        std::printf("%s run %d: %.1f ms (%.1f ms processor, %.1f of it system, %ld page faults), %lld proposals, "
                    "%lld warnings, answers %s\n",
                    argv[1], run + 1, double(ns) / 1e6, after.cpuMs - before.cpuMs, after.systemMs - before.systemMs,
                    after.faults - before.faults, qlonglong(result.proposals.size()), qlonglong(result.warnings.size()),
                    singleRunDigest(result).constData());
    }
    return 0;
}
