// The outcome of a bulk delete: what went, what was kept and what was already gone, one row per record.
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

struct BulkDeleteResult;
namespace QCoro {
template<typename T>
class Task;
}

/// Given a record id, the name to show for it, or none.
using BulkDeleteNameLookup = std::function<std::optional<QString>(const QString &id)>;
/// Record id -> why the server's delete could not be carried out in this app (shown on the record's line).
using BulkDeleteLocalFailures = QHash<QString, QString>;

/// The bold summary line: "3 deleted · 1 kept · 2 already gone" (kept and already gone only when above 0).
QString bulkDeleteSummary(const BulkDeleteResult &result);

class BulkDeleteResultDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BulkDeleteResultDialog)

public:
    BulkDeleteResultDialog(const QString &title, const BulkDeleteResult &result, const QString &blockedExplanation,
                           const BulkDeleteNameLookup &nameLookup, QWidget *parent = nullptr,
                           const BulkDeleteLocalFailures &localFailures = {});
};

/// Opens the dialog over `parent`'s window and completes when it closes. The dialog deletes itself.
QCoro::Task<void> showBulkDeleteResultDialog(QWidget *parent, QString title, BulkDeleteResult result,
                                             QString blockedExplanation, BulkDeleteNameLookup nameLookup = {},
                                             BulkDeleteLocalFailures localFailures = {});
