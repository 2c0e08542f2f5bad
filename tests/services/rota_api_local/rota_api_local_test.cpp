// The rota-server service against the in-process back end: the two-stage office-staff sign-in, the
// session token in the protected store and on every later request, the refused sign-ins with the texts
// the sign-in screen shows, and one pass through each operation family.
#include "app/models/employee_model.h"
#include "app/models/location_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_type_models.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_error_texts.h"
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
#include "tests/support/fixed_clock.h"
#include "tests/support/record_builders.h"
#include "tests/support/qt_printers.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/run_task.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {
namespace TAVRIN_UNIT {

// Runs a service coroutine to its end and hands back its result. A failure inside the task comes
// out here as a C++ exception, which is what localRefusal and the try blocks below rely on. The
// task is moved in because QCoro tasks cannot be copied, and returning a void expression is legal,
// so Task<void> calls use the same helper.
template<typename T>
T localRun(QCoro::Task<T> task)
{
    return testsupport::runTask(std::move(task));
}

// Turns a refused call into its HTTP status and text. Tests that care about the wording compare
// the whole pair; the others take only .first.
template<typename Fn>
std::pair<int, std::string> localRefusal(Fn &&fn)
{
    return testsupport::rotaRefusal(std::forward<Fn>(fn));
}

// Extends the shared back-end fixture with a fixed clock and small record builders. Sign-in is
// left to each test, because some need work done before it or check the sign-in itself.
class RotaApiLocalTest : public testsupport::LocalBackendFixture
{
protected:
    // Pins the application clock for the life of the fixture. As a member it is built before SetUp
    // runs and destroyed after TearDown, so the back end's set-up already sees the fixed time. The
    // default leave-year start, 1 January of the fixed year, depends on it.
    ScopedAppClock m_clock{testsupport::fixedNow()};

    // Builds employee n, whose app-side id is "emp-n". The email is optional because bulk connect
    // instructions treat people with and without an address differently.
    static EmployeeModel employee(int n, std::optional<QString> email = std::nullopt)
    {
        return testsupport::numberedEmployee(n, [&](EmployeeModel::Fields &f) {
            f.email = email;
            f.startDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        });
    }

