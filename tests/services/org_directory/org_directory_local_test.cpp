// The shared directory over the program's own back end: staff created in the document store are read
// back, the id bridge knows a member only once resolved (or read through fetchResolvedEmployees) and maps
// both ways, and the sites and the organisation come from their stores.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "tests/support/local_services_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class OrgDirectoryLocalTest : public testsupport::LocalServicesFixture
{
protected:
    OrgDirectoryLocalTest() { signedIn(); }
};

TEST_F(OrgDirectoryLocalTest, StaffSitesAndTheIdBridgeComeFromBothStores)
{
    OrgDirectory &directory = OrgDirectory::instance();
    const QString id =
        run(FirestoreService::instance().createEmployee(EmployeeModel(QString(), u"Dana Kerr"_s, u"Carer"_s, 37.5)));
    ASSERT_FALSE(id.isEmpty());

    const QList<EmployeeModel> staff = run(directory.fetchEmployees());
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff.first().id(), id);
    EXPECT_EQ(staff.first().name(), u"Dana Kerr"_s);

    // Not resolved yet: the bridge says so rather than guessing.
    EXPECT_THROW(directory.brokerStaffId(id), RotaApiStateError);
    run(directory.resolveStaffIds(staff));
    const QString serverId = directory.brokerStaffId(id);
    EXPECT_FALSE(serverId.isEmpty());
    EXPECT_NE(serverId, id);
    EXPECT_EQ(directory.firestoreEmployeeId(serverId), id);
    EXPECT_EQ(directory.firestoreEmployeeId(u"unknown"_s), u"unknown"_s);

    const SiteModel north =
        run(RotaApiSites::instance().createSite(u"North"_s, u"2 Mill Lane"_s, u"Europe/London"_s, 53.8, -1.5));
    const QList<SiteModel> sites = run(directory.fetchSites());
    EXPECT_TRUE(std::any_of(sites.cbegin(), sites.cend(), [&](const SiteModel &s) { return s.id() == north.id(); }));
    EXPECT_NO_THROW(run(directory.fetchOrganization()));
}

TEST_F(OrgDirectoryLocalTest, TheResolvedStaffAreEachKnownToTheBridge)
{
    OrgDirectory &directory = OrgDirectory::instance();
    EXPECT_TRUE(run(directory.fetchResolvedEmployees()).isEmpty());
    QStringList ids;
    for (const QString &name : {u"Dana Kerr"_s, u"Eli Moss"_s})
        ids << run(FirestoreService::instance().createEmployee(EmployeeModel(QString(), name, u"Carer"_s, 37.5)));

    const QList<EmployeeModel> staff = run(directory.fetchResolvedEmployees());
    ASSERT_EQ(staff.size(), 2);
    QStringList serverIds;
    for (const EmployeeModel &e : staff) {
        EXPECT_TRUE(ids.contains(e.id())) << e.id().toStdString();
        serverIds << directory.brokerStaffId(e.id());
        EXPECT_EQ(directory.firestoreEmployeeId(serverIds.last()), e.id());
    }
    EXPECT_NE(serverIds[0], serverIds[1]);

    // A failed resolution passes on: the staff are not handed out as if the bridge knew them.
    m_rota.reset();
    ids << run(FirestoreService::instance().createEmployee(EmployeeModel(QString(), u"Fay Lund"_s, u"Carer"_s, 37.5)));
    EXPECT_ANY_THROW(run(directory.fetchResolvedEmployees()));
}

TEST_F(OrgDirectoryLocalTest, SignedOutTheStoreReadsFail)
{
    CloudAuth::instance().signOut();
    EXPECT_ANY_THROW(run(OrgDirectory::instance().fetchEmployees()));
    EXPECT_ANY_THROW(run(OrgDirectory::instance().fetchOrganization()));
}

} // namespace TAVRIN_UNIT
} // namespace
