/*
 * Runs what a user sets off on a screen as one guarded coroutine: refuse a repeat, mark the button
 * busy, await the task, then report. `run` with a `Report` is the centre; the plain-text overload,
 * `confirmThenRun`, `printReport` and `screenprint::printBuiltReport` all end in it, so a failure
 * while building or printing a report takes the same path. Runs share a property set on the
 * button, which `isRunning` reads, and the screen's own busy hook. The widget may be gone after a
 * wait, so it is held in a `QPointer` and checked before it is touched again.
 */
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/built_report_print.h"

#include "app/base/app_clock.h"
#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/busy_overlay.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *screenActionRunningKey = "screenActionRunning";

/// Puts the button in its busy state for one run; answers whether it was enabled before.
bool screenActionHold(QObject *button)
{
    bool wasEnabled = true;
    if (!button)
        return wasEnabled;
    // Set for every kind of object, so `isRunning` also works for one that none of the branches
    // below can disable.
    button->setProperty(screenActionRunningKey, true);
    // The order of these casts must match `screenActionRelease`. A busy action is asked first and
    // its enabled state is not read, so the true returned for it goes unused.
    if (auto *busy = qobject_cast<BusyAction *>(button)) {
        busy->setBusy(true);
    } else if (auto *pressable = qobject_cast<QAbstractButton *>(button)) {
        wasEnabled = pressable->isEnabled();
        pressable->setEnabled(false);
    } else if (auto *action = qobject_cast<QAction *>(button)) {
        wasEnabled = action->isEnabled();
        action->setEnabled(false);
    }
    return wasEnabled;
}

/// Puts the button back as it was, if it still exists.
void screenActionRelease(QObject *button, bool wasEnabled)
{
    if (!button)
        return;
    button->setProperty(screenActionRunningKey, QVariant());
    if (auto *busy = qobject_cast<BusyAction *>(button))
        busy->setBusy(false);
    else if (auto *pressable = qobject_cast<QAbstractButton *>(button))
        pressable->setEnabled(wasEnabled);
    else if (auto *action = qobject_cast<QAction *>(button))
        action->setEnabled(wasEnabled);
}

/// The print itself: the organisation first, then the report, if the screen is still there.
QCoro::Task<void> printWithLetterhead(QPointer<QWidget> mounted, PdfReportRequest request, QString fileName,
                                      ScreenAction::Printer print)
{
    const OrganizationModel organisation = co_await OrgDirectory::instance().fetchOrganization();
    if (!mounted)
        co_return;
    request.organization = organisation;
    co_await print(std::move(request), std::move(fileName));
}

} // namespace

// Named (not anonymous): the print's coroutine frame holds what reportOnWorker returns.
namespace screenprint {

QFuture<PdfReportRequest> reportOnWorker(RequestBuilder build)
{
    // `build` runs on a pool thread, so it must not touch widgets; what it throws travels in the
    // future and comes out at the `co_await` in `printBuilt`.
    return QtConcurrent::run([build = std::move(build)] { return build(); });
}

/// The report made on the worker, then printed with the letterhead, if the screen is still there.
QCoro::Task<void> printBuilt(QPointer<QWidget> mounted, RequestBuilder build, QString fileName,
                             ScreenAction::Printer print)
{
    PdfReportRequest request = co_await reportOnWorker(std::move(build));
    if (!mounted)
        co_return;
    co_await printWithLetterhead(mounted, std::move(request), std::move(fileName), std::move(print));
}

// A screen that goes away midway ends the task early without a failure, so the answer is then true
// although nothing was printed.
QCoro::Task<bool> printBuiltReport(QWidget *context, RequestBuilder build, QString fileName,
                                   ScreenAction::Printer print, ScreenAction::Report report, QObject *busyButton)
{
    const QPointer<QWidget> mounted(context);
    // An ordinary lambda, not a coroutine: it copies its captures into the frame of `printBuilt`,
    // which then does not depend on the lambda staying alive.
    const std::function<QCoro::Task<void>()> task = [mounted, build, fileName, print] {
        return printBuilt(mounted, build, fileName, print);
    };
    co_return co_await ScreenAction::run(context, task, std::move(report), busyButton);
}

} // namespace screenprint

QString ScreenAction::datedFileName(const QString &stem)
{
    return stem + u'-' + DateText::format(AppClock::today(), DateText::IsoDay) + u".pdf"_s;
}

bool ScreenAction::isRunning(const QObject *busyButton)
{
    return busyButton && busyButton->property(screenActionRunningKey).toBool();
}

QCoro::Task<bool> ScreenAction::run(QWidget *context, std::function<QCoro::Task<void>()> task, QString failureText,
                                    QObject *busyButton)
{
    Report report{failureText, failureText + u": "_s};
    co_return co_await run(context, std::move(task), std::move(report), busyButton);
}

