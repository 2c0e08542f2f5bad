// Writes pictures of the rota planner, light and dark, inside the main layout and over the real services, on
// the demo organisation (screenshot_support.h says how to run it): expanded in Live, compact in Draft, and a
// drag the rules refuse with its red message.
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "tools/screenshots/screenshot_support.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

RotaScreen *rotaShotOpen(MainLayout &layout)
{
    layout.navigateTo(AppScreen::rota);
    RotaScreen *rota = screenshots::waitForChild<RotaScreen>(layout);
    if (!rota)
        return nullptr;
    if (!testsupport::waitUntil([&] { return !rota->state().isLoading && rota->state().legalRuleLoadsRunning == 0; },
                                20000))
        return nullptr;
    return rota;
}

/// A filled slot and a staff member already working that day and shift elsewhere: a refused drag.
std::optional<std::pair<QString, QString>> rotaShotRefusal(RotaScreen *rota)
{
    const RotaScreenState &s = rota->state();
    for (auto it = s.assignments.cbegin(); it != s.assignments.cend(); ++it) {
        if (!*it)
            continue;
        for (auto other = s.assignments.cbegin(); other != s.assignments.cend(); ++other) {
            if (other.key() == it.key() || other.key().section(u'_', 1, 1) != it.key().section(u'_', 1, 1))
                continue;
            if (rota->checkAssignment(**it, other.key()).severity == ValidationSeverity::block
                && rota->gridView()->slotCentre(other.key()))
                return std::pair(other.key(), (*it)->id());
        }
    }
    return std::nullopt;
}

TEST(RotaScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            MainLayout layout;
            layout.setGeometry(0, 0, 1280, 720);
            layout.show();
            RotaScreen *rota = rotaShotOpen(layout);
            ASSERT_NE(rota, nullptr);
            screenshots::settle(800);
            layout.grab().save(screenshots::outputDir() + u"/rota_live"_s + suffix);

            // A refused drag: the message on red, the slot as it was.
            if (const auto refusal = rotaShotRefusal(rota)) {
                RotaGridView *grid = rota->gridView();
                const QPoint at = *grid->slotCentre(refusal->first);
                QMimeData mime;
                mime.setData(RotaGridView::staffMimeType(), refusal->second.toUtf8());
                QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
                QApplication::sendEvent(grid->viewport(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
                QApplication::sendEvent(grid->viewport(), &move);
                screenshots::settle(150);
                layout.grab().save(screenshots::outputDir() + u"/rota_refused_drag"_s + suffix);
                QDragLeaveEvent leave;
                QApplication::sendEvent(grid->viewport(), &leave);
            }
        }
        {
            MainLayout layout;
            layout.setGeometry(0, 0, 420, 1000);
            layout.show();
            RotaScreen *rota = rotaShotOpen(layout);
            ASSERT_NE(rota, nullptr);
            rota->mutableState().isDraftMode = true;
            rota->reload();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !rota->state().isLoading; }, 20000));
            screenshots::settle(800);
            layout.grab().save(screenshots::outputDir() + u"/rota_compact_draft"_s + suffix);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
