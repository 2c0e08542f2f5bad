// What the contracts screen asks of the back ends: the contract save's steps (from StaffRecordsService,
// which sequences the two stores) and the print preview. The staff list and the organisation come from the
// directory. Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/staff_records/staff_records_service.h"

#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
struct PdfReportRequest;

class ContractsSource : public StaffRecordsService
{
public:
    ~ContractsSource() override = default;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);

    static ContractsSource &instance();
    static ServiceHolder<ContractsSource> &holder();
};
