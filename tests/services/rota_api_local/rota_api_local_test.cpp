// The rota-server service against the in-process back end: the two-stage office-staff sign-in, the
// session token in the protected store and on every later request, the refused sign-ins with the texts
// the sign-in screen shows, and one pass through each operation family.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_type_models.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

constexpr int kLocalIterations = 1000;

template<typename T>
T localRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

/// The status and detail of the RotaApiException `fn` raises; {0, ""} when it raises none.
template<typename Fn>
std::pair<int, std::string> localRefusal(Fn &&fn)
{
    try {
        fn();
    } catch (const RotaApiException &e) {
        return {e.statusCode(), e.detail().toStdString()};
    }
    return {0, std::string()};
}

class RotaApiLocalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        backend::BackendOptions options;
        options.dataDir = m_dir.path();
        options.passwordIterations = kLocalIterations;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, kLocalIterations);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();

        auto store = std::make_unique<MemoryProtectedStore>();
        m_store = store.get();
        ProtectedStore::install(std::move(store));
        const CloudOptions cloud = CloudOptions::loopback(m_backend->baseUrl(), QStringLiteral("local-key"),
                                                          m_backend->projectId(), m_backend->defaultBucket());
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloud));

        m_orgUid = m_backend->createOrganisationAccount(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse"));
        m_orgCode = *m_rota->store().orgCodeFor(m_orgUid);
        m_managerId = addAccount(QStringLiteral("manager"), QStringLiteral("Manager-pass-1"), true);
        m_service = makeService();
    }

    void TearDown() override
    {
        m_service.reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        m_rota.reset();
        m_backend.reset();
    }

    /// The operations over the current service; a temporary, so only inside one localRun(...).
    RotaApi api() { return RotaApi(m_service.get()); }

    std::unique_ptr<RotaApiService> makeService()
    {
        auto service = std::make_unique<RotaApiService>(m_backend->baseUrl().toString() + QStringLiteral("/v1/ostrail"));
        service->setRequestTimeout(std::chrono::seconds(10));
        return service;
    }

    QString addAccount(const QString &username, const QString &password, bool admin, bool locked = false)
    {
        backend::rota::OfficeStaffRow row;
        row.orgUid = m_orgUid;
        row.username = username;
        row.passwordHash = backend::crypto::PasswordHash::make(password, kLocalIterations);
        row.isAdmin = admin;
        row.role = admin ? QStringLiteral("Manager") : QStringLiteral("Staff");
        row.locked = locked;
        return m_rota->store().addStaff(row);
    }

    /// The first stage (the organisation account) and the second (office staff) as the sign-in screens run them.
    OfficeStaffLoginResult signIn(const QString &username = QStringLiteral("manager"),
                                  const QString &password = QStringLiteral("Manager-pass-1"))
    {
        localRun(CloudAuth::instance().signInWithEmailAndPassword(QStringLiteral("owner@example.org"),
                                                                  QStringLiteral("correct-horse")));
        return localRun(m_service->loginOfficeStaff(m_orgCode, username, password));
    }

    static EmployeeModel employee(int n, std::optional<QString> email = std::nullopt)
    {
        EmployeeModel::Fields f;
        f.id = QStringLiteral("emp-%1").arg(n);
        f.name = QStringLiteral("Worker %1").arg(n);
        f.role = QStringLiteral("Carer");
        f.email = std::move(email);
        f.hourlyRate = 12.5;
        f.startDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        return EmployeeModel(f);
    }

    static ServiceUserModel client(int n, std::optional<double> latitude = std::nullopt)
    {
        ServiceUserModel::Fields f;
        f.id = QStringLiteral("client-%1").arg(n);
        f.name = QStringLiteral("House %1").arg(n);
        f.latitude = latitude;
        f.longitude = latitude ? std::optional<double>(-1.5) : std::nullopt;
        f.geofenceRadiusMeters = 150;
        return ServiceUserModel(f);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<backend::LocalBackend> m_backend;
    std::unique_ptr<backend::rota::RotaServer> m_rota;
    MemoryProtectedStore *m_store = nullptr;
    std::unique_ptr<RotaApiService> m_service;
    QString m_orgUid;
    QString m_orgCode;
    QString m_managerId;
};

