// A new organisation's first day over the program's own back end: after the admin's first sign-in the
// header says "Unnamed organisation"; in Org Profile a newcomer types the name, picks the type and saves,
// and the header names the organisation at once and again after the program starts anew on the same
// data folder.
#include "app/models/organisation/organisation_model.h"
#include "app/models/staff_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/push/admin_push_service.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/ui/layout/live_shell_status_source.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/nav_sidebar.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/admin/profile/organization_profile_screen.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/cloud/document_store.h"
#include "tests/support/local_services_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Puts a real layout and profile screen in front of a local back end whose data lives in m_dir.
// The services are reached through process-wide holders, so set-up fills them and tear-down
// empties them again. startSession() signs the manager in. restart() throws away the back end and
// the clients but keeps the folder and the port, so what a second layout then shows must have been
// read from stored data. The order is fixed: back end, then clients, then sign-in, then a layout.
class OrganizationProfileFirstDayTest : public testsupport::LocalServicesFixture
{
protected:
    void SetUp() override
    {
        LocalServicesFixture::SetUp();
        // A fatal assertion in the base set-up only returns from that function. Without this check
        // the sign-in below would run on services that were never fully built.
        if (HasFatalFailure())
            return;
        signInServices();
        ShellStatusSource::setFactory([] { return std::make_unique<LiveShellStatusSource>(); });
        OrganizationProfileScreen::registerForOrgProfile();
        startSession();
    }
    void TearDown() override
    {
        // The screen registration and the status factory are global and outlive the fixture, so
        // they are undone here, before the base class takes its services down.
        ScreenRegistry::unregisterScreen(AppScreen::orgProfile);
        ShellStatusSource::setFactory({});
        AdminPushService::holder().reset();
        SessionService::holder().reset();
        LocalServicesFixture::TearDown();
    }

    void startSession()
    {
        // restart() calls this a second time, so the session of the earlier sign-in is dropped
        // first and loginStaff begins without it.
        SessionService::holder().reset();
        testsupport::runTask(SessionService::instance().loginStaff(
            StaffUserModel(m_managerId, managerName(), true, u"Manager"_s, QDateTime::currentDateTime()), true, false));
    }

    /// The program started anew over the same data folder: a fresh back end on the same port, fresh
    /// clients, and the same sign-in.
    void restart()
    {
        // Read before m_backend is destroyed below, since the new back end has to listen on the
        // same port.
        const quint16 port = m_backend->port();
        RotaApiService::holder().reset();
        FirestoreService::holder().reset();
        DocumentStore::install(nullptr);
        // The rota server was built on a reference to *m_backend, so it has to go first.
        m_rota.reset();
        m_backend.reset();
        backend::BackendOptions options;
        options.dataDir = m_dir.path();
        options.passwordIterations = passwordIterations;
        options.port = port;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, passwordIterations);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();
        // signInServices() and startSession() come last because the clients they work with must
        // already be the fresh ones.
        FirestoreService::holder().install(std::make_unique<FirestoreService>());
        RotaApiService::holder().install(makeService());
        signInServices();
        startSession();
    }

    static QString header(const MainLayout &layout)
    {
        return layout.sidebar()->findChild<QLabel *>(u"sidebarOrgName"_s)->text();
    }
};

TEST_F(OrganizationProfileFirstDayTest, ANewcomerNamesTheOrganisationAndTheHeaderFollows)
{
    {
        // The inner block destroys this layout, and the screen in it, before restart() replaces
        // the services they use.
        MainLayout layout;
        layout.resize(1280, 800);
        layout.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return header(layout) == u"Unnamed organisation"_s; }, 10000))
            << header(layout).toStdString();

        layout.navigateTo(AppScreen::orgProfile);
        OrganizationProfileScreen *screen = nullptr;
        // The screen may appear and load some time after the navigation, so the wait covers both
        // and leaves the found pointer in screen for the steps below.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                screen = layout.findChild<OrganizationProfileScreen *>();
                return screen && screen->isFormShown();
            },
            10000));
        auto *sector = screen->findChild<QComboBox *>(u"orgSector"_s);
        EXPECT_EQ(sector->currentIndex(), -1); // a new organisation has no type yet
        auto *name = screen->findChild<QLineEdit *>(u"orgName"_s);
        name->setFocus();
        QTest::keyClicks(name, u"Riverside Care"_s);
        const int care = sector->findData(u"care"_s);
        ASSERT_GE(care, 0);
        sector->setCurrentIndex(care);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        Q_EMIT sector->activated(care);
        screen->saveAction()->trigger();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                const SnackBar *bar = SnackBar::current(screen);
                return bar && bar->text() == u"Profile Saved!"_s;
            },
            10000))
            << (SnackBar::current(screen) ? SnackBar::current(screen)->text().toStdString() : std::string());
        ASSERT_TRUE(testsupport::waitUntil([&] { return header(layout) == u"Riverside Care"_s; }, 10000))
            << header(layout).toStdString();
    }

    restart();
    MainLayout again;
    again.resize(1280, 800);
    again.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return header(again) == u"Riverside Care"_s; }, 10000))
        << header(again).toStdString();
    // The header shows the name alone. Reading the profile back through the API proves that the
    // type was stored as well.
    const OrganisationModel profile = run(RotaApiOrganisation::instance().getOrganisation());
    EXPECT_EQ(profile.name, u"Riverside Care"_s);
    EXPECT_EQ(profile.sector, u"care"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
