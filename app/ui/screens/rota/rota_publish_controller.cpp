/*
 * Runs the rota screen's long flows as coroutines: saving, publishing, printing, filling empty
 * slots and re-solving conflicted ones. A public step checks the host's state and marks it busy,
 * then hands a body coroutine to ScreenAction::run and clears the mark afterwards. Auto-Fill and
 * regeneration share m_runner and previewRun, which waits for the scheduler and lets the user
 * choose proposals. The host can go while a flow is suspended, so a QPointer to its widget is
 * tested after a wait before the host is used again.
 */
#include "app/ui/screens/rota/rota_publish_controller.h"

#include "app/services/auto_fill/auto_schedule_runner.h"
#include "app/services/core/rota/auto_fill_review.h"
#include "app/services/core/rota/rota_publish_results.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"
#include "app/ui/screens/rota/auto_fill_progress_view.h"
#include "app/ui/screens/rota/auto_fill_warnings_dialog.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
#include "app/ui/screens/rota/pre_publish_check_dialog.h"
#include "app/ui/screens/rota/rota_publish_host.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <functional>
#include <optional>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Turns the text helper's colour into a bar kind; a colour that is neither red nor orange counts
// as success.
SnackBar::Kind rotaBarKind(quint32 colour)
{
    if (colour == RotaPublishTexts::red)
        return SnackBar::Kind::error;
    if (colour == RotaPublishTexts::orange)
        return SnackBar::Kind::warning;
    return SnackBar::Kind::success;
}

// Does nothing without a screen, so callers may pass a pointer that has since become null.
void rotaBar(QWidget *screen, const QString &text, SnackBar::Kind kind, int ms = 4000)
{
    if (screen)
        SnackBar::show(screen, text, kind, ms);
}

// The words and the colour both come from the same outcome, so a partly failed publish is not
// announced with the plain success text's kind by mistake of the caller.
void rotaOutcomeBar(QWidget *screen, const PublishOutcome &outcome, const QString &success)
{
    rotaBar(screen, RotaPublishTexts::publishResultMessage(outcome, success),
            rotaBarKind(RotaPublishTexts::publishResultColor(outcome)));
}

const QString notPublished = u"Not published. Your draft has been saved."_s;

