// Save, publish and Auto-Fill on the rota screen itself, by clicks: the screen's sources are scripted, the
// rota server is a scripted loopback server. A save pressed while the window still loads sends nothing; a
// draft save says so on orange without checking or publishing; a live save with nothing to report publishes
// without asking; Auto-Fill on a live rota with assignments asks first, and "Regenerate all days" clears
// the window in a way one undo restores.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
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
const QString earlySlot = u"c1_2025-03-03_early"_s;

// Every source answers at once, but the staff, who come after `staffDelayMs`.
RotaSources scriptedSources(const QList<EmployeeModel> &staff, const QList<ServiceUserModel> &clients,
                            const RotaAssignments &live, int staffDelayMs)
{
    RotaSources s;
    s.staff = [staff, staffDelayMs]() -> QCoro::Task<QList<EmployeeModel>> {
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
        co_return QList<ShiftPattern>{ShiftPattern({u"early"_s, u"Early"_s, u"08:00"_s, u"16:00"_s})};
    };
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
    s.rightToWork = []() -> QCoro::Task<RotaRightToWorkFacts> { co_return RotaRightToWorkFacts{}; };
    s.adjustmentConstraints = []() -> QCoro::Task<QList<AdjustmentConstraint>> {
        co_return QList<AdjustmentConstraint>{};
    };
    s.sponsorships = []() -> QCoro::Task<RotaSponsorshipFacts> { co_return RotaSponsorshipFacts{}; };
    s.sites = []() -> QCoro::Task<QList<SiteModel>> { co_return QList<SiteModel>{}; };
    s.clientBranchIds = []() -> QCoro::Task<QHash<QString, QString>> { co_return QHash<QString, QString>{}; };
    s.staffBranchIds = [] { return QHash<QString, QString>{}; };
    s.brokerClientId = [](const QString &id) -> std::optional<QString> { return u"site-"_s + id; };
    s.knowsStaff = [](const QString &) { return true; };
    s.now = [] { return QDateTime(screenToday, QTime(9, 0)); };
    return s;
}

class RotaScreenPublishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        RotaScreen::clearExtensions();
        m_server.setResponder(rotapublishtest::healthy);
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApiRota>(m_service.get());
        m_staff = {testsupport::employee(u"e1"_s, u"Ann"_s)};
        m_clients = {testsupport::client(u"c1"_s, u"Oak"_s, [](auto &f) {
            f.shiftStaffingRequirements = {{u"early"_s, 1}};
        })};
        rotaapitest::runTask(m_service->resolveClientIds(m_clients));
        rotaapitest::runVoidTask(m_service->resolveStaffIds(m_staff));
        m_before = m_server.requests().size();
    }
    void TearDown() override
    {
        delete m_screen;
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    RotaScreen *open(const RotaAssignments &live = {}, int staffDelayMs = 0)
    {
        m_screen = new RotaScreen(scriptedSources(m_staff, m_clients, live, staffDelayMs));
        RotaPublishExtension::attach(m_screen, *m_api, *m_service);
        m_screen->resize(1400, 900);
        m_screen->show();
        return m_screen;
    }
    bool loaded() const { return m_screen && !m_screen->state().isLoading; }
    qsizetype sent(const char *fragment) const
    {
        qsizetype n = 0;
        for (qsizetype i = m_before; i < m_server.requests().size(); ++i)
            n += m_server.requests()[i].target.contains(fragment) || m_server.requests()[i].method == fragment ? 1 : 0;
        return n;
    }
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
};

TEST_F(RotaScreenPublishTest, SaveWhileLoadingSendsNothingAndADraftSaveOnlySaves)
{
    open({}, 300);
    ASSERT_TRUE(m_screen->state().isLoading);
    m_screen->saveAction()->trigger();
    m_screen->publishDraftAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(sent("PUT"), 0) << "a window still loading is never saved as empty";

    m_screen->setDraftMode(true);
    m_screen->setAssignment(earlySlot, m_staff[0]);
    ASSERT_TRUE(m_screen->state().hasUnsavedChanges);
    m_screen->saveAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([this] { return bar() == u"Draft Saved Successfully!"_s; }, 10000))
        << bar().toStdString();
    EXPECT_EQ(SnackBar::current(m_screen)->kind(), SnackBar::Kind::warning);
    EXPECT_EQ(sent("PUT"), 1);
    EXPECT_EQ(sent("/notice-check") + sent("/wtr-check") + sent("/publish"), 0);
    EXPECT_FALSE(m_screen->state().hasUnsavedChanges);
    EXPECT_FALSE(m_screen->state().isLoading);
}

TEST_F(RotaScreenPublishTest, ALiveSaveWithNothingToReportPublishesWithoutAsking)
{
    RotaAssignments live;
    live.insert(earlySlot, m_staff[0]);
    open(live);
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    m_screen->saveAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([this] { return bar() == u"Rota Saved to Cloud!"_s; }, 10000))
        << bar().toStdString();
    EXPECT_EQ(SnackBar::current(m_screen)->kind(), SnackBar::Kind::success);
    EXPECT_EQ(sent("/notice-check"), 1);
    EXPECT_EQ(sent("/publish"), 1);
}

TEST_F(RotaScreenPublishTest, RegeneratingAllDaysOfALiveRotaClearsItAndOneUndoBringsItBack)
{
    RotaAssignments live;
    live.insert(earlySlot, m_staff[0]);
    open(live);
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded(); }, 10000));
    ASSERT_TRUE(m_screen->state().assignments.value(earlySlot).has_value());

    m_screen->autoFillAction()->trigger();
    LiveRegenerationChoiceDialog *choice = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            choice = m_screen->window()->findChild<LiveRegenerationChoiceDialog *>();
            return choice && choice->isVisible();
        },
        10000));
    EXPECT_EQ(choice->windowTitle(), u"Regenerate LIVE Rota?"_s);
    QTest::mouseClick(choice->findChild<QPushButton *>(u"liveRegenerationAll"_s), Qt::LeftButton);

    // Auto-Fill finds nobody it may place (no right-to-work check is on file), so nothing is previewed.
    ASSERT_TRUE(testsupport::waitUntil([this] { return loaded() && m_screen->state().isDraftMode; }, 20000));
    ASSERT_TRUE(testsupport::waitUntil([this] { return !bar().isEmpty(); }, 20000));
    EXPECT_FALSE(m_screen->state().assignments.value(earlySlot).has_value()) << "the window was cleared";
    m_screen->undo();
    EXPECT_EQ(m_screen->state().assignments.value(earlySlot)->id(), u"e1"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
