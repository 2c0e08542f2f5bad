/*
 * Both kinds of run meet in launch(), which hands the inputs and a solver function to a private
 * thread pool and follows the run through a future watcher. Progress and cancellation pass through
 * the run's promise. A new launch silences and cancels the run before it but keeps its future, so
 * that the destructor can wait for it.
 */
#include "app/services/auto_fill/auto_schedule_runner.h"

#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"

#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

AutoScheduleRunner::AutoScheduleRunner(QObject *parent) : QObject(parent) {}

AutoScheduleRunner::~AutoScheduleRunner()
{
    // Disconnecting comes first, so no answer is delivered to a half-destroyed runner; the wait
    // then blocks until the worker has noticed the cancellation.
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->cancel();
        m_watcher->waitForFinished();
    }
    for (QFuture<ScheduleResult> &run : m_replaced)
        run.waitForFinished();
}

namespace {

/// Auto-Fill's own threads: a run never waits in the shared pool behind PIN hashing, report rendering or
/// image decoding. Two, so a replaced run still ending beside its successor does not hold it up.
QThreadPool &autoFillPool()
{
    static QThreadPool pool;
    // A static initialiser runs once, so the pool gets its size before its first use and is not
    // resized later.
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace

void AutoScheduleRunner::start(AutoScheduler::Inputs inputs)
{
    launch(std::move(inputs), [](const AutoScheduler::Inputs &snapshot, const AutoScheduler::RunControl &control) {
        return AutoScheduler::generateSchedule(snapshot, control);
    });
}

void AutoScheduleRunner::startRegeneration(AutoScheduler::Inputs inputs, QStringList slotIds)
{
    launch(std::move(inputs), [slotIds = std::move(slotIds)](const AutoScheduler::Inputs &snapshot,
                                                             const AutoScheduler::RunControl &control) {
        return AutoScheduler::regenerateSlots(snapshot, slotIds, control);
    });
}

void AutoScheduleRunner::launch(AutoScheduler::Inputs inputs, Solve solve)
{
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->cancel();
        m_replaced.append(m_watcher->future());
    }
    // Dropping the ended runs at each launch keeps the list from growing with every restart.
    m_replaced.removeIf([](const QFuture<ScheduleResult> &run) { return run.isFinished(); });
    // Read here, on the caller's thread, so that the worker finds the word already in its
    // snapshot.
    if (!inputs.workerWord)
        inputs.workerWord = SectorVocabulary::instance().worker().value();

    m_watcher = std::make_unique<QFutureWatcher<ScheduleResult>>();
    m_answerPending = true;
    connect(m_watcher.get(), &QFutureWatcherBase::progressValueChanged, this, &AutoScheduleRunner::progressChanged);
    connect(m_watcher.get(), &QFutureWatcherBase::finished, this, &AutoScheduleRunner::onFinished);
    // The future is set after the connections, so that even a very short run has its signals
    // delivered.
    m_watcher->setFuture(QtConcurrent::run(
        &autoFillPool(),
        [](QPromise<ScheduleResult> &promise, const AutoScheduler::Inputs &snapshot, const Solve &run) {
            promise.setProgressRange(0, 100);
            // Starting at -1 lets 0 percent be reported. After that only a changed whole percent
            // goes out: 0.121 and 0.128 both give 12, so the second is not sent.
            int shown = -1;
            AutoScheduler::RunControl control;
            control.cancelRequested = [&promise] { return promise.isCanceled(); };
            control.progress = [&promise, &shown](double fraction) {
                const int percent = int(fraction * 100);
                if (percent != shown) {
                    shown = percent;
                    promise.setProgressValue(percent);
                }
            };
            // A solver that gives nothing adds no result, which onFinished() reports as cancelled.
            if (std::optional<ScheduleResult> result = run(snapshot, control))
                promise.addResult(*std::move(result));
        },
        std::move(inputs), std::move(solve)));
}

void AutoScheduleRunner::cancel()
{
    if (m_watcher)
        m_watcher->cancel();
}

bool AutoScheduleRunner::isRunning() const
{
    return m_answerPending;
}

void AutoScheduleRunner::onFinished()
{
    const QFuture<ScheduleResult> future = m_watcher->future();
    // Cleared before the signals, so a slot that asks isRunning() is told false. A run cancelled
    // after it had computed its result still counts as cancelled.
    m_answerPending = false;
    if (future.isCanceled() || future.resultCount() == 0)
        Q_EMIT cancelled();
    else
        Q_EMIT finished(future.result());
    Q_EMIT ended();
}
