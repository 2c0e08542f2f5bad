// One automatic scheduler run on one of the seeded rotas of scheduler_bench, for instruction counts under
// valgrind --tool=callgrind --toggle-collect='AutoScheduler::generateSchedule*' (repeatable on a loaded machine)
// and for comparing two builds' answers: it prints the wall time of each run and a SHA-256 of every proposal,
// reason and warning.
// Usage: scheduler_single_run <small|medium|understaffed_medium|large|medium_x2|medium_x4|medium_x8> [runs, default 1]
#include "bench/support/scheduler_instances.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

bool singleRunSize(const char *name, SchedulerInstanceSize *size)
{
    const struct
    {
        const char *name;
        SchedulerInstanceSize size;
    } sizes[] = {
        {"small", schedulerSmall()},
        {"medium", schedulerMedium()},
        {"understaffed_medium", schedulerUnderstaffedMedium()},
        {"large", schedulerLarge()},
        {"medium_x2", schedulerMediumScaled(2)},
        {"medium_x4", schedulerMediumScaled(4)},
        {"medium_x8", schedulerMediumScaled(8)},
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

} // namespace

int main(int argc, char **argv)
{
    SchedulerInstanceSize size;
    if (argc < 2 || !singleRunSize(argv[1], &size)) {
        std::fprintf(stderr,
                     "usage: %s <small|medium|understaffed_medium|large|medium_x2|medium_x4|medium_x8> [runs]\n",
                     argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const AutoScheduler::Inputs in = makeSchedulerInstance(size);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const ScheduleResult result = AutoScheduler::generateSchedule(in);
        const qint64 ns = timer.nsecsElapsed();
        std::printf("%s run %d: %.1f ms, %lld proposals, %lld warnings, answers %s\n", argv[1], run + 1,
                    double(ns) / 1e6, qlonglong(result.proposals.size()), qlonglong(result.warnings.size()),
                    singleRunDigest(result).constData());
    }
    return 0;
}
