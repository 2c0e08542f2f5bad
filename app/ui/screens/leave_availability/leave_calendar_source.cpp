/*
 * Serves the team leave calendar by passing each call straight to the rota leave API or the PDF
 * report service and handing back their task without awaiting it. The class holds no state of its
 * own; callers reach it through instance(), which asks the holder each time.
 */
#include "app/ui/screens/leave_availability/leave_calendar_source.h"

#include "app/models/staff_request_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_leave.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesLeaveCalendarSource final : public LeaveCalendarSource
{
public:
    QCoro::Task<QList<TimeOffRequestModel>> getOpenAndApprovedLeave() override
    {
        RotaApiLeave::RequestFilter filter;
        filter.statuses = {u"pending"_s, u"approved"_s};
        return RotaApiLeave::instance().getTimeOffRequests(std::move(filter));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<LeaveCalendarSource> &LeaveCalendarSource::holder()
{
    // Made when holder() is first called, so it does not depend on the order in which other
    // statics are built.
    static ServiceHolder<LeaveCalendarSource> h(AppServices::Tier::screens,
                                                [] { return std::make_unique<ServicesLeaveCalendarSource>(); });
    return h;
}

LeaveCalendarSource &LeaveCalendarSource::instance()
{
    return holder().instance();
}
