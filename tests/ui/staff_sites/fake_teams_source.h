// A scripted source for the team, group and shift-setting screens: live lists the test delivers, answers
// it sets (or holds until released), failures it chooses, and a record of every write and print.
#pragma once

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/shift_type_models.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/models/staff_client_results.h"
#include "app/services/staff_records/client_staffing.h"
#include "app/services/staff_records/staff_records_service.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "tests/support/fake_org_directory.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace teamstest {

/// A held answer goes through when the test opens its gate (`openGate(gate)`).
using Gate = std::shared_ptr<QTimer>;
// The timer is made but not started, so a coroutine awaiting its timeout stays suspended until
// openGate. Being single-shot with a zero interval, it then fires once, on a later pass of the
// event loop.
inline Gate makeGate()
{
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    gate->setInterval(0);
    return gate;
}
// Starting the timer does not resume the waiter at once: the test must let the event loop run
// before it looks for the result. A null gate, such as printGate before any held print, is
// ignored.
inline void openGate(const Gate &gate)
{
    if (gate)
        gate->start();
}

struct ClientWrite
{
    QString id;
    DocMap fields;
};

// One membership batch: ids is the client's whole new member list, while members carries the group
// lists of individual staff and may be empty.
struct GroupWrite
{
    QString clientId;
    QStringList ids;
    QList<GroupMemberGroups> members;
};

struct PrintedReport
{
    PdfReportRequest request;
    QString fileName;
};

// Declared early because FakeTeamRecords keeps a reference to it. The methods that reach into the
// owner are defined at the end of the header, where the class is complete.
class FakeTeamsSource;

/// The staff records service's steps over the fake's lists: the document writes land in `clientWrites` and
/// `employeeWrites`, the server's in `pushedLeaders` and `pushedEmployees`; ids cross the bridge unchanged.
class FakeTeamRecords final : public StaffRecordsService
{
public:
    explicit FakeTeamRecords(FakeTeamsSource &owner) : m_owner(owner) {}

    QCoro::Task<void> updateServiceUserFields(QString id, DocMap fields) override;
    QCoro::Task<void> updateEmployee(QString id, EmployeeModel employee) override;
    // Answers with no warnings whatever it is given, so a test here cannot get an unresolved
    // client from this step.
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel>, QSet<QString>) override
    {
        co_return QList<ClientResolveWarning>();
    }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>, bool) override { co_return; }
    // Both bridge lookups return their argument, so a pushed id can be compared directly with the
    // document id.
    QString brokerStaffId(const QString &employeeId) override { return employeeId; }
    QString brokerClientId(const QString &clientId) override { return clientId; }
    QCoro::Task<void> updateClientTeamLeader(QString brokerClientId, std::optional<QString> staffId) override;
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel employee) override;

private:
    // Not owned. The records object is itself a member of the source it refers to, so the
    // reference stays valid for as long as the object exists.
    FakeTeamsSource &m_owner;
};

// Most methods follow one pattern: rethrow the matching error if it is set, otherwise record the
// call and answer. The write lists therefore hold successful writes, except clientWrites, which
// also keeps the failing one. An error pointer stays set until the test clears it, so repeated
// calls keep failing.
class FakeTeamsSource final : public TeamsSource
{
public:
    /// Where the screen reads staff, clients and the organisation document. Its live lists stay empty until
    /// the test delivers them (`directory->deliverStaff(...)`).
    testsupport::FakeOrgDirectory::Installed directory;

    // Set in the constructor so that it is in force before a screen can ask for its first live
    // list.
    FakeTeamsSource() { directory->holdLiveLists = true; }

    QList<ClientWrite> clientWrites;
    int failClientWriteAt = -1; ///< the n-th client write (from 0) fails
    QList<EmployeeModel> employeeWrites;
    std::exception_ptr employeeWriteError;
    QList<DocMap> organizationWrites;
    std::exception_ptr organizationWriteError;
    QList<GroupWrite> groupWrites;
    std::exception_ptr groupWriteError;

