// Save, publish and Auto-Fill on the rota screen itself, by clicks: the screen's sources are scripted, the
// rota server is a scripted loopback server. A save pressed while the window still loads sends nothing; a
// draft save says so on orange without checking or publishing; a live save with nothing to report publishes
// without asking; Auto-Fill on a live rota with assignments asks first, and "Regenerate all days" clears
// the window in a way one undo (Ctrl+Z, from the grid the keyboard is back on) restores.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/rota/auto_fill_legal_rules_banner.h"
#include "app/ui/screens/rota/auto_fill_progress_view.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
#include "app/ui/screens/rota/pre_publish_check_dialog.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_publish_extension.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/support/record_builders.h"
#include "tests/services/rota_publish/rota_publish_test_server.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using rotapublishtest::RecordedRequest;
using rotapublishtest::SlowRotaServer;

const QDate screenToday(2025, 3, 4); // a Tuesday: the window is Mon 3 to Sun 9 March
// Slot ids are made of client, date and shift pattern. This one is Monday's, which has already
// begun by the scripted clock.
const QString earlySlot = u"c1_2025-03-03_early"_s;

// Every source answers at once, but the staff, who come after `staffDelayMs`.
RotaSources scriptedSources(const QList<EmployeeModel> &staff, const QList<ServiceUserModel> &clients,
                            const RotaAssignments &live, int staffDelayMs)
{
    // The lambdas capture their data by value, because the screen calls them long after this
    // function and its arguments are gone.
    RotaSources s;
    s.staff = [staff, staffDelayMs]() -> QCoro::Task<QList<EmployeeModel>> {
        // The staff list is read after the sleep, and captures live in the lambda object and not
        // in the coroutine frame, so the sources must outlast the wait. With a delay of 0 the
        // coroutine does not suspend at all.
        if (staffDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(staffDelayMs));
        co_return staff;
    };
    s.clients = [clients]() -> QCoro::Task<QList<ServiceUserModel>> { co_return clients; };
    s.organization = []() -> QCoro::Task<OrganizationModel> {
        co_return OrganizationModel(OrganizationModel::Fields{});
    };
    s.priorityConfigs = []() -> QCoro::Task<QList<PriorityConfig>> { co_return QList<PriorityConfig>{}; };
    s.teamLeaderAssignments = [](QDate, QDate) -> QCoro::Task<QList<TeamLeaderAssignment>> {
        co_return QList<TeamLeaderAssignment>{};
    };
    s.shiftPatterns = []() -> QCoro::Task<QList<ShiftPattern>> {
        // The single pattern, 08:00 to 16:00. Its id is the last part of the slot ids used in
        // these tests.
        co_return QList<ShiftPattern>{ShiftPattern({u"early"_s, u"Early"_s, u"08:00"_s, u"16:00"_s})};
    };
    // Does nothing, as the fixture has already resolved the ids through the service in SetUp().
    s.resolveIds = [](QList<EmployeeModel>, QList<ServiceUserModel>) -> QCoro::Task<void> { co_return; };
    s.trainings = []() -> QCoro::Task<QList<TrainingModel>> { co_return QList<TrainingModel>{}; };
    s.complianceRecords = []() -> QCoro::Task<QList<ComplianceRecordModel>> {
        co_return QList<ComplianceRecordModel>{};
    };
    s.withAvailability = [](QList<EmployeeModel> st, QStringList) -> QCoro::Task<QList<EmployeeModel>> {
        co_return st;
    };
    s.approvedLeaveDays = []() -> QCoro::Task<LeaveDaysByStaff> { co_return LeaveDaysByStaff{}; };
    s.withImportantDates = [](QList<ServiceUserModel> c, QDate, QDate) -> QCoro::Task<QList<ServiceUserModel>> {
        co_return c;
    };
    s.clientRota = [live](ServiceUserModel client, QDate, QDate, QList<EmployeeModel>,
                          bool draft) -> QCoro::Task<RotaClientRead> {
        RotaClientRead read;
        // A draft read comes back empty, so assignments passed to open() show up in the live rota
        // alone. The id is compared together with its underscore, so that c1 does not also collect
        // the slots of c10, and entries without an employee are skipped.
        if (!draft)
            for (auto it = live.cbegin(); it != live.cend(); ++it)
                if (it.key().startsWith(client.id() + u'_') && it.value())
                    read.assignments.insert(it.key(), *it.value());
        co_return read;
    };
    s.clientSlotTimes = [](ServiceUserModel, QDate, QDate, bool) -> QCoro::Task<RotaSlotMap<RotaSlotTimes>> {
        co_return RotaSlotMap<RotaSlotTimes>{};
    };
    s.liveInDailyMinutes = [](QDate) -> QCoro::Task<QHash<QString, qint64>> { co_return QHash<QString, qint64>{}; };
    // No right-to-work checks are on file by default. A test that needs a worker to pass the
    // planner's rules replaces this source through m_tweak.
    s.rightToWork = []() -> QCoro::Task<RotaRightToWorkFacts> { co_return RotaRightToWorkFacts{}; };
    s.adjustmentConstraints = []() -> QCoro::Task<QList<AdjustmentConstraint>> {
        co_return QList<AdjustmentConstraint>{};
    };
    s.sponsorships = []() -> QCoro::Task<RotaSponsorshipFacts> { co_return RotaSponsorshipFacts{}; };
    s.sites = []() -> QCoro::Task<QList<SiteModel>> { co_return QList<SiteModel>{}; };
    s.clientBranchIds = []() -> QCoro::Task<QHash<QString, QString>> { co_return QHash<QString, QString>{}; };
    s.staffBranchIds = [] { return QHash<QString, QString>{}; };
    // Maps c1 to site-c1, giving every client a site id, so that none is held back as unknown to
    // the server.
    s.brokerClientId = [](const QString &id) -> std::optional<QString> { return u"site-"_s + id; };
    s.knowsStaff = [](const QString &) { return true; };
    // A fixed clock, Tuesday 09:00: Monday's early shift has begun, Thursday's is still to come.
    // The tests that clear or keep shifts depend on it.
    s.now = [] { return QDateTime(screenToday, QTime(9, 0)); };
    return s;
}

