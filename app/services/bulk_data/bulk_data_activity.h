// The one bulk-data action under way in the process (a workbook import or a bulk delete) and how the last
// one ended until a page has shown it: the Bulk Data page can be left while an import or a delete runs and
// shows the outcome on return.
#pragma once

#include "app/base/service_holder.h"
#include "app/models/workbook.h"
#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/workbook_import/excel_service.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class WorkbookImportBackend;

/// How an action of the Bulk Data page ended.
struct BulkDataOutcome
{
    enum class Action { workbookImport, staffImport, clientsImport, staffDelete, clientsDelete };
    Action action = Action::workbookImport;
    /// The imports: a sheet import has one count, under its sheet's label.
    std::optional<WorkbookImportResult> imported;
    std::optional<BulkDeleteRun> deleted;
    /// The action stopped: the user-facing reason.
    std::optional<QString> failure;
};

class BulkDataActivity final : public QObject
{
    Q_OBJECT
public:
    BulkDataActivity();
    ~BulkDataActivity() override;

    static BulkDataActivity &instance();
    static ServiceHolder<BulkDataActivity> &holder();

    /// An action is under way; the others are refused until it has ended.
    bool busy() const { return m_busy; }
    /// Rows or records done of all, when the running action has told.
    std::optional<std::pair<int, int>> progress() const { return m_progress; }

    /// Each starts unless an action is under way (then answers false and starts nothing).
    /// `action` is one of the three imports: the whole workbook, its Staff sheet or its Clients sheet.
    bool startImport(BulkDataOutcome::Action action, Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend);
    bool startDelete(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend);

    bool hasOutcome() const { return m_outcome.has_value(); }
    /// The outcome not yet shown, handed over once.
    std::optional<BulkDataOutcome> takeOutcome();

Q_SIGNALS:
    void busyChanged(bool busy);
    void progressed(int done, int total);
    /// An outcome waits to be taken.
    void outcomeReady();

private:
    void begin();
    void end(BulkDataOutcome outcome);

    bool m_busy = false;
    std::optional<std::pair<int, int>> m_progress;
    std::optional<BulkDataOutcome> m_outcome;
};
