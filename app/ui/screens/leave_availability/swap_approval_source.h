// Where the swap approval queue reads and writes: staff and clients of the document store (for names),
// shift patterns, the organisation profile and the open swaps of the rota server, the identity bridge,
// the decisions and the swap policy; replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QList>
#include <QString>

#include <optional>

class OrganizationModel;
struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}
class EmployeeModel;
class ServiceUserModel;
class ShiftPattern;
struct OrganisationModel;
struct SwapRequestModel;

class SwapApprovalSource
{
public:
    virtual ~SwapApprovalSource() = default;

    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    virtual QCoro::Task<OrganisationModel> getOrganisation() = 0;
    /// Staff ids already mapped to document-store ids.
    virtual QCoro::Task<QList<SwapRequestModel>> getOpenSwapRequests() = 0;
    virtual QCoro::Task<void> decideSwap(QString swapId, QString decision, std::optional<QString> covererEmployeeId,
                                         std::optional<QString> note) = 0;
    /// Changes the policy alone on the server's organisation profile.
    virtual QCoro::Task<void> setSwapsRequireAdminApproval(bool on) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static SwapApprovalSource &instance();
    static ServiceHolder<SwapApprovalSource> &holder();
};