// A passed right-to-work check of each of `staffIds`, good for the whole window.
std::function<void(RotaSources &)> rightToWorkCheckedFor(const QStringList &staffIds)
{
    // Returns a change for m_tweak. It swaps the whole source and leaves the others as scripted,
    // so workers not named still have no check.
    return [staffIds](RotaSources &s) {
        s.rightToWork = [staffIds]() -> QCoro::Task<RotaRightToWorkFacts> {
            RotaRightToWorkFacts facts;
            for (const QString &id : staffIds)
                facts.checks << testsupport::passedRightToWorkCheck(id);
            co_return facts;
        };
    };
}

// Sets up a scripted server, one worker and one client needing one early shift. A test adjusts the
// responder, staff or m_tweak first, then calls open() and waits for loaded() before it acts,
// unless the loading itself is under test.
class RotaScreenPublishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        // Extensions are held by the class and not by one screen, so those left by an earlier test
        // are cleared before open() attaches its own.
        RotaScreen::clearExtensions();
        m_server.setResponder(rotapublishtest::healthy);
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApiRota>(m_service.get());
        m_staff = {testsupport::employee(u"e1"_s, u"Ann"_s)};
        m_clients = {testsupport::client(u"c1"_s, u"Oak"_s, [](auto &f) {
            // One worker is required on the early shift, which gives Auto-Fill a slot to look at.
            f.shiftStaffingRequirements = {{u"early"_s, 1}};
        })};
        rotaapitest::runTask(m_service->resolveClientIds(m_clients));
        rotaapitest::runVoidTask(m_service->resolveStaffIds(m_staff));
        // Resolving the ids has already sent requests. Counting starts after them, so sent()
        // reports only what the test itself caused.
        m_before = m_server.requests().size();
    }
    void TearDown() override
    {
        // The screen goes first, because its publish extension was given references to the API and
        // the service, which are released next. Deleting a null screen is harmless.
        delete m_screen;
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    // Creates and shows a screen over the scripted sources. It overwrites m_screen, so a test that
    // opens a second one has to delete the first. Changes to m_staff, m_clients or m_tweak must be
    // made before the call, as the sources copy them.
    RotaScreen *open(const RotaAssignments &live = {}, int staffDelayMs = 0)
    {
        RotaSources sources = scriptedSources(m_staff, m_clients, live, staffDelayMs);
        if (m_tweak)
            m_tweak(sources);
        m_screen = new RotaScreen(std::move(sources));
        // Attached before the screen is shown, so that save, publish and Auto-Fill are wired up by
        // the time a test triggers them.
        RotaPublishExtension::attach(m_screen, *m_api, *m_service);
        m_screen->resize(1400, 900);
        m_screen->show();
        return m_screen;
    }
    bool loaded() const { return m_screen && !m_screen->state().isLoading; }
    qsizetype sent(const char *fragment) const
    {
        qsizetype n = 0;
        // A request counts once if its target contains the fragment or its method equals it, so
        // "PUT" counts by method and "/publish" by path.
        for (qsizetype i = m_before; i < m_server.requests().size(); ++i)
            n += m_server.requests()[i].target.contains(fragment) || m_server.requests()[i].method == fragment ? 1 : 0;
        return n;
    }
    // Gives an empty string when no bar is showing, so the waiting conditions can compare texts
    // without checking for null.
    QString bar() const
    {
        const SnackBar *b = SnackBar::current(m_screen);
        return b ? b->text() : QString();
    }

    SlowRotaServer m_server;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiRota> m_api;
    QList<EmployeeModel> m_staff;
    QList<ServiceUserModel> m_clients;
    RotaScreen *m_screen = nullptr;
    qsizetype m_before = 0;
    std::function<void(RotaSources &)> m_tweak; ///< changes the scripted sources before the screen opens
};

