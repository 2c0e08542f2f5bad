// Pictures of the sponsorship register on the demo organisation, light and dark: the sponsored workers
// with a record open (expanded and compact), the add and correct forms, the reportable events, the
// self-check, and the permission text an account without sensitive HR access sees (screenshot_support.h
// says how to run it).
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/worker_checks/sponsorship_screen.h"
#include "app/ui/screens/worker_checks/sponsorship_source.h"
#include "app/ui/widgets/record_table_model.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QListView>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The server's refusal to an account without sensitive HR access, for the permission picture.
class RefusedSponsorshipSource final : public SponsorshipSource
{
public:
    // The refusal is raised inside a coroutine, so the call itself returns a task and the
    // exception reaches whoever awaits it, the way a failed request would.
    QCoro::Task<QList<SponsorshipModel>> sponsorships() override
    {
        throw RotaApiException(403, uR"({"detail":"SENSITIVE_HR_NOT_PERMITTED"})"_s);
        // Not reached, but a co_return in the body is what makes this function a coroutine;
        // without it the throw would leave the call directly.
        co_return {};
    }
};

TEST(SponsorshipScreenshots, RegisterSectionsFormsAndThePermissionText)
{
    // Checked before shared(), because the first call to shared() starts the session.
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        // Each width gets a fresh MainLayout, so the section and record left open by the wide pass
        // do not carry over into the compact one.
        for (const bool compact : {false, true}) {
            MainLayout layout;
            layout.setGeometry(0, 0, compact ? 420 : 1280, 720);
            layout.show();
            layout.navigateTo(AppScreen::sponsorship);
            SponsorshipScreen *screen = screenshots::waitForChild<SponsorshipScreen>(layout);
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 20000));
            QAbstractItemModel *cards = screen->workerList()->model();
            // Row 0 is read next; on an empty model its index would be invalid and the id an empty
            // string.
            ASSERT_GT(cards->rowCount(), 0);
            const QString first = cards->index(0, 0).data(RecordTableRoles::idRole).toString();
            screen->openRecord(first);
            // The detail counts as filled once a seventh text is there; the longer settle after it
            // is for the painting.
            ASSERT_TRUE(testsupport::waitUntil([&] { return screen->detailTexts().size() > 6; }, 15000));
            screenshots::settle(600);
            // The size goes between name and theme, so the dark compact picture of the workers is
            // sponsorship_workers_compact_dark.png.
            const QString size = compact ? u"_compact"_s : QString();
            screenshots::save(layout, u"sponsorship_workers"_s + size, suffix);

            screen->chooseSection(SponsorshipScreen::Section::events);
            screenshots::settle(500);
            screenshots::save(layout, u"sponsorship_events"_s + size, suffix);
            screen->chooseSection(SponsorshipScreen::Section::selfCheck);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->selfCheckTexts().isEmpty(); }, 15000));
            screenshots::settle(500);
            screenshots::save(layout, u"sponsorship_self_check"_s + size, suffix);
            if (compact)
                continue;

            // The self-check was the last section shown, so the workers are brought back to stand
            // behind the forms.
            screen->chooseSection(SponsorshipScreen::Section::workers);
            screen->showCreateSponsorship();
            // Both forms carry the same object name, so this one has to be closed, as saveDialog
            // does, before the next is opened and looked up.
            screenshots::saveDialog(u"sponsorshipFormDialog"_s, u"sponsorship_add_form"_s, suffix);
            screen->showEditSponsorship(first);
            screenshots::saveDialog(u"sponsorshipFormDialog"_s, u"sponsorship_correct_form"_s, suffix);
        }

        // Declared before the frame so that it is destroyed after it: the screen is a child of the
        // frame and was handed a pointer to this source.
        RefusedSponsorshipSource refused;
        QWidget frame;
        frame.resize(1100, 640);
        auto *refusedScreen = new SponsorshipScreen(&frame, &refused);
        refusedScreen->setMayLiveOutsideShell(true);
        refusedScreen->resize(frame.size());
        frame.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !refusedScreen->isLoading(); }, 5000));
        screenshots::settle(300);
        screenshots::save(frame, u"sponsorship_permission"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
