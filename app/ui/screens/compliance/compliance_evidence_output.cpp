/*
 * Turns compliance evidence into files the user saves or reports that get printed. An export runs
 * its builder on a worker, then comes back to the awaiting coroutine, which offers the files one
 * at a time and counts the outcomes. A print goes from a table or a builder to the shared PDF
 * service, with ScreenAction or screenprint running it and reporting failures. Nothing is kept
 * between calls, so whatever a run needs travels in its arguments.
 */
#include "app/ui/screens/compliance/compliance_evidence_output.h"

#include "app/services/reports/file_delivery_service.h"
#include "app/services/reports/pdf_report_service.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

// Named (not anonymous): the coroutine's frame holds it.
namespace evidenceoutput {

/// The files' tables and bytes, made on a worker thread. A failure to make them reaches the awaiting
/// run through the future.
QFuture<QList<evidencerows::EncodedFile>> filesOnWorker(ItemsBuilder build)
{
    // The builder is moved into the closure, so the worker owns what it captured and reads nothing
    // of the caller's.
    return QtConcurrent::run([build = std::move(build)] { return evidencerows::encodeItems(build()); });
}

} // namespace evidenceoutput

ScreenAction::Report evidenceoutput::exportFailure(QString logText, QString lead)
{
    return {.logText = std::move(logText), .messagePrefix = std::move(lead), .refusalAlone = true};
}

QCoro::Task<std::optional<evidenceoutput::SavedFiles>> evidenceoutput::buildAndSave(QPointer<QWidget> context,
                                                                                    ItemsBuilder build)
{
    QList<evidencerows::EncodedFile> files = co_await filesOnWorker(std::move(build));
    // The window may have closed during the wait, and every later step needs it, so the context is
    // tested after each co_await.
    if (!context)
        co_return std::nullopt;
    SavedFiles outcome;
    outcome.listed = files.size();
    for (evidencerows::EncodedFile &file : files) {
        // A file without bytes counts as listed but is not offered for saving. With four files,
        // one of them empty and one save declined, the outcome is listed 4, withRows 3, saved 2.
        if (file.bytes.isEmpty())
            continue;
        ++outcome.withRows;
        const QString name = file.fileName;
        const bool confirmed = co_await FileDeliveryService::shareBytesConfirmed(std::move(file.bytes), name, name);
        if (!context)
            co_return std::nullopt;
        if (confirmed)
            ++outcome.saved;
    }
    co_return outcome;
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
        // An invalid cell becomes an empty string instead of being skipped, so later cells stay
        // under their own headings.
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
