// Writes pictures of the availability list, a staff member's grid (wide and narrow), the copy forward
// question, the company lock, the overview and the request dialog, light and dark, inside the main layout
// and over the real services, on the demo organisation (screenshot_support.h says how to run it).
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/leave_availability/availability_dialogs.h"
#include "app/ui/screens/leave_availability/availability_grid_screen.h"
#include "app/ui/screens/leave_availability/request_availability_dialog.h"
#include "app/ui/screens/leave_availability/shift_availability_list_screen.h"
#include "app/ui/screens/leave_availability/availability_grid_model.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QScreen>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The first visible top-level dialog of that class, waited for.
template<typename Dialog>
Dialog *availabilityShotsDialog()
{
    Dialog *found = nullptr;
    (void)testsupport::waitUntil(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        5000);
    return found;
}

TEST(AvailabilityScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::shiftAvailability);
        ShiftAvailabilityListScreen *screen = screenshots::waitForChild<ShiftAvailabilityListScreen>(layout);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->isLoaded(); }, 8000));
        screenshots::settle(800);
        layout.grab().save(dir + u"/availability_list"_s + suffix);

        screen->openLockDialog();
        auto *lock = availabilityShotsDialog<AvailabilityLockDialog>();
        ASSERT_NE(lock, nullptr);
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"availability_lock_dialog"_s, suffix);
        lock->reject();
        screenshots::settle(300);

        screen->openOverview();
        auto *overview = availabilityShotsDialog<AvailabilityOverviewDialog>();
        ASSERT_NE(overview, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return overview->rows()->model()->rowCount() > 0; }, 8000));
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"availability_overview"_s, suffix);
        overview->reject();
        screenshots::settle(300);

        RequestAvailabilityDialog::showFor(screen, nullptr, std::nullopt);
        auto *request = availabilityShotsDialog<RequestAvailabilityDialog>();
        ASSERT_NE(request, nullptr);
        screenshots::settle(800);
        screenshots::saveWithDialogs(layout, u"availability_request_dialog"_s, suffix);
        request->reject();
        screenshots::settle(300);

        // A staff member's grid as a page of its own: wide, then narrow, and the copy forward question.
        for (const int width : {1400, 560}) {
            auto *page = qobject_cast<AvailabilityGridScreen *>(screen->openGrid(staff.first()));
            ASSERT_NE(page, nullptr);
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->setGeometry(0, 0, width, 900);
            page->show();
            ASSERT_TRUE(testsupport::waitUntil([&] { return page->face() == 2 && !page->isLoading(); }, 8000));
            page->setAll(true);
            page->toggleCell(page->model()->index(1, 1));
            screenshots::settle(800);
            page->grab().save(dir + (width > 600 ? u"/availability_grid"_s : u"/availability_grid_compact"_s) + suffix);
            if (width > 600) {
                page->syncForward();
                QDialog *question = nullptr;
                ASSERT_TRUE(testsupport::waitUntil(
                    [&] {
                        for (QWidget *w : QApplication::topLevelWidgets())
                            if (w->objectName() == u"confirmDialog"_s && w->isVisible())
                                question = qobject_cast<QDialog *>(w);
                        return question != nullptr;
                    },
                    5000));
                screenshots::settle(600);
                screenshots::saveWithDialogs(*page, u"availability_copy_forward"_s, suffix);
                question->reject();
                screenshots::settle(300);
            }
            page->close();
            screenshots::settle(200);
        }

        // A saved change that takes away a published shift the person holds: the warning names it.
        const QDate today = QDate::currentDate();
        const QList<ServiceUserModel> clients = testsupport::runTask(FirestoreService::instance().fetchServiceUsers());
        const RotaSlotMap<EmployeeModel> week =
            testsupport::runTask(RotaApiRota::instance().getRotaForAllSites(clients, today, staff, today.addDays(6)));
        for (const auto &entry : week.entries()) {
            const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(entry.first);
            if (!slot || !slot->day())
                continue;
            auto *page = qobject_cast<AvailabilityGridScreen *>(screen->openGrid(entry.second));
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->setGeometry(0, 0, 1400, 900);
            page->show();
            (void)testsupport::waitUntil([&] { return page->face() == 2 && !page->isLoading(); }, 8000);
            while (page->selectedMonth() < QDate(slot->day()->year(), slot->day()->month(), 1))
                page->showMonth(1);
            const QModelIndex cell = page->model()->indexOfCellId(
                u"availability_cell_"_s + slot->day()->toString(Qt::ISODate) + u"_"_s + slot->shiftPatternId);
            if (!cell.isValid()
                || !page->currentCells().value(slot->day()->toString(Qt::ISODate) + u"_"_s + slot->shiftPatternId)) {
                page->close();
                continue;
            }
            page->toggleCell(cell);
            testsupport::runTask(page->save());
            screenshots::settle(800);
            page->grab().save(dir + u"/availability_saved_over_a_shift"_s + suffix);
            page->close();
            screenshots::settle(200);
            break;
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