// The proposals' reasons of the applied slots.
QMap<QString, QString> appliedReasons(const ScheduleResult &result, const QMap<QString, EmployeeModel> &applied)
{
    // Keeps the two maps in step: with reasons for slots A and B and only A applied, only A's
    // reason is returned.
    QMap<QString, QString> out;
    for (auto it = result.reasons.cbegin(); it != result.reasons.cend(); ++it)
        if (applied.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

// The user closed a preview that had proposals without applying any: the run ends there, with nothing
// else to read (its unfilled slots included).
bool previewCancelled(const ScheduleResult &result, const std::optional<QMap<QString, EmployeeModel>> &chosen)
{
    // A run without proposals is not a cancellation even when nothing was chosen, so its warnings
    // are still shown.
    return !result.proposals.isEmpty() && !chosen;
}

} // namespace

// A scheduler run's result and the rows the preview's user chose to apply (none or empty: nothing). Outside
// the unnamed namespace: coroutine frames hold it.
struct RotaPreviewedRun
{
    ScheduleResult result;
    std::optional<QMap<QString, EmployeeModel>> chosen;
};

// Hands the keyboard back to the grid when a flow that asks in dialogs ends, however it ends: the dialogs
// and the busy page took it. Outside the unnamed namespace: coroutine frames hold it.
class RotaGridFocusBack
{
public:
    RotaGridFocusBack(RotaPublishHost &host, QPointer<QWidget> screen) : m_host(host), m_screen(std::move(screen)) {}
    ~RotaGridFocusBack()
    {
        // The host is held as a plain reference; the screen pointer is the sign that it may still
        // be called.
        if (m_screen)
            m_host.focusGrid();
    }
    Q_DISABLE_COPY_MOVE(RotaGridFocusBack)

private:
    RotaPublishHost &m_host;
    QPointer<QWidget> m_screen;
};

RotaPublishController::RotaPublishController(RotaPublishHost &host, RotaApiRota &api, RotaApiService &service,
                                             QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_api(api)
    , m_service(service)
    , m_runner(new AutoScheduleRunner(this))
{
}

RotaPublishController::~RotaPublishController() = default;

QCoro::Task<void> RotaPublishController::handleSave()
{
    // Taken before the first wait: the pointer turns null when the widget is deleted, which a
    // plain pointer would not show.
    const QPointer<QWidget> screen = m_host.hostWidget();
    if (m_host.isLoading())
        co_return;
    if (m_host.hasLoadError()) {
        m_host.showLoadFailedBlock(u"save"_s);
        co_return;
    }
    const QList<QDate> dates = m_host.visibleDates();
    if (dates.isEmpty())
        co_return;
    // Set before the first wait, so a second save started meanwhile stops at the isLoading check
    // above.
    m_host.setLoading(true);
    const bool draft = m_host.isDraftMode();
    std::optional<RotaGridFocusBack> focusBack; // a live save asks "Before you publish"
    // The object lives in the coroutine frame and is destroyed as the flow ends, after loading has
    // been cleared below, so the focus goes to a grid that is no longer marked busy.
    if (!draft)
        focusBack.emplace(m_host, screen);
    const QDate first = dates.first(), last = dates.last();
    // The input is copied before the wait, and the body works on this copy rather than asking the
    // host again later.
    const RotaSaveInput input = m_host.saveInput();
    // The lambda is not a coroutine itself. It passes its captures by value to saveBody, whose
    // frame then owns them.
    const std::function<QCoro::Task<void>()> save = [this, draft, first, last, input] {
        return saveBody(draft, first, last, input);
    };
    co_await ScreenAction::run(screen, save, ScreenAction::Report{.logText = u"Rota save failed"_s});
    if (screen)
        m_host.setLoading(false);
}

QCoro::Task<void> RotaPublishController::saveBody(bool draft, QDate first, QDate last, RotaSaveInput input)
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    // Shared between this body and the confirm callback, which is moved into the publish call. It
    // starts true, so if the question is never asked the outcome is reported instead of the "Not
    // published" text.
    auto confirmed = std::make_shared<bool>(true);
    if (draft) {
        co_await RotaPublish::saveRotaForAllClients(m_api, m_service, input, first, last);
        if (!screen)
            co_return;
        m_host.markSaved();
        rotaBar(screen, u"Draft Saved Successfully!"_s, SnackBar::Kind::warning);
    } else {
        RotaPublish::Confirm confirm = [screen, confirmed, this,
                                        clients = input.clients](QDate a, QDate b) -> QCoro::Task<bool> {
            // A named value: GCC 12 destroys a conditional's temporary twice inside a co_await.
            PrePublishLines::PlannerFindings planner;
            // The findings are worked out when the question is asked, not when the save starts,
            // and only while the screen exists, because they are read through the host.
            if (screen)
                planner = plannerFindings(a, b);
            *confirmed = co_await PrePublishChecks::confirm(screen, m_api, clients, a, b, std::move(planner));
            co_return *confirmed;
        };
        const PublishOutcome outcome = co_await RotaPublish::saveAndPublishRotaForAllClients(
            m_api, m_service, input, first, last, std::move(confirm));
        if (!screen)
            co_return;
        // Marked saved whichever way the user answered: refusing the publish still leaves the
        // draft saved, as the notPublished text says.
        m_host.markSaved();
        if (*confirmed)
            rotaOutcomeBar(screen, outcome, u"Rota Saved to Cloud!"_s);
        else
            rotaBar(screen, notPublished, SnackBar::Kind::warning);
    }
}

// Asks first, then checks again and publishes the visible dates. Unlike a save, it switches the
// host out of draft mode once the publish has gone through for everything.
QCoro::Task<void> RotaPublishController::publishDraftToLive()
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    const RotaGridFocusBack focusBack(m_host, screen);
    if (m_host.isLoading())
        co_return;
    if (m_host.hasLoadError()) {
        m_host.showLoadFailedBlock(u"publish"_s);
        co_return;
    }
    ConfirmDialogOptions ask;
    ask.title = u"Publish Rota?"_s;
    ask.text = u"This will overwrite the LIVE rota with your current Draft. Proceed?"_s;
    ask.confirmLabel = u"Publish"_s;
    const bool go = co_await ConfirmDialog::ask(screen, ask);
    // Loading is tested again because it is not set while the question is open, so another flow
    // may have begun in the meantime.
    if (!screen || !go || m_host.isLoading())
        co_return;
    // Read after the answer, so the dates and the input below are those in view when the user
    // agreed.
    const QList<QDate> dates = m_host.visibleDates();
    if (dates.isEmpty())
        co_return;
    m_host.setLoading(true);
    const RotaSaveInput input = m_host.saveInput();
    const std::function<QCoro::Task<void>()> publish = [this, dates, input] { return publishBody(dates, input); };
    co_await ScreenAction::run(screen, publish, ScreenAction::Report{.logText = u"Publishing the draft failed"_s});
    if (screen)
        m_host.setLoading(false);
}

