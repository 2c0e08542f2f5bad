// The staff and client saves: on the program's own back end a new staff member is written, resolved, sent
// their pay terms and moved to a site, and a taken username writes nothing; with scripted steps, every
// way a save stops short (unread staff list, a declined duplicate, a failed write, a lost read, a server
// that is down, a refused move) ends in the right outcome and writes only what it should. The client save
// writes only the form's keys, and reports a mirror or a move that did not happen.
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/staff_records/staff_records_service.h"
#include "tests/support/local_services_fixture.h"
#include "tests/support/record_builders.h"

#include <QSqlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Status = EmployeeSaveOutcome::Status;

// The id and the name differ so that a test can tell them apart: the recorded calls hold "site-n",
// while the texts shown to the user say "North".
SiteModel siteNorth()
{
    return SiteModel(SiteModel::Fields{.id = u"site-n"_s, .name = u"North"_s});
}

/// A new staff member's form as the dialog collects it.
EmployeeFormState newStaffForm(const QString &name, const QString &username = {})
{
    // The form has no opened record, so saving it takes the path that creates a document. Tests
    // that need an edit set the opened record themselves.
    EmployeeFormState form = EmployeeFormState::forNew({u"Carer"_s});
    form.name = name;
    form.role = u"Carer"_s;
    form.roleChoice = u"Carer"_s;
    form.username = username;
    form.employmentType = u"permanent"_s;
    form.dateOfBirth = QDate(1990, 4, 1);
    form.hourlyRate = 12.5;
    return form;
}

// --- on the local back end ---------------------------------------------------------------------------

class StaffRecordsServiceLocalTest : public testsupport::LocalServicesFixture
{
protected:
    // GoogleTest builds a new fixture object for each test, so this sign-in is repeated before
    // every test body.
    StaffRecordsServiceLocalTest() { signedIn(); }

    // The service is used here without overrides, so its steps reach the local back end instead of
    // the scripted answers further down.
    StaffRecordsService m_service;
};

