// CSV exports: build the text, encode it for spreadsheet programs, share the file.
#pragma once

#include "app/services/core/reports/csv_text.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

class CsvExportService
{
public:
    /// False, touching nothing, when `rows` is empty; otherwise the file is built and shared. Failures of
    /// the write or the share step propagate.
    static QCoro::Task<bool> exportAndShare(QString fileName, CsvRow headings, QList<CsvRow> rows,
                                            std::optional<QString> subject = std::nullopt);
    /// Shares bytes that already are a finished file, unchanged.
    static QCoro::Task<void> shareRawFile(QByteArray bytes, QString fileName, QString subject);
};
