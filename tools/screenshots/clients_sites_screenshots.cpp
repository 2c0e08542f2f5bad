// Writes pictures of the clients register, its filter sheet and record dialog, the sites screen and the
// site form, light and dark, inside the main layout and over the real services, on the demo
// organisation (screenshot_support.h says how to run it).
#include "app/models/service_user_model.h"
#include "app/models/site_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/staff_sites/client_record_dialog.h"
#include "app/ui/screens/staff_sites/clients_screen.h"
#include "app/ui/screens/staff_sites/clients_source.h"
#include "app/ui/screens/staff_sites/site_form_dialog.h"
#include "app/ui/screens/staff_sites/sites_screen.h"
#include "app/ui/screens/staff_sites/sites_source.h"
#include "app/ui/widgets/screen_load.h"
#include "tools/screenshots/screenshot_support.h"
#include "tests/support/wait_until.h"

#include <QScreen>
#include <QDialog>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// For each theme, one layout is taken through the clients register and then the sites screen.
// Every picture follows the same order: navigate or open, wait, let the window settle, then save.
// Dialogs are rejected before the next step, so that they don't cover later pictures.
TEST(ClientsSitesScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::clients);
        ClientsScreen *clients = screenshots::waitForChild<ClientsScreen>(layout);
        ASSERT_NE(clients, nullptr);
        // Finding the screen doesn't mean its clients have arrived, so the content state is
        // awaited as well. A failed ASSERT returns from this lambda only, not from the test body.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return clients->load()->state() == ScreenLoad::State::content; }, 8000));
        screenshots::settle(800);
        layout.grab().save(dir + u"/clients_list"_s + suffix);

        QDialog *sheet = clients->showFilterSheet();
        screenshots::settle();
        screenshots::saveWithDialogs(layout, u"clients_filter_sheet"_s, suffix);
        sheet->reject();
        screenshots::settle(100);

        // A client whose own position is blank, at a branch of its own: the site drop-down and the note.
        std::optional<ServiceUserModel> pick;
        // The loop doesn't stop at a match, so when several clients fit, the last one shown is
        // picked.
        for (const ServiceUserModel &c : clients->shownClients())
            if (!c.latitude() && c.location() == u"Pendle View")
                pick = c;
        // Falls back to the second client shown, or to the first when there is only one. first()
        // is evaluated as an argument in both cases, so the list must hold at least one client.
        if (!pick)
            pick = clients->shownClients().value(1, clients->shownClients().first());
        clients->showServiceUserDialog(pick);
        ClientRecordDialog *record = nullptr;
        // The lookup is repeated on each poll and assigns record as it goes. Success needs the
        // dialog to be visible too, so record can be used without a null check afterwards.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (record = layout.findChild<ClientRecordDialog *>()) && record->isVisible(); }, 8000));
        screenshots::settle();
        screenshots::saveWithDialogs(layout, u"client_dialog"_s, suffix);
        record->reject();
        screenshots::settle(100);

        layout.navigateTo(AppScreen::sites);
        SitesScreen *sites = screenshots::waitForChild<SitesScreen>(layout);
        ASSERT_NE(sites, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return sites->load()->state() == ScreenLoad::State::content; }, 8000));
        screenshots::settle();
        layout.grab().save(dir + u"/sites"_s + suffix);
        // The form opens on the first site held by the model, so the loaded list must not be empty
        // here.
        SiteFormDialog *form = sites->openForm(sites->model()->records().first());
        screenshots::settle();
        screenshots::saveWithDialogs(layout, u"site_form"_s, suffix);
        form->reject();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
