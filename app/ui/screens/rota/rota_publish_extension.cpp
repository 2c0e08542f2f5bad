/*
 * Binds a rota screen to the publish controller. An adapter class turns the controller's questions
 * and changes into calls on the screen, and the attach function builds the adapter, the
 * controller, the legal-rules banner and the save bar, all as children of the screen. The screen's
 * request signals start the controller's flows, and those flows come back through the adapter to
 * read state or change the grid. Each state change of the screen then runs one function that
 * brings the banner, the bar and the scheduler's progress view into line. Asynchronous helpers
 * hold the screen through a QPointer and test it after a wait before they touch it again.
 */
#include "app/ui/screens/rota/rota_publish_extension.h"

#include "app/services/auto_fill/auto_schedule_runner.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/screens/rota/auto_fill_legal_rules_banner.h"
#include "app/ui/screens/rota/auto_fill_progress_view.h"
#include "app/ui/screens/rota/rota_publish_controller.h"
#include "app/ui/screens/rota/rota_publish_host.h"
#include "app/ui/screens/rota/rota_save_bar.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/widgets/busy_spinner.h"

#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The rota screen seen through RotaPublishHost. Owned by the screen (a child), so it goes with it.
class RotaScreenPublishHost final : public QObject, public RotaPublishHost
{
public:
    explicit RotaScreenPublishHost(RotaScreen *screen) : QObject(screen), m_screen(screen) {}

    QWidget *hostWidget() override { return m_screen; }
    bool isLoading() const override { return s().isLoading; }
    void setLoading(bool loading) override { m_screen->setBusy(loading); }
    bool hasLoadError() const override { return s().loadError.has_value(); }
    void showLoadFailedBlock(const QString &action) override { m_screen->showLoadFailedBlock(action); }
    bool isDraftMode() const override { return s().isDraftMode; }
    void setDraftMode(bool draft) override { m_screen->setDraftMode(draft); }
    void setPrinting(bool printing) override
    {
        m_screen->mutableState().isPrinting = printing;
        m_screen->refresh();
    }

    QList<QDate> visibleDates() const override { return s().visibleDates(); }
    RotaSaveInput saveInput() const override
    {
        RotaSaveInput in;
        in.clients = s().clients;
        for (auto it = s().assignments.cbegin(); it != s().assignments.cend(); ++it)
            in.assignments.insert(it.key(), it.value());
        const QMap<QString, int> breaks = s().breakMinutesByPattern();
        for (auto it = breaks.cbegin(); it != breaks.cend(); ++it)
            in.breakMinutesByPattern.insert(it.key(), it.value());
        // The slot ids are sorted so that the overrides are inserted in slot order, whatever order
        // keys() gives them.
        QStringList overridden = s().shiftTypeOverrides.keys();
        overridden.sort();
        for (const QString &slot : std::as_const(overridden))
            in.shiftTypeOverrides.insert(slot, s().shiftTypeOverrides.value(slot));
        return in;
    }
    void markSaved() override { m_screen->markSaved(); }
    RotaPrintInput printInput() const override
    {
        return RotaPrintInput{s().assignments,  s().clients,       s().visibleDates(),
                              s().organization, s().shiftPatterns, s().isDraftMode};
    }

