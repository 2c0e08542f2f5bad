// Writes pictures of the priority settings, the custom rota view, the rota's staff sidebar with its
// fairness bars and conflict panel, and the candidate picker, light and dark, over scripted sources
// (screenshot_support.h says how to run it; rota_actions_screenshots.cpp takes the same on the demo
// organisation).
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/custom_rota_view_screen.h"
#include "app/ui/screens/rota/priority_settings_screen.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/screens/rota/staff_sidebar.h"
#include "app/ui/screens/rota/staff_sidebar_sheet.h"
#include "app/ui/screens/rota/staff_sidebar_wiring.h"
#include "tests/support/run_task.h"
#include "tests/ui/rota/rota_actions_fakes.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// Fills just the fields these panels are given; the three figures are contract, minimum and
// maximum hours, in that order.
EmployeeModel named(const QString &id, const QString &name, const QString &role, qint64 color, double contract,
                    double minimum, double maximum)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    f.colorValue = color;
    f.contractHours = contract;
    f.minHours = minimum;
    f.maxHours = maximum;
    return EmployeeModel(f);
}

// The order matters: shotRota picks people by index, so moving a line changes who works which
// slot.
QList<EmployeeModel> shotStaff()
{
    return {named(u"s1"_s, u"Amy Clarke"_s, u"Senior Carer"_s, 0xFF2196F3, 37.5, 16, 48),
            named(u"s2"_s, u"Ben Okafor"_s, u"Care Worker"_s, 0xFF4CAF50, 20, 10, 24),
            named(u"s3"_s, u"Chloe Patel"_s, u"Care Worker"_s, 0xFFFF9800, 37.5, 20, 48),
            named(u"s4"_s, u"Dan Hughes"_s, u"Night Carer"_s, 0xFF9C27B0, 30, 0, 40),
            named(u"s5"_s, u"Ella Morris"_s, u"Care Worker"_s, 0xFFE91E63, 16, 8, 20),
            named(u"s6"_s, u"Femi Adeyemi"_s, u"Team Leader"_s, 0xFF009688, 37.5, 30, 48)};
}

// The ids early, late and night are the ones shotRota writes into its slots, so they must stay in
// step. Early and late overlap from 14:00 to 15:00; the night and the sleep-in share their hours
// and differ in kind.
QList<ShiftPattern> shotPatterns()
{
    return {shiftPattern(u"early"_s, u"Early"_s, u"07:00"_s, u"15:00"_s),
            shiftPattern(u"late"_s, u"Late"_s, u"14:00"_s, u"22:00"_s),
            shiftPattern(u"night"_s, u"Waking night"_s, u"22:00"_s, u"07:00"_s),
            shiftPattern(u"sleep"_s, u"Sleep-in"_s, u"22:00"_s, u"07:00"_s, u"sleep_in"_s)};
}

// shotRota builds the ids c1 to c3 by number, so a client renamed here would lose its slots.
QList<ServiceUserModel> shotClients()
{
    return {careClient(u"c1"_s, u"Elm House"_s), careClient(u"c2"_s, u"Oak Lodge"_s),
            careClient(u"c3"_s, u"Rose Cottage"_s)};
}

// Fills a fixed pattern of slots, the same on each run, with gaps left between them. On day 0 the
// first client gets just the early (0 + 0 + 0), and the second just the night (0 + 1 + 2 = 3),
// worked by index 0 + 2 + 2 = 4, which is s5. The staff list must not be empty, since its size is
// the divisor.
RotaAssignments shotRota(const QList<EmployeeModel> &staff, const QDate &from, int days)
{
    RotaAssignments rota;
    const QStringList patterns{u"early"_s, u"late"_s, u"night"_s};
    // The index wraps, so one person can hold two slots of a day: with six staff, on day 1 the
    // second client's night (3 + 2 + 2 = 7) and the third client's early (3 + 4 + 0 = 7) both go
    // to index 1.
    for (int d = 0; d < days; ++d)
        for (int c = 0; c < 3; ++c)
            for (int p = 0; p < 3; ++p)
                if ((d + c + p) % 3 == 0 || (d + 2 * c + p) % 5 == 0)
                    rota.insert(slotOn(from.addDays(d), patterns[p], u"c"_s + QString::number(c + 1)),
                                staff[(d * 3 + c * 2 + p) % staff.size()]);
    return rota;
}

