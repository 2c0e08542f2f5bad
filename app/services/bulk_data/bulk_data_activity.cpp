/*
 * Lets one import or delete job run at a time and keeps its outcome until somebody takes it. Each
 * start function refuses while busy, calls begin(), starts a job and connects to its signals; the
 * job's finished or failed signal leads to end(), which stores the outcome and frees the activity.
 * Progress is both remembered and signalled, so a page opened midway can read the latest counts.
 * The state is unguarded and relies on being used from one thread.
 */
#include "app/services/bulk_data/bulk_data_activity.h"

#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_import_job.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// At most one of the three optionals is filled by the callers, so a reader can tell from which one
// is set how the action ended.
BulkDataOutcome outcomeOf(BulkDataOutcome::Action action, std::optional<WorkbookImportResult> imported,
                          std::optional<BulkDeleteRun> deleted, std::optional<QString> failure)
{
    BulkDataOutcome outcome;
    outcome.action = action;
    outcome.imported = std::move(imported);
    outcome.deleted = std::move(deleted);
    outcome.failure = std::move(failure);
    return outcome;
}

} // namespace

BulkDataActivity::BulkDataActivity() = default;
BulkDataActivity::~BulkDataActivity() = default;

ServiceHolder<BulkDataActivity> &BulkDataActivity::holder()
{
    static ServiceHolder<BulkDataActivity> h(AppServices::Tier::services,
                                             [] { return std::make_unique<BulkDataActivity>(); });
    return h;
}

BulkDataActivity &BulkDataActivity::instance()
{
    return holder().instance();
}

void BulkDataActivity::begin()
{
    m_busy = true;
    // No counts are known until the job's first report. An earlier outcome nobody has taken is
    // left alone here and replaced only in end().
    m_progress.reset();
    Q_EMIT busyChanged(true);
}

void BulkDataActivity::end(BulkDataOutcome outcome)
{
    // Stored before the busy signal, so a slot reacting to busyChanged(false) already finds the
    // outcome and may start the next action.
    m_outcome = std::move(outcome);
    m_busy = false;
    m_progress.reset();
    Q_EMIT busyChanged(false);
    Q_EMIT outcomeReady();
}

std::optional<BulkDataOutcome> BulkDataActivity::takeOutcome()
{
    std::optional<BulkDataOutcome> out = std::move(m_outcome);
    // Moving from an optional leaves it engaged, so without this reset hasOutcome() would stay
    // true and the outcome could be taken twice.
    m_outcome.reset();
    return out;
}

bool BulkDataActivity::startImport(BulkDataOutcome::Action action, Workbook workbook,
                                   std::shared_ptr<WorkbookImportBackend> backend)
{
    if (m_busy)
        return false;
    begin();
    // Only the staff and clients imports narrow the scope; any other action value reads the whole
    // workbook.
    const WorkbookImportScope scope = action == BulkDataOutcome::Action::staffImport ? WorkbookImportScope::staffOnly
                                      : action == BulkDataOutcome::Action::clientsImport
                                          ? WorkbookImportScope::clientsOnly
                                          : WorkbookImportScope::wholeWorkbook;
    WorkbookImportJob *job = WorkbookImportJob::start(std::move(workbook), std::move(backend), scope);
    // The job is not kept in a member: its signals are the only link back, and naming this object
    // as the context ends the connections when it is destroyed.
    connect(job, &WorkbookImportJob::progressed, this, [this](int done, int total) {
        m_progress = std::pair{done, total};
        Q_EMIT progressed(done, total);
    });
    connect(job, &WorkbookImportJob::finished, this, [this, action](const WorkbookImportResult &result) {
        end(outcomeOf(action, result, std::nullopt, std::nullopt));
    });
    connect(job, &WorkbookImportJob::failed, this,
            [this, action](const QString &message) { end(outcomeOf(action, std::nullopt, std::nullopt, message)); });
    return true;
}

bool BulkDataActivity::startDelete(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend)
{
    if (m_busy)
        return false;
    begin();
    const BulkDataOutcome::Action action =
        kind == BulkDeleteKind::staff ? BulkDataOutcome::Action::staffDelete : BulkDataOutcome::Action::clientsDelete;
    // The job begins its work on a later turn of the event loop, so the connections below are in
    // place before its first signal.
    BulkDeleteJob *job = BulkDeleteJob::start(kind, std::move(backend));
    connect(job, &BulkDeleteJob::progressed, this, [this](int done, int total) {
        m_progress = std::pair{done, total};
        Q_EMIT progressed(done, total);
    });
    connect(job, &BulkDeleteJob::finished, this,
            [this, action](const BulkDeleteRun &run) { end(outcomeOf(action, std::nullopt, run, std::nullopt)); });
    connect(job, &BulkDeleteJob::failed, this,
            [this, action](const QString &message) { end(outcomeOf(action, std::nullopt, std::nullopt, message)); });
    return true;
}
