// Where the profile requests queue reads and writes: the requests and decisions of the rota server, the
// staff member's current photo, and the organisation's word for its workers; replaceable by tests.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/rota_api/rota_api_profile_changes.h"

#include <QByteArray>
#include <QList>
#include <QString>

class OrganizationModel;
struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}
struct ProfileEditRequestModel;

class ProfileRequestsSource
{
public:
    virtual ~ProfileRequestsSource() = default;

    /// At most 100 requests of `status` from `offset`.
    virtual QCoro::Task<QList<ProfileEditRequestModel>> getProfileEditRequests(QString status, int offset) = 0;
    virtual QCoro::Task<void> decideProfileEditRequest(QString requestId, QString action,
                                                       ProfileDecisionOptions options) = 0;
    /// The current photo of a server staff member; a RotaApiException 404 when there is none.
    virtual QCoro::Task<QByteArray> getStaffPhotoBytes(QString staffId) = 0;
    /// The organisation's word for a worker, in lower case ("staff member", "carer").
    virtual QString workerLower() = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static ProfileRequestsSource &instance();
    static ServiceHolder<ProfileRequestsSource> &holder();
};