// Follows one person through both paths of saveEmployee, first as a new record and then as an edit
// that changes the site. What was stored is read back from the document store and the directory,
// not taken from the returned outcome alone.
TEST_F(StaffRecordsServiceLocalTest, ANewStaffMemberIsWrittenResolvedAndMovedToTheChosenSite)
{
    // The site is created on the server first, because the later move needs an id that the server
    // knows.
    const SiteModel north =
        run(RotaApiSites::instance().createSite(u"North"_s, u"2 Mill Lane"_s, u"Europe/London"_s, 53.8, -1.5));

    const EmployeeSaveOutcome added = run(m_service.saveEmployee(newStaffForm(u"Dana Kerr"_s, u"dana"_s), {north}));
    // These have to be ASSERT and not EXPECT, since the lines below dereference the saved record.
    ASSERT_EQ(added.status, Status::saved) << added.message.toStdString();
    ASSERT_TRUE(added.saved.has_value());
    EXPECT_FALSE(added.saved->id().isEmpty());
    EXPECT_EQ(added.report.text, u"Dana Kerr added successfully"_s);
    EXPECT_FALSE(added.report.warning);
    const std::optional<EmployeeModel> stored = run(FirestoreService::instance().fetchEmployeeById(added.saved->id()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->username(), u"dana"_s);
    // A server id for the new document shows that the save also resolved the person, and did not
    // stop after writing the document.
    EXPECT_FALSE(OrgDirectory::instance().brokerStaffId(added.saved->id()).isEmpty());

    // Opened again and moved to North: the document is updated and the server holds the new branch.
    EmployeeFormState edit = EmployeeFormState::forExisting(*stored, {u"Carer"_s}, std::nullopt);
    edit.name = u"Dana Kerr"_s;
    // The form was opened with no branch, so choosing one is what makes this save include a move.
    edit.chosenBranch = north.id();
    const EmployeeSaveOutcome moved = run(m_service.saveEmployee(edit, {north}));
    ASSERT_EQ(moved.status, Status::saved) << moved.message.toStdString();
    EXPECT_EQ(moved.report.text, u"Dana Kerr updated successfully"_s);
    // The ids are resolved again before the branch map is read, so the check does not lean on the
    // save itself having updated that map.
    run(OrgDirectory::instance().resolveStaffIds({*stored}));
    EXPECT_EQ(OrgDirectory::instance().staffBranchIds().value(stored->id()), north.id());
}

// A clash has to stop the save before the first write, so the staff count is checked as well as
// the outcome.
TEST_F(StaffRecordsServiceLocalTest, ATakenUsernameWritesNothing)
{
    ASSERT_EQ(run(m_service.saveEmployee(newStaffForm(u"Dana Kerr"_s, u"dana"_s), {})).status, Status::saved);

    // The username is trimmed and compared without regard to case, so " DANA " clashes with
    // "dana". The message quotes it trimmed but in the case it was typed.
    const EmployeeSaveOutcome again = run(m_service.saveEmployee(newStaffForm(u"Dan Kerr"_s, u" DANA "_s), {}));
    EXPECT_EQ(again.status, Status::refused);
    EXPECT_EQ(again.message, u"The username \"DANA\" is already used by another staff member."_s);
    EXPECT_FALSE(again.saved.has_value());
    EXPECT_EQ(run(OrgDirectory::instance().fetchEmployees()).size(), 1);
}

// One record goes through four stages: a full contract, the end date cleared, the server stopped,
// and the person deleted. The order matters, because the server is not started again after the
// third stage.
TEST_F(StaffRecordsServiceLocalTest, AContractIsKeptInBothStoresAndAStoppedServerLeavesTheDocumentSaved)
{
    const EmployeeSaveOutcome added = run(m_service.saveEmployee(newStaffForm(u"Dana Kerr"_s, u"dana"_s), {}));
    ASSERT_EQ(added.status, Status::saved) << added.message.toStdString();
    const QString id = added.saved->id();
    // Reads the server's own table instead of asking the service, so the test sees what was really
    // stored there. Without a matching row it gives a JSON null, on which value() throws, so a
    // missing person cannot pass for one with empty terms.
    const auto serverTerms = [this] {
        backend::SqlDatabase db = rotaDatabase(u"contract-terms-read"_s);
        QSqlQuery q = db.exec(u"SELECT terms FROM staff WHERE full_name = ?"_s, {u"Dana Kerr"_s});
        return q.next() ? nlohmann::json::parse(q.value(0).toString().toStdString()) : nlohmann::json();
    };

    ContractSaveOutcome done = run(m_service.saveContract({.employeeId = id,
                                                           .contractStatus = u"Notice Period"_s,
                                                           .contractHours = 22.5,
                                                           .serviceEndDate = QDate(2026, 9, 30)}));
    ASSERT_EQ(done.status, ContractSaveOutcome::Status::saved) << done.message.toStdString();
    EXPECT_TRUE(done.pushed);
    std::optional<EmployeeModel> stored = run(FirestoreService::instance().fetchEmployeeById(id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->contractStatus(), u"Notice Period"_s);
    EXPECT_DOUBLE_EQ(stored->contractHours(), 22.5);
    ASSERT_TRUE(stored->serviceEndDate().has_value());
    // The end date is stored as a date and time, so it is turned back into a calendar day before
    // it is compared.
    EXPECT_EQ(EmployeeForm::storedDate(*stored->serviceEndDate()), QDate(2026, 9, 30));
    EXPECT_EQ(stored->username(), u"dana"_s); // the rest of the record as it was
    nlohmann::json terms = serverTerms();
    EXPECT_EQ(terms.value("contracted_hours", 0.0), 22.5);
    // The server keeps the end date as ISO text inside the terms, not as a date and time.
    EXPECT_EQ(terms.value("end_date", std::string()), "2026-09-30");

    // The end date cleared: gone from both.
    done = run(m_service.saveContract({.employeeId = id, .contractStatus = u"Active"_s, .contractHours = 30}));
    ASSERT_EQ(done.status, ContractSaveOutcome::Status::saved);
    // The request left the end date out, and that means clear it, not keep what was stored.
    EXPECT_FALSE(run(FirestoreService::instance().fetchEmployeeById(id))->serviceEndDate().has_value());
    terms = serverTerms();
    // contains() is also false for a JSON null, so it is the hours check on the next line that
    // proves the row was found.
    EXPECT_FALSE(terms.contains("end_date"));
    EXPECT_EQ(terms.value("contracted_hours", 0.0), 30.0);

    // With the rota server stopped the document still takes the change, and the push is reported.
    m_rota.reset();
    // A push that fails does not undo the document or change the status. The caller has to look at
    // pushed to learn that the two stores now differ.
    done = run(m_service.saveContract({.employeeId = id, .contractStatus = u"Suspended"_s, .contractHours = 16}));
    ASSERT_EQ(done.status, ContractSaveOutcome::Status::saved);
    EXPECT_FALSE(done.pushed);
    stored = run(FirestoreService::instance().fetchEmployeeById(id));
    EXPECT_EQ(stored->contractStatus(), u"Suspended"_s);
    EXPECT_DOUBLE_EQ(stored->contractHours(), 16);

    // A person deleted meanwhile is not brought back.
    run(FirestoreService::instance().deleteEmployee(id));
    // saveContract reads the record before writing, and finding none ends the save. Writing from
    // the request alone would recreate a deleted person with little more than contract fields.
    done = run(m_service.saveContract({.employeeId = id, .contractStatus = u"Active"_s, .contractHours = 16}));
    EXPECT_EQ(done.status, ContractSaveOutcome::Status::unread);
    EXPECT_EQ(done.message, u"Could not read the employee record, so nothing was saved."_s);
    EXPECT_FALSE(run(FirestoreService::instance().fetchEmployeeById(id)).has_value());
}

// Covers both kinds of team leader: one client's leader, kept on the client, and the general flag,
// kept on the employee. Each change returns true if the server took it as well, and false if only
// the document has it.
TEST_F(StaffRecordsServiceLocalTest, TeamLeadersAreKeptInBothStoresAndAStoppedServerLeavesTheDocumentsChanged)
{
    const EmployeeSaveOutcome added = run(m_service.saveEmployee(newStaffForm(u"Dana Kerr"_s, u"dana"_s), {}));
    ASSERT_EQ(added.status, Status::saved) << added.message.toStdString();
    const EmployeeModel dana = *run(FirestoreService::instance().fetchEmployeeById(added.saved->id()));
    const QString clientId = run(m_service.addServiceUser(testsupport::client(QString(), u"Rose House"_s)));
    // Fetches the clients anew on each call, so every check sees the document as it is after the
    // latest change.
    const auto storedClient = [&]() -> std::optional<ServiceUserModel> {
        for (const ServiceUserModel &c : run(FirestoreService::instance().fetchServiceUsers()))
            if (c.id() == clientId)
                return c;
        return std::nullopt;
    };
    // A cleared leader reads as an empty text, while a missing client row gives "(no client)".
    // Without that difference, the check for a cleared leader would also pass when the client had
    // never reached the server.
    const auto serverLeader = [this, &clientId] {
        backend::SqlDatabase db = rotaDatabase(u"team-leader-read"_s);
        QSqlQuery q = db.exec(u"SELECT team_leader_staff_id FROM clients WHERE firestore_client_id = ?"_s, {clientId});
        return q.next() ? q.value(0).toString() : u"(no client)"_s;
    };
    // A missing row reads as false, so only the check that expects true shows that the flag
    // arrived.
    const auto serverGeneralFlag = [this] {
        backend::SqlDatabase db = rotaDatabase(u"general-leader-read"_s);
        QSqlQuery q = db.exec(u"SELECT terms FROM staff WHERE full_name = ?"_s, {u"Dana Kerr"_s});
        return q.next()
               && nlohmann::json::parse(q.value(0).toString().toStdString(), nullptr, false)
                      .value("is_general_team_leader", false);
    };
    ASSERT_TRUE(storedClient().has_value());
    // This copy is passed to every later call even though the stored client has changed by then.
    // That works because a leader change writes the one leader key and not the whole record.
    const ServiceUserModel client = *storedClient();

    // The staff list is passed along so that the leader's document id can be resolved to the id
    // the server uses.
    EXPECT_TRUE(run(m_service.setClientTeamLeader(client, {dana}, dana.id())));
    EXPECT_EQ(storedClient()->teamLeaderId(), dana.id());
    // The server must hold its own staff id here, not the document id that the client document
    // keeps.
    EXPECT_EQ(serverLeader(), OrgDirectory::instance().brokerStaffId(dana.id()));
    EXPECT_TRUE(run(m_service.setClientTeamLeader(client, {dana}, std::nullopt)));
    EXPECT_FALSE(storedClient()->teamLeaderId().has_value());
    EXPECT_TRUE(serverLeader().isEmpty());

    EXPECT_TRUE(run(m_service.setGeneralTeamLeader(dana, true)));
    EXPECT_TRUE(run(FirestoreService::instance().fetchEmployeeById(dana.id()))->isGeneralTeamLeader());
    EXPECT_TRUE(serverGeneralFlag());

    // With the rota server stopped the documents still take each change, and the push is reported.
    m_rota.reset();
    // False does not mean that nothing happened: the next line shows that the document already
    // holds the new leader.
    EXPECT_FALSE(run(m_service.setClientTeamLeader(client, {dana}, dana.id())));
    EXPECT_EQ(storedClient()->teamLeaderId(), dana.id());
    EXPECT_FALSE(run(m_service.setGeneralTeamLeader(dana, false)));
    EXPECT_FALSE(run(FirestoreService::instance().fetchEmployeeById(dana.id()))->isGeneralTeamLeader());
}

// --- scripted steps ----------------------------------------------------------------------------------

/// Steps that answer from fields and record the calls; each can be told to fail.
class ScriptedService final : public StaffRecordsService
{
public:
    // What the staff list read returns, and so what a save is checked against for duplicates.
    QList<EmployeeModel> staff;
    // The stored copy that is read again just before an edit is written; none stands for a record
    // that is gone.
    std::optional<EmployeeModel> fresh;
    // writeFails covers creating and updating an employee and also adding a client. serverDown
    // stops the resolving of staff ids and the push of a client's leader, but not the push of the
    // pay terms, which in the tested sequences comes after resolving.
    bool rosterFails = false, freshFails = false, writeFails = false, serverDown = false, moveFails = false;
    // Updating an existing client has a switch of its own, separate from writeFails, which covers
    // adding one.
    bool mirrorFails = false, clientWriteFails = false;
    // Each recorded step is added before its failure switch is looked at. A step that fails is
    // therefore still in the list, and a step that is missing was never tried.
    QStringList calls;
    // Filled after the failure check, unlike calls, so it holds the writes that went through.
    QList<DocMap> clientWrites;

    // As this is a coroutine, the exception is kept in the task and rises where the service awaits
    // it, just as a failed request would.
    QCoro::Task<QList<EmployeeModel>> fetchEmployees() override
    {
        calls << u"roster"_s;
        if (rosterFails)
            throw std::runtime_error("offline");
        co_return staff;
    }
    QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString) override
    {
        calls << u"fresh"_s;
        // A timeout has its own exception type, which saveEmployee turns into a message about the
        // connection. The plain runtime errors thrown by the other steps lead to more general
        // texts.
        if (freshFails)
            throw RotaApiTimeoutException();
        co_return fresh;
    }
    QCoro::Task<void> updateEmployee(QString id, EmployeeModel) override
    {
        calls << u"update:"_s + id;
        if (writeFails)
            throw std::runtime_error("not found");
        co_return;
    }
    QCoro::Task<QString> createEmployee(EmployeeModel) override
    {
        calls << u"create"_s;
        if (writeFails)
            throw std::runtime_error("permission denied");
        co_return u"emp-new"_s;
    }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>, bool carry) override
    {
        // The flag is recorded as part of the step name, so the tests can tell the two uses apart.
        // Employee and contract saves pass it as true; team leader changes do not.
        calls << (carry ? u"resolve+contact"_s : u"resolve"_s);
        if (serverDown)
            throw std::runtime_error("Connection refused");
        co_return;
    }
    // The prefix shows in the recorded calls whether a step was given the server's id or the
    // document's id.
    QString brokerStaffId(const QString &id) override { return u"srv-"_s + id; }
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel) override
    {
        calls << u"terms"_s;
        // Nothing is awaited here, so this bare co_return is what makes the function a coroutine
        // that yields a task.
        co_return;
    }
    QCoro::Task<void> updateStaffBranch(QString staffId, std::optional<QString> site) override
    {
        // Records both the person and the target, for example "branch:srv-e1>site-n", with "none"
        // when the site is taken away.
        calls << u"branch:"_s + staffId + u'>' + site.value_or(u"none"_s);
        if (moveFails)
            throw std::runtime_error("site closed");
        co_return;
    }
    QCoro::Task<QString> addServiceUser(ServiceUserModel) override
    {
        calls << u"addClient"_s;
        if (writeFails)
            throw std::runtime_error("permission denied");
        co_return u"cl-new"_s;
    }
    QCoro::Task<void> updateServiceUserFields(QString id, DocMap fields) override
    {
        calls << u"updateClient:"_s + id;
        if (clientWriteFails)
            throw std::runtime_error("permission denied");
        clientWrites << fields;
        co_return;
    }
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel>, QSet<QString>) override
    {
        calls << u"mirror"_s;
        if (mirrorFails)
            throw std::runtime_error("Connection refused");
        // An empty list means that the client was mirrored with nothing to warn about.
        co_return QList<ClientResolveWarning>{};
    }
    QString brokerClientId(const QString &id) override { return u"srv-"_s + id; }
    QCoro::Task<void> updateClientBranch(QString id, QString site) override
    {
        calls << u"moveClient:"_s + id + u'>' + site;
        co_return;
    }
    QCoro::Task<void> updateClientTeamLeader(QString id, std::optional<QString> staffId) override
    {
        // Written like the staff move, so "leader:srv-c1>none" is a client whose leader has been
        // cleared.
        calls << u"leader:"_s + id + u'>' + staffId.value_or(u"none"_s);
        if (serverDown)
            throw std::runtime_error("Connection refused");
        co_return;
    }
};