QCoro::Task<void> RotaPublishController::publishBody(QList<QDate> dates, RotaSaveInput input)
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    auto confirmed = std::make_shared<bool>(true);
    // Records the answer in the shared flag as well as returning it, because the outcome alone
    // does not tell this body that the user said no.
    RotaPublish::Confirm confirm = [screen, confirmed, this, clients = input.clients](QDate a,
                                                                                      QDate b) -> QCoro::Task<bool> {
        // A named value: GCC 12 destroys a conditional's temporary twice inside a co_await.
        PrePublishLines::PlannerFindings planner;
        if (screen)
            planner = plannerFindings(a, b);
        *confirmed = co_await PrePublishChecks::confirm(screen, m_api, clients, a, b, std::move(planner));
        co_return *confirmed;
    };
    const PublishOutcome outcome = co_await RotaPublish::saveAndPublishRotaForAllClients(
        m_api, m_service, input, dates.first(), dates.last(), std::move(confirm));
    if (!screen)
        co_return;
    m_host.markSaved();
    if (!*confirmed) {
        rotaBar(screen, notPublished, SnackBar::Kind::warning);
    } else {
        // After any failure the screen stays in draft mode, so the user can publish again from the
        // same draft.
        if (!outcome.anyFailed())
            m_host.setDraftMode(false);
        rotaOutcomeBar(screen, outcome, u"Draft Published to LIVE!"_s);
    }
}

QCoro::Task<void> RotaPublishController::printRota()
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    if (m_host.isLoading())
        co_return;
    // Printing has its own mark and leaves loading alone. The lambda below captures only the
    // input, so making the PDF does not depend on this controller.
    m_host.setPrinting(true);
    const RotaPrintInput input = m_host.printInput();
    const std::function<QCoro::Task<void>()> print = [input] { return RotaPdfService::generateRotaPdf(input); };
    co_await ScreenAction::run(screen, print, u"Error generating PDF"_s);
    if (screen)
        m_host.setPrinting(false);
}

namespace {

// The one place where scheduler inputs become conflicts, so the slots offered for regeneration and
// the findings shown before a publish follow the same rules. The arguments are positional and must
// keep the engine's order.
QList<SchedulerWarning> rotaConflicts(const AutoScheduler::Inputs &in)
{
    return RotaRulesEngine::computeConflicts(
        in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.clientBranchIds, in.clients,
        in.complianceRecords, in.contextAssignments, in.priorityConfigs, in.rightToWorkStatuses, in.assignments,
        in.shiftPatterns, in.sponsorshipStatuses, in.staff, in.teamLeaderAssignments, in.weekStart);
}

} // namespace

QStringList RotaPublishController::conflictedSlotIds() const
{
    return AutoFillReview::blockingSlotIds(rotaConflicts(m_host.currentSchedulerInputs()));
}

// The conflicts come from the host's current inputs; the two dates are passed on for the period
// being published. Slot ids are turned into readable labels through the host.
PrePublishLines::PlannerFindings RotaPublishController::plannerFindings(QDate first, QDate last) const
{
    const RotaPublishHost *host = &m_host;
    return PrePublishLines::plannerFindings(rotaConflicts(m_host.currentSchedulerInputs()), first, last,
                                            [host](const QString &slotId) { return host->slotLabel(slotId); });
}

void RotaPublishController::refuseWithoutLegalRules()
{
    // A refusal of the records to this account is no connection fault: say who can lift it.
    const QString text =
        m_host.legalRulesPermissionDenied()
            ? rotaapi::sensitiveHrRefusalText()
            : AutoFillReview::legalRulesRefusal(m_host.rightToWorkLoadFailed(), m_host.adjustmentsLoadFailed(),
                                                m_host.sponsorshipLoadFailed());
    // Stays for 6 seconds instead of the default 4.
    rotaBar(m_host.hostWidget(), text, SnackBar::Kind::error, 6000);
}