    // Builds client n, whose app-side id is "client-n". Longitude is filled only when a latitude
    // is given, so the record has either both coordinates or neither. The latitude is taken
    // unchecked, which lets a test pass one that is out of range.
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
};

TEST_F(RotaApiLocalTest, TwoStageSignInStoresTheSessionTokenThatLaterRequestsCarry)
{
    // The manager account belongs to the fixture. The result must carry the server's own staff id
    // for it, since that id is matched against the verified token further down.
    const OfficeStaffLoginResult result = signIn();
    EXPECT_EQ(result, (OfficeStaffLoginResult{m_managerId, QStringLiteral("Manager"), true, false}));
    // The custom-token identity is the organisation's own, so document paths stay the same.
    ASSERT_TRUE(CloudAuth::instance().currentUser().has_value());
    EXPECT_EQ(CloudAuth::instance().currentUser()->uid, m_orgUid);

    // The token is read straight from the protected store, not through the service, so the check
    // proves that sign-in really persisted it.
    const auto stored = m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey));
    ASSERT_TRUE(stored.has_value());
    // A hand-made request with nothing but the Bearer header. If the server resolves it to the
    // manager and the organisation, the stored text alone is a complete credential.
    backend::HttpRequest probe;
    probe.headers.append({"Authorization", "Bearer " + stored->toLatin1()});
    const auto caller = m_rota->verifySession(probe);
    ASSERT_TRUE(caller.has_value());
    EXPECT_EQ(caller->staffId, m_managerId);
    EXPECT_EQ(caller->orgUid, m_orgUid);

    // Requests after the sign-in carry the token; so do those of a later run that reads the stored copy.
    EXPECT_EQ(localRun(api().officeStaff.getOfficeStaff()).size(), 2);
    // A second service object that has never signed in itself. It can list the staff only by
    // picking up the token the first one stored.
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
    // The locked account is added through the fixture, so it needs no session. The leaver below is
    // created and deleted through the API, which does, hence the sign-in between the two.
    addAccount(QStringLiteral("locked.user"), QStringLiteral("Locked-pass-1"), false, true);
    signIn();
    const QString gone =
        localRun(api().officeStaff.createOfficeStaff({QStringLiteral("leaver"), QStringLiteral("Leaver-pass-1"),
                                                      QStringLiteral("Staff"), false, false}))
            .id;
    localRun(api().officeStaff.deleteOfficeStaff(gone));
    // The manager's token as it stands before the refused attempts. Each case is compared with
    // this copy, so a failed sign-in that cleared or replaced the token would show at once.
    const auto before = m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey));

    // Shared by the wrong password and the removed account, so the answer does not reveal whether
    // the user name still exists.
    const std::string invalid = "Invalid organisation code, user name or password.";
    struct Case
    {
        const char *name;
        QString code, username, password;
        std::pair<int, std::string> refusal;
    };
    // Each case has one thing wrong. The unknown code comes with the manager's correct name and
    // password, and the locked and removed accounts with their correct passwords, so the refusal
    // can only come from the condition the case is named after.
    const std::vector<Case> cases = {
        {"wrong password", m_orgCode, QStringLiteral("manager"), QStringLiteral("not-it"), {401, invalid}},
        {"unknown organisation code",
         QStringLiteral("NOSUCH"),
         QStringLiteral("manager"),
         QStringLiteral("Manager-pass-1"),
         {401, "No organisation has this code. Check the organisation code shown on your organisation's sign-in "
               "screen."}},
        {"locked account",
         m_orgCode,
         QStringLiteral("locked.user"),
         QStringLiteral("Locked-pass-1"),
         {403, "This account is locked. Please contact your administrator."}},
        {"removed account", m_orgCode, QStringLiteral("leaver"), QStringLiteral("Leaver-pass-1"), {401, invalid}},
    };
    // All attempts go through the same signed-in service. The case name is added to both checks,
    // because a failure inside the loop would otherwise not say which row it was.
    for (const Case &c : cases) {
        EXPECT_EQ(localRefusal([&] { localRun(m_service->loginOfficeStaff(c.code, c.username, c.password)); }),
                  c.refusal)
            << c.name;
        EXPECT_EQ(m_store->value(QString::fromLatin1(RotaApiService::sessionTokenKey)), before) << c.name;
    }
}

TEST_F(RotaApiLocalTest, OfficeStaffOperations)
{
    signIn();
    // The last two values are flags, and the final one comes back as canViewSensitiveHr. Nothing
    // here asks for a password change: the server sets mustChangePassword on a new account by
    // itself.
    const OfficeStaffModel made = localRun(api().officeStaff.createOfficeStaff(
        {QStringLiteral("clerk"), QStringLiteral("Clerk-pass-1"), QStringLiteral("Rota clerk"), false, true}));
    EXPECT_EQ(made.username, QStringLiteral("clerk"));
    EXPECT_TRUE(made.mustChangePassword);
    EXPECT_TRUE(made.canViewSensitiveHr);
    // No password is passed, which means keep the present one. The clerk's sign-in below still
    // uses Clerk-pass-1 and would fail if the update had blanked it.
    const OfficeStaffModel changed = localRun(api().officeStaff.updateOfficeStaff(
        made.id, {QStringLiteral("clerk"), std::nullopt, QStringLiteral("Senior clerk"), false, false}));
    EXPECT_EQ(changed.role, QStringLiteral("Senior clerk"));
    // New accounts come at the end of the list, so last() is the clerk. Comparing the whole record
    // shows that the list and the update's reply agree on each compared field.
    EXPECT_EQ(localRun(api().officeStaff.getOfficeStaff()).last(), changed);
    // The new account signs in with the password it was given, and is asked to change it.
    auto clerkService = makeService();
    // The clerk signs in on a separate service object, so m_service stays the manager's and can
    // still delete the account afterwards.
    EXPECT_TRUE(
        localRun(clerkService->loginOfficeStaff(m_orgCode, QStringLiteral("clerk"), QStringLiteral("Clerk-pass-1")))
            .mustChangePassword);
    localRun(api().officeStaff.deleteOfficeStaff(made.id));
    // Back to the two accounts the organisation had before the clerk was added.
    EXPECT_EQ(localRun(api().officeStaff.getOfficeStaff()).size(), 2);
    // The fixture's manager already holds this user name. The conflict is a 409 whose text quotes
    // the name, so the screen can show it as it is.
    const auto taken = localRefusal([&] {
        localRun(api().officeStaff.createOfficeStaff(
            {QStringLiteral("manager"), QStringLiteral("x-pass"), QStringLiteral("Staff"), false, false}));
    });
    EXPECT_EQ(taken, (std::pair<int, std::string>{409, "An account with the username \"manager\" already exists."}));
}

