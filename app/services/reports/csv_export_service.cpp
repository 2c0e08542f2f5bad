#include "app/services/reports/csv_export_service.h"

#include "app/services/reports/file_delivery_service.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// Named (not anonymous): the export's coroutine frame holds what this returns.
namespace csvexport {

/// A large export (a year of shifts) takes a second or more to write out: the file is built on a worker
/// from the rows handed over.
QFuture<QByteArray> fileOnWorker(CsvRow headings, QList<CsvRow> rows)
{
    return QtConcurrent::run(
        [headings = std::move(headings), rows = std::move(rows)] { return csvtext::buildCsvFile(headings, rows); });
}

} // namespace csvexport

QCoro::Task<bool> CsvExportService::exportAndShare(QString fileName, CsvRow headings, QList<CsvRow> rows,
                                                   std::optional<QString> subject)
{
    if (rows.isEmpty())
        co_return false;
    QByteArray bytes = co_await csvexport::fileOnWorker(std::move(headings), std::move(rows));
    co_await FileDeliveryService::shareBytes(std::move(bytes), fileName, subject);
    co_return true;
}

QCoro::Task<void> CsvExportService::shareRawFile(QByteArray bytes, QString fileName, QString subject)
{
    co_await FileDeliveryService::shareBytes(std::move(bytes), std::move(fileName), std::move(subject));
}
