// The re-solve of a live rota's conflicted days over a stand-in screen (a seeded scheduler instance): the
// chosen slots are re-solved off the window's thread, applied after the preview, saved and published day by
// day while the screen stays busy; older slot ids without a date change nothing; the gate's refusal names
// the missing facts; a second Retry while one runs does nothing.
#include "app/services/auto_fill/auto_schedule_runner.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"
#include "app/ui/screens/rota/rota_publish_controller.h"
#include "app/ui/screens/rota/rota_publish_host.h"
#include "app/ui/widgets/snack_bar.h"
#include "bench/support/scheduler_instances.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_publish/rota_publish_test_server.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

using rotapublishtest::RecordedRequest;
using rotapublishtest::SlowRotaServer;

// A screen reduced to the state the flows read and change.
class FakeRotaHost final : public RotaPublishHost
{
public:
    // Takes the instance over; from then on `inputs` is the rota that the flows read and change.
    explicit FakeRotaHost(AutoScheduler::Inputs start) : inputs(std::move(start)) {}

    QWidget *hostWidget() override { return &widget; }
    bool isLoading() const override { return loading; }
    void setLoading(bool value) override
    {
        loading = value;
        ++loadingChanges;
    }
    bool hasLoadError() const override { return false; }
    void showLoadFailedBlock(const QString &) override {}
    bool isDraftMode() const override { return draft; }
    void setDraftMode(bool value) override { draft = value; }
    void setPrinting(bool) override {}
    // Seven days from the week's start, so both days used by the re-solve test are on view.
    QList<QDate> visibleDates() const override
    {
        QList<QDate> days;
        for (int i = 0; i < 7; ++i)
            days << inputs.weekStart.addDays(i);
        return days;
    }
    // Built from `inputs` on each call, so a save made after changeSlots() carries the changed
    // assignments.
    RotaSaveInput saveInput() const override
    {
        RotaSaveInput in;
        in.clients = inputs.clients;
        for (auto it = inputs.assignments.cbegin(); it != inputs.assignments.cend(); ++it)
            in.assignments.insert(it.key(), it.value());
        return in;
    }
    void markSaved() override {}
    RotaPrintInput printInput() const override { return {}; }
    bool hasAnyAssignment() const override { return true; }
    AutoScheduler::Inputs currentSchedulerInputs() const override { return inputs; }
    QCoro::Task<void> ensureBranchesLoaded() override { co_return; }
    // The run is counted before the pause, so the counter gives the checks started and not those
    // finished. The 50 ms keep a first check under way long enough for a second Retry to meet it.
    QCoro::Task<bool> ensureLegalRulesLoaded() override
    {
        ++gateRuns;
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        co_return !legalFailed;
    }
    // One flag drives this answer and the sponsorship one while adjustments stay loaded, which is
    // why the refusal names exactly those two facts.
    bool rightToWorkLoadFailed() const override { return legalFailed; }
    bool adjustmentsLoadFailed() const override { return false; }
    bool sponsorshipLoadFailed() const override { return legalFailed; }
    QCoro::Task<AutoScheduler::Inputs> freshSchedulerInputs() override
    {
        AutoScheduler::Inputs copy = inputs; // QCoro takes what it returns by move
        co_return copy;
    }
    void showSchedulerProgress(AutoScheduleRunner *, const QString &) override {}
    void pushUndoSnapshot() override { ++undoSnapshots; }
    // Clears before it applies, so a slot present in both lists ends with its new person. In the
    // opposite order it would end empty.
    void changeSlots(const QStringList &cleared, const QMap<QString, EmployeeModel> &applied,
                     const QMap<QString, QString> &) override
    {
        for (const QString &slot : cleared)
            inputs.assignments.remove(slot);
        for (auto it = applied.cbegin(); it != applied.cend(); ++it)
            inputs.assignments.insert(it.key(), it.value());
        ++changes;
    }
    QString slotLabel(const QString &slotId) const override { return slotId; }
    void highlightSlot(const QString &) override {}