TEST_F(RotaScreenPublishTest, SaveWhileLoadingSendsNothingAndADraftSaveOnlySaves)
{
    // The staff list arrives 300 ms late, which keeps the window loading long enough for the
    // actions to be triggered too early.
    open({}, 300);
    // Without this the test could pass for the wrong reason, with the actions triggered on a
    // window that had already loaded.
    ASSERT_TRUE(m_screen->state().isLoading);
    m_screen->saveAction()->trigger();
    m_screen->publishDraftAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    // Gives a request that was wrongly put off until the loading ended time to reach the server
    // before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(sent("PUT"), 0) << "a window still loading is never saved as empty";

    m_screen->setDraftMode(true);
    // Makes a real change to save. Draft mode is switched on first, so the assignment belongs to
    // the draft.
    m_screen->setAssignment(earlySlot, m_staff[0]);
    ASSERT_TRUE(m_screen->state().hasUnsavedChanges);
    m_screen->saveAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([this] { return bar() == u"Draft Saved Successfully!"_s; }, 10000))
        << bar().toStdString();
    EXPECT_EQ(SnackBar::current(m_screen)->kind(), SnackBar::Kind::warning);
    // One client with one changed window makes one write, and the zero sum below shows that
    // neither check nor a publish followed it.
    EXPECT_EQ(sent("PUT"), 1);
    EXPECT_EQ(sent("/notice-check") + sent("/wtr-check") + sent("/publish"), 0);
    EXPECT_FALSE(m_screen->state().hasUnsavedChanges);
    EXPECT_FALSE(m_screen->state().isLoading);
}