// Every row compares the complete list of calls. That proves the order of the steps and also that
// nothing ran after the one that failed.
TEST(StaffRecordsServiceSteps, EachWayASaveStopsShortEndsInItsOutcome)
{
    struct Case
    {
        const char *name;
        // Gets the form as well as the service, since some cases need an edit or a chosen site and
        // not just a failing step.
        std::function<void(ScriptedService &, EmployeeFormState &)> setUp;
        Status status;
        QString message;
        QStringList calls;
        bool warning = false;
    };
    // Setting the opened record turns the save into an edit: it reads a fresh copy and updates e1
    // instead of creating a document.
    const auto editing = [](EmployeeFormState &form) { form.opened = testsupport::employee(u"e1"_s, u"Dana Kerr"_s); };
    // Up to the document write, a failure ends the save with nothing stored and a message. After
    // it, the status stays saved and the trouble is told through the report's warning. With the
    // server down, the failed resolve also means that the pay terms are not tried.
    const std::vector<Case> cases = {
        {"the staff list cannot be read",
         [](ScriptedService &s, EmployeeFormState &) { s.rosterFails = true; },
         Status::unchecked,
         u"Could not check this against the rest of your staff just now, so nothing was saved. Please try again."_s,
         {u"roster"_s}},
        {"the document write fails",
         [](ScriptedService &s, EmployeeFormState &) { s.writeFails = true; },
         Status::failed,
         u"Something went wrong. Please try again."_s,
         {u"roster"_s, u"create"_s}},
        {"the fresh copy cannot be read: nothing is written over it",
         [&](ScriptedService &s, EmployeeFormState &f) {
             // Without the fresh copy the save cannot know what others have changed since the form
             // was opened, so it stops before the update.
             s.freshFails = true;
             editing(f);
         },
         Status::failed,
         u"The request timed out. Please check your connection and try again."_s,
         {u"roster"_s, u"fresh"_s}},
        {"the server is down: saved, with the pay terms named",
         [](ScriptedService &s, EmployeeFormState &) { s.serverDown = true; },
         Status::saved,
         QString(),
         {u"roster"_s, u"create"_s, u"resolve+contact"_s},
         true},
        {"the move is refused: saved, with the site named",
         [&](ScriptedService &s, EmployeeFormState &f) {
             // The move comes last, after the document and the pay terms, so refusing it loses
             // neither of them. It is sent with the server's id, srv-e1.
             s.moveFails = true;
             editing(f);
             f.chosenBranch = u"site-n"_s;
         },
         Status::saved,
         QString(),
         {u"roster"_s, u"fresh"_s, u"update:e1"_s, u"resolve+contact"_s, u"terms"_s, u"branch:srv-e1>site-n"_s},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service;
        // Each case starts from a new person's form and a new service, so neither calls nor
        // switches carry over from the case before.
        EmployeeFormState form = newStaffForm(u"Dana Kerr"_s, u"dana"_s);
        c.setUp(service, form);
        const EmployeeSaveOutcome done = testsupport::runTask(service.saveEmployee(form, {siteNorth()}));
        EXPECT_EQ(done.status, c.status);
        EXPECT_EQ(done.message, c.message);
        EXPECT_EQ(service.calls, c.calls);
        // A saved record is returned exactly when the status is saved, so callers may rely on
        // either one.
        EXPECT_EQ(done.saved.has_value(), c.status == Status::saved);
        EXPECT_EQ(done.report.warning, c.warning) << done.report.text.toStdString();
    }
}

// saveContract takes just the contract facts, so it has to build the record it writes from a fresh
// read. The rows cover a failure at each step, from that read to the push to the server.
TEST(StaffRecordsServiceSteps, AContractSaveWritesTheFreshRecordAndStopsWhereItMust)
{
    using CS = ContractSaveOutcome::Status;
    // The phone and the end date are there to be told apart afterwards: the phone is not part of
    // the request and must survive, while the end date is left empty in the request and must go.
    const EmployeeModel fresh =
        testsupport::employee(u"e1"_s, u"Dana Kerr"_s, u"Carer"_s, [](EmployeeModel::Fields &f) {
            f.phone = u"07700 900999"_s;
            f.serviceEndDate = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
        });
    struct Case
    {
        const char *name;
        std::function<void(ScriptedService &)> setUp;
        CS status;
        // Kept apart from the status, because a contract can be saved in the document and still
        // not have reached the server.
        bool pushed;
        QString message;
        QStringList calls;
    };
    // A failed read and a missing person share this text, and in both cases nothing has been
    // written.
    const QString unread = u"Could not read the employee record, so nothing was saved."_s;
    // A failed document write passes on the thrown text, here "not found". A server that is down
    // gives no message at all, just a saved status with pushed false.
    const std::vector<Case> cases = {
        {"saved in both",
         [](ScriptedService &) {},
         CS::saved,
         true,
         QString(),
         {u"fresh"_s, u"update:e1"_s, u"resolve+contact"_s, u"terms"_s}},
        {"the fresh read fails",
         [](ScriptedService &s) { s.freshFails = true; },
         CS::unread,
         false,
         unread,
         {u"fresh"_s}},
        {"the person is gone", [](ScriptedService &s) { s.fresh.reset(); }, CS::unread, false, unread, {u"fresh"_s}},
        {"the write fails",
         [](ScriptedService &s) { s.writeFails = true; },
         CS::failed,
         false,
         u"not found"_s,
         {u"fresh"_s, u"update:e1"_s}},
        {"the server is down",
         [](ScriptedService &s) { s.serverDown = true; },
         CS::saved,
         false,
         QString(),
         {u"fresh"_s, u"update:e1"_s, u"resolve+contact"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service;
        // The stored copy is set before setUp runs, so that the case of the missing person can
        // take it away again.
        service.fresh = fresh;
        c.setUp(service);
        const ContractSaveOutcome done = testsupport::runTask(service.saveContract(
            {.employeeId = u"e1"_s, .contractStatus = u"Suspended"_s, .contractHours = 16, .serviceEndDate = {}}));
        EXPECT_EQ(done.status, c.status);
        EXPECT_EQ(done.pushed, c.pushed);
        EXPECT_EQ(done.message, c.message);
        EXPECT_EQ(service.calls, c.calls);
        EXPECT_EQ(done.saved.has_value(), c.status == CS::saved);
        if (done.saved) { // the fresh record with the three facts replaced, its end date cleared
            EXPECT_EQ(done.saved->phone(), fresh.phone());
            EXPECT_EQ(done.saved->contractStatus(), u"Suspended"_s);
            EXPECT_DOUBLE_EQ(done.saved->contractHours(), 16);
            EXPECT_FALSE(done.saved->serviceEndDate().has_value());
        }
    }
}

TEST(StaffRecordsServiceSteps, TheReportNamesWhatDidNotReachTheServer)
{
    ScriptedService service;
    service.moveFails = true;
    EmployeeFormState form = newStaffForm(u"Dana Kerr"_s);
    // The call is made with the site's id, while the report looks up the name in the list of sites
    // passed to saveEmployee.
    form.chosenBranch = u"site-n"_s;
    const EmployeeSaveOutcome done = testsupport::runTask(service.saveEmployee(form, {siteNorth()}));
    ASSERT_EQ(done.status, Status::saved);
    // The new document's id has to be in the returned record, because the form had none to start
    // with.
    EXPECT_EQ(done.saved->id(), u"emp-new"_s);
    EXPECT_EQ(done.report.text, u"Dana Kerr added, but they could not be moved to North and are still at their "
                                u"previous site. Re-save to retry."_s);
}

// Two points where a save can be given up before it writes: the user's answer to a possible
// duplicate, and a form that closes while the staff list is still being read.
TEST(StaffRecordsServiceSteps, ADuplicateIsAskedAboutAndAGoneFormWritesNothing)
{
    const EmployeeModel ann = testsupport::employee(u"e9"_s, u"Ann Lee"_s, u"Carer"_s,
                                                    [](EmployeeModel::Fields &f) { f.email = u"ann@example.org"_s; });
    // The names differ, so it is the shared email address that produces the match.
    EmployeeFormState form = newStaffForm(u"Annie Lee"_s);
    form.email = u"ann@example.org"_s;

    for (const bool anyway : {false, true}) {
        // A new service for each answer keeps the create call of one pass out of the other.
        ScriptedService service;
        service.staff = {ann};
        std::optional<DuplicateStaffMatch> asked;
        EmployeeSaveHooks hooks;
        // The hook is a coroutine that reads its captures from the lambda object, so that object
        // must live until the task has finished. Here hooks holds it for the whole run.
        hooks.confirmDuplicate = [&asked, anyway](DuplicateStaffMatch match) -> QCoro::Task<bool> {
            asked = match;
            co_return anyway;
        };
        const EmployeeSaveOutcome done = testsupport::runTask(service.saveEmployee(form, {}, hooks));
        ASSERT_TRUE(asked.has_value());
        EXPECT_EQ(asked->employee.id(), u"e9"_s);
        // Declining leaves no create call behind, and agreeing lets the same save go on to the
        // end.
        EXPECT_EQ(done.status, anyway ? Status::saved : Status::declined);
        EXPECT_EQ(service.calls.contains(u"create"_s), anyway);
    }

    // The form closed while the staff list was read: nothing is written.
    ScriptedService service;
    EmployeeSaveHooks hooks;
    hooks.formOpen = [] { return false; };
    EXPECT_EQ(testsupport::runTask(service.saveEmployee(newStaffForm(u"Bo"_s, u"bo"_s), {}, hooks)).status,
              Status::declined);
    // The form is checked after the list has been read and before anything is written, so the read
    // is the one step recorded.
    EXPECT_EQ(service.calls, QStringList{u"roster"_s});
}

TEST(StaffRecordsServiceSteps, AClientEditWritesOnlyTheFormsKeysThenMirrorsAndMoves)
{
    ScriptedService service;
    const ServiceUserModel opened = testsupport::client(u"c1"_s, u"Flat 4"_s, [](ServiceUserModel::Fields &f) {
        f.teamLeaderId = u"e7"_s;
        f.assignedStaffIds = {u"e1"_s};
    });
    // The record and the opened copy are the same, and yet the update is still sent. The write is
    // therefore the full set of form keys, not a comparison with what was there before.
    ClientSaveRequest request{
        .record = opened, .opened = opened, .moveTo = u"site-n"_s, .sites = {siteNorth()}, .clientWord = u"client"_s};
    const ClientSaveOutcome done = testsupport::runTask(service.saveClient(request));
    ASSERT_TRUE(done.saved.has_value());
    // The move needs the server's id for the client, srv-c1, which is why mirroring has to come
    // first.
    EXPECT_EQ(service.calls, (QStringList{u"updateClient:c1"_s, u"mirror"_s, u"moveClient:srv-c1>site-n"_s}));
    ASSERT_EQ(service.clientWrites.size(), 1);
    QStringList keys = service.clientWrites.first().keys();
    QStringList expected = StaffRecordsService::clientFormKeys();
    // Both lists are sorted because the order of keys does not matter. Comparing them whole
    // catches an extra key, which could overwrite something the form does not show, as well as a
    // missing one.
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(done.bar.kind, clientrules::SaveBarKind::success) << done.bar.text.toStdString();
}

// A client that could not be mirrored has no confirmed place on the server, so the move is not
// tried. The document stays saved, and the bar turns into a warning.
TEST(StaffRecordsServiceSteps, AClientWhoseMirrorFailsIsSavedButNotMoved)
{
    ScriptedService service;
    service.mirrorFails = true;
    // With no opened record the client is added, and its id comes from the store.
    ClientSaveRequest request{.record = testsupport::client(QString(), u"Flat 4"_s),
                              .opened = std::nullopt,
                              .moveTo = u"site-n"_s,
                              .sites = {siteNorth()},
                              .clientWord = u"client"_s};
    const ClientSaveOutcome done = testsupport::runTask(service.saveClient(request));
    ASSERT_TRUE(done.saved.has_value());
    EXPECT_EQ(done.saved->id(), u"cl-new"_s);
    EXPECT_EQ(service.calls, (QStringList{u"addClient"_s, u"mirror"_s}));
    EXPECT_EQ(done.bar.kind, clientrules::SaveBarKind::warning);

    ScriptedService refused;
    refused.writeFails = true;
    // The same request with a failing store stops at the first step. Without a document there is
    // nothing to mirror, and the error is a general text instead of the store's "permission
    // denied".
    const ClientSaveOutcome failed = testsupport::runTask(refused.saveClient(request));
    EXPECT_FALSE(failed.saved.has_value());
    EXPECT_EQ(failed.error, u"Something went wrong. Please try again."_s) << "a store's own words stay in the log";
    EXPECT_EQ(refused.calls, QStringList{u"addClient"_s});
}

// The document is written before the server is told. If that write fails, the exception reaches
// the caller and the server is not touched; if a later step fails, the document stands and the
// result is false.
TEST(StaffRecordsServiceSteps, ATeamLeaderChangeWritesTheDocumentFirstAndReportsWhetherTheServerTookIt)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedService &)> setUp;
        // Returns the task without running it, so one loop can drive both kinds of change.
        std::function<QCoro::Task<bool>(ScriptedService &)> change;
        std::optional<bool> pushed; ///< none: the document write failed and passed on
        QStringList calls;
    };
    const EmployeeModel dana = testsupport::employee(u"e1"_s, u"Dana Kerr"_s);
    const ServiceUserModel rose = testsupport::client(u"c1"_s, u"Rose House"_s);
    // staffId is copied into the inner lambda because it ends when lead returns. The client and
    // the employee are captured by reference, as they live until the end of the test.
    const auto lead = [&](std::optional<QString> staffId) {
        return [&, staffId](ScriptedService &s) { return s.setClientTeamLeader(rose, {dana}, staffId); };
    };
    // Built the same way as lead: the flag is copied, since it too is gone by the time the case
    // runs.
    const auto flag = [&](bool on) { return [&, on](ScriptedService &s) { return s.setGeneralTeamLeader(dana, on); }; };
    const auto none = [](ScriptedService &) {};
    // A leader has to be resolved to a server id before it is sent, so "resolve" appears when one
    // is set and is skipped when the leader is cleared. The general flag travels with the
    // employee's pay terms, so its last step is "terms".
    const std::vector<Case> cases = {
        {"a client's leader",
         none,
         lead(u"e1"_s),
         true,
         {u"updateClient:c1"_s, u"mirror"_s, u"resolve"_s, u"leader:srv-c1>srv-e1"_s}},
        {"a client's leader cleared",
         none,
         lead(std::nullopt),
         true,
         {u"updateClient:c1"_s, u"mirror"_s, u"leader:srv-c1>none"_s}},
        {"the client cannot be mirrored",
         [](ScriptedService &s) { s.mirrorFails = true; },
         lead(u"e1"_s),
         false,
         {u"updateClient:c1"_s, u"mirror"_s}},
        {"the server refuses the leader",
         [](ScriptedService &s) { s.serverDown = true; },
         lead(std::nullopt),
         false,
         {u"updateClient:c1"_s, u"mirror"_s, u"leader:srv-c1>none"_s}},
        {"the client document is not written",
         [](ScriptedService &s) { s.clientWriteFails = true; },
         lead(u"e1"_s),
         std::nullopt,
         {u"updateClient:c1"_s}},
        {"the general flag", none, flag(true), true, {u"update:e1"_s, u"resolve"_s, u"terms"_s}},
        {"the general flag with the server down",
         [](ScriptedService &s) { s.serverDown = true; },
         flag(false),
         false,
         {u"update:e1"_s, u"resolve"_s}},
        {"the employee document is not written",
         [](ScriptedService &s) { s.writeFails = true; },
         flag(true),
         std::nullopt,
         {u"update:e1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service;
        c.setUp(service);
        std::optional<bool> pushed;
        // An exception is an expected result here: it leaves pushed without a value, which matches
        // the rows where the document was not written.
        try {
            pushed = testsupport::runTask(c.change(service));
        } catch (const std::runtime_error &) {
            pushed.reset();
        }
        EXPECT_EQ(pushed, c.pushed);
        EXPECT_EQ(service.calls, c.calls);
    }
    // The client document is written with its new leader, or with the key cleared.
    for (const std::optional<QString> &staffId : {std::optional<QString>(u"e1"_s), std::optional<QString>()}) {
        ScriptedService service;
        testsupport::runTask(service.setClientTeamLeader(rose, {dana}, staffId));
        ASSERT_EQ(service.clientWrites.size(), 1);
        // Just the leader key is written, so a change made elsewhere to the same client is not
        // overwritten.
        EXPECT_EQ(service.clientWrites[0].keys(), QStringList{u"team_leader_id"_s});
        const DocValue written = service.clientWrites[0].value(u"team_leader_id"_s);
        // Clearing the leader writes an explicit null. Leaving the key out of the update would not
        // say that the stored leader has to go.
        EXPECT_EQ(written.isNull(), !staffId.has_value());
        if (staffId) {
            EXPECT_EQ(written, DocValue(*staffId));
        }
    }
}

} // namespace TAVRIN_UNIT
} // namespace
