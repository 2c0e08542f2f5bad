#include "app/services/reports/csv_export_service.h"

#include "app/services/reports/file_delivery_service.h"

#include <qcoro/qcorotask.h>

QCoro::Task<bool> CsvExportService::exportAndShare(QString fileName, CsvRow headings, QList<CsvRow> rows,
                                                   std::optional<QString> subject)
{
    if (rows.isEmpty())
        co_return false;
    QByteArray bytes = csvtext::buildCsvFile(headings, rows);
    co_await FileDeliveryService::shareBytes(std::move(bytes), fileName, subject);
    co_return true;
}

QCoro::Task<void> CsvExportService::shareRawFile(QByteArray bytes, QString fileName, QString subject)
{
    co_await FileDeliveryService::shareBytes(std::move(bytes), std::move(fileName), std::move(subject));
}
