#include "app/ui/screens/compliance/compliance_evidence_output.h"

#include "app/services/reports/file_delivery_service.h"
#include "app/services/reports/pdf_report_service.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

// Named (not anonymous): the coroutine's frame holds it.
namespace evidenceoutput {

/// The files' bytes, built on a worker thread: a year's pack is tens of thousands of rows. A failure to
/// build them reaches the awaiting run through the future.
QFuture<QList<evidencerows::EncodedFile>> encodeOnWorker(QList<evidencerows::ExportItem> items)
{
    return QtConcurrent::run([items = std::move(items)] { return evidencerows::encodeItems(items); });
}

} // namespace evidenceoutput

ScreenAction::Report evidenceoutput::exportFailure(QString logText, QString lead)
{
    return {.logText = std::move(logText), .messagePrefix = std::move(lead), .refusalAlone = true};
}

QCoro::Task<std::optional<int>> evidenceoutput::encodeAndSave(QPointer<QWidget> context,
                                                              QList<evidencerows::ExportItem> items)
{
    QList<evidencerows::EncodedFile> files = co_await encodeOnWorker(std::move(items));
    if (!context)
        co_return std::nullopt;
    int saved = 0;
    for (evidencerows::EncodedFile &file : files) {
        if (file.bytes.isEmpty())
            continue;
        const QString name = file.fileName;
        const bool confirmed = co_await FileDeliveryService::shareBytesConfirmed(std::move(file.bytes), name, name);
        if (!context)
            co_return std::nullopt;
        if (confirmed)
            ++saved;
    }
    co_return saved;
}

PdfReportRequest evidenceoutput::tableReport(const QString &title, const QString &subtitlePrefix,
                                             const evidencerows::CsvTable &table, const QString &emptyMessage)
{
    PdfReportRequest request;
    request.title = title;
    const qsizetype count = table.rows.size();
    request.subtitle = subtitlePrefix + u" · "_s + QString::number(count) + (count == 1 ? u" row"_s : u" rows"_s);
    for (const QVariant &header : table.headers)
        request.headers.append(header.toString());
    PdfReportSection section;
    section.rows.reserve(count);
    for (const CsvRow &row : table.rows) {
        ReportRow cells;
        cells.reserve(row.size());
        for (const QVariant &cell : row)
            cells.append(cell.isValid() ? cell.toString() : QString());
        section.rows.append(std::move(cells));
    }
    request.sections = {std::move(section)};
    request.landscape = true;
    request.emptyMessage = emptyMessage;
    return request;
}

QCoro::Task<bool> evidenceoutput::print(QWidget *context, PdfReportRequest request, QString fileName,
                                        ScreenAction::Report report)
{
    return ScreenAction::printReport(
        context, std::move(request), std::move(fileName),
        [](PdfReportRequest r, QString name) { return PdfReportService::printReport(std::move(r), std::move(name)); },
        std::move(report));
}

QCoro::Task<bool> evidenceoutput::printBuilt(QWidget *context, screenprint::RequestBuilder build, QString fileName,
                                             ScreenAction::Report report)
{
    return screenprint::printBuiltReport(
        context, std::move(build), std::move(fileName),
        [](PdfReportRequest r, QString name) { return PdfReportService::printReport(std::move(r), std::move(name)); },
        std::move(report));
}