    // A slot can be present in the map with an empty value, so the values are tested; counting the
    // keys would report a cleared rota as filled.
    bool hasAnyAssignment() const override
    {
        return std::any_of(s().assignments.cbegin(), s().assignments.cend(),
                           [](const std::optional<EmployeeModel> &e) { return e.has_value(); });
    }
    AutoScheduler::Inputs currentSchedulerInputs() const override
    {
        // Copies the screen's state into a value of its own, so later edits to the grid do not
        // reach a run that already has its inputs. Without an organisation the overtime threshold
        // keeps the default of the Inputs type.
        const RotaScreenState &st = s();
        AutoScheduler::Inputs in;
        in.assignments = st.assignments;
        in.contextAssignments = st.contextAssignments;
        in.staff = st.staff;
        in.clients = st.clients;
        in.shiftPatterns = st.shiftPatterns;
        in.breakMinutesByPattern = st.breakMinutesByPattern();
        for (auto it = st.liveInDailyMinutes.cbegin(); it != st.liveInDailyMinutes.cend(); ++it)
            in.liveInDailyMinutes.insert(it.key(), int(it.value()));
        in.priorityConfigs = st.priorityConfigs;
        if (st.organization)
            in.defaultOvertimeThresholdHours = st.organization->defaultOvertimeThresholdHours();
        // The screen lists each client it can identify, with or without a site. Only those with a
        // site are passed on, so a client with no site and one the screen could not identify look
        // the same to the scheduler: both are absent from the map. The staff map below follows the
        // same rule.
        for (const auto &[id, site] : m_screen->schedulerClientBranchIds())
            if (site)
                in.clientBranchIds.insert(id, *site);
        for (const auto &[id, site] : m_screen->schedulerStaffBranchIds())
            if (site)
                in.staffBranchIds.insert(id, *site);
        in.trainings = st.trainings;
        in.teamLeaderAssignments = st.teamLeaderAssignments;
        in.complianceRecords = st.complianceRecords;
        in.rightToWorkStatuses = st.rightToWorkStatuses;
        in.sponsorshipStatuses = st.sponsorshipStatuses;
        in.adjustmentConstraints = st.adjustmentConstraints;
        in.weekStart = st.weekStart;
        return in;
    }
    QCoro::Task<void> ensureBranchesLoaded() override { return m_screen->ensureBranchesLoaded(); }
    QCoro::Task<bool> ensureLegalRulesLoaded() override { return legalGate(QPointer<RotaScreen>(m_screen)); }
    bool rightToWorkLoadFailed() const override { return s().rightToWorkLoadFailed; }
    bool adjustmentsLoadFailed() const override { return s().adjustmentsLoadFailed; }
    bool sponsorshipLoadFailed() const override { return s().sponsorshipLoadFailed; }
    bool legalRulesPermissionDenied() const override { return s().legalRulesDenied(); }
    std::optional<QDateTime> now() const override { return m_screen->now(); }
    QCoro::Task<AutoScheduler::Inputs> freshSchedulerInputs() override
    {
        // The host is passed next to the guard because it is a child of the screen: while the
        // guard still holds, the host exists too.
        return freshInputs(QPointer<RotaScreen>(m_screen), this);
    }
    void showSchedulerProgress(AutoScheduleRunner *runner, const QString &caption) override
    {
        // The busy page is found by the object name that the screen gives it. If the page or its
        // layout is missing, the run goes on without a progress view.
        auto *busy = m_screen->findChild<QWidget *>(u"rotaBusy"_s);
        if (!busy || !busy->layout())
            return;
        // Built on the first run and reused for later ones; follow() points the same view at the
        // new run.
        if (!m_progress) {
            m_progress = new AutoFillProgressView(busy);
            busy->layout()->addWidget(m_progress);
        }
        m_progress->follow(runner, caption);
        setSpinnerShown(false);
        m_progress->show();
    }
    /// The progress goes once the screen is no longer busy, so that the next busy state (a save, a publish,
    /// a reload) shows its own page, not this run's. The busy page is off screen by then, so the view's own
    /// flag is read, not whether it is seen.
    void screenChanged()
    {
        if (m_progress && !s().isLoading && !m_progress->isHidden()) {
            m_progress->hide();
            setSpinnerShown(true);
        }
    }

