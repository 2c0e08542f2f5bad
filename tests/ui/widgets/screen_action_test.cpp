// The screen's write runner: the button busy while the task runs and back afterwards, a second press
// refused meanwhile, a failure logged and shown (only while the screen exists), and the answer.
#include "app/services/logger_service.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

class ScreenActionRecorder final : public CrashReporter
{
public:
    explicit ScreenActionRecorder(QStringList *out) : m_out(out) {}
    void recordNonFatal(const QString &reason, const QString &error, const QString &) override
    {
        *m_out << reason + u" | "_s + error;
    }

private:
    QStringList *m_out;
};

class ScreenActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
        auto *layout = new QVBoxLayout(window.get());
        screen = new QWidget(window.get());
        layout->addWidget(screen);
        save = new QPushButton(u"Save"_s, screen);
        window->show();
        LoggerService::setCrashReporter(std::make_unique<ScreenActionRecorder>(&logged));
    }
    void TearDown() override { LoggerService::setCrashReporter(nullptr); }

    /// A task that waits for `gate` to be clicked, then fails when asked to; counts its starts.
    std::function<QCoro::Task<void>()> gatedTask(bool fail)
    {
        return [this, fail]() -> QCoro::Task<void> {
            ++started;
            co_await qCoro(&gate, &QPushButton::clicked);
            if (fail)
                throw std::runtime_error("the server said no");
        };
    }

    std::unique_ptr<QWidget> window;
    QWidget *screen = nullptr;
    QPushButton *save = nullptr;
    QPushButton gate;
    QStringList logged;
    int started = 0;
};

TEST_F(ScreenActionTest, TheButtonIsBusyWhileTheTaskRunsAndASecondPressIsRefused)
{
    auto first = ScreenAction::run(screen, gatedTask(false), u"Could not save"_s, save);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(ScreenAction::isRunning(save));

    EXPECT_FALSE(testsupport::runTask(ScreenAction::run(screen, gatedTask(false), u"Could not save"_s, save)));
    EXPECT_EQ(started, 1);

    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(ScreenAction::isRunning(save));
    EXPECT_EQ(SnackBar::current(screen), nullptr);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ScreenActionTest, AButtonDisabledBeforeTheRunStaysDisabledAfterIt)
{
    save->setEnabled(false);
    auto task = ScreenAction::run(screen, gatedTask(false), u"Could not save"_s, save);
    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(task)));
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(ScreenActionTest, EveryKindOfBusyButtonComesBack)
{
    BusyAction print(u"print"_s, u"Print"_s, screen);
    QAction plain(u"Send"_s, screen);
    struct Case
    {
        const char *name;
        QObject *button;
        std::function<bool()> busy;
    };
    const std::vector<Case> cases = {
        {"push button", save, [&] { return !save->isEnabled(); }},
        {"busy action", &print, [&] { return print.isBusy(); }},
        {"plain action", &plain, [&] { return !plain.isEnabled(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto task = ScreenAction::run(screen, gatedTask(true), u"Could not send"_s, c.button);
        EXPECT_TRUE(c.busy());
        gate.click();
        EXPECT_FALSE(testsupport::runTask(std::move(task)));
        EXPECT_FALSE(c.busy());
    }
}

TEST_F(ScreenActionTest, AFailureIsLoggedAndShownWithItsError)
{
    auto task = ScreenAction::run(screen, gatedTask(true), u"Error generating PDF"_s, save);
    gate.click();
    EXPECT_FALSE(testsupport::runTask(std::move(task)));
    EXPECT_EQ(logged, (QStringList{u"Error generating PDF | the server said no"_s}));
    SnackBar *bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), u"Error generating PDF. Please try again."_s);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ScreenActionTest, AScreenThatWentAwayIsNotTouched)
{
    auto task = ScreenAction::run(screen, gatedTask(true), u"Could not delete"_s, save);
    delete screen; // the button goes with it
    screen = nullptr;
    save = nullptr;
    gate.click();
    EXPECT_FALSE(testsupport::runTask(std::move(task)));
    EXPECT_EQ(logged, (QStringList{u"Could not delete | the server said no"_s}));
    EXPECT_EQ(SnackBar::current(window.get()), nullptr);
}

TEST_F(ScreenActionTest, NoTaskIsAFailureNotACrash)
{
    EXPECT_FALSE(testsupport::runTask(ScreenAction::run(screen, {}, u"Could not save"_s, save)));
    EXPECT_EQ(logged.size(), 1);
    EXPECT_TRUE(save->isEnabled());
}

} // namespace TAVRIN_UNIT
} // namespace