TEST_F(RotaScreenPublishTest, ALiveSaveWithNothingToReportPublishesWithoutAsking)
{
    RotaAssignments live;
    live.insert(earlySlot, m_staff[0]);
    // Ann needs a passed check on file. Without it the planner's own rules would report her shift
    // and the confirmation would open, and no one here answers it.
    m_tweak = rightToWorkCheckedFor({u"e1"_s});
    open(live);
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    // The legal rules load separately from the rota, so isLoading can be false while they are
    // still on their way. A save before then would not be judged on complete facts.
    ASSERT_TRUE(testsupport::waitUntil([this] { return m_screen->state().legalRuleLoadsRunning == 0; }, 10000));
    m_screen->saveAction()->trigger();
    // Also proves that nothing was asked: an open confirmation would hold up the save and this bar
    // would not appear in time.
    ASSERT_TRUE(testsupport::waitUntil([this] { return bar() == u"Rota Saved to Cloud!"_s; }, 10000))
        << bar().toStdString();
    EXPECT_EQ(SnackBar::current(m_screen)->kind(), SnackBar::Kind::success);
    // There is one client, so one notice check and one publish are expected.
    EXPECT_EQ(sent("/notice-check"), 1);
    EXPECT_EQ(sent("/publish"), 1);
}

TEST_F(RotaScreenPublishTest, RegeneratingAllDaysOfALiveRotaClearsItAndOneUndoBringsItBack)
{
    // Monday's early shift has started by the screen's Tuesday morning; Thursday's has not.
    const QString thursdaySlot = u"c1_2025-03-06_early"_s;
    RotaAssignments live;
    live.insert(earlySlot, m_staff[0]);
    live.insert(thursdaySlot, m_staff[0]);
    open(live);
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    m_screen->activateWindow();
    // Keyboard focus is given only within an active window, and the undo at the end of this test
    // depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_screen));
    // Makes sure that the live assignment was there to begin with, or its absence after the
    // clearing would prove nothing.
    ASSERT_TRUE(m_screen->state().assignments.value(thursdaySlot).has_value());

    m_screen->autoFillAction()->trigger();
    LiveRegenerationChoiceDialog *choice = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The dialog is created a little after the action is triggered, so the search is
            // repeated until it exists and is visible.
            choice = m_screen->window()->findChild<LiveRegenerationChoiceDialog *>();
            return choice && choice->isVisible();
        },
        10000));
    EXPECT_EQ(choice->windowTitle(), u"Regenerate LIVE Rota?"_s);
    QTest::mouseClick(choice->findChild<QPushButton *>(u"liveRegenerationAll"_s), Qt::LeftButton);

    // Should the run preview proposals, closing the preview applies none of them and ends the run.
    bool cancelled = false;
    // The condition also acts: it closes a preview if one appears. The flag makes that happen
    // once, although the condition runs again while the preview is still closing.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            auto *preview = m_screen->window()->findChild<QDialog *>(u"autoFillPreviewDialog"_s);
            if (!cancelled && preview && preview->isVisible()) {
                cancelled = true;
                // Queued, so that the dialog closes on a later turn of the event loop and not in
                // the middle of this condition.
                QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
            }
            // The run has ended once the bar says more than that the planner switched to draft.
            return loaded() && m_screen->state().isDraftMode && !bar().isEmpty()
                   && bar() != u"Switched to DRAFT mode for Auto-Fill"_s && !(preview && preview->isVisible());
        },
        20000))
        << bar().toStdString();
    EXPECT_FALSE(m_screen->state().assignments.value(thursdaySlot).has_value()) << "the window was cleared";
    // Only shifts that have not started may be cleared. Monday 08:00 lies before the scripted
    // Tuesday 09:00, so Ann keeps that shift.
    ASSERT_TRUE(m_screen->state().assignments.value(earlySlot).has_value()) << "a shift under way is left alone";
    EXPECT_EQ(m_screen->state().assignments.value(earlySlot)->id(), u"e1"_s);
    // The keyboard is back on the grid, where Ctrl+Z undoes the clearing and Ctrl+Y does it again.
    ASSERT_TRUE(testsupport::waitUntil([this] { return m_screen->focusWidget() == m_screen->gridView(); }, 10000));
    // The dialogs may have taken the activation with them, so the screen is made active again
    // before keys are sent.
    m_screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_screen));
    ASSERT_TRUE(testsupport::waitUntil([this] { return m_screen->gridView()->hasFocus(); }, 10000));
    // Sent to whichever widget has the focus and not to the grid by name, so the test fails if the
    // shortcut cannot be reached from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // A single undo must restore the shift, so the whole clearing has to be recorded as one step.
    ASSERT_TRUE(m_screen->state().assignments.value(thursdaySlot).has_value());
    EXPECT_EQ(m_screen->state().assignments.value(thursdaySlot)->id(), u"e1"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(m_screen->state().assignments.value(thursdaySlot).has_value());
}