TEST_F(RotaApiLocalTest, IdentityBridgeAndStaffAndClientOperations)
{
    signIn();
    QList<EmployeeModel> employees;
    // Odd numbers get an email address and even ones do not: of 1 to 25, 13 have one and 12 have
    // none. The bulk send further down is checked against these two counts.
    for (int n = 1; n <= 25; ++n)
        employees << employee(n,
                              n % 2 ? std::optional<QString>(QStringLiteral("w%1@example.org").arg(n)) : std::nullopt);
    // Gives each employee a server staff id and fills the two-way mapping that brokerStaffId and
    // firestoreEmployeeId read. It has to come first, as both are plain lookups and the staff
    // calls below take the server id.
    localRun(m_service->resolveStaffIds(employees, true));
    QSet<QString> staffIds;
    // Checks the mapping in both directions: app id to server id and back to the same app id. A
    // server id must also contain no underscore.
    for (const EmployeeModel &e : std::as_const(employees)) {
        const QString staffId = m_service->brokerStaffId(e.id());
        EXPECT_FALSE(staffId.contains(QLatin1Char('_')));
        EXPECT_EQ(m_service->firestoreEmployeeId(staffId), e.id());
        staffIds.insert(staffId);
    }
    // The set drops duplicates, so 25 entries mean that no two employees share a server id.
    EXPECT_EQ(staffIds.size(), 25);

    // Pushes the server must accept exactly as the service sends them.
    const QString first = m_service->brokerStaffId(QStringLiteral("emp-1"));
    localRun(api().staffClients.updateStaffEmploymentDetails(employees[0]));
    // A branch id is the id of a site, so the default site provides a valid one without creating
    // anything.
    const QString branch = localRun(RotaApiSites(m_service.get()).getSites()).at(0).id();
    localRun(api().staffClients.updateStaffBranch(first, branch));
    localRun(api().staffClients.setStaffContractBasis(first, QStringLiteral("employee")));
    // The map is keyed by server staff id and its values are optional, so a person without a
    // recorded basis can be told from one whose basis is set.
    const auto bases = localRun(api().staffClients.getStaffContractBases());
    EXPECT_EQ(bases.value(first), std::optional<QString>(QStringLiteral("employee")));
    // staffBranchIds() is a plain lookup, not a task, and is keyed by the app's employee id.
    // Resolving the employee again first brings in the branch as the server now holds it.
    localRun(m_service->resolveStaffIds({employees[0]}));
    EXPECT_EQ(m_service->staffBranchIds().value(QStringLiteral("emp-1")), branch);
    // A branch of no site of the organisation is refused.
    EXPECT_EQ(localRefusal([&] {
                  localRun(api().staffClients.updateStaffBranch(first, QStringLiteral("branch-north")));
              }).first,
              404);

    const LinkCode code = localRun(api().staffClients.issueLinkCode(first));
    EXPECT_EQ(code.code.size(), 8);
    EXPECT_TRUE(code.expiresAt.has_value());
    // Employee 1 has an email address, so the 503 is not about a missing address: this back end
    // has nothing set up to send with.
    EXPECT_EQ(localRefusal([&] { localRun(api().staffClients.sendConnectInstructions(first)); }).first, 503);
    // Unlike the single send, the bulk call does not throw. It reports one result per person: the
    // 13 with an address fail because nothing can be sent, and the 12 without one are skipped. The
    // ids come from a hash set in no fixed order, so only the counts are checked.
    const BulkConnectInstructionsResult bulk = localRun(
        api().staffClients.bulkSendConnectInstructions(QList<QString>(staffIds.begin(), staffIds.end()), true));
    EXPECT_EQ(bulk.results.size(), 25);
    EXPECT_EQ(bulk.sentCount, 0);
    EXPECT_EQ(bulk.failedCount, 13);
    EXPECT_EQ(bulk.skippedCount, 12);
    // The refused WhatsApp attempt is still written to the delivery log. It is the log's one
    // entry, so the email sends above leave no trace there.
    EXPECT_EQ(localRefusal([&] { localRun(api().staffClients.sendLinkCodeOverWhatsApp(first)); }).first, 503);
    const WhatsAppDeliveryLog log = localRun(api().staffClients.getWhatsAppDeliveryLog());
    EXPECT_EQ(log.windowDays, 60);
    EXPECT_TRUE(log.neverConfigured());
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].staffId, first);

    // The bytes open the way a JPEG file does and go on with filler, 2004 bytes in all. The photo
    // must come back byte for byte.
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(2000, 'p');
    localRun(api().staffClients.uploadStaffPhoto(first, photo, QStringLiteral("face.jpg")));
    EXPECT_EQ(localRun(api().staffClients.getStaffPhotoBytes(first)), photo);

    // Clients: a geofence out of range comes back as a warning.
    const QList<ServiceUserModel> clients = {client(1, 95.0), client(2)};
    const QList<ClientResolveWarning> warnings =
        localRun(m_service->resolveClientIds(clients, {QStringLiteral("client-1")}));
    ASSERT_EQ(warnings.size(), 1);
    // The warning does not stop the client from being resolved: it gets its server id, and the
    // warning names the client by that id.
    EXPECT_EQ(warnings[0].siteId, m_service->brokerClientId(QStringLiteral("client-1")));
    const QString house = m_service->brokerClientId(QStringLiteral("client-2"));
    // A new client starts at the default site; a branch of no site of the organisation is refused.
    EXPECT_EQ(localRun(m_service->getClientBranchIds()).value(house), branch);
    EXPECT_EQ(localRefusal([&] {
                  localRun(api().staffClients.updateClientBranch(house, QStringLiteral("branch-north")));
              }).first,
              404);
    // A branch must be an existing site, so a second one is made to have somewhere valid to move
    // the client to.
    const SiteModel north = localRun(RotaApiSites(m_service.get())
                                         .createSite(QStringLiteral("North"), QStringLiteral("2 Mill Lane"),
                                                     QStringLiteral("Europe/London"), 51.5, -0.12));
    localRun(api().staffClients.updateClientBranch(house, north.id()));
    localRun(api().staffClients.updateClientTeamLeader(house, first));
    EXPECT_EQ(localRun(m_service->getClientBranchIds()).value(house), north.id());

    // Deletes resolve first, so a record the server never saw is created and then deleted.
    const BulkDeleteResult staffGone =
        localRun(api().staffClients.deleteStaffForEmployees({employees[0], employee(99)}));
    EXPECT_EQ(staffGone.deletedCount, 2);
    EXPECT_EQ(staffGone.goneFromBroker().size(), 2);
    const BulkDeleteResult clientsGone = localRun(api().staffClients.deleteBrokerClients(clients));
    EXPECT_EQ(clientsGone.deletedCount, 2);
    EXPECT_TRUE(localRun(m_service->getClientBranchIds()).isEmpty());
    // 25 resolved, plus employee 99 created on the way to deletion, minus the two deleted, leaves
    // 24.
    EXPECT_EQ(localRun(api().staffClients.getStaffContractBases()).size(), 24);
}