    AutoScheduler::Inputs inputs;
    QWidget widget;
    bool loading = false;
    bool draft = false;
    bool legalFailed = false;
    int loadingChanges = 0;
    int gateRuns = 0;
    int undoSnapshots = 0;
    // Counts calls of changeSlots(), not slots; 0 proves that a flow ended without touching the
    // rota.
    int changes = 0;
};

// Runs the real controller, API and service against a local test server, with only the screen
// replaced by FakeRotaHost.
class RotaPublishControllerTest : public ::testing::Test
{
protected:
    // The order follows the dependencies: the store first, then the host and the server's answers,
    // the service, the API over the service, and last the controller, which is given all three.
    void SetUp() override
    {
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_host = std::make_unique<FakeRotaHost>(makeSchedulerInstance(schedulerSmall(7)));
        m_host->widget.resize(900, 700);
        m_host->widget.show();
        m_server.setResponder([this](const RecordedRequest &r) {
            // Watches the requests that write. The &= makes one write outside the busy state turn
            // the flag false for the rest of the test.
            if (r.method == "PUT" || r.target.contains("/publish"))
                m_busyWhileWriting &= m_host->loading;
            // The notice preview fails on purpose; the re-solve test still expects its publish to
            // go through.
            if (r.target.contains("/notice-preview"))
                return std::pair<int, QByteArray>{500, R"({"detail":"no preview"})"};
            return rotapublishtest::healthy(r);
        });
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApiRota>(m_service.get());
        // Done for the small instance made above. A test that puts another instance into the host
        // afterwards does not repeat it.
        rotaapitest::runTask(m_service->resolveClientIds(m_host->inputs.clients));
        rotaapitest::runVoidTask(m_service->resolveStaffIds(m_host->inputs.staff));
        m_controller = std::make_unique<RotaPublishController>(*m_host, *m_api, *m_service);
    }
    // Takes things down in the reverse order of SetUp(): the controller was given references to
    // the other three and the API a pointer to the service, so each user goes before what it uses.
    void TearDown() override
    {
        m_controller.reset();
        m_api.reset();
        m_service.reset();
        m_host.reset();
        ProtectedStore::install(nullptr);
    }

    /// Two slots of the first day and one of the second.
    QStringList threeSlotsOnTwoDays() const
    {
        const QString first = m_host->inputs.weekStart.toString(Qt::ISODate);
        const QString second = m_host->inputs.weekStart.addDays(1).toString(Qt::ISODate);
        QStringList out;
        // Takes the first two ids of the first day, then the next id of the second. With A1, A2,
        // A3, B1 the list takes A1 and A2, passes over A3 because it already holds two, and takes
        // B1; at three neither condition holds any more.
        for (const QString &id : m_host->inputs.slotIds)
            if ((id.contains(first) && out.size() < 2) || (id.contains(second) && out.size() == 2))
                out << id;
        return out.mid(0, 3);
    }
    // The solver works off this thread and the dialog opens from the event loop, so the wait must
    // keep events running. It searches from the window down, wherever in it the dialog was
    // attached.
    AutoFillPreviewDialog *preview() const
    {
        AutoFillPreviewDialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = m_host->widget.window()->findChild<AutoFillPreviewDialog *>();
                return found && found->isVisible();
            },
            30000);
        return found;
    }
    // Gives an empty text when no bar is up, which the tests use to wait for the first message.
    QString bar() const
    {
        const SnackBar *b = SnackBar::current(&m_host->widget);
        return b ? b->text() : QString();
    }

    SlowRotaServer m_server;
    std::unique_ptr<FakeRotaHost> m_host;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiRota> m_api;
    std::unique_ptr<RotaPublishController> m_controller;
    // Starts true, so it means something only together with a check that writes did arrive.
    bool m_busyWhileWriting = true;
};

