// Pictures of the right-to-work register (expanded and compact), a worker's right-to-work card with the
// evidence of the current check, the driving licence card of a driver whose code has come back, its record
// dialog opened from that code and the ask-for-a-code dialog, light and dark, on the demo organisation
// (screenshot_support.h says how to run it).
#include "app/models/employee_model.h"
#include "app/models/worker_checks/driving_licence_records.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/worker_checks/right_to_work_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/worker_checks/employee_driving_licence_card.h"
#include "app/ui/widgets/worker_checks/employee_right_to_work_card.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QPointer>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Drives the real main layout through the register at two widths, then opens dialogs from it and
// saves a picture at each stop. The narrow pass ends after the register, so the cards and dialogs
// come from the wide pass alone. People are not named here: the worker is picked from the
// register's rows, and the two drivers from their code requests and checks on the rota server.
// Each stop follows the same order: open, wait until loading ends, settle, save. A theme yields
// nine pictures when the driver's card lists a request, otherwise eight.
TEST(WorkerCheckScreenshots, RegisterCardsAndDialogs)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        for (const bool compact : {false, true}) {
            // A fresh layout for each width, so the 420 pass starts with nothing left open or
            // selected by the 1280 pass.
            MainLayout layout;
            layout.setGeometry(0, 0, compact ? 420 : 1280, 720);
            layout.show();
            layout.navigateTo(AppScreen::rightToWork);
            RightToWorkScreen *screen = screenshots::waitForChild<RightToWorkScreen>(layout);
            // A failed ASSERT inside the lambda returns from the lambda only, which drops the
            // remaining pictures of this theme but does not itself end the test.
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 20000));
            screenshots::settle(600);
            screenshots::save(layout, compact ? u"right_to_work_register_compact"_s : u"right_to_work_register"_s,
                              suffix);
            if (compact)
                continue;

            // A worker with a valid check, and the evidence panel under it.
            QAbstractItemModel *rows = screen->rows()->model();
            QString checked;
            // Stops at the first row that shows the check_circle icon and has an id. With icons on
            // rows 2 and 5, row 2 is taken; with none, checked stays empty and the assertion below
            // fails.
            for (int r = 0; r < rows->rowCount() && checked.isEmpty(); ++r)
                if (rows->index(r, 0).data(TileRoles::icon).toString() == u"check_circle"_s)
                    checked = rows->index(r, 0).data(RecordTableRoles::idRole).toString();
            ASSERT_FALSE(checked.isEmpty());
            screen->openWorker(checked);
            QDialog *rtw = screenshots::openDialog(u"rightToWorkCardDialog"_s);
            ASSERT_NE(rtw, nullptr);
            auto *card = rtw->findChild<EmployeeRightToWorkCard *>();
            // The null test is part of the condition, so a dialog without the card fails after 15
            // seconds instead of crashing.
            ASSERT_TRUE(testsupport::waitUntil([&] { return card && !card->isLoading(); }, 15000));
            screenshots::settle(600);
            screenshots::save(*rtw, u"right_to_work_card"_s, suffix);
            // Only the width changes, so the same loaded card serves both pictures and needs no
            // second wait for data.
            rtw->resize(400, rtw->height());
            screenshots::save(*rtw, u"right_to_work_card_compact"_s, suffix);
            screenshots::closeDialogs(100);

            // The drivers: one whose code has come back, one with a withdrawn check and the one after it.
            const QList<EmployeeModel> staff = testsupport::runTask(OrgDirectory::instance().fetchEmployees());
            // Both stay empty until a match is found, and the first match in staff order is kept.
            // One employee may fill both.
            std::optional<EmployeeModel> driver, corrected;
            for (const EmployeeModel &e : staff) {
                QString serverId;
                // The id lookup throws for staff it cannot map, and skipping them here keeps the
                // two server queries below from running without an id.
                try {
                    serverId = OrgDirectory::instance().brokerStaffId(e.id());
                } catch (...) {
                    continue; // not on the rota server: no licence records either
                }
                // Two queries per mapped employee, one after the other: 10 such employees mean 20
                // calls, repeated for each theme. The loop does not stop early once both drivers
                // are found.
                const QList<DrivingLicenceCodeRequest> asked =
                    testsupport::runTask(RotaApiWorkerChecks::instance().listDrivingLicenceCodeRequests(serverId));
                // Both conditions must hold on the same request; a usable code on a closed request
                // does not count.
                for (const DrivingLicenceCodeRequest &r : asked)
                    if (r.hasUsableCode() && r.isOpen() && !driver)
                        driver = e;
                const QList<DrivingLicenceCheck> made =
                    testsupport::runTask(RotaApiWorkerChecks::instance().listDrivingLicenceChecks(serverId));
                for (const DrivingLicenceCheck &c : made)
                    if (c.isWithdrawn() && !corrected)
                        corrected = e;
            }
            // Both are dereferenced below, so the demo data must hold an open request with a
            // usable code and a withdrawn check.
            ASSERT_TRUE(driver && corrected);
            QPointer<QDialog> licence = openEmployeeDrivingLicenceCard(&layout, driver->id(), driver->name());
            auto *licenceCard = licence->findChild<EmployeeDrivingLicenceCard *>();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !licenceCard->isLoading(); }, 15000));
            screenshots::settle(600);
            screenshots::save(*licence, u"driving_licence_card"_s, suffix);
            licence->resize(400, licence->height());
            screenshots::save(*licence, u"driving_licence_card_compact"_s, suffix);
            licence->resize(640, licence->height());

            // Taking first() from an empty list is not allowed, so a card without requests skips
            // the record dialog and its picture.
            if (!licenceCard->requests().isEmpty()) {
                licenceCard->recordCheck(licenceCard->requests().first().id);
                QDialog *record = screenshots::openDialog(u"recordLicenceCheckDialog"_s);
                ASSERT_NE(record, nullptr);
                screenshots::save(*record, u"driving_licence_record_dialog"_s, suffix);
                // Rejects just this dialog, since licenceCard is used again straight after to ask
                // for a code.
                record->reject();
                screenshots::settle(100);
            }
            licenceCard->askForCode();
            QDialog *ask = screenshots::openDialog(u"licenceAskDialog"_s);
            ASSERT_NE(ask, nullptr);
            screenshots::save(*ask, u"driving_licence_ask_dialog"_s, suffix);
            screenshots::closeDialogs(100);

            // A driver with a withdrawn check and the check that replaced it.
            QPointer<QDialog> history = openEmployeeDrivingLicenceCard(&layout, corrected->id(), corrected->name());
            auto *historyCard = history->findChild<EmployeeDrivingLicenceCard *>();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !historyCard->isLoading(); }, 15000));
            screenshots::settle(400);
            screenshots::save(*history, u"driving_licence_card_history"_s, suffix);
            screenshots::closeDialogs(100);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
