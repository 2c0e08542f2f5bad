/*
 * Runs an indexed asynchronous job with a limited number in flight. boundedFanOut starts the
 * workers, which draw indexes from one shared FanOutQueue, then awaits them all and rethrows the
 * first failure. The queue has no lock, so the jobs have to resume on one thread.
 */
#include "app/services/rota_api/bounded_fan_out.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace bounded_fan_out_detail {

struct FanOutQueue
{
    qsizetype next = 0;
    qsizetype count = 0;
    FanOutJob job;
    FanOutStop stop = FanOutStop::never;
    std::exception_ptr failure;
};

QCoro::Task<void> fanOutWorker(std::shared_ptr<FanOutQueue> queue)
{
    while (queue->next < queue->count && !(queue->failure && queue->stop == FanOutStop::onFirstFailure)) {
        // Claimed before the await, so a worker that resumes meanwhile gets a different index.
        const qsizetype i = queue->next++;
        try {
            co_await queue->job(i);
        } catch (...) {
            if (!queue->failure)
                queue->failure = std::current_exception();
        }
    }
}

} // namespace bounded_fan_out_detail

QCoro::Task<void> boundedFanOut(qsizetype count, int cap, FanOutJob job, FanOutStop stop)
{
    using namespace bounded_fan_out_detail;
    auto queue = std::make_shared<FanOutQueue>();
    queue->count = count;
    queue->job = std::move(job);
    queue->stop = stop;
    std::vector<QCoro::Task<void>> workers;
    // With count 3, a cap of 6 gives 3 workers and a cap of 0 gives 1; count 0 gives none.
    const qsizetype width = std::min<qsizetype>(std::max(1, cap), count);
    for (qsizetype w = 0; w < width; ++w)
        workers.push_back(fanOutWorker(queue));
    // fanOutWorker catches what its job throws, so this loop reaches each worker even after a
    // failure.
    for (auto &w : workers)
        co_await w;
    if (queue->failure)
        std::rethrow_exception(queue->failure);
}
