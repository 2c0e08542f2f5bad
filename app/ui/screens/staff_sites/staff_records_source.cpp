/*
 * Answers the staff records screen from the live store, the organisation directory, the rota
 * server client and the report and file services. Callers reach it through instance(), which
 * prefers an installed source over the built-in one. Most methods await a single back-end call and
 * pass its result or its exception on unchanged. The delete backend is the exception: it ties two
 * of the source's own deletes together for one employee.
 */
#include "app/ui/screens/staff_sites/staff_records_source.h"

#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/services/staff_records/employee_form_state.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
// Not owned: whoever installs a source keeps it alive until another one, or nullptr, is installed.
StaffRecordsSource *g_installedStaffSource = nullptr;
}

StaffRecordsSource &StaffRecordsSource::instance()
{
    // The pointer is read on each call, so a later install() changes what new calls return, while
    // references already handed out stay with the earlier source.
    static StaffRecordsSource standard;
    return g_installedStaffSource ? *g_installedStaffSource : standard;
}

void StaffRecordsSource::install(StaffRecordsSource *source)
{
    g_installedStaffSource = source;
}

LiveValue<QList<EmployeeModel>> *StaffRecordsSource::employees(QObject *owner)
{
    return liveFromStore(FirestoreService::instance().streamEmployees(owner), owner);
}

QCoro::Task<WhatsAppDeliveryLog> StaffRecordsSource::deliveryLog()
{
    // The temporary client lives until the end of the full co_await expression, so it outlasts the
    // request even while this coroutine is suspended.
    co_return co_await RotaApiStaffClients().getWhatsAppDeliveryLog();
}

QCoro::Task<QList<SiteModel>> StaffRecordsSource::sites()
{
    co_return co_await RotaApiSites().getSites();
}

QCoro::Task<void> StaffRecordsSource::deleteEmployee(QString id)
{
    co_await FirestoreService::instance().deleteEmployee(id);
}

QHash<QString, QString> StaffRecordsSource::staffBranchIds()
{
    return OrgDirectory::instance().staffBranchIds();
}

QCoro::Task<BulkDeleteResult> StaffRecordsSource::deleteStaff(QList<EmployeeModel> employees)
{
    co_return co_await RotaApiStaffClients().deleteStaffForEmployees(employees);
}

std::shared_ptr<BulkDeleteBackend> StaffRecordsSource::deleteBackendFor(const EmployeeModel &employee)
{
    const QString id = employee.id();
    // Both steps call virtual methods on this source, so a subclass that overrides the deletes is
    // used here too. The closures hold their own copies of the employee and id, because they can
    // run after the caller's reference is gone. The server step wraps the employee in a list of
    // one to reuse the bulk call.
    return recordDeleteBackend(id, {.onServer = [this, employee] { return deleteStaff({employee}); },
                                    .removeDocument = [this, id] { return deleteEmployee(id); }});
}

QCoro::Task<LinkCode> StaffRecordsSource::issueLinkCode(QString staffId)
{
    co_return co_await RotaApiStaffClients().issueLinkCode(staffId);
}

QCoro::Task<QString> StaffRecordsSource::sendLinkCodeOverWhatsApp(QString staffId)
{
    co_return co_await RotaApiStaffClients().sendLinkCodeOverWhatsApp(staffId);
}

QCoro::Task<ConnectInstructionsResult> StaffRecordsSource::sendConnectInstructions(QString staffId)
{
    co_return co_await RotaApiStaffClients().sendConnectInstructions(staffId);
}

QCoro::Task<QByteArray> StaffRecordsSource::photo(QString staffId)
{
    co_return co_await RotaApiStaffClients().getStaffPhotoBytes(staffId);
}

QCoro::Task<void> StaffRecordsSource::uploadPhoto(QString staffId, QByteArray jpeg, QString fileName)
{
    co_await RotaApiStaffClients().uploadStaffPhoto(staffId, jpeg, fileName);
}

QCoro::Task<void> StaffRecordsSource::printReport(PdfReportRequest request, QString fileName)
{
    co_await PdfReportService::printReport(std::move(request), std::move(fileName));
}

QCoro::Task<std::optional<PickedFile>> StaffRecordsSource::pickPhoto()
{
    const QStringList extensions{u"jpg"_s, u"jpeg"_s, u"png"_s};
    co_return co_await FileDeliveryService::pickFile(extensions);
}

QDate StaffRecordsSource::today()
{
    return EmployeeForm::ukToday();
}
