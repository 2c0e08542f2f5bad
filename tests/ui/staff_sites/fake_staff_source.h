// A scripted back end for the staff register tests: answers from fields the test sets, records every
// call, and throws where the test asks.
#pragma once

#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/staff_sites/staff_records_source.h"
#include "platform/delivery/file_picker.h"
#include "tests/support/fake_org_directory.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace stafftest {

// Answers come straight from the public fields, so a test sets a field before the screen makes the
// matching call. The failure switches are separate: serverDown reaches just the methods that go
// through serverCall, while the document and roster calls have switches of their own.
class FakeStaffSource final : public StaffRecordsSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    QList<EmployeeModel> staff;
    // Points at the list made by the latest employees() call. Being a QPointer, it turns null when
    // that list is destroyed.
    QPointer<LiveValue<QList<EmployeeModel>>> live;
    QList<SiteModel> siteList;
    bool sitesFail = false;
    WhatsAppDeliveryLog log;
    BulkDeleteResult deleteResult;
    bool deleteThrows = false;
    bool serverDown = false;  ///< every rota-server call throws
    bool updateFails = false; ///< the document update throws (a deleted document)
    bool rosterReadFails = false;
    std::exception_ptr createFailure;   ///< thrown by the staff-creating function when set
    std::optional<EmployeeModel> fresh; ///< the record read again by id; none gives the one opened
    QString createdId = QStringLiteral("emp-new");
    LinkCode code{QStringLiteral("K7P2Q9XD"), std::nullopt};
    QHash<QString, QString> branches;

    // Names are added in call order, some with an argument after a colon, such as
    // "deleteEmployee:emp-1", so a test can check both sequence and target.
    QStringList calls;
    QList<EmployeeModel> written;
    QList<std::optional<QString>> branchMoves;

    // The name is recorded before the throw, so a refused call still shows up: with serverDown
    // set, issueLinkCode leaves "linkCode" in calls and then fails.
    void serverCall(const QString &name)
    {
        calls << name;
        if (serverDown)
            throw std::runtime_error("Connection refused");
    }

    bool listPending = false; ///< the live list delivers nothing until the test sets it

    LiveValue<QList<EmployeeModel>> *employees(QObject *owner) override
    {
        // Each call makes a new list and repoints live at it, so a later live->set reaches the
        // newest list alone.
        live = new LiveValue<QList<EmployeeModel>>(owner);
        // Setting the value before returning means the caller receives a list that already holds
        // the staff. With listPending it gets an empty one, and the test delivers later through
        // live.
        if (!listPending)
            live->set(staff);
        return live;
    }
    QCoro::Task<WhatsAppDeliveryLog> deliveryLog() override { co_return log; }
    QCoro::Task<QList<SiteModel>> sites() override
    {
        if (sitesFail)
            throw std::runtime_error("sites down");
        co_return siteList;
    }
    QCoro::Task<QList<EmployeeModel>> fetchEmployees() override
    {
        calls << QStringLiteral("fetchEmployees");
        if (rosterReadFails)
            throw std::runtime_error("offline");
        co_return staff;
    }
    QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString) override { co_return fresh; }
    // A failed update leaves its entry in calls but nothing in written, so comparing the two tells
    // an attempt from a completed write.
    QCoro::Task<void> updateEmployee(QString id, EmployeeModel employee) override
    {
        calls << QStringLiteral("updateEmployee:") + id;
        if (updateFails)
            throw std::runtime_error("Failed to update employee: not found");
        written << employee;
        co_return;
    }
    QCoro::Task<QString> createEmployee(EmployeeModel employee) override
    {
        calls << QStringLiteral("createEmployee");
        // An exception_ptr keeps the exact exception type the test chose. It stays set, so every
        // later create fails too until the test clears it.
        if (createFailure)
            std::rethrow_exception(createFailure);
        // The record is stored as it was passed in; createdId goes back to the caller and is not
        // put into the record.
        written << employee;
        co_return createdId;
    }
    QCoro::Task<void> deleteEmployee(QString id) override
    {
        calls << QStringLiteral("deleteEmployee:") + id;
        co_return;
    }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>, bool carry) override
    {
        // The carry flag shows up in the recorded name, so a test can tell the two kinds of
        // resolve apart without a separate field.
        serverCall(carry ? QStringLiteral("resolve+contact") : QStringLiteral("resolve"));
        co_return;
    }
    // The prefix makes the two kinds of id differ: "emp-1" becomes "srv-emp-1", so passing the
    // wrong one is visible in a test.
    QString brokerStaffId(const QString &employeeId) override { return QStringLiteral("srv-") + employeeId; }
    QHash<QString, QString> staffBranchIds() override { return branches; }
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel) override
    {
        serverCall(QStringLiteral("employmentDetails"));
        co_return;
    }
    QCoro::Task<void> updateStaffBranch(QString, std::optional<QString> siteId) override
    {
        // This must run before the append: when the server is down, branchMoves stays unchanged
        // although "branch" is in calls. A move with no site is stored as nullopt.
        serverCall(QStringLiteral("branch"));
        branchMoves << siteId;
        co_return;
    }
    QCoro::Task<BulkDeleteResult> deleteStaff(QList<EmployeeModel>) override
    {
        // Recorded directly and not through serverCall, so serverDown has no effect here;
        // deleteThrows is the switch for this call.
        calls << QStringLiteral("deleteStaff");
        if (deleteThrows)
            throw std::runtime_error("server gone");
        co_return deleteResult;
    }
    QCoro::Task<LinkCode> issueLinkCode(QString) override
    {
        serverCall(QStringLiteral("linkCode"));
        co_return code;
    }
    // With no co_await or co_return in the body this is an ordinary function, so the exception
    // leaves the call itself and is not stored in a returned task. No field turns the failure off.
    QCoro::Task<QString> sendLinkCodeOverWhatsApp(QString) override
    {
        calls << QStringLiteral("whatsapp");
        throw RotaApiException(
            503, QStringLiteral("WhatsApp messaging is not set up on this server, so no invitation was sent."));
    }
    QCoro::Task<ConnectInstructionsResult> sendConnectInstructions(QString) override
    {
        serverCall(QStringLiteral("connect"));
        co_return ConnectInstructionsResult{QStringLiteral("ann@example.org"), QStringLiteral("ABCD2345")};
    }
    // Also a plain function that throws at the call: in these tests no member of staff has a
    // photo.
    QCoro::Task<QByteArray> photo(QString) override { throw RotaApiException(404, QStringLiteral("Not found.")); }
    QCoro::Task<void> uploadPhoto(QString, QByteArray jpeg, QString fileName) override
    {
        calls << QStringLiteral("upload:") + fileName;
        uploaded = jpeg;
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        calls << QStringLiteral("print:") + fileName;
        // Keeps the latest request only; the file names of earlier prints remain in calls.
        printed = request;
        co_return;
    }
    std::optional<PickedFile> picked;
    QByteArray uploaded;
    QCoro::Task<std::optional<PickedFile>> pickPhoto() override { co_return picked; }
    QDate todayDate = QDate(2026, 3, 2); ///< the register's clock
    QDate today() override { return todayDate; }

    std::optional<PdfReportRequest> printed;
};

// All test staff share the same hours, with the contract's 37.5 lying between the 20 minimum and
// 48 maximum. Fields not set here keep the defaults of EmployeeModel::Fields.
inline EmployeeModel person(const QString &id, const QString &name, const QString &role = QStringLiteral("Care Worker"))
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    f.contractHours = 37.5;
    f.minHours = 20;
    f.maxHours = 48;
    f.employmentType = QStringLiteral("permanent");
    f.assignedGroups = {QStringLiteral("General")};
    return EmployeeModel(f);
}

} // namespace stafftest
