// The screen's write runner: the button busy while the task runs and back afterwards, a second press
// refused meanwhile, a failure logged and shown (only while the screen exists), and the answer.
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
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

// Exercises ScreenAction::run with plain buttons, actions and a screen-wide busy hook, then the
// wording of failures and the attempt helper for reads that may fail alone. Gated tasks hold a run
// open: it starts inside the call, waits for a click on the gate, and runTask then collects its
// answer. In between, the tests look at the button or hook and try a second run. The recorder
// writes "reason | error" lines into the fixture's list, so what the log keeps can be compared
// with what the snack bar shows.
class ScreenActionRecorder final : public CrashReporter
{
public:
    explicit ScreenActionRecorder(QStringList *out) : m_out(out) {}
    void recordNonFatal(const QString &reason, const QString &error, const QString &) override
    {
        *m_out << reason + u" | "_s + error;
    }

private:
    // Borrowed from the fixture; TearDown removes the recorder while the list still exists.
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
            // Counted before the wait, so a run that was refused without calling its task leaves
            // the number unchanged.
            ++started;
            co_await qCoro(&gate, &QPushButton::clicked);
            // Read from the lambda object after the suspension, so that object must stay alive
            // until the task ends.
            if (fail)
                throw std::runtime_error("the server said no");
        };
    }

    std::unique_ptr<QWidget> window;
    QWidget *screen = nullptr;
    QPushButton *save = nullptr;
    // Kept outside the screen's widget tree, so it can still be clicked after the screen is
    // deleted.
    QPushButton gate;
    QStringList logged;
    int started = 0;
};