TEST_F(RotaApiLocalTest, TwoStageSignInStoresTheSessionTokenThatLaterRequestsCarry)
{
    const OfficeStaffLoginResult result = signIn();
    EXPECT_EQ(result, (OfficeStaffLoginResult{m_managerId, QStringLiteral("Manager"), true, false}));
    // The custom-token identity is the organisation's own, so document paths stay the same.
    ASSERT_TRUE(CloudAuth::instance().currentUser().has_value());
    EXPECT_EQ(CloudAuth::instance().currentUser()->uid, m_orgUid);

    const auto stored = m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey));
    ASSERT_TRUE(stored.has_value());
    backend::HttpRequest probe;
    probe.headers.append({"Authorization", "Bearer " + stored->toLatin1()});
    const auto caller = m_rota->verifySession(probe);
    ASSERT_TRUE(caller.has_value());
    EXPECT_EQ(caller->staffId, m_managerId);
    EXPECT_EQ(caller->orgUid, m_orgUid);

    // Requests after the sign-in carry the token; so do those of a later run that reads the stored copy.
    EXPECT_EQ(localRun(api().officeStaff.getOfficeStaff()).size(), 2);
    auto laterRun = makeService();
    EXPECT_EQ(localRun(RotaApiOfficeStaff(laterRun.get()).getOfficeStaff()).size(), 2);

    // Signed out: the stored copy is gone and the server refuses the next request.
    localRun(m_service->setSessionToken(std::nullopt));
    EXPECT_FALSE(m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey)).has_value());
    EXPECT_EQ(localRefusal([&] { localRun(api().officeStaff.getOfficeStaff()); }),
              (std::pair<int, std::string>{401, "Your session has expired. Please sign in again."}));
}

TEST_F(RotaApiLocalTest, RefusedSignInsGiveTheServerTextsAndKeepTheStoredToken)
{
    addAccount(QStringLiteral("locked.user"), QStringLiteral("Locked-pass-1"), false, true);
    signIn();
    const QString gone = localRun(api().officeStaff.createOfficeStaff({QStringLiteral("leaver"), QStringLiteral("Leaver-pass-1"),
                                                                QStringLiteral("Staff"), false, false}))
                             .id;
    localRun(api().officeStaff.deleteOfficeStaff(gone));
    const auto before = m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey));

    const std::string invalid = "Invalid organisation code, user name or password.";
    struct Case
    {
        const char *name;
        QString code, username, password;
        std::pair<int, std::string> refusal;
    };
    const std::vector<Case> cases = {
        {"wrong password", m_orgCode, QStringLiteral("manager"), QStringLiteral("not-it"), {401, invalid}},
        {"unknown organisation code", QStringLiteral("NOSUCH"), QStringLiteral("manager"), QStringLiteral("Manager-pass-1"),
         {401, invalid}},
        {"locked account", m_orgCode, QStringLiteral("locked.user"), QStringLiteral("Locked-pass-1"),
         {403, "This account is locked. Please contact your administrator."}},
        {"removed account", m_orgCode, QStringLiteral("leaver"), QStringLiteral("Leaver-pass-1"), {401, invalid}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(localRefusal([&] { localRun(m_service->loginOfficeStaff(c.code, c.username, c.password)); }), c.refusal)
            << c.name;
        EXPECT_EQ(m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey)), before) << c.name;
    }
}

TEST_F(RotaApiLocalTest, OfficeStaffOperations)
{
    signIn();
    const OfficeStaffModel made = localRun(api().officeStaff.createOfficeStaff(
        {QStringLiteral("clerk"), QStringLiteral("Clerk-pass-1"), QStringLiteral("Rota clerk"), false, true}));
    EXPECT_EQ(made.username, QStringLiteral("clerk"));
    EXPECT_TRUE(made.mustChangePassword);
    EXPECT_TRUE(made.canViewSensitiveHr);
    const OfficeStaffModel changed = localRun(api().officeStaff.updateOfficeStaff(
        made.id, {QStringLiteral("clerk"), std::nullopt, QStringLiteral("Senior clerk"), false, false}));
    EXPECT_EQ(changed.role, QStringLiteral("Senior clerk"));
    EXPECT_EQ(localRun(api().officeStaff.getOfficeStaff()).last(), changed);
    // The new account signs in with the password it was given, and is asked to change it.
    auto clerkService = makeService();
    EXPECT_TRUE(localRun(clerkService->loginOfficeStaff(m_orgCode, QStringLiteral("clerk"), QStringLiteral("Clerk-pass-1")))
                    .mustChangePassword);
    localRun(api().officeStaff.deleteOfficeStaff(made.id));
    EXPECT_EQ(localRun(api().officeStaff.getOfficeStaff()).size(), 2);
    const auto taken = localRefusal([&] {
        localRun(api().officeStaff.createOfficeStaff({QStringLiteral("manager"), QStringLiteral("x-pass"), QStringLiteral("Staff"), false, false}));
    });
    EXPECT_EQ(taken, (std::pair<int, std::string>{409, "An account with the username \"manager\" already exists."}));
}