ScreenAction::Report ScreenAction::covered(QWidget *context, const QString &wording)
{
    const QString sentence = u"Could not "_s + wording + u". Please try again."_s;
    const QPointer<QWidget> host(context);
    // A std::function must be copyable, so the guard sits behind a shared pointer that every copy
    // of the hook uses. If the screen goes away, `set(false)` is not called and the cover ends
    // with the last copy.
    const auto cover = std::make_shared<std::optional<BusyOverlayGuard>>();
    // `messagePrefix` stays empty, so the sentence is shown as it is whatever the failure; `held`
    // stays empty, so this report by itself refuses no second run.
    return {.logText = u"Could not "_s + wording,
            .describe = [sentence](const std::exception_ptr &) { return sentence; },
            .busy = {.set = [host, cover](bool busy) {
                if (busy)
                    cover->emplace(host.data());
                else
                    cover->reset();
            }}};
}

// The first source available wins: `describe`, the failure's known text, the fallback, then a
// generic ending.
QString ScreenAction::failureMessage(const Report &report, const std::exception_ptr &failure)
{
    const QString prefix = report.refusalAlone && rotaapi::refusalStatus(failure) ? QString() : report.messagePrefix;
    if (report.describe)
        return prefix + report.describe(failure);
    if (const auto known = rotaapi::knownUserText(failure, report.words))
        return prefix + *known;
    if (!report.words.fallback.isEmpty())
        return report.fallbackAlone ? report.words.fallback : prefix + report.words.fallback;
    // Nothing for people in the failure: a prefix that starts a sentence ("Could not save: ", "Could not
    // print - ", "Could not export — ") ends it.
    for (const QString &lead : {u": "_s, u" - "_s, u" — "_s})
        if (prefix.endsWith(lead))
            return prefix.chopped(lead.size()) + u". Please try again."_s;
    return prefix + rotaapi::genericFailureText();
}

QCoro::Task<bool> ScreenAction::run(QWidget *context, std::function<QCoro::Task<void>()> task, Report report,
                                    QObject *busyButton)
{
    // Both refusals come before any state changes, so a refused run cannot release the button or
    // lift the busy state of the run in progress.
    if (isRunning(busyButton))
        co_return false;
    if (report.busy.held && report.busy.held())
        co_return false;
    const QPointer<QWidget> mounted(context);
    std::exception_ptr failure;
    const QPointer<QObject> button(busyButton);
    const bool wasEnabled = screenActionHold(busyButton);
    if (report.busy.set)
        report.busy.set(true);
    try {
        if (!task)
            throw std::logic_error("no task given");
        co_await task();
    } catch (...) {
        // Only stored here, so the button is released before the failure is reported.
        failure = std::current_exception();
    }
    // The button comes back before `then` is awaited, while the busy hook stays set until after
    // it: during a reload only `busy.held` can refuse a new run from the same button.
    screenActionRelease(button.data(), wasEnabled);
    if (failure) {
        LoggerService::error(report.logText, failure);
        if (mounted) {
            const QString text = failureMessage(report, failure);
            if (report.inBar)
                SnackBar::show(mounted, text, report.kind);
            if (report.shown)
                report.shown(text);
        }
    } else if (mounted) {
        if (!report.successText.isEmpty())
            SnackBar::show(mounted, report.successText, report.successKind);
        if (report.then) {
            try {
                co_await report.then();
            } catch (...) {
                // The write itself succeeded: a reload that fails is the log's, and the screen's own load
                // shows its failure where it has one.
                LoggerService::error(report.logText + u" (reloading after it)"_s, std::current_exception());
            }
        }
    }
    // Asked again because the screen may have closed while `then` was awaited.
    if (mounted && report.busy.set)
        report.busy.set(false);
    // Only the task decides the answer; a failed reload still gives true.
    co_return !failure;
}

QCoro::Task<bool> ScreenAction::confirmThenRun(QWidget *context, ConfirmDialogOptions question,
                                               std::function<QCoro::Task<void>()> task, Report report)
{
    const QPointer<QWidget> mounted(context);
    const bool yes = co_await ConfirmDialog::ask(context, std::move(question));
    // A no, a closed screen, a refused run and a failed task all answer false alike.
    if (!mounted || !yes)
        co_return false;
    // No button is passed, so a repeat is refused only through `report.busy.held`.
    co_return co_await run(mounted.data(), std::move(task), std::move(report));
}

QCoro::Task<bool> ScreenAction::printReport(QWidget *context, PdfReportRequest request, QString fileName, Printer print,
                                            Report report, QObject *busyButton)
{
    const QPointer<QWidget> mounted(context);
    // The captures are const inside the lambda, so each call gives `printWithLetterhead` its own
    // copy of the request to change and move from.
    const std::function<QCoro::Task<void>()> task = [mounted, request, fileName, print] {
        return printWithLetterhead(mounted, request, fileName, print);
    };
    co_return co_await run(context, task, std::move(report), busyButton);
}
