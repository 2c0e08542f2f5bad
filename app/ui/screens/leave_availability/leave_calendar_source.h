// Where the team leave calendar reads: the staff of the document store, the identity bridge and the
// pending and approved leave requests of the rota server; replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QList>

namespace QCoro {
template<typename T>
class Task;
}
class EmployeeModel;
class OrganizationModel;
class QString;
struct PdfReportRequest;
struct TimeOffRequestModel;

class LeaveCalendarSource
{
public:
    virtual ~LeaveCalendarSource() = default;

    virtual QCoro::Task<QList<EmployeeModel>> fetchEmployees() = 0;
    virtual QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> staff) = 0;
    /// Every pending and approved request, staff ids as document-store ids.
    virtual QCoro::Task<QList<TimeOffRequestModel>> getOpenAndApprovedLeave() = 0;
    /// The organisation document, for a printed report's header.
    virtual QCoro::Task<OrganizationModel> fetchOrganization() = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static LeaveCalendarSource &instance();
    static ServiceHolder<LeaveCalendarSource> &holder();
};