TEST_F(RotaApiLocalTest, IdentityBridgeAndStaffAndClientOperations)
{
    signIn();
    QList<EmployeeModel> employees;
    for (int n = 1; n <= 25; ++n)
        employees << employee(n, n % 2 ? std::optional<QString>(QStringLiteral("w%1@example.org").arg(n)) : std::nullopt);
    localRun(m_service->resolveStaffIds(employees, true));
    QSet<QString> staffIds;
    for (const EmployeeModel &e : std::as_const(employees)) {
        const QString staffId = m_service->brokerStaffId(e.id());
        EXPECT_FALSE(staffId.contains(QLatin1Char('_')));
        EXPECT_EQ(m_service->firestoreEmployeeId(staffId), e.id());
        staffIds.insert(staffId);
    }
    EXPECT_EQ(staffIds.size(), 25);

    // Pushes the server must accept exactly as the service sends them.
    const QString first = m_service->brokerStaffId(QStringLiteral("emp-1"));
    localRun(api().staffClients.updateStaffEmploymentDetails(employees[0]));
    localRun(api().staffClients.updateStaffBranch(first, QStringLiteral("branch-north")));
    localRun(api().staffClients.setStaffContractBasis(first, QStringLiteral("employee")));
    const auto bases = localRun(api().staffClients.getStaffContractBases());
    EXPECT_EQ(bases.value(first), std::optional<QString>(QStringLiteral("employee")));
    localRun(m_service->resolveStaffIds({employees[0]}));
    EXPECT_EQ(m_service->staffBranchIds().value(QStringLiteral("emp-1")), QStringLiteral("branch-north"));

    const LinkCode code = localRun(api().staffClients.issueLinkCode(first));
    EXPECT_EQ(code.code.size(), 8);
    EXPECT_TRUE(code.expiresAt.has_value());
    EXPECT_EQ(localRefusal([&] { localRun(api().staffClients.sendConnectInstructions(first)); }).first, 503);
    const BulkConnectInstructionsResult bulk = localRun(api().staffClients.bulkSendConnectInstructions(QList<QString>(staffIds.begin(), staffIds.end()), true));
    EXPECT_EQ(bulk.results.size(), 25);
    EXPECT_EQ(bulk.sentCount, 0);
    EXPECT_EQ(bulk.failedCount, 13);
    EXPECT_EQ(bulk.skippedCount, 12);
    EXPECT_EQ(localRefusal([&] { localRun(api().staffClients.sendLinkCodeOverWhatsApp(first)); }).first, 503);
    const WhatsAppDeliveryLog log = localRun(api().staffClients.getWhatsAppDeliveryLog());
    EXPECT_EQ(log.windowDays, 60);
    EXPECT_TRUE(log.neverConfigured());
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].staffId, first);

    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(2000, 'p');
    localRun(api().staffClients.uploadStaffPhoto(first, photo, QStringLiteral("face.jpg")));
    EXPECT_EQ(localRun(api().staffClients.getStaffPhotoBytes(first)), photo);

    // Clients: a geofence out of range comes back as a warning.
    const QList<ServiceUserModel> clients = {client(1, 95.0), client(2)};
    const QList<ClientResolveWarning> warnings =
        localRun(m_service->resolveClientIds(clients, {QStringLiteral("client-1")}));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].siteId, m_service->brokerClientId(QStringLiteral("client-1")));
    const QString house = m_service->brokerClientId(QStringLiteral("client-2"));
    localRun(api().staffClients.updateClientBranch(house, QStringLiteral("branch-north")));
    localRun(api().staffClients.updateClientTeamLeader(house, first));
    EXPECT_EQ(localRun(m_service->getClientBranchIds()).value(house), QStringLiteral("branch-north"));

    // Deletes resolve first, so a record the server never saw is created and then deleted.
    const BulkDeleteResult staffGone = localRun(api().staffClients.deleteStaffForEmployees({employees[0], employee(99)}));
    EXPECT_EQ(staffGone.deletedCount, 2);
    EXPECT_EQ(staffGone.goneFromBroker().size(), 2);
    const BulkDeleteResult clientsGone = localRun(api().staffClients.deleteBrokerClients(clients));
    EXPECT_EQ(clientsGone.deletedCount, 2);
    EXPECT_TRUE(localRun(m_service->getClientBranchIds()).isEmpty());
    EXPECT_EQ(localRun(api().staffClients.getStaffContractBases()).size(), 24);
}

TEST_F(RotaApiLocalTest, ShiftTypeCatalogueAndAllowances)
{
    signIn();
    const QList<ShiftTypeBehaviourRow> catalogue = localRun(api().shiftTypes.getShiftTypeBehaviours());
    ASSERT_FALSE(catalogue.isEmpty());
    EXPECT_EQ(catalogue.first().key, QStringLiteral("standard"));

    const ShiftTypeAllowance set = localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("sleep_in"), 4500, QDate(2001, 4, 6)));
    EXPECT_EQ(set.allowancePence, 4500);
    const ShiftTypeAllowance scheduled =
        localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("sleep_in"), 5200, QDate(2099, 4, 6)));
    ASSERT_TRUE(scheduled.scheduledChange().has_value());
    EXPECT_EQ(scheduled.scheduledChange()->allowancePence, 5200);
    localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("on_call"), 1500));
    localRun(api().shiftTypes.clearShiftTypeAllowance(QStringLiteral("sleep_in")));
    for (const ShiftTypeAllowance &a : localRun(api().shiftTypes.getShiftTypeAllowances())) {
        if (a.shiftType == QLatin1String("on_call"))
            EXPECT_EQ(a.allowancePence, 1500);
        else
            EXPECT_FALSE(a.allowancePence.has_value()) << a.shiftType.toStdString();
    }
    EXPECT_EQ(localRefusal([&] { localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("night"), 100)); }).first, 404);
}

} // namespace
