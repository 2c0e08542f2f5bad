// The bulk upload template: a workbook that explains itself (README, Column Guide, the Skills for Care
// codes) and carries the four importable sheets with the headers the import looks for and sample rows.
// The headers and the guide's rows come from the one column table (workbook_columns.h).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One cell of the template: a text, a number, or no cell at all (an empty text is written as no cell;
/// the import reads both as absent).
struct TemplateCell
{
    enum class Kind { none, text, number };
    Kind kind = Kind::none;
    QString text;
    double number = 0;

    static TemplateCell of(const QString &text);
    static TemplateCell of(double number);
    bool operator==(const TemplateCell &) const = default;
};

struct TemplateSheet
{
    QString name;
    QList<QList<TemplateCell>> rows; ///< the header first; each row's cells by column

    /// The texts of one row (numbers as written by ExcelService::_trimNum, no cell as "").
    QStringList rowTexts(int row) const;
};

struct BulkUploadTemplateWorkbook
{
    QList<TemplateSheet> sheets;

    QStringList sheetNames() const;
    /// The sheet of that name, or null.
    const TemplateSheet *sheet(const QString &name) const;
};

/// How a request for the template ended: whether it was written and handed over, and what it lacks
/// because something could not be read (with the error), in a sentence for the user; empty when whole.
struct BulkUploadTemplateResult
{
    bool delivered = false;
    QString missing;
};