    // Holds just the staff id of each push, in call order; nullopt records a push that named no
    // leader.
    QList<std::optional<QString>> pushedLeaders;
    std::exception_ptr pushLeaderError;
    QList<EmployeeModel> pushedEmployees;
    std::exception_ptr pushEmploymentError;

    // What getShiftPatterns answers with. createShiftPattern adds to it, while updates and deletes
    // are only recorded, so a test that wants a reload to show them changes this list itself.
    QList<ShiftPattern> patterns;
    std::exception_ptr patternsError;
    // Every create uses this id until the test changes it, so a test that makes two patterns needs
    // to set a second value in between.
    QString nextPatternId = QStringLiteral("PatNew01");
    QList<ShiftPattern> created;
    QList<ShiftPattern> updated;
    std::exception_ptr saveError;
    QStringList deleted;
    std::exception_ptr deleteError;

    QList<ShiftTypeAllowance> allowances;
    std::exception_ptr allowancesError;
    bool holdAllowances = false;
    // One suspended load with its own copy of the answer and error, taken when the load began. A
    // test can hold a load, change allowances, hold a second one, and release them in either order
    // to see which answer the screen keeps.
    struct HeldAllowances
    {
        Gate gate;
        QList<ShiftTypeAllowance> answer;
        std::exception_ptr error;
    };
    QList<std::shared_ptr<HeldAllowances>> held;
    // Counted as each load starts, so held and failed loads are included.
    int allowanceLoads = 0;
    struct AllowanceSet
    {
        QString type;
        qint64 pence;
        QDate from;
    };
    QList<AllowanceSet> allowanceSets;
    QStringList allowanceClears;
    std::exception_ptr allowanceWriteError;
    QList<ShiftTypeBehaviourRow> behaviours;

    QStringList offered;
    QList<PrintedReport> printed;
    std::exception_ptr printError;
    bool holdPrint = false;
    // Null until a print is held, then made anew for each held print, so a test waits for it to
    // appear before opening it.
    Gate printGate;

