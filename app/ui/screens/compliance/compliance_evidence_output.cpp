#include "app/ui/screens/compliance/compliance_evidence_output.h"

#include "app/services/logger_service.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Named (not anonymous): the coroutines' frames hold these.
namespace evidenceoutput {

/// The files' bytes, built on a worker thread: a year's pack is tens of thousands of rows.
struct EncodedEvidence
{
    QList<evidencerows::EncodedFile> files;
    QString error;
};

QFuture<EncodedEvidence> encodeOnWorker(QList<evidencerows::ExportItem> items)
{
    return QtConcurrent::run([items = std::move(items)] {
        try {
            return EncodedEvidence{evidencerows::encodeItems(items), {}};
        } catch (const std::exception &e) {
            return EncodedEvidence{{}, QString::fromUtf8(e.what())};
        } catch (...) {
            return EncodedEvidence{{}, u"The files could not be built"_s};
        }
    });
}

} // namespace evidenceoutput

QString evidenceoutput::detailText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RotaApiException &e) {
        return e.displayDetail().isEmpty() ? u"Unknown error"_s : e.displayDetail();
    } catch (const std::exception &e) {
        return rotaApiFailureText(e);
    } catch (...) {
        return LoggerService::describeForUser(error);
    }
}

ScreenAction::Report evidenceoutput::exportFailure(QString logText, QString lead)
{
    return {.logText = std::move(logText),
            .messagePrefix = QString(),
            .describe = [lead = std::move(lead)](const std::exception_ptr &error) -> QString {
                try {
                    std::rethrow_exception(error);
                } catch (const RotaApiException &) {
                    return detailText(error);
                } catch (...) {
                    return lead + detailText(error);
                }
            }};
}

QCoro::Task<std::optional<int>> evidenceoutput::encodeAndSave(QPointer<QWidget> context,
                                                              QList<evidencerows::ExportItem> items)
{
    EncodedEvidence encoded = co_await encodeOnWorker(std::move(items));
    if (!context)
        co_return std::nullopt;
    if (!encoded.error.isEmpty())
        throw std::runtime_error(encoded.error.toStdString());
    int saved = 0;
    for (evidencerows::EncodedFile &file : encoded.files) {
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