void RotaPublishController::showWarnings(const QList<SchedulerWarning> &warnings)
{
    QWidget *screen = m_host.hostWidget();
    if (!screen || warnings.isEmpty())
        return;
    // The callbacks below capture this pointer and the guard by value, as they can be called after
    // this function has returned and its locals are gone.
    RotaPublishHost *host = &m_host;
    const QPointer<QWidget> guard = screen;
    AutoFillWarnings::show(
        screen, warnings, [host](const QString &slotId) { return host->slotLabel(slotId); },
        [host, guard](const QString &slotId) {
            // Tested before the host is touched, since the screen may have closed while the
            // warnings were open.
            if (!guard)
                return;
            host->highlightSlot(slotId);
            SnackBar::show(guard, u"Highlighted: "_s + host->slotLabel(slotId), SnackBar::Kind::highlight, 2000);
        });
}

QCoro::Task<void> RotaPublishController::retryLegalRules()
{
    // One retry at a time: a second call during the wait leaves at once, and so emits no second
    // pair of signals.
    if (m_retryingLegalRules)
        co_return;
    const QPointer<QWidget> screen = m_host.hostWidget();
    m_retryingLegalRules = true;
    Q_EMIT retryingLegalRulesChanged(true);
    co_await attempt(m_host.ensureLegalRulesLoaded(), u"Legal-rule reload failed"_s);
    // With the screen gone, neither the flag nor the signal is touched.
    if (!screen)
        co_return;
    m_retryingLegalRules = false;
    Q_EMIT retryingLegalRulesChanged(false);
}

namespace {

/// The sites and legal rules made sure of, then fresh scheduler inputs; none when the screen went or the
/// legal rules could not be loaded (then loading is cleared and `refuse` tells the user).
QCoro::Task<std::optional<AutoScheduler::Inputs>> rotaSchedulerInputs(RotaPublishHost &host, QPointer<QWidget> screen,
                                                                      std::function<void()> refuse)
{
    // The order matters: sites and legal rules are loaded first and the inputs are read last, so
    // they can take in what was just loaded. The screen is tested after each wait because the next
    // step calls the host.
    co_await host.ensureBranchesLoaded();
    if (!screen)
        co_return std::nullopt;
    const bool legal = co_await host.ensureLegalRulesLoaded();
    if (!screen)
        co_return std::nullopt;
    // Scheduling without the legal rules is refused outright. Loading is cleared before the
    // message, and the empty result makes the calling body stop without a word of its own.
    if (!legal) {
        host.setLoading(false);
        refuse();
        co_return std::nullopt;
    }
    std::optional<AutoScheduler::Inputs> in = co_await host.freshSchedulerInputs();
    if (!screen)
        co_return std::nullopt;
    co_return in;
}

} // namespace

// A live rota that already has assignments leads to a question: redo the conflicted slots only, or
// clear and fill everything in view. A draft or an empty live rota goes straight to filling.
QCoro::Task<void> RotaPublishController::autoFill()
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    const RotaGridFocusBack focusBack(m_host, screen);
    if (m_host.isLoading() || m_host.hasLoadError())
        co_return;
    bool clearFirst = false;
    if (!m_host.isDraftMode() && m_host.hasAnyAssignment()) {
        const QStringList conflicted = conflictedSlotIds();
        const qsizetype days = AutoFillReview::daysFromSlotIds(conflicted).size();
        const std::optional<LiveRegenChoice> choice = co_await LiveRegenerationChoiceDialog::ask(screen, days);
        if (!screen || !choice)
            co_return;
        if (*choice == LiveRegenChoice::conflictedOnly) {
            // Loading is deliberately not set yet at this point: regenerateConflictedDays returns
            // at once when the host is already loading.
            co_await regenerateConflictedDays(conflicted);
            co_return;
        }
        // Only noted here. The slots are emptied in autoFillBody once the inputs are ready, so a
        // refusal for missing legal rules leaves the assignments as they were.
        clearFirst = true;
    }
    if (m_host.isLoading())
        co_return;
    // Switching comes before the run, so proposals are applied to a draft and do not reach the
    // live rota without a publish.
    if (!m_host.isDraftMode()) {
        rotaBar(screen, u"Switched to DRAFT mode for Auto-Fill"_s, SnackBar::Kind::warning);
        m_host.setDraftMode(true);
    }
    m_host.setLoading(true);
    const std::function<QCoro::Task<void>()> fill = [this, clearFirst] { return autoFillBody(clearFirst); };
    co_await ScreenAction::run(
        screen, fill, ScreenAction::Report{.logText = u"Auto-Fill failed"_s, .messagePrefix = u"Auto-Fill failed: "_s});
    if (screen)
        m_host.setLoading(false);
}

