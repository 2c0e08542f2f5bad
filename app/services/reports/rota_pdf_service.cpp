/*
 * Turns a RotaPrintInput into PDF bytes, as the weekly grid or the staff allocation list. Both
 * take the same path: return early when there are no days, build a PdfReportRequest on a pool
 * thread, then await PdfReportService::buildBytes for the logo and the layout. That early return
 * is what lets the request builders read the first and last day unchecked. Only the grid goes on
 * to the printer here; the list ends as bytes.
 */
#include "app/services/reports/rota_pdf_service.h"

#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/reports/rota_report_rows.h"
#include "app/services/reports/pdf_report_service.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QString RotaPdfService::gridDocumentName(const QList<QDate> &days)
{
    // Uses the first element, not the earliest date, so the order of the list decides the name.
    return days.isEmpty() ? QString() : u"Rota_"_s + days.front().toString(u"yyyyMMdd"_s) + u".pdf"_s;
}

// Named (not anonymous): the prints' coroutine frames hold what rotaRequestOnWorker returns.
namespace rotaprint {

/// The grid's request, its rows built from `input` (copied, so the window's thread goes on meanwhile).
PdfReportRequest rotaGridRequest(const RotaPrintInput &input)
{
    PdfReportRequest request;
    request.title = input.draft ? u"Weekly Care Rota — DRAFT"_s : u"Weekly Care Rota"_s;
    // Needs at least one day: front() and back() on an empty list are undefined.
    request.subtitle = reportfmt::formatDateRangeLabel(input.days.front(), input.days.back());
    if (input.draft)
        request.subtitle += u" · Draft, not published: staff do not see these shifts"_s;
    // Headers and sections get the same days and shift patterns; different lists could leave cells
    // under the wrong heading.
    request.headers = rotareport::buildRotaGridHeaders(input.days, input.shiftPatterns);
    request.sections =
        rotareport::buildRotaGridSections(input.assignments, input.clients, input.days, input.shiftPatterns);
    request.organization = input.organization;
    request.landscape = true;
    request.firstColumnWidth = 100;
    return request;
}

PdfReportRequest rotaListRequest(const RotaPrintInput &input)
{
    PdfReportRequest request;
    request.title = u"Staff Allocation Report"_s;
    request.subtitle = reportfmt::formatDateRangeLabel(input.days.front(), input.days.back());
    // The order of these five headings has to match the order of the cells from buildRotaListRows.
    request.headers = {u"Date"_s, u"Client"_s, u"Shift"_s, u"Type"_s, u"Staff"_s};
    request.sections = {
        PdfReportSection{u"All Shifts"_s, rotareport::buildRotaListRows(input.assignments, input.clients, input.days,
                                                                        input.shiftPatterns)}};
    request.organization = input.organization;
    request.landscape = true;
    request.emptyMessage = u"No assignments found for this range."_s;
    return request;
}

/// A four-week rota of a large provider has tens of thousands of cells: they are built on a worker.
QFuture<PdfReportRequest> rotaRequestOnWorker(RotaPrintInput input, PdfReportRequest (*build)(const RotaPrintInput &))
{
    // The worker owns the moved input, and `build` is a plain function pointer, so nothing here
    // refers to the caller's frame.
    return QtConcurrent::run([input = std::move(input), build] { return build(input); });
}

} // namespace rotaprint

QCoro::Task<QByteArray> RotaPdfService::generateRotaPdfBytes(RotaPrintInput input)
{
    // Has to come before the worker starts, since rotaGridRequest does not check for an empty
    // list.
    if (input.days.isEmpty())
        co_return QByteArray();
    PdfReportRequest request = co_await rotaprint::rotaRequestOnWorker(std::move(input), &rotaprint::rotaGridRequest);
    co_return co_await PdfReportService::buildBytes(std::move(request));
}

QCoro::Task<QByteArray> RotaPdfService::generateListPdfBytes(RotaPrintInput input)
{
    if (input.days.isEmpty())
        co_return QByteArray();
    PdfReportRequest request = co_await rotaprint::rotaRequestOnWorker(std::move(input), &rotaprint::rotaListRequest);
    co_return co_await PdfReportService::buildBytes(std::move(request));
}

QCoro::Task<void> RotaPdfService::generateRotaPdf(RotaPrintInput input)
{
    if (input.days.isEmpty())
        co_return;
    // Taken before the input is moved away on the next line; afterwards its days can no longer be
    // relied on.
    const QString name = gridDocumentName(input.days);
    QByteArray bytes = co_await generateRotaPdfBytes(std::move(input));
    co_await PdfReportService::printBytes(std::move(bytes), name);
}
