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

/// Builds each file's bytes on a worker thread, then saves the files that have rows one after another.
/// Gives the number the user confirmed; none when `context` went away meanwhile. A file that could not
/// be built throws.
QCoro::Task<std::optional<int>> encodeAndSave(QPointer<QWidget> context, QList<evidencerows::ExportItem> items);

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
