// Pictures of the workplace adjustments register (expanded with the request due for review open beside the
// painted list and its confidential box read; compact with the list alone), its constraint editor, the ASC-WDS export
// screen and a worker's Skills for Care record on the demo organisation, light and dark (screenshot_support.h says how
// to run it).
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/worker_checks/adjustment_constraint_editor.h"
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_screen.h"
#include "app/ui/widgets/worker_checks/employee_asc_wds_card.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Saves six pictures per theme: the adjustments register and the export screen at two widths, then
// a constraint editor and a record card once each. The first two are reached by navigating one
// layout and show what the screens load. The last two are built directly as separate windows from
// values written here, so they need no navigation and do not depend on which records exist.
TEST(WorkplaceAdjustmentsScreenshots, RegisterEditorExportAndRecordCard)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        for (const bool compact : {false, true}) {
            // Added to the picture names so that the widths do not overwrite each other:
            // adjustments_register and adjustments_register_compact.
            const QString size = compact ? u"_compact"_s : QString();
            MainLayout layout;
            layout.setGeometry(0, 0, compact ? 420 : 1280, 720);
            layout.show();
            layout.navigateTo(AppScreen::adjustments);
            auto *screen = screenshots::waitForChild<WorkplaceAdjustmentsScreen>(layout);
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 20000));
            if (!compact) {
                // value(0) returns an empty string when the section has no entries, which is what
                // lets the awaiting section act as the fallback.
                QString id = screen->sectionIds(workplaceadjustments::Section::dueForReview).value(0);
                if (id.isEmpty())
                    id = screen->sectionIds(workplaceadjustments::Section::awaiting).value(0);
                screen->openAdjustment(id);
                screenshots::settle(300);
                // The button is found by an object name built from the request's id, so id a1
                // looks for reveal-a1. A request without such a button is pictured as it stands.
                if (auto *reveal = screen->findChild<QPushButton *>(u"reveal-"_s + id)) {
                    reveal->click();
                    // Waits for the revealed widget to exist, as the click may not create it at
                    // once. The result is not asserted, so after 5 seconds the run goes on to the
                    // picture.
                    testsupport::waitUntil([&] { return screen->findChild<QWidget *>(u"revealed-"_s + id); }, 5000);
                }
            }
            screenshots::settle(800);
            screenshots::save(layout, u"adjustments_register"_s + size, suffix);

            // Reuses the same layout, so the export screen is pictured at the width set above.
            layout.navigateTo(AppScreen::ascWdsExport);
            auto *exportScreen = screenshots::waitForChild<AscWdsExportScreen>(layout);
            ASSERT_NE(exportScreen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !exportScreen->isLoading(); }, 20000));
            screenshots::settle(600);
            screenshots::save(layout, u"asc_wds_export"_s + size, suffix);
        }

        AdjustmentConstraintEditor editor(u"demo"_s, QDate(2026, 7, 1),
                                          {{u"s1"_s, u"Ribble Court"_s}, {u"s2"_s, u"Pendle View"_s}}, {});
        // The type is chosen before the editor is shown, so the picture has this type selected
        // from the start.
        editor.selectType(u"permitted_sites_only"_s);
        editor.show();
        screenshots::settle(300);
        screenshots::save(editor, u"adjustment_constraint_editor"_s, suffix);

        EmployeeAscWdsCard::Options o;
        o.employeeId = u"demo"_s;
        o.employeeName = u"Amara Okafor"_s;
        // withField calls are chained, each working on the result of the one before. The three
        // values cover a string, a number and a boolean.
        o.stored = AscWdsRecord()
                       .withField(u"cwp_category"_s, DocValue(u"care_or_support_worker"_s))
                       .withField(u"year_of_entry"_s, DocValue(2019))
                       .withField(u"health_and_care_visa"_s, DocValue(true));
        EmployeeAscWdsCard card(o);
        card.resize(600, 900);
        card.show();
        // The card is given a stored record but still has a loading state, which must end before
        // the picture.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !card.isLoading(); }, 15000));
        screenshots::settle(400);
        screenshots::save(card, u"asc_wds_record_card"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