TEST_F(RotaScreenPublishTest, ThePlannersOwnBlocksAreShownBeforePublishing)
{
    // The server's checks find nothing; the planner knows Bob has no right-to-work check on file.
    m_staff << testsupport::employee(u"e2"_s, u"Bob"_s, u"Carer"_s, [](auto &f) { f.employmentType = u"permanent"_s; });
    // SetUp() resolved Ann alone, so the list is resolved again now that Bob has joined it.
    rotaapitest::runVoidTask(m_service->resolveStaffIds(m_staff));
    RotaAssignments live;
    live.insert(earlySlot, m_staff[1]);
    // Only Ann's check is on file. Bob, who holds the live shift, has none, and that is the block
    // the dialog must show.
    m_tweak = rightToWorkCheckedFor({u"e1"_s});
    // Both buttons are tried on a newly opened screen, but against the same server, whose list of
    // requests goes on growing.
    for (const char *press : {"pre-publish-back", "pre-publish-continue"}) {
        SCOPED_TRACE(press);
        // open() overwrites the pointer, so the screen of the round before is deleted here.
        // Setting it to null keeps the helpers from using it in between.
        delete m_screen;
        m_screen = nullptr;
        open(live);
        ASSERT_TRUE(
            testsupport::waitUntil([this] { return loaded() && m_screen->state().legalRuleLoadsRunning == 0; }, 10000));
        m_screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_screen));
        // Publishes are counted as a difference from this value, so one round does not affect the
        // other.
        const qsizetype publishedBefore = sent("/publish");
        m_screen->saveAction()->trigger();
        PrePublishCheckDialog *dialog = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                dialog = m_screen->window()->findChild<PrePublishCheckDialog *>();
                return dialog && dialog->isVisible();
            },
            10000));
        QStringList shown;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(u"Rota rules"_s)) << shown.join(u" | "_s).toStdString();
        EXPECT_TRUE(shown.contains(u"1 shift breaks the planner's own rules and would be published as it is."_s));
        // Only the start of the line is compared: client, day, pattern, worker and the "P1 Block"
        // mark. The rule's own explanation after it is left open.
        EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const QString &t) {
            return t.startsWith(u"Oak · Mon 03 Mar · Early — Bob: P1 Block: "_s);
        })) << shown.join(u" | "_s).toStdString();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(press)), Qt::LeftButton);
        const bool publish = QByteArray(press) == "pre-publish-continue";
        // Going back does not throw the work away: the bar says that the draft was saved, while
        // the count below shows that nothing was published.
        const QString expected = publish ? u"Rota Saved to Cloud!"_s : u"Not published. Your draft has been saved."_s;
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == expected; }, 10000)) << bar().toStdString();
        EXPECT_EQ(sent("/publish") - publishedBefore, publish ? 1 : 0);
        EXPECT_TRUE(testsupport::waitUntil([this] { return m_screen->focusWidget() == m_screen->gridView(); }, 10000))
            << "the keyboard is back on the grid after \"Before you publish\"";
    }
}

