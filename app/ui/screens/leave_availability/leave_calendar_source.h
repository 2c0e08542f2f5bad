// Where the team leave calendar reads what is its own: the pending and approved leave requests of the
// rota server and the printed report; replaceable by tests. Staff, the organisation and the identity
// bridge come from the OrgDirectory.
#pragma once

#include "app/base/service_holder.h"

#include <QList>

namespace QCoro {
template<typename T>
class Task;
}
class QString;
struct PdfReportRequest;
struct TimeOffRequestModel;

class LeaveCalendarSource
{
public:
    virtual ~LeaveCalendarSource() = default;

    /// Every pending and approved request, staff ids as document-store ids.
    virtual QCoro::Task<QList<TimeOffRequestModel>> getOpenAndApprovedLeave() = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static LeaveCalendarSource &instance();
    static ServiceHolder<LeaveCalendarSource> &holder();
};