TEST_F(ScreenActionTest, TheButtonIsBusyWhileTheTaskRunsAndASecondPressIsRefused)
{
    auto first = ScreenAction::run(screen, gatedTask(false), u"Could not save"_s, save);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(ScreenAction::isRunning(save));

    // The refused run answers false without any click of the gate, although its task would have
    // waited for one. The count stays at 1, which shows the task was never called.
    EXPECT_FALSE(testsupport::runTask(ScreenAction::run(screen, gatedTask(false), u"Could not save"_s, save)));
    EXPECT_EQ(started, 1);

    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(ScreenAction::isRunning(save));
    // Covers both runs: neither the success nor the refused press leaves a message or a log entry.
    EXPECT_EQ(SnackBar::current(screen), nullptr);
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ScreenActionTest, AButtonDisabledBeforeTheRunStaysDisabledAfterIt)
{
    // A disabled button is not taken for a running one: the run goes ahead and answers true.
    // Afterwards the button gets back the state it had before, not simply the enabled state.
    save->setEnabled(false);
    auto task = ScreenAction::run(screen, gatedTask(false), u"Could not save"_s, save);
    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(task)));
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(ScreenActionTest, EveryKindOfBusyButtonComesBack)
{
    // Both locals have the screen as parent but are destroyed at the end of the test, before the
    // fixture's window, so they leave the parent's child list in time and are not deleted twice.
    BusyAction print(u"print"_s, u"Print"_s, screen);
    QAction plain(u"Send"_s, screen);
    struct Case
    {
        const char *name;
        QObject *button;
        // How busy shows depends on the kind: a BusyAction reports it itself, while the other two
        // are disabled.
        std::function<bool()> busy;
    };
    const std::vector<Case> cases = {
        {"push button", save, [&] { return !save->isEnabled(); }},
        {"busy action", &print, [&] { return print.isBusy(); }},
        {"plain action", &plain, [&] { return !plain.isEnabled(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Uses a failing task, so the button's return is checked on the error path too.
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
    // The text passed to run is logged as it stands, with the exception's own text behind it. The
    // bar adds its closing sentence to the same text and leaves the exception's text out.
    EXPECT_EQ(logged, (QStringList{u"Error generating PDF | the server said no"_s}));
    SnackBar *bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), u"Error generating PDF. Please try again."_s);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(save->isEnabled());
}

TEST(ScreenActionFailureMessage, ALeadEndsItsSentenceAndARefusalOrTheFallbackMayStandAlone)
{
    // Three sorts of failure: a refusal whose text is meant for people, a time-out with fixed
    // wording, and a plain exception whose text is for developers.
    const std::exception_ptr refusal = std::make_exception_ptr(RotaApiException(409, u"Already recorded."_s));
    const std::exception_ptr timeout = std::make_exception_ptr(RotaApiTimeoutException());
    // The text imitates an API exception but the type is a plain runtime_error, and none of it may
    // appear in the message.
    const std::exception_ptr developer = std::make_exception_ptr(std::runtime_error("RotaApiException(500): {}"));
    // Ends in a dash and a space so a reason can follow. With no reason to show, "Could not export
    // the pack — " loses the dash and becomes "Could not export the pack. Please try again."
    const QString lead = u"Could not export the pack — "_s;
    const struct
    {
        const char *name;
        ScreenAction::Report report;
        std::exception_ptr failure;
        QString text;
    } cases[] = {
        {"a refusal behind the lead", {.messagePrefix = lead}, refusal, lead + u"Already recorded."_s},
        {"a refusal alone", {.messagePrefix = lead, .refusalAlone = true}, refusal, u"Already recorded."_s},
        {"a refusal alone in the screen's words",
         {.messagePrefix = lead, .words = {.byStatus = {{409, u"Done before."_s}}}, .refusalAlone = true},
         refusal,
         u"Done before."_s},
        {"anything else keeps the lead",
         {.messagePrefix = lead, .refusalAlone = true},
         timeout,
         lead + u"The request timed out. Please check your connection and try again."_s},
        {"a dash lead ends the sentence",
         {.messagePrefix = lead, .refusalAlone = true},
         developer,
         u"Could not export the pack. Please try again."_s},
        {"a colon lead too",
         {.messagePrefix = u"Could not save: "_s},
         developer,
         u"Could not save. Please try again."_s},
        {"a fallback of its own stands alone",
         {.messagePrefix = u"Could not end: "_s, .words = {.fallback = u"Could not end it."_s}, .fallbackAlone = true},
         developer,
         u"Could not end it."_s},
        {"while words for people keep the lead",
         {.messagePrefix = u"Could not end: "_s, .words = {.fallback = u"Could not end it."_s}, .fallbackAlone = true},
         refusal,
         u"Could not end: Already recorded."_s},
    };
    // The row's name is streamed into the assertion, so a mismatch tells which case failed.
    for (const auto &c : cases)
        EXPECT_EQ(ScreenAction::failureMessage(c.report, c.failure), c.text) << c.name;
}

TEST_F(ScreenActionTest, AScreenThatWentAwayIsNotTouched)
{
    auto task = ScreenAction::run(screen, gatedTask(true), u"Could not delete"_s, save);
    // The run was given both the screen and the button, so on resuming it holds two widgets that
    // no longer exist. It must still finish, log the error and answer false.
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
    // With nothing to call, the run still goes through the ordinary failure path: false, one log
    // entry and a usable button.
    EXPECT_FALSE(testsupport::runTask(ScreenAction::run(screen, {}, u"Could not save"_s, save)));
    EXPECT_EQ(logged.size(), 1);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ScreenActionTest, TheScreensBusyHookHoldsItsOtherWritesAndASuccessSaysSoThenReloads)
{
    // The hooks in each report refer to these two locals, so they must outlive the runs below.
    bool busy = false;
    int reloads = 0;
    // Builds a fresh report per run, while all of them share the same flag and counter; that
    // sharing is what makes one run block another.
    const auto report = [&](QString prefix) {
        return ScreenAction::Report{.logText = u"Could not save"_s,
                                    .messagePrefix = std::move(prefix),
                                    .successText = u"Saved."_s,
                                    .then = [&reloads]() -> QCoro::Task<void> {
                                        ++reloads;
                                        co_return;
                                    },
                                    .busy = {.held = [&busy] { return busy; }, .set = [&busy](bool b) { busy = b; }}};
    };
    // No button is passed, so the busy hook alone has to hold off the second run.
    auto first = ScreenAction::run(screen, gatedTask(false), report(u"Could not save: "_s));
    EXPECT_TRUE(busy);
    // Another write of the same screen is refused while the first runs, whatever its button.
    EXPECT_FALSE(testsupport::runTask(ScreenAction::run(screen, gatedTask(false), report(u"Could not save: "_s))));
    EXPECT_EQ(started, 1);
    gate.click();
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    EXPECT_FALSE(busy);
    // One reload from two runs: the refused one did not reach its follow-up step.
    EXPECT_EQ(reloads, 1);
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Saved."_s);

    // A failure neither says it was saved nor reloads; a prefix with nothing for people ends its sentence, a
    // time-out reads as one.
    const struct
    {
        std::function<QCoro::Task<void>()> task;
        QString shown;
    } failures[] = {
        {[]() -> QCoro::Task<void> {
             throw std::runtime_error("socket 14 closed");
             // Never reached, but it makes the lambda a coroutine. Without it the exception would
             // leave the call itself instead of being stored in the task.
             co_return;
         },
         u"Could not save. Please try again."_s},
        {[]() -> QCoro::Task<void> {
             throw RotaApiTimeoutException();
             co_return;
         },
         u"Could not save: The request timed out. Please check your connection and try again."_s},
    };
    for (const auto &f : failures) {
        EXPECT_FALSE(testsupport::runTask(ScreenAction::run(screen, f.task, report(u"Could not save: "_s))));
        // Each failure has to replace the message before it, starting with "Saved." from the
        // successful run.
        EXPECT_EQ(SnackBar::current(screen)->text(), f.shown);
        EXPECT_FALSE(busy);
    }
    EXPECT_EQ(reloads, 1);
}

TEST_F(ScreenActionTest, APartFailsAloneWithWhatItsUserReadsAndTheLogKeepsTheCause)
{
    // The callables are named so that the lambda objects stay alive for the whole attempt.
    const std::function<QCoro::Task<int>()> answers = []() -> QCoro::Task<int> { co_return 7; };
    const Partial<int> read = testsupport::runTask(attempt(answers, u"Could not read the count"_s));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read.get(), 7);
    EXPECT_EQ(read.error(), QString());

    const std::function<QCoro::Task<int>()> refused = []() -> QCoro::Task<int> {
        throw RotaApiException(403, u"Admins only."_s);
        co_return 0;
    };
    const Partial<int> forbidden = testsupport::runTask(attempt(refused, u"Could not read the count"_s));
    EXPECT_FALSE(forbidden.ok());
    EXPECT_EQ(forbidden.valueOr(-1), -1);
    // The user reads the refusal's own words here, not the description passed to attempt; the
    // status is kept so that callers can tell a 403 from other failures.
    EXPECT_EQ(forbidden.error(), u"Admins only."_s);
    EXPECT_EQ(forbidden.refusalStatus(), 403);

    const std::function<QCoro::Task<int>()> broken = []() -> QCoro::Task<int> {
        throw std::logic_error("index 3 out of range");
        co_return 0;
    };
    // A logic_error has no words for people, so the given fallback is shown. It carries no HTTP
    // status either, hence the empty refusalStatus.
    const Partial<int> failed =
        testsupport::runTask(attempt(broken, u"Could not read the count"_s, {.fallback = u"No count to show."_s}));
    EXPECT_EQ(failed.error(), u"No count to show."_s);
    EXPECT_EQ(failed.refusalStatus(), std::nullopt);
    // Looks for the entry instead of comparing the whole list, so whatever the earlier attempts
    // logged does not matter.
    EXPECT_TRUE(logged.contains(u"Could not read the count | index 3 out of range"_s))
        << logged.join(u"\n"_s).toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
