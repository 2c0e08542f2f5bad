// A write a screen starts (save, delete, send, print): the counterpart of ScreenLoad for what the user
// does rather than what the screen shows. While the task runs its button is busy and cannot start it
// again; a failure is logged and shown in the message bar, never thrown; nothing touches the screen once
// it has gone away. What the user reads about a failure is `rotaapi::userText` with the screen's words:
// never a developer's text.
//
//     void GroupsScreen::print()
//     {
//         ScreenAction::run(this, [this]() -> QCoro::Task<void> { co_await m_source.printReport(...); },
//                           u"Error generating PDF"_s, m_print);
//     }
//
// A task that needs the screen after its own co_await checks a QPointer as every coroutine of a screen
// does; ScreenAction only guards what it touches itself. Inside a coroutine, build the task in a plain
// member function and pass its result: GCC refuses a lambda temporary kept in a coroutine frame.
//
// Where the log line and the message bar say different things, a `Report` says both; it also carries what
// follows a success (the message bar's `successText`, then the screen's reload) and the screen's own busy
// state, for a screen that refuses every write while one runs:
//
//     co_await ScreenAction::run(this, creation(*result),
//                                {.logText = u"SponsorshipScreen: an action failed"_s,
//                                 .words = {.fallback = u"Something went wrong."_s},
//                                 .successText = u"Sponsorship record saved."_s,
//                                 .then = [this] { return load(); },
//                                 .busy = busyHook()});
//
// A delete that asks first and a print with the organisation's letterhead have their own entry points:
//
//     ScreenAction::confirmThenRun(this, {.title = u"Delete Training?"_s, ...}, task,
//                                  {.logText = u"Could not delete a training session"_s,
//                                   .messagePrefix = u"Failed to delete training: "_s});
//     ScreenAction::printReport(this, request, fileName, print, {...}, m_print);
#pragma once

#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/snack_bar.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QObject;
class QWidget;
struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}

class ScreenAction
{
public:
    /// A screen-level busy state: a run is refused (runs nothing, answers false) while `held` says true;
    /// `set(true)` comes before the task and `set(false)` after it, and after `then`. Both are called only
    /// while the run's context exists.
    struct BusyHook
    {
        std::function<bool()> held = {};
        std::function<void(bool busy)> set = {};
    };

    /// Runs `task` for `context` and answers whether it finished without a failure.
    /// `busyButton` (may be null) is a QAbstractButton or QAction, disabled while the task runs, or a
    /// BusyAction, busy while it runs; pressed again meanwhile, the second run is refused (answers false,
    /// runs nothing). A failure is logged as `failureText` with the error and, while `context` exists,
    /// shown in the message bar as "<failureText>: <what the user may read>", or "<failureText>. Please
    /// try again." when the failure carries nothing for people.
    static QCoro::Task<bool> run(QWidget *context, std::function<QCoro::Task<void>()> task, QString failureText,
                                 QObject *busyButton = nullptr);

    /// How a run is reported and what follows it. A failure: `logText` is the log's reason; the message bar
    /// shows `messagePrefix` followed by the error as `describe` words it (none: `rotaapi::userText` with
    /// `words`), in the bar's `kind`; `shown`, when set, is then told the bar's text (a screen that also
    /// keeps the error on its page); with `inBar` false the bar stays shut and `shown` alone says it (a card
    /// with an error line of its own). A success: `successText` (when set) in the bar (`successKind`), then `then`
    /// (the screen's reload) is awaited while the context exists. `busy`: the screen's own busy state.
    struct Report
    {
        QString logText = {};
        QString messagePrefix = {};
        std::function<QString(const std::exception_ptr &)> describe = {};
        SnackBar::Kind kind = SnackBar::Kind::error;
        std::function<void(const QString &text)> shown = {};
        bool inBar = true;
        rotaapi::FailureWords words = {};
        /// A server refusal's own words show without `messagePrefix`: where the refusal says it all and
        /// only another failure needs the screen's lead ("Could not export the pack — ").
        bool refusalAlone = false;
        /// `words.fallback` shows without `messagePrefix`: where the fallback is a sentence of its own ("Could
        /// not end the agreement.") and only a failure with words for people takes the lead.
        bool fallbackAlone = false;
        QString successText = {};
        SnackBar::Kind successKind = SnackBar::Kind::neutral;
        std::function<QCoro::Task<void>()> then = {};
        BusyHook busy = {};
    };
    /// As above, with a failure reported as `report` says.
    static QCoro::Task<bool> run(QWidget *context, std::function<QCoro::Task<void>()> task, Report report,
                                 QObject *busyButton = nullptr);

    /// The report of a run that covers `context` with the busy cover while it runs (keys and clicks do not
    /// reach it; nested runs share one cover): a failure is logged as "Could not <wording>" and shown as
    /// "Could not <wording>. Please try again.".
    static Report covered(QWidget *context, const QString &wording);

    /// What the message bar says about `failure` under `report` (the prefix and the user's words).
    static QString failureMessage(const Report &report, const std::exception_ptr &failure);

    /// Asks `question` first and runs `task` only on a yes (and only while `context` still exists).
    /// Answers whether it ran and finished without a failure.
    static QCoro::Task<bool> confirmThenRun(QWidget *context, ConfirmDialogOptions question,
                                            std::function<QCoro::Task<void>()> task, Report report);

    /// Hands a report to a printer.
    using Printer = std::function<QCoro::Task<void>(PdfReportRequest request, QString fileName)>;
    /// The printer of a screen's source: its `printReport(request, fileName)`. The source outlives the print;
    /// call it where PdfReportRequest is complete.
    template<typename Source>
    static Printer printerOf(Source &source)
    {
        Source *held = &source;
        return [held](auto request, QString fileName) {
            return held->printReport(std::move(request), std::move(fileName));
        };
    }
    /// Reads the organisation (the report's letterhead), sets it on `request` and prints it as `fileName`
    /// with `print`, unless `context` went away meanwhile; `busyButton` and failures as for `run`.
    static QCoro::Task<bool> printReport(QWidget *context, PdfReportRequest request, QString fileName, Printer print,
                                         Report report, QObject *busyButton = nullptr);

    /// A report's file name for today: "<stem>-yyyy-MM-dd.pdf".
    static QString datedFileName(const QString &stem);

    /// Whether a run holds `busyButton` now.
    static bool isRunning(const QObject *busyButton);
};