    void pushUndoSnapshot() override { m_screen->pushUndoSnapshot(); }
    void changeSlots(const QStringList &cleared, const QMap<QString, EmployeeModel> &applied,
                     const QMap<QString, QString> &reasons) override
    {
        // The edit is made on a copy and handed over in one call, so the history records one
        // replacement. Cleared slots go first: a slot that is both cleared and applied ends up
        // with the applied person. The reasons are stored before replaceAssignments, because that
        // call refreshes the grid. No undo step is begun here, so a flow that wants its own step
        // calls pushUndoSnapshot first.
        RotaScreenState &st = m_screen->mutableState();
        RotaAssignments next = st.assignments;
        for (const QString &slot : cleared) {
            next.remove(slot);
            st.autoFillReasons.remove(slot);
        }
        for (auto it = applied.cbegin(); it != applied.cend(); ++it)
            next.insert(it.key(), it.value());
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
            st.autoFillReasons.insert(it.key(), it.value());
        m_screen->invalidateValidation();
        m_screen->replaceAssignments(next);
    }
    QString slotLabel(const QString &slotId) const override { return m_screen->slotLabel(slotId); }
    void highlightSlot(const QString &slotId) override
    {
        m_screen->highlightSlot(slotId);
        m_screen->scrollToSlot(slotId);
    }
    void focusGrid() override { m_screen->focusGrid(); }

private:
    const RotaScreenState &s() const { return m_screen->state(); }

    void setSpinnerShown(bool shown)
    {
        if (auto *busy = m_screen->findChild<QWidget *>(u"rotaBusy"_s))
            for (BusySpinner *spinner : busy->findChildren<BusySpinner *>())
                spinner->setVisible(shown);
    }

    // Waits for the legal-rule loads already running, starts them again when any failed, and answers
    // whether all three are in.
    static QCoro::Task<bool> legalGate(QPointer<RotaScreen> screen)
    {
        co_await screen->awaitLegalRuleLoads();
        if (!screen)
            co_return false;
        // Reads the flags afresh at each call, so the same test serves before and after the
        // reload. It goes through the guard, so it may run only where the screen has just been
        // checked.
        const auto failed = [&] {
            const RotaScreenState &st = screen->state();
            return st.rightToWorkLoadFailed || st.adjustmentsLoadFailed || st.sponsorshipLoadFailed;
        };
        if (failed()) {
            // The true argument makes sponsorships load again as well; otherwise facts already
            // held would be reused. There is one reload per call, and a second failure is the
            // answer.
            screen->reloadLegalRules(true);
            co_await screen->awaitLegalRuleLoads();
            if (!screen)
                co_return false;
            screen->refresh();
        }
        co_return !failed();
    }

    static QCoro::Task<AutoScheduler::Inputs> freshInputs(QPointer<RotaScreen> screen, RotaScreenPublishHost *host)
    {
        // The sources are copied before the first wait, so the requests do not depend on the
        // screen's own member. After each wait a closed screen ends the function with empty
        // inputs.
        const RotaSources sources = screen->sources();
        const QList<QDate> days = screen->state().visibleDates();
        QList<TrainingModel> trainings = co_await sources.trainings();
        if (!screen)
            co_return AutoScheduler::Inputs{};
        QList<PriorityConfig> priorities = co_await sources.priorityConfigs();
        if (!screen)
            co_return AutoScheduler::Inputs{};
        // The priorities are written to the screen's state, from which currentSchedulerInputs
        // picks them up below. The trainings and team leaders go only into the answer.
        screen->mutableState().priorityConfigs = priorities;
        QList<TeamLeaderAssignment> leaders;
        // The end date passed is the day after the last visible one: for a window of 1 to 7
        // January the call gets 1 and 8 January. An empty window asks for nothing and leaves the
        // list empty.
        if (!days.isEmpty())
            leaders = co_await sources.teamLeaderAssignments(days.first(), days.last().addDays(1));
        if (!screen)
            co_return AutoScheduler::Inputs{};
        // Read after the waits, so the run starts from the grid as it is now and not as it was
        // when the fetch began.
        AutoScheduler::Inputs in = host->currentSchedulerInputs();
        in.trainings = std::move(trainings);
        in.teamLeaderAssignments = std::move(leaders);
        co_return in;
    }

