// Pictures of the extended liability register on the demo organisation, light and dark: the arrangements
// with one open (expanded and compact), each of its forms, the agency workers with the contract-basis
// dialog, and the register of an organisation with nothing recorded (screenshot_support.h says how to run
// it).
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/worker_checks/extended_liability_screen.h"
#include "app/ui/screens/worker_checks/extended_liability_source.h"
#include "app/ui/widgets/record_table_model.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QListView>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// An organisation that has recorded nothing yet.
class EmptyLiabilitySource final : public ExtendedLiabilitySource
{
public:
    // All three answers complete without suspending and ignore their input, so a screen over this
    // source gets an empty list, a default summary and an empty map without waiting on a server.
    QCoro::Task<QList<ExtendedLiabilityArrangement>> arrangements(bool) override { co_return {}; }
    QCoro::Task<ExtendedLiabilitySummary> summary() override { co_return ExtendedLiabilitySummary{}; }
    QCoro::Task<QMap<QString, std::optional<QString>>> contractBases() override { co_return {}; }
};

// Each theme runs the same lambda: the demo organisation at two widths first, then a separate
// screen over the empty source. An ASSERT inside the lambda returns from the lambda only, so a
// failure drops the rest of that theme's pictures, not the code after the call.
TEST(ExtendedLiabilityScreenshots, ArrangementsFormsAndAgencyWorkers)
{
    // Asked before shared(), so a run that wants no pictures never touches the demo session.
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        // The wide pass (1280) takes every picture; the compact pass (420) leaves the loop body
        // after the two sections, so the dialogs are pictured once per theme.
        for (const bool compact : {false, true}) {
            MainLayout layout;
            layout.setGeometry(0, 0, compact ? 420 : 1280, 720);
            layout.show();
            layout.navigateTo(AppScreen::extendedLiability);
            ExtendedLiabilityScreen *screen = screenshots::waitForChild<ExtendedLiabilityScreen>(layout);
            ASSERT_NE(screen, nullptr);
            // The card model is read straight after this, so loading has to be over before its
            // rows are counted.
            ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 20000));
            QAbstractItemModel *cards = screen->arrangementList()->model();
            // Also guards the index(0, 0) lookup below, which supplies the fallback id.
            ASSERT_GT(cards->rowCount(), 0);
            // The answered arrangement, whose detail has the most to show.
            QString answered = cards->index(0, 0).data(RecordTableRoles::idRole).toString();
            // Row 0 stays chosen when no title starts with the wanted name. The loop has no break,
            // so if several match, the last one wins.
            for (int row = 0; row < cards->rowCount(); ++row)
                if (cards->index(row, 0).data(Qt::DisplayRole).toString().startsWith(u"Brightwater"_s))
                    answered = cards->index(row, 0).data(RecordTableRoles::idRole).toString();
            screen->loadDetail(answered);
            // The arrangements picture shows the open detail, and the withdraw step further down
            // reads through openDetail(), so nothing goes on until it holds a value.
            ASSERT_TRUE(testsupport::waitUntil([&] { return screen->openDetail().has_value(); }, 15000));
            screenshots::settle(600);
            // The size tag sits between the name and the theme suffix, so the two widths do not
            // overwrite each other's file: the compact one is
            // extended_liability_arrangements_compact plus the suffix.
            const QString size = compact ? u"_compact"_s : QString();
            screenshots::save(layout, u"extended_liability_arrangements"_s + size, suffix);

            screen->chooseSection(ExtendedLiabilityScreen::Section::agencyWorkers);
            screenshots::settle(500);
            screenshots::save(layout, u"extended_liability_agency_workers"_s + size, suffix);
            if (compact)
                continue;

            // The dialog needs a real staff id, taken from the first row; an empty list stops here
            // rather than at first().
            const QList<ExtendedLiabilityRegister::WorkerRow> rows = screen->workerRows();
            ASSERT_FALSE(rows.isEmpty());
            screen->showContractBasis(rows.first().staffId);
            screenshots::saveDialog(u"contractBasisDialog"_s, u"extended_liability_basis_dialog"_s, suffix);

            // Back to the arrangements before their forms are opened. Each form is saved before
            // the next one is shown, and saveDialog finds it by its object name, so a renamed
            // dialog has to be renamed here too.
            screen->chooseSection(ExtendedLiabilityScreen::Section::arrangements);
            screen->showRecordArrangement();
            screenshots::saveDialog(u"arrangementFormDialog"_s, u"extended_liability_arrangement_form"_s, suffix);
            screen->showRecordRequirement(answered, u"identity_verification"_s);
            screenshots::saveDialog(u"requirementFormDialog"_s, u"extended_liability_requirement_form"_s, suffix);
            screen->showRecordScopeAnswer(answered);
            screenshots::saveDialog(u"scopeAnswerFormDialog"_s, u"extended_liability_scope_form"_s, suffix);
            screen->showCloseArrangement(answered);
            screenshots::saveDialog(u"closeArrangementDialog"_s, u"extended_liability_end_form"_s, suffix);
            const auto &requirements = screen->openDetail()->requirements;
            // Only a recorded requirement can be withdrawn, so with none on the open arrangement
            // this one picture is left out and the test still passes.
            if (!requirements.isEmpty()) {
                screen->showWithdrawRequirement(requirements.first().id);
                screenshots::saveDialog(u"withdrawDialog"_s, u"extended_liability_withdraw_dialog"_s, suffix);
            }
        }

        // Declared before the frame on purpose: locals are destroyed in reverse order, so the
        // frame and the screen it owns go first and the screen's pointer to this source stays
        // valid for its whole life.
        EmptyLiabilitySource empty;
        QWidget frame;
        frame.resize(1280, 720);
        auto *emptyScreen = new ExtendedLiabilityScreen(&frame, &empty);
        // The screen sits in a plain widget here, not in a MainLayout as above, and has to be told
        // that this is allowed.
        emptyScreen->setMayLiveOutsideShell(true);
        // The frame has no layout to stretch its child, so the screen is given the frame's size by
        // hand.
        emptyScreen->resize(frame.size());
        frame.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !emptyScreen->isLoading(); }, 5000));
        screenshots::settle(300);
        screenshots::save(frame, u"extended_liability_empty"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
