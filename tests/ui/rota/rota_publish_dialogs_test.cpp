// The dialogs around a publish and an Auto-Fill, driven by clicks: the confirmation before a publish (when
// it is asked at all, and what a gone screen answers), the proposals' preview with its chips, Toggle all
// and Apply, the warnings with their tappable slots, and the live-regeneration choice.
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"
#include "app/ui/screens/rota/auto_fill_preview_model.h"
#include "app/ui/screens/rota/auto_fill_warnings_dialog.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
#include "app/ui/screens/rota/pre_publish_check_dialog.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/support/record_builders.h"
#include "tests/services/rota_publish/rota_publish_test_server.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using rotapublishtest::Json;
using rotapublishtest::RecordedRequest;
using rotapublishtest::SlowRotaServer;

// Runs a task while the test clicks: started at once, its answer read once it has ended.
template<typename T>
class Running
{
public:
    // QCoro tasks run eagerly, so the task starts inside this initialiser and may even finish
    // here, before the constructor has returned.
    explicit Running(QCoro::Task<T> task) : m_driver(drive(std::move(task), this)) {}
    bool done() const { return m_done; }
    // Spins the event loop for up to 20 seconds until the task ends, then moves the answer out, so
    // it is called once per Running. A dialog the task is waiting on has to be clicked before this
    // call, as nothing clicks it afterwards.
    T take()
    {
        EXPECT_TRUE(testsupport::waitUntil([this] { return m_done; }, 20000));
        return std::move(*m_value);
    }

private:
    // The coroutine keeps a raw pointer to its Running, so the object must stay at the same
    // address, neither moved nor destroyed, until the task has ended.
    static QCoro::Task<void> drive(QCoro::Task<T> task, Running *self)
    {
        // The value is stored before the flag is raised, so whoever sees m_done set can read
        // m_value. If the task throws, the flag stays down and take() reports a timeout.
        self->m_value = co_await std::move(task);
        self->m_done = true;
    }
    std::optional<T> m_value;
    bool m_done = false;
    // Declared last on purpose: members are initialised in order of declaration, and drive() may
    // write m_value and m_done at once. Placed earlier, its results would be overwritten by the
    // initialisers of those two.
    QCoro::Task<void> m_driver;
};