    /// Every client write lands here, as the keys the store would be sent.
    QCoro::Task<void> updateClientFields(QString clientId, DocMap fields)
    {
        // The size before the append is the index of this write. With failClientWriteAt = 1 the
        // first write passes, the second is recorded and throws, and the third passes again
        // because the size has moved on. The default of -1 never matches.
        if (failClientWriteAt == int(clientWrites.size())) {
            clientWrites.append(clientWrite(clientId, fields));
            throw std::runtime_error("PERMISSION_DENIED");
        }
        clientWrites.append(clientWrite(clientId, fields));
        co_return;
    }
    QCoro::Task<void> updateClientStaffing(ClientAssignmentWrite write) override
    {
        // Goes through the same function as the records service's client writes, so both kinds
        // share one list and one failure count.
        co_await updateClientFields(write.clientId, clientstaffing::clientFields(write));
    }
    QCoro::Task<void> updateShiftPatternBreak(QString patternId, std::optional<int> minutes) override
    {
        // Checked before the append, so a refused break change leaves organizationWrites as it
        // was.
        if (organizationWriteError)
            std::rethrow_exception(organizationWriteError);
        organizationWrites.append(clientstaffing::breakFields(patternId, minutes));
        co_return;
    }
    // The client's ids and the staff's groups are recorded as one entry or not at all, which is
    // how a test sees that they travel in a single batch.
    QCoro::Task<void> updateGroupMembership(QString clientId, QStringList ids,
                                            QList<GroupMemberGroups> members) override
    {
        if (groupWriteError)
            std::rethrow_exception(groupWriteError);
        groupWrites.append(groupWrite(clientId, ids, members));
        co_return;
    }
    StaffRecordsService &records() override { return m_records; }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override
    {
        if (patternsError)
            std::rethrow_exception(patternsError);
        co_return copyOf(patterns);
    }
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) override
    {
        if (saveError)
            std::rethrow_exception(saveError);
        // created keeps the pattern as the screen sent it, while patterns and the return value
        // carry the new id. A test can thus check the input and still find "PatNew01" on the next
        // load.
        created.append(pattern);
        const ShiftPattern made = withId(pattern, nextPatternId);
        patterns.append(made);
        co_return made;
    }
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) override
    {
        if (saveError)
            std::rethrow_exception(saveError);
        updated.append(pattern);
        co_return pattern;
    }
    QCoro::Task<void> deleteShiftPattern(QString patternId) override
    {
        if (deleteError)
            std::rethrow_exception(deleteError);
        deleted.append(patternId);
        co_return;
    }
    // With holdAllowances set, the load suspends on its own gate and answers from its snapshot;
    // otherwise it answers at once from the current fields. The flag is read at the start, so
    // clearing it does not release loads already held.
    QCoro::Task<QList<ShiftTypeAllowance>> getShiftTypeAllowances() override
    {
        ++allowanceLoads;
        if (holdAllowances) {
            auto entry = std::make_shared<HeldAllowances>();
            entry->gate = makeGate();
            entry->answer = allowances;
            entry->error = allowancesError;
            held.append(entry);
            // The local entry lives in the coroutine frame and keeps the timer alive across the
            // wait, even if the test empties held meanwhile.
            QTimer *gate = entry->gate.get();
            co_await qCoro(gate, &QTimer::timeout);
            // Uses the error captured when the load began, not the current allowancesError. A test
            // that wants a held load to fail after all sets the error on its entry in held.
            if (entry->error)
                std::rethrow_exception(entry->error);
            co_return copyOf(entry->answer);
        }
        if (allowancesError)
            std::rethrow_exception(allowancesError);
        co_return copyOf(allowances);
    }
    QCoro::Task<void> setShiftTypeAllowance(QString shiftType, qint64 pence, QDate effectiveFrom) override
    {
        // Setting and clearing share this one error, so a test cannot make just one of them fail
        // while it is set.
        if (allowanceWriteError)
            std::rethrow_exception(allowanceWriteError);
        allowanceSets.append(allowanceSet(shiftType, pence, effectiveFrom));
        co_return;
    }
    QCoro::Task<void> clearShiftTypeAllowance(QString shiftType) override
    {
        if (allowanceWriteError)
            std::rethrow_exception(allowanceWriteError);
        allowanceClears.append(shiftType);
        co_return;
    }
    QCoro::Task<QList<ShiftTypeBehaviourRow>> getShiftTypeBehaviours() override { co_return copyOf(behaviours); }
    QStringList offeredShiftTypes() const override { return offered; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // The wait comes before the error check, so a test can decide while the print is held
        // whether it will fail. Nothing is added to printed until the gate has opened.
        if (holdPrint) {
            printGate = makeGate();
            QTimer *gate = printGate.get();
            co_await qCoro(gate, &QTimer::timeout);
        }
        if (printError)
            std::rethrow_exception(printError);
        printed.append(printedReport(std::move(request), std::move(fileName)));
    }

private:
    // A bare "co_return member;" moves from the member with this compiler: answers are copies.
    template<typename T>
    static T copyOf(const T &value)
    {
        return value;
    }
    // Records made outside the coroutines (aggregate temporaries in a coroutine frame are mishandled).
    static ShiftPattern withId(const ShiftPattern &p, const QString &id)
    {
        // Copied field by field with only the id replaced. A field added to ShiftPattern::Fields
        // has to be copied here as well, or created patterns come back with its default.
        ShiftPattern::Fields f;
        f.id = id;
        f.name = p.name();
        f.startTime = p.startTime();
        f.endTime = p.endTime();
        f.colorValue = p.colorValue();
        f.shiftType = p.shiftType();
        return ShiftPattern(f);
    }
    // The source is still being built when it is passed here, which works because the constructor
    // only stores the reference.
    FakeTeamRecords m_records{*this};

    static ClientWrite clientWrite(const QString &id, const DocMap &fields)
    {
        ClientWrite w;
        w.id = id;
        w.fields = fields;
        return w;
    }
    static GroupWrite groupWrite(const QString &clientId, const QStringList &ids,
                                 const QList<GroupMemberGroups> &members)
    {
        GroupWrite w;
        w.clientId = clientId;
        w.ids = ids;
        w.members = members;
        return w;
    }
    static AllowanceSet allowanceSet(const QString &type, qint64 pence, const QDate &from)
    {
        AllowanceSet a;
        a.type = type;
        a.pence = pence;
        a.from = from;
        return a;
    }
    static PrintedReport printedReport(PdfReportRequest request, QString fileName)
    {
        PrintedReport r;
        r.request = std::move(request);
        r.fileName = std::move(fileName);
        return r;
    }
};

