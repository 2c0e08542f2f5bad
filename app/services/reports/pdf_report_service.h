// Every printed register goes through here: the organisation logo is fetched, the report is laid out
// on a worker thread and the finished bytes are handed to the printer.
#pragma once

#include "app/models/organization_model.h"
#include "app/services/core/reports/report_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// What a caller prints. `emptyMessage` is the body of a report without rows.
struct PdfReportRequest
{
    QString title;
    QString subtitle;
    QStringList headers;
    QList<PdfReportSection> sections;
    std::optional<OrganizationModel> organization;
    bool landscape = false;
    QString emptyMessage = defaultReportEmptyMessage();
    std::optional<double> firstColumnWidth; ///< points; column 0 then has exactly this width
    std::optional<QDateTime> generatedAt;   ///< the footer stamp; now when none
};

/// Stateless: nothing is kept between reports. Call from the window's thread.
class PdfReportService
{
public:
    /// Builds the report and opens the print preview for it under `fileName`. Failures propagate.
    static QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
    /// The document bytes, laid out on a worker thread (one per report).
    static QCoro::Task<QByteArray> buildBytes(PdfReportRequest request);
    /// Hands the bytes to the printer unchanged; nothing at all for empty bytes.
    static QCoro::Task<void> printBytes(QByteArray bytes, QString documentName);

    /// The organisation's logo, or none; never fails. Only https, or http to this machine, is fetched;
    /// a body over 5 MB, an answer other than 200, an empty body, bytes that are no image, or no answer
    /// within the time-out all give none (with a debug line).
    static QCoro::Task<std::optional<QByteArray>> fetchOrgLogoBytes(std::optional<QString> url);

    /// The logo time-out (6 s unless a test shortens it).
    static void setLogoTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds logoTimeout();
    static constexpr qint64 maxLogoBytes = 5 * 1024 * 1024;
};
