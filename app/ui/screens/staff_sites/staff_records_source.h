// What the staff records screen and its dialog ask of the back ends besides the saves' steps (which come
// from StaffRecordsService): the live list, the organisation, the delivery log, deletions, link codes,
// photos and printing. Tests script every answer; the default forwards to the back ends.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/live/live_value.h"
#include "app/services/staff_records/staff_records_service.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class BulkDeleteBackend;
struct PdfReportRequest;
struct PickedFile;

class StaffRecordsSource : public StaffRecordsService
{
public:
    ~StaffRecordsSource() override = default;

    virtual LiveValue<QList<EmployeeModel>> *employees(QObject *owner);
    virtual QCoro::Task<WhatsAppDeliveryLog> deliveryLog();
    virtual QCoro::Task<QList<SiteModel>> sites();

    virtual QCoro::Task<void> deleteEmployee(QString id);
    virtual QHash<QString, QString> staffBranchIds();
    virtual QCoro::Task<BulkDeleteResult> deleteStaff(QList<EmployeeModel> employees);
    /// The delete of one staff member through this source's calls, for BulkDeleteJob::startOne; the source
    /// outlives the job (it is the process-wide one, or a test's).
    std::shared_ptr<BulkDeleteBackend> deleteBackendFor(const EmployeeModel &employee);
    virtual QCoro::Task<LinkCode> issueLinkCode(QString staffId);
    virtual QCoro::Task<QString> sendLinkCodeOverWhatsApp(QString staffId);
    virtual QCoro::Task<ConnectInstructionsResult> sendConnectInstructions(QString staffId);
    virtual QCoro::Task<QByteArray> photo(QString staffId);
    virtual QCoro::Task<void> uploadPhoto(QString staffId, QByteArray jpeg, QString fileName);

    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
    /// A picture from the user's files; none when they cancel.
    virtual QCoro::Task<std::optional<PickedFile>> pickPhoto();

    /// Today on the UK wall clock: the register's leaver badges and the dialog's date pickers count from it.
    virtual QDate today();

    /// The process-wide source (the back ends) unless a test installed another.
    static StaffRecordsSource &instance();
    static void install(StaffRecordsSource *source); ///< tests; nullptr restores the default
};