QCoro::Task<void> RotaPublishController::autoFillBody(bool clearFirst)
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    const std::function<void()> refuse = [this] { refuseWithoutLegalRules(); };
    std::optional<AutoScheduler::Inputs> prepared = co_await rotaSchedulerInputs(m_host, screen, refuse);
    if (!prepared)
        co_return;
    AutoScheduler::Inputs in = std::move(*prepared);
    // A shift already under way is neither cleared nor filled: its notice is gone.
    in.slotIds = AutoScheduler::buildAllSlotIds(in.clients, in.shiftPatterns, m_host.visibleDates());
    // Without a time from the host this step is skipped and every slot in view stays in the list.
    // The time is converted to UTC for the comparison.
    if (const std::optional<QDateTime> now = m_host.now())
        in.slotIds = AutoFillReview::notStartedSlotIds(in.slotIds, in.shiftPatterns, now->toUTC());
    if (in.slotIds.isEmpty()) {
        m_host.setLoading(false);
        rotaBar(screen, u"Every shift in view has already started, so Auto-Fill leaves them as they are."_s,
                SnackBar::Kind::neutral);
        co_return;
    }
    if (clearFirst) {
        // The snapshot comes before the change, so undo can bring the cleared assignments back.
        // Applying the proposals takes another snapshot further down, which makes clearing and
        // filling separate undo steps.
        m_host.pushUndoSnapshot();
        m_host.changeSlots(in.slotIds, {}, {});
        // The inputs were read before the clearing and still hold the old assignments; without
        // this the scheduler would see those slots as taken.
        for (const QString &id : std::as_const(in.slotIds))
            in.assignments.remove(id);
    }
    // The run has to be started here, because previewRun only waits for the runner's result.
    m_runner->start(in);
    const QString progress = u"Auto-Fill is finding staff for every empty slot…"_s;
    const QString cancelled = u"Auto-Fill cancelled — nothing was applied."_s;
    const std::optional<RotaPreviewedRun> run = co_await previewRun(progress, cancelled, in.clients);
    if (!run)
        co_return;
    // No choice and an empty choice both skip this, so no undo step is left behind that changes
    // nothing.
    if (run->chosen && !run->chosen->isEmpty()) {
        m_host.pushUndoSnapshot();
        m_host.changeSlots({}, *run->chosen, appliedReasons(run->result, *run->chosen));
    }
    showWarnings(run->result.warnings);
}

// Shows the progress, waits for the started run and opens the preview. It returns none when the
// screen went, the run was cancelled or the preview was closed with proposals unapplied; the last
// two show the cancelled text. The parameters are taken by value because the coroutine needs them
// after its waits.
QCoro::Task<std::optional<RotaPreviewedRun>> RotaPublishController::previewRun(QString progress, QString cancelled,
                                                                               QList<ServiceUserModel> clients)
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    m_host.showSchedulerProgress(m_runner, progress);
    std::optional<ScheduleResult> result = co_await AutoFillRun::result(m_runner);
    if (!screen)
        co_return std::optional<RotaPreviewedRun>();
    // The busy state ends before the preview opens. A caller with more work after the preview has
    // to set it again, as regenerateBody does.
    m_host.setLoading(false);
    if (!result) {
        rotaBar(screen, cancelled, SnackBar::Kind::neutral);
        co_return std::optional<RotaPreviewedRun>();
    }
    AutoFillPreviewModel::SlotLabel label = [this](const QString &slotId) { return m_host.slotLabel(slotId); };
    std::optional<QMap<QString, EmployeeModel>> chosen =
        co_await AutoFillPreview::show(screen, m_api, m_service, *result, clients, std::move(label));
    if (!screen)
        co_return std::optional<RotaPreviewedRun>();
    if (previewCancelled(*result, chosen)) {
        rotaBar(screen, cancelled, SnackBar::Kind::neutral);
        co_return std::optional<RotaPreviewedRun>();
    }
    // The result is moved only now, since the preview and the cancel check above read it. The
    // choice can still be none here, when the run had no proposals.
    RotaPreviewedRun run{std::move(*result), std::move(chosen)};
    co_return std::optional<RotaPreviewedRun>(std::move(run));
}