    RotaScreen *m_screen;
    // Null until the first run shows its progress; afterwards a child of the busy page, which
    // deletes it.
    AutoFillProgressView *m_progress = nullptr;
};

} // namespace

namespace RotaPublishExtension {

void install()
{
    // Every call appends one more entry, so this should run once per process: after two calls a
    // new screen would be attached twice.
    RotaScreen::addExtension(
        [](RotaScreen *screen) { attach(screen, RotaApiRota::instance(), RotaApiService::instance()); });
}

RotaPublishController *attach(RotaScreen *screen, RotaApiRota &api, RotaApiService &service)
{
    // An installed extension runs inside the screen's constructor, after its widgets are built, so
    // the banner and bar areas used below already exist.
    auto *host = new RotaScreenPublishHost(screen);
    auto *controller = new RotaPublishController(*host, api, service, screen);
    controller->setObjectName(u"rotaPublishController"_s);

    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its Task object.
    QObject::connect(screen, &RotaScreen::saveRequested, controller, [controller] { controller->handleSave(); });
    QObject::connect(screen, &RotaScreen::publishDraftRequested, controller,
                     [controller] { controller->publishDraftToLive(); });
    QObject::connect(screen, &RotaScreen::printRequested, controller, [controller] { controller->printRota(); });
    QObject::connect(screen, &RotaScreen::autoFillRequested, controller, [controller] { controller->autoFill(); });

    auto *banner = new AutoFillLegalRulesBanner(screen);
    screen->legalRulesBannerArea()->addWidget(banner);
    QObject::connect(banner, &AutoFillLegalRulesBanner::retryRequested, controller,
                     [controller] { controller->retryLegalRules(); });
    QObject::connect(controller, &RotaPublishController::retryingLegalRulesChanged, banner,
                     &AutoFillLegalRulesBanner::setRetrying);

    auto *bar = new RotaSaveBar(screen->saveAction(), screen->publishDraftAction(), screen);
    screen->draftSaveBarArea()->addWidget(bar);
    const QPointer<RotaScreen> guard(screen);
    QObject::connect(bar, &RotaSaveBar::modeChosen, screen, [guard](bool draft) -> void {
        // The inner lambda captures nothing and takes its values as parameters. Parameters are
        // copied into the coroutine's frame, while captures would live in the temporary lambda and
        // be gone after the first wait.
        [](QPointer<RotaScreen> s, bool d) -> QCoro::Task<void> {
            if (!s || s->state().isLoading || s->state().isDraftMode == d)
                co_return;
            if (!co_await s->askDiscardUnsaved() || !s)
                co_return;
            // The mode is set before the reload because the load reads it to decide which rota to
            // fetch.
            s->setDraftMode(d);
            co_await s->reload();
        }(guard, draft);
    });
    QObject::connect(bar, &RotaSaveBar::refreshRequested, screen, [guard] {
        if (guard && !guard->state().isLoading)
            guard->reload();
    });

    // RotaScreen::width() answers a width class, not pixels, so the bar shows on every class but
    // expanded.
    const auto follow = [screen, host, banner, bar] {
        const RotaScreenState &st = screen->state();
        banner->setVisible(st.rightToWorkLoadFailed || st.adjustmentsLoadFailed || st.sponsorshipLoadFailed);
        banner->setPermissionDenied(st.legalRulesDenied());
        bar->setVisible(screen->width() != RotaScreenWindowLogic::Width::expanded);
        bar->update(st.isDraftMode, st.isLoading);
        host->screenChanged();
    };
    QObject::connect(screen, &RotaScreen::stateChanged, controller, follow);
    // Run once by hand, so that a screen whose refresh has already happened gets the right banner
    // and bar without waiting for the next change.
    follow();
    return controller;
}

} // namespace RotaPublishExtension