TEST_F(RotaPublishControllerTest, ConflictedDaysAreReSolvedAppliedAndPublishedDayByDayWhileBusy)
{
    const QStringList chosen = threeSlotsOnTwoDays();
    ASSERT_EQ(chosen.size(), 3);
    // The flow moves on only while the event loop runs, so each later step is reached through a
    // wait.
    auto flow = m_controller->regenerateConflictedDays(chosen);
    AutoFillPreviewDialog *dialog = preview();
    ASSERT_TRUE(dialog) << "the re-solve proposed somebody";
    EXPECT_FALSE(m_host->loading) << "the preview opens over a usable screen";
    // Keep one proposal only: the others' slots are left empty, the count still names all three.
    QPushButton *toggle = dialog->findChild<QPushButton *>(u"autoFillPreviewToggleAll"_s);
    // This click deselects all the proposals and the toggle below selects the first again, leaving
    // one of them chosen.
    QTest::mouseClick(toggle, Qt::LeftButton);
    dialog->model()->toggle(0);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"autoFillPreviewApply"_s), Qt::LeftButton);
    // The deselected slots stay empty and the instance breaks rules elsewhere: the planner's own findings
    // are put before the publish, which goes on when the user says so.
    bool confirmed = false;
    // The check also drives the flow: it presses the button of the question before the publish
    // when that appears. `confirmed` keeps it to one press, since the button can still be visible
    // at the next check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (auto *confirm = m_host->widget.window()->findChild<QPushButton *>(u"pre-publish-continue"_s);
                !confirmed && confirm && confirm->isVisible()) {
                confirmed = true;
                // Pressed from the event loop: the answer resumes the publish, which must not run inside
                // this wait's own check.
                QMetaObject::invokeMethod(confirm, &QPushButton::click, Qt::QueuedConnection);
            }
            return bar().startsWith(u"Regenerated"_s);
        },
        30000))
        << bar().toStdString();
    EXPECT_EQ(bar(), u"Regenerated 3 conflicted slot(s) across 2 day(s) and saved to LIVE"_s);
    // One snapshot although two days are published, so a single undo covers the whole run.
    EXPECT_EQ(m_host->undoSnapshots, 1);
    qsizetype filled = 0;
    for (const QString &slot : chosen)
        filled += m_host->inputs.assignments.value(slot).has_value() ? 1 : 0;
    EXPECT_EQ(filled, 1) << "the deselected slots are left empty";
    EXPECT_TRUE(m_busyWhileWriting) << "busy from Apply to the end of the publish";
    EXPECT_FALSE(m_host->loading);
    // One publish for each client on each of the two days: three clients would make six. It also
    // proves that the busy check above had writes to look at.
    EXPECT_EQ(m_server.countOf("/publish"), 2 * m_host->inputs.clients.size());
    EXPECT_FALSE(m_host->draft);
}

TEST_F(RotaPublishControllerTest, ACancelledPreviewShowsOnlyItsCancellation)
{
    // Four staff for the whole week: some slots are proposed, many stay unfilled.
    m_host->inputs.staff = m_host->inputs.staff.mid(0, 4);
    // Every slot of the week is offered to the four staff, so the run has unfilled slots it could
    // report; the test shows that cancelling keeps it quiet about them.
    auto flow = m_controller->regenerateConflictedDays(m_host->inputs.slotIds);
    AutoFillPreviewDialog *dialog = preview();
    ASSERT_TRUE(dialog) << "the re-solve proposed somebody";
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"autoFillPreviewCancel"_s), Qt::LeftButton);
    // No bar is up before this point, so the first message to appear has to be the cancellation.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar().isEmpty(); }, 10000));
    EXPECT_EQ(bar(), u"Regeneration cancelled — nothing was changed."_s);
    // Gives a warnings dialog that opens late the time to appear before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(m_host->widget.window()->findChild<QDialog *>(u"autoFillWarningsDialog"_s))
        << "the slots a cancelled run left unfilled are not reported";
    EXPECT_EQ(m_host->changes, 0);
    EXPECT_EQ(m_server.countOf("/publish"), 0);
}