// Wraps regenerateBody with the busy mark and the error report. autoFill calls it for the
// conflicted slots, and the id list is copied so that it outlasts the caller's.
QCoro::Task<void> RotaPublishController::regenerateConflictedDays(QStringList conflictedSlotIds)
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    const RotaGridFocusBack focusBack(m_host, screen);
    if (m_host.isLoading())
        co_return;
    m_host.setLoading(true);
    const std::function<QCoro::Task<void>()> regenerate = [this, conflictedSlotIds] {
        return regenerateBody(conflictedSlotIds);
    };
    co_await ScreenAction::run(screen, regenerate,
                               ScreenAction::Report{.logText = u"Conflicted-day regeneration failed"_s,
                                                    .messagePrefix = u"Regeneration failed. "_s});
    if (screen)
        m_host.setLoading(false);
}

// Re-solves the given slots, applies the user's choice and publishes just the affected days. The
// change goes to LIVE directly, so the pre-publish check is asked in between.
QCoro::Task<void> RotaPublishController::regenerateBody(QStringList conflictedSlotIds)
{
    const QPointer<QWidget> screen = m_host.hostWidget();
    const std::function<void()> refuse = [this] { refuseWithoutLegalRules(); };
    std::optional<AutoScheduler::Inputs> prepared = co_await rotaSchedulerInputs(m_host, screen, refuse);
    if (!prepared)
        co_return;
    const AutoScheduler::Inputs in = std::move(*prepared);
    m_runner->startRegeneration(in, conflictedSlotIds);
    const QString progress = u"Re-solving the conflicted slots…"_s;
    const QString cancelled = u"Regeneration cancelled — nothing was changed."_s;
    const std::optional<RotaPreviewedRun> run = co_await previewRun(progress, cancelled, in.clients);
    if (!run)
        co_return;
    const std::optional<QMap<QString, EmployeeModel>> &chosen = run->chosen;
    if (chosen && !chosen->isEmpty()) {
        QList<QDate> days = AutoFillReview::daysFromSlotIds(conflictedSlotIds);
        // Tested before the snapshot and the slot change, so the message's "Nothing was changed"
        // holds.
        if (days.isEmpty()) {
            rotaBar(screen,
                    u"These shifts are stored in an older format with no date, so they cannot be regenerated on "
                    u"their own. Nothing was changed. Re-save the week to bring them up to date."_s,
                    SnackBar::Kind::warning, 8000);
            co_return;
        }
        m_host.pushUndoSnapshot();
        // All conflicted slots are passed for clearing along with the chosen staff, so a
        // conflicted slot whose proposal was not chosen loses its old assignment.
        m_host.changeSlots(conflictedSlotIds, *chosen, appliedReasons(run->result, *chosen));
        std::sort(days.begin(), days.end());
        // Busy from Apply to the end of the publish: no week move, reload or second save over these days.
        m_host.setLoading(true);
        // Read after changeSlots, so that the input carries the new assignments; read earlier, it
        // would publish the old ones.
        const RotaSaveInput input = m_host.saveInput();
        auto confirmed = std::make_shared<bool>(true);
        RotaPublish::Confirm confirm = [screen, confirmed, this,
                                        clients = input.clients](QDate a, QDate b) -> QCoro::Task<bool> {
            // A named value: GCC 12 destroys a conditional's temporary twice inside a co_await.
            PrePublishLines::PlannerFindings planner;
            if (screen)
                planner = plannerFindings(a, b);
            *confirmed = co_await PrePublishChecks::confirm(screen, m_api, clients, a, b, std::move(planner));
            co_return *confirmed;
        };
        const PublishOutcome outcome = co_await RotaPublish::saveAndPublishRotaDaysForAllClients(
            m_api, m_service, input, days, std::move(confirm));
        if (!screen)
            co_return;
        // After a refusal the days exist as a draft, so the screen moves to draft mode to match
        // what was saved.
        if (!*confirmed) {
            m_host.setDraftMode(true);
            rotaBar(screen, u"Not published. Your regenerated days are saved as a draft."_s, SnackBar::Kind::warning);
        } else {
            // With 3 slots on 2 days the success text reads "Regenerated 3 conflicted slot(s)
            // across 2 day(s) and saved to LIVE".
            rotaOutcomeBar(screen, outcome,
                           u"Regenerated "_s + QString::number(conflictedSlotIds.size())
                               + u" conflicted slot(s) across "_s + QString::number(days.size())
                               + u" day(s) and saved to LIVE"_s);
        }
    }
    // Cleared before the warnings open, so the grid is usable when the user picks a slot to
    // highlight. This is also reached when nothing was chosen.
    m_host.setLoading(false);
    showWarnings(run->result.warnings);
}