TEST(RotaPanelsScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = screenshots::outputDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // The preferences live in memory, so the run does not depend on settings stored on the
    // machine.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());

    screenshots::forEachTheme([&dir](bool, const QString &suffix) {
        // Builds a bare window with the app bar scope the screens are placed in. The layout,
        // controller and scope are children of the window, so the returned pointer frees them
        // together.
        const auto host = [](int width, int height) {
            auto window = std::make_unique<QWidget>();
            window->setObjectName(u"shellContent"_s);
            window->setAttribute(Qt::WA_StyledBackground);
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *controller = new ShellAppBarController(window.get());
            layout->addWidget(new ShellAppBarScope(controller, window.get()));
            window->resize(width, height);
            return window;
        };
        // host() returns just the window, so the scope is looked up again in its children.
        const auto scopeOf = [](QWidget *window) { return window->findChild<ShellAppBarScope *>(); };

        { // The priorities, long enough to show every section.
            // The source is declared before the window and so outlives it; the screen keeps
            // working on a valid pointer until the window is gone. The blocks below keep the same
            // order.
            FakePrioritySource source;
            auto window = host(1100, 2200);
            auto *screen = new PrioritySettingsScreen(nullptr, &source);
            scopeOf(window.get())->setScreen(screen);
            window->show();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
            // Gives the event loop time to lay out and paint the loaded rows before the grab.
            QTest::qWait(50);
            window->grab().save(dir + u"/priorities"_s + suffix);
        }
        { // The custom rota view over a fortnight.
            FakeCustomRotaSource source;
            source.staff = shotStaff();
            source.clients = shotClients();
            source.patterns = shotPatterns();
            // Fifteen days from 3 June reach 17 June, a week on either side of the date the screen
            // is given. Fixed dates keep the picture the same from run to run.
            source.rota = shotRota(source.staff, QDate(2026, 6, 3), 15);
            auto window = host(1100, 760);
            auto *screen = new CustomRotaViewScreen(nullptr, &source, QDate(2026, 6, 10));
            scopeOf(window.get())->setScreen(screen);
            window->show();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
            QTest::qWait(50);
            window->grab().save(dir + u"/custom_rota_view"_s + suffix);
        }
        { // The rota with the staff sidebar, the conflict panel open, then the picker of one slot.
            Scripted scripted;
            scripted.staff = shotStaff();
            scripted.clients = shotClients();
            scripted.patterns = shotPatterns();
            scripted.published = shotRota(scripted.staff, monday, 7);
            auto window = host(1280, 720);
            auto *screen = new RotaScreen(scripted.sources());
            auto *wiring = new StaffSidebarWiring(screen);
            scopeOf(window.get())->setScreen(screen);
            window->show();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->state().isLoading; }));
            // Opened after loading has ended, so the panel is expanded over the loaded rota.
            wiring->conflictPanel()->setExpanded(true);
            QTest::qWait(80);
            window->grab().save(dir + u"/rota_sidebar_conflicts"_s + suffix);
            // shotRota fills early, late and night slots but no sleep-in, so this slot is an open
            // one.
            CandidatePickerDialog *picker =
                CandidatePickerWiring::showCandidatePicker(screen, slotOn(monday.addDays(1), u"sleep"_s), u"c2"_s);
            ASSERT_NE(picker, nullptr);
            QTest::qWait(80);
            // The picker is grabbed by itself; a grab of the window would not include another
            // window.
            picker->grab().save(dir + u"/candidate_picker"_s + suffix);
            picker->close();
        }
        { // The shift patterns tab and the staff sheet of a narrow window, pulled up.
            // One set of inputs feeds both the sidebar and the sheet, so the two pictures agree.
            StaffSidebarInputs inputs;
            inputs.revision = 1;
            inputs.staff = shotStaff();
            inputs.shiftPatterns = shotPatterns();
            inputs.assignments = shotRota(inputs.staff, monday, 7);
            StaffSidebar sidebar;
            sidebar.resize(StaffSidebar::sidebarWidth, 520);
            sidebar.setInputs(inputs, {});
            sidebar.setTab(StaffSidebar::shiftsTab);
            sidebar.show();
            QTest::qWait(50);
            sidebar.grab().save(dir + u"/rota_sidebar_shifts"_s + suffix);

            QWidget area;
            area.setObjectName(u"shellContent"_s);
            area.setAttribute(Qt::WA_StyledBackground);
            area.resize(420, 640);
            // The sheet is a child of the area, which frees it at the end of the block.
            auto *sheet = new StaffSidebarSheet(&area);
            sheet->setInputs(inputs, {}, monday);
            area.show();
            // The expanded size is read from the sheet's own fractions, so a change there carries
            // over to the picture.
            sheet->setSize(sheet->fractions().expanded);
            QTest::qWait(50);
            area.grab().save(dir + u"/rota_staff_sheet"_s + suffix);
        }
    });
    // The last pass of the loop is the dark one and the theme is set on the application itself, so
    // it is put back to light for whatever runs next.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        ShellTheme::apply(*app, false);
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
