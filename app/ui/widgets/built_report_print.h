// A print whose whole report (title, rows, everything but the letterhead) is made on a worker thread from
// copies of the records a screen holds: a large register's rows, tens of thousands of them, would
// otherwise hold the window while they are made. What the screen shows meanwhile does not change what
// prints.
//
//     const QList<ComplianceRecordModel> records = m_records; // copies, never the screen
//     co_await screenprint::printBuiltReport(this, [records] { return recordsReport(records); }, fileName,
//                                            ScreenAction::printerOf(m_source), report, m_print);
#pragma once

#include "app/ui/widgets/screen_action.h"

#include <QFuture>

#include <functional>

struct PdfReportRequest;

namespace screenprint {

/// Makes the report from what it captured (copies, never a screen or a widget). Runs on a worker.
using RequestBuilder = std::function<PdfReportRequest()>;

/// The report made by `build` on a worker thread.
QFuture<PdfReportRequest> reportOnWorker(RequestBuilder build);

/// As ScreenAction::printReport, the report made by `build` on a worker first: then the organisation
/// (the letterhead) is read and the report printed as `fileName` with `print`, unless `context` went
/// away meanwhile; `busyButton` and failures as for ScreenAction::run.
QCoro::Task<bool> printBuiltReport(QWidget *context, RequestBuilder build, QString fileName,
                                   ScreenAction::Printer print, ScreenAction::Report report,
                                   QObject *busyButton = nullptr);

} // namespace screenprint
