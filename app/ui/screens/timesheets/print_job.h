// The print a time-and-attendance screen hands to ScreenAction: its report, laid out with the
// organisation's header read when the print runs, through the screen's own source.
#pragma once

#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"

#include <qcoro/qcorotask.h>

#include <functional>

template<typename Source>
std::function<QCoro::Task<void>()> printJobWithHeader(Source *source, PdfReportRequest request, QString fileName)
{
    return [source, request = std::move(request), fileName = std::move(fileName)]() -> QCoro::Task<void> {
        PdfReportRequest withHeader = request;
        withHeader.organization = co_await OrgDirectory::instance().fetchOrganization();
        co_await source->printReport(std::move(withHeader), fileName);
    };
}