// By default a plain carer with no groups who is not a general team leader; tests pass just what
// matters to them.
inline EmployeeModel staffMember(const QString &id, const QString &name, const QString &role = QStringLiteral("Carer"),
                                 const QStringList &groups = {}, bool general = false)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    f.assignedGroups = groups;
    f.isGeneralTeamLeader = general;
    return EmployeeModel(f);
}

// By default a client with no leader, members or staffing needs. The member ids are taken as
// given, so tests can include duplicates and ids that match no staff.
inline ServiceUserModel client(const QString &id, const QString &name, std::optional<QString> leader = std::nullopt,
                               const QStringList &members = {}, const QMap<QString, int> &requirements = {}, int am = 0,
                               int pm = 0)
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.teamLeaderId = leader;
    f.assignedStaffIds = members;
    f.shiftStaffingRequirements = requirements;
    f.staffRequiredAm = am;
    f.staffRequiredPm = pm;
    f.location = QStringLiteral("Preston");
    return ServiceUserModel(f);
}

inline ShiftPattern pattern(const QString &id, const QString &name, const QString &start, const QString &end,
                            const QString &type = QStringLiteral("standard"))
{
    // Designated initialisers must follow the order in which the fields are declared, so
    // reordering ShiftPattern::Fields means reordering these too.
    return ShiftPattern({.id = id,
                         .name = name,
                         .startTime = start,
                         .endTime = end,
                         .colorValue = ShiftPattern::defaultColorValue,
                         .shiftType = type});
}

} // namespace teamstest

#include "tests/support/screen_host_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace teamstest {

/// The shared screen window with a scripted teams source.
class TeamsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // GoogleTest builds a new fixture for each test, so recorded writes and error settings do not
    // carry over.
    FakeTeamsSource source;
};

inline QCoro::Task<void> FakeTeamRecords::updateServiceUserFields(QString id, DocMap fields)
{
    // Awaiting the shared function passes its failure on to the caller, so failClientWriteAt also
    // covers writes made through the records service.
    co_await m_owner.updateClientFields(std::move(id), std::move(fields));
}

// The id argument is dropped and only the employee is kept, so tests identify the write by the id
// inside the model.
inline QCoro::Task<void> FakeTeamRecords::updateEmployee(QString, EmployeeModel employee)
{
    if (m_owner.employeeWriteError)
        std::rethrow_exception(m_owner.employeeWriteError);
    m_owner.employeeWrites.append(employee);
    co_return;
}

// The client id is not recorded; a test that pushes for several clients tells them apart by order
// alone.
inline QCoro::Task<void> FakeTeamRecords::updateClientTeamLeader(QString, std::optional<QString> staffId)
{
    if (m_owner.pushLeaderError)
        std::rethrow_exception(m_owner.pushLeaderError);
    m_owner.pushedLeaders.append(staffId);
    co_return;
}

inline QCoro::Task<void> FakeTeamRecords::updateStaffEmploymentDetails(EmployeeModel employee)
{
    if (m_owner.pushEmploymentError)
        std::rethrow_exception(m_owner.pushEmploymentError);
    // Kept apart from employeeWrites, so a test can see a document write that succeeded while the
    // server push failed.
    m_owner.pushedEmployees.append(employee);
    co_return;
}

} // namespace teamstest
