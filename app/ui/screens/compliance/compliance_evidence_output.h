// The one way the compliance evidence cards and the evidence page hand evidence over: CSV files built off
// the window's thread and saved one after another (a file counts only when its save was confirmed), and
// printed reports with the organisation's letterhead through ScreenAction, failures worded alike.
#pragma once

#include "app/services/core/reports/evidence_register_rows.h"
#include "app/ui/widgets/built_report_print.h"
#include "app/ui/widgets/screen_action.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}

namespace evidenceoutput {

/// An export's failure report: a refused request's own words alone, anything else behind `lead`
/// ("Could not export the inspection pack — "); logged as `logText`.
ScreenAction::Report exportFailure(QString logText, QString lead);

/// Makes a pack's files from what it captured (copies of the records, never a widget). Runs on a worker.
using ItemsBuilder = std::function<QList<evidencerows::ExportItem>()>;

/// What an export of several files came to: the files made, those of them with rows, and those the user
/// confirmed saving.
struct SavedFiles
{
    qsizetype listed = 0;
    qsizetype withRows = 0;
    int saved = 0;
};

/// Makes the files' tables and bytes with `build` on a worker thread (a year's pack is tens of thousands
/// of rows), then saves the files that have rows one after another, each written to disk on a worker too.
/// None when `context` went away meanwhile. A file that could not be built or written throws.
QCoro::Task<std::optional<SavedFiles>> buildAndSave(QPointer<QWidget> context, ItemsBuilder build);

/// A landscape register printed from a CSV table: its headings and cells as they stand, the subtitle
/// `subtitlePrefix` + " · " + the row count ("· 1 row", "· 0 rows").
PdfReportRequest tableReport(const QString &title, const QString &subtitlePrefix, const evidencerows::CsvTable &table,
                             const QString &emptyMessage);

/// Prints `request` as `fileName` with the organisation's letterhead (ScreenAction::printReport on the
/// shared PDF service); answers whether it printed.
QCoro::Task<bool> print(QWidget *context, PdfReportRequest request, QString fileName, ScreenAction::Report report);
/// As print, the report made by `build` on a worker first (a year's ledger is tens of thousands of rows).
QCoro::Task<bool> printBuilt(QWidget *context, screenprint::RequestBuilder build, QString fileName,
                             ScreenAction::Report report);

} // namespace evidenceoutput