TEST_F(RotaApiLocalTest, ShiftTypeCatalogueAndAllowances)
{
    signIn();
    const QList<ShiftTypeBehaviourRow> catalogue = localRun(api().shiftTypes.getShiftTypeBehaviours());
    ASSERT_FALSE(catalogue.isEmpty());
    EXPECT_EQ(catalogue.first().key, QStringLiteral("standard"));

    // Amounts are whole pence, so 4500 is 45.00 pounds. The start date lies in the past, which
    // puts the allowance in force at once.
    const ShiftTypeAllowance set =
        localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("sleep_in"), 4500, QDate(2001, 4, 6)));
    EXPECT_EQ(set.allowancePence, 4500);
    // A start date in the future does not replace the current amount. It is kept beside it and
    // returned as scheduledChange().
    const ShiftTypeAllowance scheduled =
        localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("sleep_in"), 5200, QDate(2099, 4, 6)));
    ASSERT_TRUE(scheduled.scheduledChange().has_value());
    EXPECT_EQ(scheduled.scheduledChange()->allowancePence, 5200);
    // Without a date the allowance applies straight away.
    localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("on_call"), 1500));
    localRun(api().shiftTypes.clearShiftTypeAllowance(QStringLiteral("sleep_in")));
    // Clearing sleep_in must leave on_call alone. The list also covers types that never had an
    // amount, so everything except on_call has to read as unset.
    for (const ShiftTypeAllowance &a : localRun(api().shiftTypes.getShiftTypeAllowances())) {
        if (a.shiftType == QLatin1String("on_call"))
            EXPECT_EQ(a.allowancePence, 1500);
        else
            EXPECT_FALSE(a.allowancePence.has_value()) << a.shiftType.toStdString();
    }
    // "night" is not a key of the catalogue. An unknown shift type is a 404, not a new entry.
    EXPECT_EQ(
        localRefusal([&] { localRun(api().shiftTypes.setShiftTypeAllowance(QStringLiteral("night"), 100)); }).first,
        404);
}

