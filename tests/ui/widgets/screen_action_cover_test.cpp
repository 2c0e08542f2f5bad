// A covered run: the busy cover while the action runs, the answer, and a failure turned into a log entry
// and (while the screen exists) the error bar.
#include "app/services/logger_service.h"
#include "app/ui/widgets/busy_overlay.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs a gated action under the busy cover on a real, shown window and checks the cover, the
// answer, the log and the error bar. The action starts inside the call to coveredRun and stops at
// the gate, so a test can inspect the covered state, click the gate, and then let runTask drive
// the task to its answer. Failures reach the recorder as "reason | error" lines in the list that
// the fixture owns. The fixture installs the recorder before each test and removes it afterwards.
class RunVisibleRecorder final : public CrashReporter
{
public:
    explicit RunVisibleRecorder(QStringList *out, bool refuse) : m_out(out), m_refuse(refuse) {}
    void recordNonFatal(const QString &reason, const QString &error, const QString &) override
    {
        *m_out << reason + u" | "_s + error;
        // The line is appended before the throw, so a refused report still leaves its trace in the
        // list.
        if (m_refuse)
            throw std::runtime_error("crash reporter is down");
    }

private:
    // Not owned: points at the fixture's list, which outlives the recorder because TearDown drops
    // the reporter before members are destroyed.
    QStringList *m_out;
    bool m_refuse;
};

// The wording is a bare verb phrase: "publish" comes out as "Could not publish" in the log and
// "Could not publish. Please try again." in the bar.
QCoro::Task<bool> coveredRun(QWidget *screen, std::function<QCoro::Task<void>()> action, const QString &wording)
{
    return ScreenAction::run(screen, std::move(action), ScreenAction::covered(screen, wording));
}

class ScreenActionCoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
        auto *layout = new QVBoxLayout(window.get());
        screen = new QWidget(window.get());
        field = new QLineEdit(screen);
        new QVBoxLayout(screen);
        screen->layout()->addWidget(field);
        layout->addWidget(screen);
        window->show();
        LoggerService::setCrashReporter(std::make_unique<RunVisibleRecorder>(&logged, false));
    }
    void TearDown() override { LoggerService::setCrashReporter(nullptr); }

    /// An action that waits for `gate` to be clicked, then fails when `failure` is set.
    std::function<QCoro::Task<void>()> gatedAction(bool fail)
    {
        return [this, fail]() -> QCoro::Task<void> {
            // The run must already be waiting here when the gate is clicked, since an earlier
            // click is not remembered. After the wait, the flag is read from the lambda object,
            // which therefore has to outlive the suspended coroutine.
            co_await qCoro(&gate, &QPushButton::clicked);
            if (fail)
                throw std::runtime_error("the server said no");
        };
    }

    std::unique_ptr<QWidget> window;
    QWidget *screen = nullptr;
    QLineEdit *field = nullptr;
    // Has no parent, so it survives a test that deletes the screen.
    QPushButton gate;
    QStringList logged;
};

TEST_F(ScreenActionCoverTest, CoversTheScreenWhileTheActionRunsAndAnswersTrue)
{
    // Focus needs an active window; without it the later check that focus returned to the field
    // would prove nothing.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }, 2000));
    auto task = coveredRun(screen, gatedAction(false), u"save the rota"_s);

    // No event loop turn is needed first: the task runs up to its first wait before the call
    // returns.
    BusyOverlay *cover = BusyOverlay::of(screen);
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), screen->rect());
    // Keys typed while covered do not reach the covered field.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
    EXPECT_TRUE(field->text().isEmpty());
    // The window is not frozen: events keep flowing while the action waits.
    window->resize(700, 500);
    // Layouts settle through events, so the new size is polled for up to two seconds instead of
    // compared once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return cover->geometry() == screen->rect(); }, 2000));

    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(task)));
    EXPECT_EQ(BusyOverlay::of(screen), nullptr);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(SnackBar::current(screen), nullptr);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ScreenActionCoverTest, NestedRunsShareOneCoverUntilTheLastEnds)
{
    // A gate of its own lets the first run end while the second still waits; one shared gate would
    // release both.
    QPushButton otherGate;
    auto first = coveredRun(screen, gatedAction(false), u"save"_s);
    auto second = coveredRun(
        screen, [&]() -> QCoro::Task<void> { co_await qCoro(&otherGate, &QPushButton::clicked); }, u"load"_s);
    BusyOverlay *cover = BusyOverlay::of(screen);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(screen->findChildren<BusyOverlay *>().size(), 1);
    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    // Compares pointers, so replacing the cover with a new one between the two endings would fail
    // here.
    EXPECT_EQ(BusyOverlay::of(screen), cover);
    otherGate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(second)));
    EXPECT_EQ(BusyOverlay::of(screen), nullptr);
}

TEST_F(ScreenActionCoverTest, AFailureIsLoggedAndShownAndAnswersFalse)
{
    auto task = coveredRun(screen, gatedAction(true), u"reset the scheduler priorities"_s);
    gate.click();
    EXPECT_FALSE(testsupport::runTask(std::move(task)));
    EXPECT_EQ(logged, (QStringList{u"Could not reset the scheduler priorities | the server said no"_s}));
    SnackBar *bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), u"Could not reset the scheduler priorities. Please try again."_s);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_EQ(BusyOverlay::of(screen), nullptr);
}

TEST_F(ScreenActionCoverTest, AFailureAfterTheScreenClosedIsOnlyLogged)
{
    auto task = coveredRun(screen, gatedAction(true), u"mark this notification as read"_s);
    // Deletes the screen, and the field inside it, while the action is suspended; the run has to
    // notice this when it resumes.
    delete screen;
    screen = nullptr;
    gate.click();
    EXPECT_FALSE(testsupport::runTask(std::move(task)));
    EXPECT_EQ(logged, (QStringList{u"Could not mark this notification as read | the server said no"_s}));
    EXPECT_EQ(SnackBar::current(window.get()), nullptr);
}

TEST_F(ScreenActionCoverTest, ARefusingCrashReporterNeverBreaksTheRunner)
{
    LoggerService::setCrashReporter(std::make_unique<RunVisibleRecorder>(&logged, true));
    auto task = coveredRun(screen, gatedAction(true), u"publish"_s);
    gate.click();
    EXPECT_FALSE(testsupport::runTask(std::move(task)));
    // One entry means the reporter was called once and its own exception was not reported in turn.
    EXPECT_EQ(logged.size(), 1);
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Could not publish. Please try again."_s);
}

} // namespace TAVRIN_UNIT
} // namespace
