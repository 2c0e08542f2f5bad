// Writes pictures of the contracts list and of one staff member's contract manager with its end-date
// calendar, light and dark, at 1280x720, 1920x1080 and compact, and the first page of the printed
// particulars, inside the main layout over the real services on the demo organisation
// (screenshot_support.h says how to run it).
#include "app/models/employee_model.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/compliance/contracts_list_screen.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListView>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

void contractShotsCloseDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    screenshots::settle(200);
}

TEST(ContractsScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QList<EmployeeModel> staff = testsupport::runTask(OrgDirectory::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());
    // Someone working their notice: a status in red and an end date held.
    EmployeeModel chosen = staff.first();
    for (const EmployeeModel &e : staff)
        if (e.contractStatus() == u"Notice Period"_s)
            chosen = e;

    screenshots::forEachTheme([&](bool dark, const QString &suffix) {
        for (const auto &[width, height, stem] : {std::tuple{1280, 720, QString()}, std::tuple{1920, 1080, u"_large"_s},
                                                  std::tuple{420, 860, u"_compact"_s}}) {
            MainLayout layout;
            layout.setGeometry(0, 0, width, height);
            layout.show();
            layout.navigateTo(AppScreen::contracts);
            auto *list = screenshots::waitForChild<ContractsListScreen>(layout);
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !list->list()->shownIds().isEmpty(); }, 15000));
            screenshots::settle(600);
            screenshots::save(layout, u"contracts"_s + stem, suffix);

            list->openManager(chosen);
            auto *manager = screenshots::waitForChild<ContractManager>(layout);
            ASSERT_NE(manager, nullptr);
            screenshots::settle(500);
            screenshots::save(layout, u"contract_manager"_s + stem, suffix);
            if (width == 1280) {
                manager->endDateButton()->click();
                screenshots::settle(500);
                screenshots::saveWithDialogs(layout, u"contract_end_date_picker"_s, suffix);
                contractShotsCloseDialogs();
                if (!dark) {
                    // The particulars as "Print particulars" hands them to the printer.
                    screenshots::PrintCatcher printed;
                    manager->printAction()->trigger();
                    EXPECT_TRUE(printed.waitForPrint());
                    printed.savePrint(u"contract_particulars_print"_s);
                }
            }
            PageOver::closeContaining(manager);
            screenshots::settle(300);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