// --- organisation settings, patterns and sites -------------------------------------------------

TEST_F(RotaApiLocalTest, ANewOrganisationReadsItsDefaultsAndKeepsItsPatternsAndSites)
{
    signIn();
    RotaApiOrganisation organisation(m_service.get());
    RotaApiSites sites(m_service.get());
    const OrganisationModel profile = localRun(organisation.getOrganisation());
    EXPECT_EQ(profile.id, m_orgUid);
    EXPECT_EQ(profile.orgCode, m_orgCode);
    EXPECT_EQ(profile.currency, QStringLiteral("GBP"));
    EXPECT_EQ(profile.holidayUnit, QStringLiteral("days"));
    EXPECT_EQ(profile.leaveYearStart, QDate(testsupport::fixedToday().year(), 1, 1));
    EXPECT_EQ(profile.minBookableLeaveHours, 4.0);
    EXPECT_TRUE(profile.swapsRequireAdminApproval);
    // A default-constructed toggles object and the server's defaults must agree; a change to one
    // needs the same change to the other.
    EXPECT_EQ(localRun(organisation.getOrgFeatureToggles()), OrgFeatureToggles());
    const ComplianceSettings thresholds = localRun(organisation.getComplianceSettings());
    // 168 hours is seven days' notice. The amber threshold beside it is optional and starts unset.
    EXPECT_EQ(thresholds.noticeThresholdHours, 168);
    EXPECT_EQ(thresholds.noticeAmberThresholdHours, std::nullopt);
    EXPECT_EQ(thresholds.ghReferencePeriodWeeks, 12);
    EXPECT_EQ(thresholds.wtrReferencePeriodWeeks, 17);
    EXPECT_FALSE(thresholds.defaultsBasis.isEmpty());
    EXPECT_FALSE(localRun(organisation.getTravelTimeSettings()).travelTimeNmwCheckEnabled);
    // The wage report is refused while the check is off; nothing is fetched from the regulator or written.
    EXPECT_EQ(localRefusal([&] {
                  localRun(organisation.getTravelTimeNmwReport(QDate(2026, 1, 1), QDate(2026, 1, 31)));
              }).first,
              403);
    const CqcRegistration registration = localRun(organisation.getCqcRegistration());
    EXPECT_EQ(registration.status, CqcRegistrationStatus::notConfigured);
    EXPECT_TRUE(registration.message->contains(QStringLiteral("does not fetch")));
    // Written as a try block instead of localRefusal because userText takes the live exception,
    // and std::current_exception() returns one only while a handler is running. ADD_FAILURE is
    // reached only if the call succeeds.
    try {
        localRun(organisation.getCqcNarrative(QDate(2026, 1, 1), QDate(2026, 1, 31)));
        ADD_FAILURE() << "a narrative was made up";
    } catch (const RotaApiException &) {
        EXPECT_TRUE(
            rotaapi::userText(std::current_exception(), rotaapi::generationFailureWords(QStringLiteral("narrative")))
                .contains(QStringLiteral("No narrative writer")));
    }

    // A new organisation already has one site, the default, which reports that it still needs
    // setting up.
    const QList<SiteModel> first = localRun(sites.getSites());
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].isDefault());
    EXPECT_TRUE(first[0].needsSetup());
    // Locations are the same sites reduced to id and name.
    EXPECT_EQ(localRun(sites.getLocations()), (QList<LocationModel>{LocationModel(first[0].id(), first[0].name())}));
    // With no patterns of its own, the organisation is offered two built-in ones.
    const QList<ShiftPattern> builtIn = localRun(sites.getShiftPatternsWithFallback());
    ASSERT_EQ(builtIn.size(), 2);
    EXPECT_EQ(builtIn[0].id(), QStringLiteral("am"));

    // Patterns: created, changed, deleted.
    const ShiftPattern late = localRun(
        sites.createShiftPattern(ShiftPattern({QString(), QStringLiteral("Late"), QStringLiteral("14:00"),
                                               QStringLiteral("22:00"), 0xFF112233, QStringLiteral("sleep_in")})));
    EXPECT_EQ(late.shiftType(), QStringLiteral("sleep_in"));
    const ShiftPattern renamed = localRun(
        sites.updateShiftPattern(ShiftPattern({late.id(), QStringLiteral("Late shift"), QStringLiteral("14:00"),
                                               QStringLiteral("22:30"), 0xFF112233, QStringLiteral("standard")})));
    // One pattern of the organisation's own is enough to replace the built-in ones entirely: the
    // list holds just the renamed pattern, not three.
    EXPECT_EQ(localRun(sites.getShiftPatternsWithFallback()), QList<ShiftPattern>{renamed});
    localRun(sites.deleteShiftPattern(late.id()));
    // Deleting the last pattern of its own brings the two built-in ones back.
    EXPECT_EQ(localRun(sites.getShiftPatternsWithFallback()).size(), 2);

    // Sites: the default one set up, a second one made, changed and, once empty, deleted.
    SiteChange setUp;
    setUp.address = QStringLiteral("1 High Street");
    setUp.latitude = 53.48;
    setUp.longitude = -2.24;
    EXPECT_FALSE(localRun(sites.updateSite(first[0].id(), setUp)).needsSetup());
    const SiteModel north =
        localRun(sites.createSite(QStringLiteral("North"), QStringLiteral("2 Mill Lane"),
                                  QStringLiteral("Europe/London"), 53.8, -1.5, 200, QStringLiteral("care")));
    // Leaving a field unset does not remove it, so taking away the radius and the sector needs a
    // flag for each.
    SiteChange clearing;
    clearing.clearRadius = true;
    clearing.clearSector = true;
    const SiteModel cleared = localRun(sites.updateSite(north.id(), clearing));
    EXPECT_EQ(cleared.geofenceRadiusMeters(), std::nullopt);
    EXPECT_EQ(cleared.sector(), std::nullopt);
    // A client is placed at North so that its deletion has something to refuse. It must be
    // resolved first, because the branch update needs its server id.
    localRun(m_service->resolveClientIds({client(1)}));
    const QString house = m_service->brokerClientId(QStringLiteral("client-1"));
    localRun(api().staffClients.updateClientBranch(house, north.id()));
    try {
        localRun(sites.deleteSite(north.id()));
        ADD_FAILURE() << "a site with a client was deleted";
    } catch (const RotaApiException &e) {
        // The status and the wording are both checked. The text includes the number of clients, so
        // staff know how much has to be moved.
        EXPECT_EQ(e.statusCode(), 409);
        EXPECT_EQ(rotaapi::userText(std::current_exception()),
                  QStringLiteral("This site still has 1 client. Move them to another site before deleting it."));
    }
    // The client is at North and North still exists, so neither a client nor being the only site
    // explains this refusal: the default site itself cannot be deleted.
    EXPECT_EQ(localRefusal([&] { localRun(sites.deleteSite(first[0].id())); }).first, 409);
    // Passing no branch takes the client off North, after which the same delete goes through.
    localRun(api().staffClients.updateClientBranch(house, std::nullopt));
    localRun(sites.deleteSite(north.id()));
    EXPECT_EQ(localRun(sites.getSites()).size(), 1);
}