TEST_F(RotaPublishControllerTest, OlderSlotIdsWithoutADateChangeNothing)
{
    // The same slot in the older weekday form: the scheduler reads it, but no day can be saved on its own.
    QString older = threeSlotsOnTwoDays().first();
    // The day is the second part of the id, between underscores. Only that part is replaced, so
    // client and pattern stay the same.
    QStringList parts = older.split(u'_');
    parts[1] = u"Mon"_s;
    older = parts.join(u'_');
    const QStringList before = m_host->inputs.assignments.keys();
    auto flow = m_controller->regenerateConflictedDays({older});
    // The preview still opens for such an id; the refusal comes after Apply, before any slot is
    // cleared.
    AutoFillPreviewDialog *dialog = preview();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"autoFillPreviewApply"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar().startsWith(u"These shifts"_s); }, 10000)) << bar().toStdString();
    EXPECT_EQ(bar(), u"These shifts are stored in an older format with no date, so they cannot be regenerated on their "
                     u"own. Nothing was changed. Re-save the week to bring them up to date."_s);
    EXPECT_EQ(m_host->inputs.assignments.keys(), before);
    EXPECT_EQ(m_host->changes, 0);
    // Counts cannot be negative, so a sum of 0 means that neither kind of request was sent.
    EXPECT_EQ(m_server.countOf("/publish") + m_server.countOf("/notice-check"), 0);
}

TEST_F(RotaPublishControllerTest, MissingLegalFactsRefuseAndASecondRetryWhileOneRunsDoesNothing)
{
    // Makes the gate answer false and also marks the two facts that the message should name as not
    // loaded.
    m_host->legalFailed = true;
    auto flow = m_controller->regenerateConflictedDays(threeSlotsOnTwoDays());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar().isEmpty(); }, 10000));
    EXPECT_EQ(bar(), u"Auto-Fill cannot run: right to work and sponsored-worker visa status could not be loaded, and "
                     u"both are checks this app never skips. Try again once the connection is back."_s);
    EXPECT_FALSE(m_host->loading);
    EXPECT_EQ(m_host->changes, 0);

    // Set back so that only the retries below are counted, not a check made by the refused run.
    m_host->gateRuns = 0;
    // The first call runs up to the pause in the gate and is still waiting there when the second
    // is made, which must then return without starting a check of its own. Both calls therefore
    // add up to one gate run.
    auto first = m_controller->retryLegalRules();
    auto second = m_controller->retryLegalRules();
    EXPECT_TRUE(m_controller->isRetryingLegalRules());
    // The facts still fail to load here, so this also shows that a failed retry ends its running
    // state.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_controller->isRetryingLegalRules(); }, 10000));
    EXPECT_EQ(m_host->gateRuns, 1);
}

TEST_F(RotaPublishControllerTest, CancellingAnAutoFillRunAppliesNothingAndEndsTheBusyState)
{
    // The large instance gives the solver enough work to be still running when it is cancelled.
    m_host->inputs = makeSchedulerInstance(schedulerLarge(2));
    m_host->draft = true;
    auto flow = m_controller->autoFill();
    // The solver does not start at once, so the test waits until it really runs; a cancel sent
    // earlier would not test stopping a run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_controller->runner()->isRunning(); }, 10000));
    EXPECT_TRUE(m_host->loading);
    m_controller->runner()->cancel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar().isEmpty(); }, 60000));
    EXPECT_EQ(bar(), u"Auto-Fill cancelled — nothing was applied."_s);
    EXPECT_FALSE(m_host->loading);
    EXPECT_EQ(m_host->changes, 0);
    // No snapshot either, so a cancelled run leaves no undo step that would change nothing.
    EXPECT_EQ(m_host->undoSnapshots, 0);
    EXPECT_FALSE(m_host->widget.window()->findChild<AutoFillPreviewDialog *>());
}

} // namespace