// Waits up to 10 seconds for a visible top-level widget of the given type, because the coroutine
// that opens the dialog hands back its answer and not the dialog. Returns null on a timeout, which
// callers must assert on before using it.
template<typename Dialog>
Dialog *openDialog()
{
    Dialog *found = nullptr;
    (void)testsupport::waitUntil(
        [&] {
            // Visibility matters here: a dialog answered in an earlier round can still exist until
            // its deferred deletion, and must not be taken for the new one.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        10000);
    return found;
}

// Finds the button by object name anywhere below the parent. The ASSERT ends this helper and not
// the test, so a missing button is reported and the caller carries on.
void click(QWidget *parent, const QString &name)
{
    auto *button = parent->findChild<QPushButton *>(name);
    ASSERT_TRUE(button) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Collects the non-empty label texts of the whole widget tree, shown or not. Button captions are
// not among them. Callers use contains() on the list, which matches a label's entire text, so an
// expected string must be complete to the last character.
QStringList texts(const QWidget *w)
{
    QStringList out;
    for (const QLabel *label : w->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

class RotaPublishDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The in-memory store is put in place before a test builds its service, so that nothing
        // reaches a real protected store.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_window.resize(900, 700);
        m_window.show();
    }
    void TearDown() override
    {
        // The API object was built on a raw pointer to the service, so it goes first, then the
        // service, and the store they ran with is removed last.
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }
    void connectTo(SlowRotaServer &server)
    {
        // Run this before resolvedClients(), which works through m_service. The server is a local
        // of the test and has to outlive the calls made to it.
        m_service = std::make_unique<RotaApiService>(server.baseUrl());
        m_api = std::make_unique<RotaApiRota>(m_service.get());
    }
    QList<ServiceUserModel> resolvedClients(int n)
    {
        QList<ServiceUserModel> out;
        // Numbering starts at 1, so n = 2 gives c1 "Client 1" and c2 "Client 2". Tests rely on
        // both the ids, which come back in request targets such as site-c2, and the names, which
        // come back in dialog texts.
        for (int i = 1; i <= n; ++i)
            out << testsupport::client(u"c"_s + QString::number(i), u"Client "_s + QString::number(i));
        rotaapitest::runTask(m_service->resolveClientIds(out));
        rotaapitest::runVoidTask(m_service->resolveStaffIds(
            {testsupport::employee(u"e1"_s, u"Ann"_s), testsupport::employee(u"e2"_s, u"Bob"_s)}));
        return out;
    }

    QWidget m_window;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiRota> m_api;
};

// A check answer: `breaches` notice breaches for client 1, and the working-time rows given.
QByteArray checkWith(qint64 breaches, Json staff = Json::array())
{
    // Starts from the shared sample answer and overwrites two fields, so the rest stays well
    // formed. The same body serves the notice check and the working-time check.
    Json j = Json::parse(rotapublishtest::checkAnswer().toStdString());
    j["breach_count"] = breaches;
    j["staff"] = std::move(staff);
    return QByteArray::fromStdString(j.dump());
}

// One working-time row, with the staff id, the current 40 hours and the 48-hour limit fixed. The
// breach flag is passed in and not derived from the hours, so a row of 52 projected hours can be
// opted out and not count as a breach.
Json wtrRow(const char *name, double projected, bool breach, bool optedOut)
{
    return {{"staff_id", "s-e1"},
            {"full_name", name},
            {"current_average_weekly_hours", 40.0},
            {"projected_average_weekly_hours", projected},
            {"limit_hours", 48.0},
            {"projected_breach", breach},
            {"opted_out", optedOut}};
}

// Runs confirm() for two clients against a fresh server per case. Where no button is named the
// test clicks nothing, so a dialog opened by mistake would leave the task waiting and take() would
// fail after its timeout.
TEST_F(RotaPublishDialogsTest, TheConfirmationIsAskedOnlyWhenTheChecksReportSomething)
{
    struct Case
    {
        const char *what;
        // Answers the requests of both checks, telling them apart by the path and the site id in
        // the target.
        std::function<std::pair<int, QByteArray>(const RecordedRequest &)> answer;
        std::optional<const char *> press; ///< none: no dialog expected
        bool publishes;
    };
    const auto clean = [](const RecordedRequest &) { return std::pair<int, QByteArray>{200, checkWith(0)}; };
    const QList<Case> cases = {
        {"nothing to report", clean, std::nullopt, true},
        {"an opted-out worker over the limit alone",
         [](const RecordedRequest &r) {
             // Ann's 52 projected hours exceed the limit of 48, but she is opted out and the row
             // is not flagged as a breach, which must not be enough to hold up a publish with a
             // question. The notice check gets no rows.
             return std::pair<int, QByteArray>{200, r.target.contains("/wtr-check")
                                                        ? checkWith(0, Json::array({wtrRow("Ann", 52, false, true)}))
                                                        : checkWith(0)};
         },
         std::nullopt, true},
        {"an unchecked client, publish anyway",
         [](const RecordedRequest &r) {
             // One site fails with a 503 while the other is checked normally. A failed check must
             // be reported as unknown and not pass for a site with nothing to report.
             return r.target.contains("site-c2") ? std::pair<int, QByteArray>{503, R"({"detail":"down"})"}
                                                 : std::pair<int, QByteArray>{200, checkWith(0)};
         },
         "pre-publish-continue", true},
        {"a shift taken off alone, back to the rota",
         [](const RecordedRequest &r) {
             Json j = Json::parse(checkWith(0).toStdString());
             // The breach count stays 0 for both clients, so the taken_off entry is the sole
             // reason for the dialog to open. It is given for the first client's notice check
             // alone.
             if (r.target.contains("/notice-check") && r.target.contains("site-c1"))
                 j["taken_off"] = Json::array({Json{{"shift_id", "p1"},
                                                    {"staff_id", "s-e1"},
                                                    {"staff_name", "Ann Lee"},
                                                    {"date", "2025-03-04"},
                                                    {"shift_pattern_id", "early"},
                                                    {"shift_pattern_name", "Early"},
                                                    {"starts_at", "2025-03-04T08:00:00.000Z"},
                                                    {"notice_hours", 30.0}}});
             return std::pair<int, QByteArray>{200, QByteArray::fromStdString(j.dump())};
         },
         "pre-publish-back", false},
        {"a notice breach, back to the rota",
         [](const RecordedRequest &r) {
             // The first client's answers carry a breach count of 1 and the second's a count of 0,
             // so one affected site out of two is enough to be asked.
             return std::pair<int, QByteArray>{200, checkWith(r.target.contains("site-c1") ? 1 : 0)};
         },
         "pre-publish-back", false},
    };
    for (const Case &c : cases) {
        SlowRotaServer server;
        server.setResponder(c.answer);
        connectTo(server);
        const auto clients = resolvedClients(2);
        // The checks begin here and go on while the test looks for the dialog. The dates are one
        // Monday to Sunday week, and the answer is true when the publish may go ahead.
        Running<bool> asked(
            PrePublishChecks::confirm(&m_window, *m_api, clients, QDate(2025, 3, 3), QDate(2025, 3, 9)));
        if (c.press) {
            auto *dialog = openDialog<PrePublishCheckDialog>();
            ASSERT_TRUE(dialog) << c.what;
            if (QString::fromLatin1(c.what).startsWith(u"a shift taken off"_s)) {
                EXPECT_TRUE(texts(dialog).contains(u"Taken off the rota"_s));
                // Traced from the scripted entry: 2025-03-04 becomes "Tue 04 Mar", the pattern's
                // name is used and not its id, and 30.0 keeps its one decimal.
                EXPECT_TRUE(texts(dialog).contains(u"Ann Lee · Tue 04 Mar · Early — 30.0 h notice"_s));
            }
            if (QString::fromLatin1(*c.press) == u"pre-publish-continue"_s) {
                // The message names the client and not the site id: the failing site-c2 appears as
                // "Client 2", while Client 1, whose checks were answered, is left out.
                EXPECT_TRUE(texts(dialog).contains(u"These sites could not be checked, so nothing is known either way "
                                                   u"about them: Client 2."_s))
                    << c.what;
            }
            click(dialog, QString::fromLatin1(*c.press));
        }
        // Covers both paths: the answer after a click, or the answer given without a dialog.
        EXPECT_EQ(asked.take(), c.publishes) << c.what;
        QTest::qWait(1); // the answered dialog is deleted later
    }
}

// The widget that would be the dialog's parent is destroyed while the checks are still running.
// The task must still end, and end with false, since nobody has agreed to the publish.
TEST_F(RotaPublishDialogsTest, AScreenGoneBeforeTheConfirmationPublishesNothing)
{
    SlowRotaServer server(200);
    // Two breaches would normally call for the dialog, so a false answer cannot come from a check
    // that found nothing.
    server.setResponder([](const RecordedRequest &) { return std::pair<int, QByteArray>{200, checkWith(2)}; });
    connectTo(server);
    const auto clients = resolvedClients(1);
    auto *screen = new QWidget(&m_window);
    Running<bool> asked(PrePublishChecks::confirm(screen, *m_api, clients, QDate(2025, 3, 3), QDate(2025, 3, 9)));
    // No event loop turn has passed since confirm() started, so the network answers cannot have
    // been handled yet and are bound to arrive after the screen has gone.
    delete screen;
    EXPECT_FALSE(asked.take());
}

// Feeds the dialog a report built by hand, with no server and no coroutine, to pin down the
// wording of the sections.
TEST_F(RotaPublishDialogsTest, TheConfirmationShowsItsSections)
{
    PrePublishCheckReport report;
    NoticeCheckResult notice;
    notice.noticeThresholdHours = 72;
    // A count of 1 checks the singular "1 shift", and the threshold of 72 above turns up in the
    // same sentence as "72-hour".
    notice.breachCount = 1;
    notice.disclaimer = u"Records only."_s;
    report.addNoticeCheck(u"c1"_s, u"Oak"_s, notice);
    WtrCheckResult wtr;
    wtr.referencePeriodWeeks = 17;
    WtrCheckStaff ann;
    ann.fullName = u"Ann"_s;
    ann.projectedAverageWeeklyHours = 50;
    ann.limitHours = 48;
    // Ann's 50 hours against a limit of 48 are listed although she has opted out. An opt-out alone
    // does not open the dialog, but once it is open for another reason the row is still shown.
    ann.optedOut = true;
    wtr.staff = {ann};
    report.addWtrCheck(u"c1"_s, u"Oak"_s, wtr);
    // The dialog is never shown: its labels are filled by the constructor, and texts() does not
    // need them to be visible.
    PrePublishCheckDialog dialog(report);
    const QStringList shown = texts(&dialog);
    for (const QString &expected :
         {u"Before you publish"_s, u"Short notice"_s, u"Oak — 1 shift below your 72-hour notice threshold."_s,
          u"48-hour average working week"_s, u"Records only."_s})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();
    // A substring is enough here, because the sentence around "opted out" is not what this test
    // fixes.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const QString &t) { return t.contains(u"opted out"_s); }));
}

// Builds n proposals on consecutive days from 3 March, alternating Ann (e1) and Bob (e2), plus one
// unfilled slot as a warning. With n = 4 Ann gets the 3rd and 5th, Bob the 4th and 6th.
ScheduleResult proposals(int n)
{
    ScheduleResult r;
    for (int i = 0; i < n; ++i) {
        // The day is padded to two digits, so the keys sort in date order. Tests lean on this when
        // they use firstKey(), lastKey() and row numbers.
        const QString slot = u"c1_2025-03-%1_early"_s.arg(3 + i, 2, 10, QChar(u'0'));
        r.proposals.insert(slot, testsupport::employee(i % 2 ? u"e2"_s : u"e1"_s, i % 2 ? u"Bob"_s : u"Ann"_s));
        r.reasons.insert(slot, u"Team leader"_s);
    }
    r.warnings << SchedulerWarning{u"Cy"_s, u"Nobody free"_s, u"c1_2025-03-09_late"_s, ValidationSeverity::warning};
    return r;
}

TEST_F(RotaPublishDialogsTest, ThePreviewSelectsTogglesAndAppliesWhatIsTicked)
{
    SlowRotaServer server;
    server.setResponder([](const RecordedRequest &r) {
        const Json body = Json::parse(r.body.toStdString());
        Json shifts = Json::array();
        // The answer is built from the request, so each ref comes back as it was sent. The slot of
        // 3 March gets 4.6 hours and "red", the others 200 hours and "green", which agrees with
        // the breach count of 1.
        for (const Json &p : body["shifts"])
            shifts.push_back({{"ref", p["ref"]},
                              {"staff_id", p["staff_id"]},
                              {"starts_at", "2025-03-03T08:00:00Z"},
                              {"notice_hours", p["ref"] == "c1_2025-03-03_early" ? 4.6 : 200.0},
                              {"band", p["ref"] == "c1_2025-03-03_early" ? "red" : "green"}});
        const Json answer = {{"checked_at", "2025-03-01T09:00:00Z"},
                             {"notice_threshold_hours", 72},
                             {"breach_count", 1},
                             {"warning_count", 0},
                             {"shifts", shifts}};
        return std::pair<int, QByteArray>{200, QByteArray::fromStdString(answer.dump())};
    });
    connectTo(server);
    // Only e1 is assigned to Oak, so Ann's two proposals out of four give the "50% regular" chip
    // expected below.
    const QList<ServiceUserModel> clients = {
        testsupport::client(u"c1"_s, u"Oak"_s, [](auto &f) { f.assignedStaffIds = {u"e1"_s}; })};
    rotaapitest::runTask(m_service->resolveClientIds(clients));
    rotaapitest::runVoidTask(
        m_service->resolveStaffIds({testsupport::employee(u"e1"_s), testsupport::employee(u"e2"_s)}));

    // The label callback drops the three characters "c1_" and keeps the next ten, so
    // c1_2025-03-03_early reads "Slot 2025-03-03".
    Running<std::optional<QMap<QString, EmployeeModel>>> shown(
        AutoFillPreview::show(&m_window, *m_api, *m_service, proposals(4), clients,
                              [](const QString &id) -> QString { return u"Slot "_s + id.mid(3, 10); }));
    auto *dialog = openDialog<AutoFillPreviewDialog>();
    ASSERT_TRUE(dialog);
    const QStringList labels = texts(dialog);
    for (const QString &expected :
         {u"Auto-Fill Preview (4 of 4 selected)"_s, u"4 filled"_s, u"1 unfilled"_s,
          QString(u"50% regular "_s + SectorVocabulary::instance().workerPluralLower()), u"1 at short notice"_s,
          u"Short notice is lawful — it has to be recorded and the worker compensated, which happens when you publish. "
          u"Measured against this organisation’s configured 72 hours. "_s})
        EXPECT_TRUE(labels.contains(expected)) << expected.toStdString();
    const QModelIndex first = dialog->model()->index(0);
    EXPECT_EQ(first.data().toString(), u"Slot 2025-03-03  →  Ann"_s);
    // The 4.6 hours are shown rounded to the nearest whole hour, 5. The row after it has 200
    // hours, well above the threshold of 72, and so has no notice text.
    EXPECT_EQ(first.data(AutoFillPreviewModel::NoticeRole).toString(),
              u"Short notice — 5 hours before the shift starts."_s);
    EXPECT_TRUE(dialog->model()->index(1).data(AutoFillPreviewModel::NoticeRole).toString().isEmpty());

    auto *apply = dialog->findChild<QPushButton *>(u"autoFillPreviewApply"_s);
    // Everything starts out ticked, so the first toggle clears the selection and the second brings
    // all four back.
    click(dialog, u"autoFillPreviewToggleAll"_s);
    EXPECT_FALSE(apply->isEnabled()) << "nothing selected";
    EXPECT_EQ(apply->text(), u"Apply 0"_s);
    click(dialog, u"autoFillPreviewToggleAll"_s);
    EXPECT_EQ(apply->text(), u"Apply 4"_s);
    // Untick the second row by clicking it.
    const QRect second = dialog->list()->visualRect(dialog->model()->index(1));
    // Item views take mouse events on their viewport, and visualRect() is in the viewport's
    // coordinates, so the click must be sent there and not to the list itself.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(texts(dialog).contains(u"Auto-Fill Preview (3 of 4 selected)"_s));
    QTest::mouseClick(apply, Qt::LeftButton);
    // Apply ends the task with the ticked proposals alone: 4 March, unticked above, is missing
    // from the keys.
    const auto chosen = shown.take();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->keys(),
              (QStringList{u"c1_2025-03-03_early"_s, u"c1_2025-03-05_early"_s, u"c1_2025-03-06_early"_s}));
}

// Tests the model directly with the two edge values: -78 hours, a shift long begun, and exactly 0,
// one starting now. Both must read as already started and not as a number of hours.
TEST_F(RotaPublishDialogsTest, APreviewNeverShowsNegativeNotice)
{
    const ScheduleResult result = proposals(2);
    QHash<QString, NoticePreviewShift> notice;
    notice.insert(result.proposals.firstKey(), NoticePreviewShift{result.proposals.firstKey(), -78.0, u"red"_s});
    notice.insert(result.proposals.lastKey(), NoticePreviewShift{result.proposals.lastKey(), 0.0, u"red"_s});
    AutoFillPreviewModel model(result, {}, notice);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(model.index(row).data(AutoFillPreviewModel::NoticeRole).toString(),
                  u"Short notice — the shift has already started."_s)
            << row;
}

TEST_F(RotaPublishDialogsTest, APreviewWithNothingToProposeOrCancelledAppliesNothing)
{
    SlowRotaServer server;
    connectTo(server);
    ScheduleResult none;
    // A warning without a single proposal must not open the preview. The user gets a snack bar
    // instead, and the task ends by itself.
    none.warnings << SchedulerWarning{};
    Running<std::optional<QMap<QString, EmployeeModel>>> empty(
        AutoFillPreview::show(&m_window, *m_api, *m_service, none, {}, {}));
    // An empty optional means nothing is to be applied, which is not the same as a map without
    // entries.
    EXPECT_FALSE(empty.take());
    ASSERT_TRUE(SnackBar::current(&m_window));
    EXPECT_EQ(SnackBar::current(&m_window)->text(), u"Auto-Fill found no slots to fill"_s);

    // The notice preview fails: the dialog opens all the same, without marks; Cancel gives nothing.
    server.setResponder([](const RecordedRequest &) { return std::pair<int, QByteArray>{500, R"({"detail":"x"})"}; });
    Running<std::optional<QMap<QString, EmployeeModel>>> cancelled(
        AutoFillPreview::show(&m_window, *m_api, *m_service, proposals(2), {}, {}));
    auto *dialog = openDialog<AutoFillPreviewDialog>();
    ASSERT_TRUE(dialog);
    // With the notice answer missing, the short-notice chip must be absent, so that a failed
    // lookup is not shown as a finding.
    EXPECT_FALSE(texts(dialog).contains(u"1 at short notice"_s));
    click(dialog, u"autoFillPreviewCancel"_s);
    EXPECT_FALSE(cancelled.take());
}

TEST_F(RotaPublishDialogsTest, AWarningWithASlotLeadsToItAndOneWithoutDoesNothing)
{
    const QList<SchedulerWarning> warnings = {
        SchedulerWarning{u"Weekly hours"_s, u"Ann is under her minimum"_s, QString(), ValidationSeverity::warning},
        SchedulerWarning{u"Unfilled"_s, u"Nobody free"_s, u"c1_2025-03-04_late"_s, ValidationSeverity::block},
    };
    QStringList chosen;
    // Unlike the preview, this returns the dialog at once, so no Running is needed. The first
    // callback turns a slot id into its label, the second receives the slot of the row that was
    // tapped.
    AutoFillWarningsDialog *dialog = AutoFillWarnings::show(
        &m_window, warnings, [](const QString &) { return u"Tue 04 Mar · Late"_s; },
        [&chosen](const QString &slot) { chosen << slot; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The dialog deletes itself after a tap on a slot. The guarded pointer turns null then, which
    // the last check waits for, while the plain pointer would dangle.
    QPointer<AutoFillWarningsDialog> alive(dialog);
    QListView *list = dialog->list();
    // The subtitle puts the slot's label on the first line and the warning's message on the
    // second.
    EXPECT_EQ(list->model()->index(1, 0).data(AutoFillWarningsDialog::SubtitleRole).toString(),
              u"Tue 04 Mar · Late\nNobody free"_s);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialog->isVisible()) << "a row without a slot cannot be tapped";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(chosen, QStringList{u"c1_2025-03-04_late"_s});
    EXPECT_TRUE(testsupport::waitUntil([&] { return !alive; }));
}

TEST_F(RotaPublishDialogsTest, TheLiveRegenerationChoiceOffersConflictedDaysOnlyWhenThereAreSome)
{
    struct Case
    {
        // The number of conflicted days passed to the dialog. With 0 the conflicted-days button
        // stays in place but is disabled, and its caption still carries the count.
        qsizetype days;
        const char *press;
        std::optional<LiveRegenChoice> answer;
    };
    // Covers the three ways out. Cancelling gives an empty optional, so the caller can tell it
    // from either choice.
    const QList<Case> cases = {
        {2, "liveRegenerationConflicted", LiveRegenChoice::conflictedOnly},
        {0, "liveRegenerationAll", LiveRegenChoice::all},
        {3, "liveRegenerationCancel", std::nullopt},
    };
    for (const Case &c : cases) {
        Running<std::optional<LiveRegenChoice>> asked(LiveRegenerationChoiceDialog::ask(&m_window, c.days));
        auto *dialog = openDialog<LiveRegenerationChoiceDialog>();
        ASSERT_TRUE(dialog);
        auto *conflicted = dialog->findChild<QPushButton *>(u"liveRegenerationConflicted"_s);
        EXPECT_EQ(conflicted->text(), u"Only conflicted days ("_s + QString::number(c.days) + u')');
        EXPECT_EQ(conflicted->isEnabled(), c.days > 0);
        click(dialog, QString::fromLatin1(c.press));
        EXPECT_EQ(asked.take(), c.answer);
        QTest::qWait(1); // the answered dialog is deleted later
    }
}

} // namespace TAVRIN_UNIT
} // namespace