TEST_F(RotaApiLocalTest, SettingsChangesAskWhatTheyMustAndRefuseBadValuesChangingNothing)
{
    signIn();
    RotaApiOrganisation organisation(m_service.get());
    RotaApiSites sites(m_service.get());
    // Two employees on the server give the refusal below its affectedStaff count of 2.
    localRun(m_service->resolveStaffIds({employee(1), employee(2)}));

    // A holiday-unit switch: refused with its counts, then acknowledged and saved.
    OrganisationProfileUpdate update;
    update.name = QStringLiteral("Rose Care");
    update.leaveYearStart = QDate(2026, 4, 1);
    update.holidayUnit = QStringLiteral("hours");
    // The first attempt is sent without the acknowledgement. holidayUnitChangeNeedsAcknowledgement
    // reads the exception into the new unit, the number of staff affected and a message, so the
    // screen can ask before trying again.
    try {
        localRun(organisation.updateOrganisation(update));
        ADD_FAILURE() << "the unit switched unacknowledged";
    } catch (const RotaApiException &e) {
        const auto refusal = rotaapi::holidayUnitChangeNeedsAcknowledgement(e);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->toUnit, QStringLiteral("hours"));
        EXPECT_EQ(refusal->affectedStaff, 2);
        EXPECT_FALSE(refusal->message.isEmpty());
    }
    // The refusal saved nothing: the unit is still days.
    EXPECT_EQ(localRun(organisation.getOrganisation()).holidayUnit, QStringLiteral("days"));
    // The same update is sent again with only the flag added, and the name and leave year sent
    // with it are now saved too.
    update.holidayUnitChangeAcknowledged = true;
    localRun(organisation.updateOrganisation(update));
    const OrganisationModel saved = localRun(organisation.getOrganisation());
    EXPECT_EQ(saved.holidayUnit, QStringLiteral("hours"));
    EXPECT_EQ(saved.name, QStringLiteral("Rose Care"));
    EXPECT_EQ(saved.leaveYearStart, QDate(2026, 4, 1));

    // Travel-time pairs between two clients: added, listed, removed.
    localRun(m_service->resolveClientIds({client(1), client(2)}));
    const QString a = m_service->brokerClientId(QStringLiteral("client-1"));
    const QString b = m_service->brokerClientId(QStringLiteral("client-2"));
    const SiteTravelTime pair = localRun(organisation.upsertSiteTravelTime(a, b, 20));
    // A pair has no direction. Sending it as b to a finds the record made for a to b, keeps its id
    // and replaces 20 minutes with 25, so the list below holds one entry.
    EXPECT_EQ(localRun(organisation.upsertSiteTravelTime(b, a, 25)).id, pair.id);
    const QList<SiteTravelTime> pairs = localRun(organisation.getSiteTravelTimes());
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].travelMinutes, 25);
    localRun(organisation.deleteSiteTravelTime(pair.id));
    EXPECT_TRUE(localRun(organisation.getSiteTravelTimes()).isEmpty());

    // Each form's bad value is refused with a message naming it, and nothing changes.
    OrganisationProfileUpdate badCurrency = update;
    badCurrency.currency = QStringLiteral("pounds");
    ComplianceSettingsPatch badNotice;
    badNotice.setNoticeThresholdHours(0);
    // Each row pairs the field name the refusal must mention with a call that has one bad value.
    // Examples are 1441 minutes, one more than a day has, a start at 25:00, and a time zone that
    // does not exist. The lambdas capture by reference and run only in the loop below.
    const std::vector<std::pair<const char *, std::function<void()>>> refused = {
        {"currency", [&] { localRun(organisation.updateOrganisation(badCurrency)); }},
        {"notice_threshold_hours", [&] { localRun(organisation.updateComplianceSettings(badNotice)); }},
        {"default_travel_time_minutes", [&] { localRun(organisation.updateTravelTimeSettings(std::nullopt, 1441)); }},
        {"travel_minutes", [&] { localRun(organisation.upsertSiteTravelTime(a, b, 0)); }},
        {"start_time",
         [&] {
             localRun(
                 sites.createShiftPattern(ShiftPattern({QString(), QStringLiteral("Night"), QStringLiteral("25:00"),
                                                        QStringLiteral("07:00"), 1, QStringLiteral("standard")})));
         }},
        {"geofence_radius_meters",
         [&] {
             localRun(sites.createSite(QStringLiteral("South"), QStringLiteral("3 Quay"),
                                       QStringLiteral("Europe/London"), 50.1, -5.0, 5));
         }},
        {"timezone",
         [&] {
             localRun(sites.createSite(QStringLiteral("South"), QStringLiteral("3 Quay"), QStringLiteral("Mars/Base"),
                                       50.1, -5.0));
         }},
    };
    // Reads back all that the refused calls could have touched. It uses getShiftPatterns, not the
    // version with the fallback, so the built-in patterns do not stand in for the organisation's
    // own.
    const auto everything = [&] {
        return std::make_tuple(localRun(organisation.getOrganisation()), localRun(organisation.getComplianceSettings()),
                               localRun(organisation.getTravelTimeSettings()),
                               localRun(organisation.getSiteTravelTimes()), localRun(sites.getShiftPatterns()),
                               localRun(sites.getSites()));
    };
    const auto before = everything();
    for (const auto &[key, call] : refused) {
        try {
            call();
            ADD_FAILURE() << key << " was accepted";
        } catch (const RotaApiException &e) {
            // 422 marks a value that was understood but not allowed. The field name must appear in
            // the detail text, so the user can tell which box to correct.
            EXPECT_EQ(e.statusCode(), 422) << key;
            EXPECT_TRUE(rotaapi::displayDetail(e.detail()).contains(QString::fromLatin1(key)))
                << e.detail().toStdString();
        }
    }
    // Compared once after all the refused calls, so a partial write by any of them shows here.
    EXPECT_TRUE(everything() == before);
}

TEST_F(RotaApiLocalTest, DeletingTheOrganisationTakesOnlyTheSessionsOwn)
{
    signIn();
    RotaApiOrganisation organisation(m_service.get());
    // Another organisation's id is answered as not found, and the session's own organisation is
    // still there afterwards.
    EXPECT_EQ(localRefusal([&] { localRun(organisation.deleteOrganisation(QStringLiteral("some-other-org"))); }).first,
              404);
    EXPECT_EQ(localRun(organisation.getOrganisation()).id, m_orgUid);
    localRun(organisation.deleteOrganisation(m_orgUid));
    // The session goes with the organisation, so the same token now gets a 401 and not a 404.
    EXPECT_EQ(localRefusal([&] { localRun(organisation.getOrganisation()); }).first, 401);
    // The client can no longer ask, so the server's store is read directly to see that the
    // organisation code is gone.
    EXPECT_FALSE(m_rota->store().orgCodeFor(m_orgUid).has_value());
}

} // namespace TAVRIN_UNIT
} // namespace