TEST_F(RotaScreenPublishTest, ASaveAfterAutoFillShowsItsOwnBusyPage)
{
    bool busyWhileSaving = false;
    bool progressWhileSaving = false;
    // The responder doubles as a probe, noting what the screen shows at the moment the save's PUT
    // is handled. That state is gone again once the save has ended, so it cannot be read
    // afterwards.
    m_server.setResponder([&](const RecordedRequest &r) {
        if (r.method == "PUT" && m_screen) {
            busyWhileSaving = m_screen->state().isLoading;
            const auto *progress = m_screen->findChild<AutoFillProgressView *>();
            // isHidden() asks whether the view itself was hidden, whatever its parents do. A
            // progress view that does not exist counts as not shown.
            progressWhileSaving = progress && !progress->isHidden();
        }
        return rotapublishtest::healthy(r);
    });
    open();
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    // Already in draft, so Auto-Fill does not ask the question it puts before regenerating a live
    // rota.
    m_screen->setDraftMode(true);
    m_screen->autoFillAction()->trigger();
    // The run ends in a bar, or in a preview that is cancelled.
    bool cancelled = false;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            if (auto *preview = m_screen->window()->findChild<QDialog *>(u"autoFillPreviewDialog"_s);
                !cancelled && preview && preview->isVisible()) {
                cancelled = true;
                QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
            }
            // The progress view must exist before the test goes on. If the run had never created
            // one, the later check that it is hidden would pass without testing anything.
            return m_screen->findChild<AutoFillProgressView *>() && loaded() && !bar().isEmpty();
        },
        20000));

    m_screen->setAssignment(earlySlot, m_staff[0]);
    m_screen->saveAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([this] { return bar() == u"Draft Saved Successfully!"_s; }, 10000))
        << bar().toStdString();
    // The flag starts as false, so this also shows that the PUT reached the probe. Without that,
    // the check on the progress view would mean nothing.
    EXPECT_TRUE(busyWhileSaving);
    EXPECT_FALSE(progressWhileSaving) << "the save's busy page is not the finished Auto-Fill's";
}

// Makes the sponsorship source fail in two ways and compares the texts of the banner and the bar.
// A refusal must point to the administrator, while a lost connection must suggest trying again.
TEST_F(RotaScreenPublishTest, AutoFillRefusedSensitiveRecordsSaysWhoCanGrantThem)
{
    const QString permission = u"This account cannot see sponsorship and immigration records. An administrator can "
                               u"grant that permission under Office staff."_s;
    struct Case
    {
        const char *name;
        // Builds a new exception per call, so that each load gets its own.
        std::function<std::exception_ptr()> failure;
        QString banner, bar;
    };
    const std::vector<Case> cases = {
        {"refused to this account",
         [] {
             // The screen must show its own explanation for this refusal, not the server's message
             // with its code in front.
             return std::make_exception_ptr(
                 RotaApiException(403, u"SENSITIVE_HR_NOT_PERMITTED: your account cannot see sensitive HR records."_s));
         },
         permission, permission},
        {"no connection", [] { return std::make_exception_ptr(RotaApiNetworkUnavailableException()); },
         u"Right-to-work and adjustment checks could not be loaded — Auto-Fill will not run until they are."_s,
         u"Auto-Fill cannot run: sponsored-worker visa status could not be loaded, and both are checks this app never "
         u"skips. Try again once the connection is back."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The outer lambda may refer to the case, because open() runs it within the same round.
        // The source it installs lives on in the screen, and so takes its own copy of the failure.
        m_tweak = [&c](RotaSources &s) {
            s.sponsorships = [failure = c.failure]() -> QCoro::Task<RotaSponsorshipFacts> {
                std::rethrow_exception(failure());
                // Never reached, yet needed: the co_return makes the lambda a coroutine, so the
                // exception is kept in the task and surfaces where the screen awaits it, instead
                // of being thrown by the call itself.
                co_return RotaSponsorshipFacts{};
            };
        };
        delete m_screen;
        m_screen = nullptr;
        open();
        // The count of running loads has to come back to 0 after a failed load too, or this wait
        // would time out.
        ASSERT_TRUE(
            testsupport::waitUntil([this] { return loaded() && m_screen->state().legalRuleLoadsRunning == 0; }, 10000));
        auto *banner = m_screen->findChild<AutoFillLegalRulesBanner *>();
        ASSERT_TRUE(banner);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->text(), c.banner);
        m_screen->autoFillAction()->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == c.bar; }, 10000)) << bar().toStdString();
        // After a refusal the screen must not be left on its busy page.
        EXPECT_FALSE(m_screen->state().isLoading);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
