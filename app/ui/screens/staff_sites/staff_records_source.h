// Everything the staff records screen and its dialog ask of the two back ends, in one place, so tests
// can script every answer. The default forwards to the document store, the callable functions and the
// rota server.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/live/live_value.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct PdfReportRequest;
struct PickedFile;

class StaffRecordsSource
{
public:
    virtual ~StaffRecordsSource() = default;

    virtual LiveValue<QList<EmployeeModel>> *employees(QObject *owner);
    virtual QCoro::Task<OrganizationModel> fetchOrganization();
    virtual QCoro::Task<WhatsAppDeliveryLog> deliveryLog();
    virtual QCoro::Task<QList<SiteModel>> sites();

    virtual QCoro::Task<QList<EmployeeModel>> fetchEmployees();
    virtual QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id);
    virtual QCoro::Task<void> updateEmployee(QString id, EmployeeModel employee);
    /// Creates the document through "createEmployee"; the id it answered, or empty when none.
    virtual QCoro::Task<QString> createEmployee(EmployeeModel employee);
    virtual QCoro::Task<void> deleteEmployee(QString id);

    virtual QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails);
    /// The server id of a document-store id; throws RotaApiStateError while it is not resolved.
    virtual QString brokerStaffId(const QString &employeeId);
    virtual QHash<QString, QString> staffBranchIds();
    virtual QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel employee);
    virtual QCoro::Task<void> updateStaffBranch(QString staffId, std::optional<QString> siteId);
    virtual QCoro::Task<BulkDeleteResult> deleteStaff(QList<EmployeeModel> employees);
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
