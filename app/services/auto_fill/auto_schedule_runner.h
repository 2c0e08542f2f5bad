// Runs the automatic scheduler on a worker thread over a snapshot of its inputs, so that the window stays
// responsive during a large Auto-Fill or the re-solve of a live rota's conflicted slots, with progress and
// cancellation.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

/// One scheduler run at a time. Signals arrive on the thread that owns the runner.
class AutoScheduleRunner : public QObject
{
    Q_OBJECT

public:
    explicit AutoScheduleRunner(QObject *parent = nullptr);
    /// Cancels a run still going and waits for it to stop.
    ~AutoScheduleRunner() override;

    /// Starts a run over a copy of `inputs` (the worker word is read here when none is given). A run already
    /// going is cancelled and its answer dropped.
    void start(AutoScheduler::Inputs inputs);
    /// Starts a re-solve of `slotIds` only (AutoScheduler::regenerateSlots), the same way.
    void startRegeneration(AutoScheduler::Inputs inputs, QStringList slotIds);
    /// Asks the run to stop at the next slot; `cancelled` follows.
    void cancel();
    /// A run has started and its answer (finished or cancelled) is not delivered yet. The worker may be done
    /// already: the answer still comes, on the owner's thread.
    bool isRunning() const;

Q_SIGNALS:
    void progressChanged(int percent);
    void finished(const ScheduleResult &result);
    void cancelled();
    /// After finished or cancelled: the run is over either way.
    void ended();

private:
    using Solve =
        std::function<std::optional<ScheduleResult>(const AutoScheduler::Inputs &, const AutoScheduler::RunControl &)>;
    void launch(AutoScheduler::Inputs inputs, Solve solve);
    void onFinished();

    std::unique_ptr<QFutureWatcher<ScheduleResult>> m_watcher;
    /// Replaced runs still winding down on the pool: waited for before the runner goes, so no run
    /// outlives what it reads (process-wide tables included).
    QList<QFuture<ScheduleResult>> m_replaced;
    bool m_answerPending = false;
};
