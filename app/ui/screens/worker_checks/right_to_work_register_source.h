// Where the right-to-work register reads the server's current checks, overrides, scope facts and gap
// summary, and where it prints (staff and the id bridge come from the organisation directory). Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QHash>
#include <QList>
#include <QString>

class EmployeeModel;
class OrganizationModel;
struct PdfReportRequest;
struct RightToWorkCheckModel;
struct RightToWorkGapsSummary;
struct RightToWorkOverrideRecord;
struct RightToWorkScopeFacts;
namespace QCoro {
template<typename T>
class Task;
}

class RightToWorkRegisterSource
{
public:
    virtual ~RightToWorkRegisterSource() = default;

    virtual QCoro::Task<QList<RightToWorkCheckModel>> currentChecks() = 0;
    virtual QCoro::Task<QList<RightToWorkOverrideRecord>> overrides() = 0;
    virtual QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() = 0;
    virtual QCoro::Task<RightToWorkGapsSummary> gaps() = 0;
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static RightToWorkRegisterSource &instance();
    static ServiceHolder<RightToWorkRegisterSource> &holder();
};
