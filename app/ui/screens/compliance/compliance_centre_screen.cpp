/*
 * Builds the page's fixed set of cards once, then fills them from a state gathered afresh on every
 * load. load() takes a ticket, centreGather() asks the source for one part after another, and
 * load() swaps the finished state in before showState() hands it to the cards. The ticket is
 * checked again after awaits, so a superseded load leaves the page alone. Recording an opt-out
 * runs beside this: it saves, rereads just the register and updates the same state. m_load must
 * exist before load() runs, and showState() does nothing without a dashboard.
 */
#include "app/ui/screens/compliance/compliance_centre_screen.h"

#include "app/base/app_clock.h"
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/compliance/compliance_centre_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/compliance/compliance_centre_cards.h"
#include "app/ui/screens/compliance/compliance_centre_evidence_cards.h"
#include "app/ui/screens/compliance/compliance_centre_working_time.h"
#include "app/ui/screens/compliance/compliance_evidence_screen.h"
#include "app/ui/screens/compliance/compliance_centre_source.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

/// A section header: the title bold, the subtitle small and muted under it; 8 above, 12 below.
QWidget *centreSectionHeader(const QString &title, const QString &subtitle)
{
    auto *header = new QWidget();
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 8, 0, 12);
    layout->setSpacing(2);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setProperty("role", u"centreSectionTitle"_s);
    auto *subtitleLabel = new QLabel(subtitle, header);
    subtitleLabel->setProperty("role", u"centreSmallMuted"_s);
    subtitleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    return header;
}

/// Record completeness over the organisation's profile and three sources asked for together; a staff list
/// that did not load is the card's failure.
QCoro::Task<void> centreCompleteness(ComplianceCentreSource *source, ScreenLoad::Ticket ticket,
                                     ComplianceCentreState &next, std::optional<QString> staffError)
{
    // `next` is a reference into centreGather()'s frame, which stays alive because the caller
    // awaits this task to its end. next.dashboard must already be set, since its date is read
    // below. Failures are written into `next` and not thrown, so the caller has only the ticket to
    // check.
    const QString logText = u"Could not work out record completeness"_s;
    const Partial<OrganisationModel> organisation = co_await attempt(source->organisation(), logText);
    if (!ticket.current())
        co_return;
    if (!organisation) {
        next.completenessError = organisation.error();
        co_return;
    }
    const OrganisationSector sector = organisation_sector::fromValue(organisation.get()->sector);
    // Tested after the profile is read, so the sector is still recorded when the staff list is
    // missing. The three record sources are then not asked at all.
    if (staffError) {
        next.sector = sector;
        next.completenessError = staffError;
        co_return;
    }
    // QCoro tasks start running when they are called, so creating all three before the first
    // co_await lets the requests overlap. Awaiting each call where it is made would run them one
    // by one.
    QCoro::Task<QList<ComplianceRecordModel>> recordsTask = source->complianceRecords();
    QCoro::Task<QList<RightToWorkCheckModel>> checksTask = source->currentRightToWorkChecks();
    QCoro::Task<QList<DocumentModel>> documentsTask = source->documents();
    const Partial<QList<ComplianceRecordModel>> records = co_await attempt(std::move(recordsTask), logText);
    const Partial<QList<RightToWorkCheckModel>> checks = co_await attempt(std::move(checksTask), logText);
    const Partial<QList<DocumentModel>> documents = co_await attempt(std::move(documentsTask), logText);
    if (!ticket.current())
        co_return;
    // One message is kept for the card, in the order records, checks, documents. If checks and
    // documents both failed, the checks' error is the one shown.
    if (!records || !checks || !documents) {
        next.completenessError = !records ? records.error() : !checks ? checks.error() : documents.error();
        co_return;
    }
    const OrgDirectory &directory = OrgDirectory::instance();
    // The calculation runs at once, without suspending, and an exception from it becomes the
    // card's error like a failed fetch. Files are judged at the dashboard's asOf, the same moment
    // the page's date label shows, not at the local clock.
    const Partial<OrganisationCompleteness> completeness = attemptNow<OrganisationCompleteness>(
        [&] {
            return RecordCompleteness::forOrganisation(
                next.dashboard->asOf, *records.get(), *documents.get(), next.employees, *checks.get(), sector,
                [&directory](const QString &ownerId) { return directory.firestoreEmployeeId(ownerId); });
        },
        logText);
    if (!completeness) {
        next.completenessError = completeness.error();
        co_return;
    }
    next.completeness = *completeness.get();
    next.sector = sector;
}

/// What one load gathers. The main sources fail the whole load; every other part costs its own card only.
/// Stops early (with what it has) once `ticket` is no longer current.
QCoro::Task<ComplianceCentreState> centreGather(ComplianceCentreSource *source, ScreenLoad::Ticket ticket)
{
    // Errors from the main sources are not caught here. They leave through the caller's co_await,
    // where load() turns them into the page's failure.
    ComplianceCentreState next;
    // Main sources, one after another: any failure fails the page.
    next.dashboard = co_await source->dashboard();
    // A stale ticket returns a half-filled state. That is harmless because load() tests the same
    // ticket and drops the result without reading it.
    if (!ticket.current())
        co_return next;
    next.wtrReport = co_await source->wtr48hReport();
    if (!ticket.current())
        co_return next;
    next.optOutRegister = co_await source->optOutRegister();
    if (!ticket.current())
        co_return next;

    // Staff: a failed fetch leaves no staff and becomes the completeness error; a failed resolution keeps
    // the list that was fetched.
    OrgDirectory &directory = OrgDirectory::instance();
    const Partial<QList<EmployeeModel>> staff =
        co_await attempt(directory.fetchEmployees(), u"Could not read the staff for the compliance centre"_s);
    if (!ticket.current())
        co_return next;
    // Stays empty when the staff were fetched. centreCompleteness() takes a value here as the
    // reason not to work anything out.
    std::optional<QString> staffError;
    if (const QList<EmployeeModel> *fetched = staff.get()) {
        // Copied into the state before the ids are resolved, so the fetched list is already in
        // place if that second step fails.
        next.employees = *fetched;
        (void)co_await attempt(directory.resolveStaffIds(next.employees),
                               u"Could not pair the staff with the server's"_s);
        if (!ticket.current())
            co_return next;
    } else {
        staffError = staff.error();
    }

    const Partial<OrgFeatureToggles> toggles =
        co_await attempt(source->featureToggles(), u"Could not read the optional features"_s);
    // A failed read counts as the feature being off: both a successful fetch and a set flag are
    // needed to get true.
    next.aiNarrativeEnabled = toggles && toggles.get()->aiNotesSummaryEnabled;
    if (!ticket.current())
        co_return next;

    // Travel time: a refusal (403) means the check is off here; any other failure fails the page.
    const QPair<QDate, QDate> range = defaultComplianceExportRange(AppClock::now());
    const Partial<TravelTimeNmwReport> travel = co_await attempt(source->travelTimeReport(range.first, range.second),
                                                                 u"Could not read the travel-time report"_s);
    // For example, a 500 is thrown again here and ends the load, while a 403 carries on with no
    // report.
    if (travel.refusalStatus() != 403)
        travel.rethrowIfFailed();
    // Empty after a refusal, which is how the card can tell that there is no report to show.
    next.travelTimeReport = travel.value();
    if (!ticket.current())
        co_return next;

    co_await centreCompleteness(source, ticket, next, staffError);
    if (!ticket.current())
        co_return next;

    // A failure leaves this empty and keeps no message for the page, only the log text. Schedule 3
    // below also stores its error.
    next.extendedLiabilitySummary =
        (co_await attempt(source->extendedLiabilitySummary(), u"Could not read the extended-liability summary"_s))
            .value();
    if (!ticket.current())
        co_return next;

    const Partial<Schedule3Status> schedule3 =
        co_await attempt(source->schedule3Status(), u"Could not read the Schedule 3 status"_s);
    next.schedule3Status = schedule3.value();
    if (!schedule3)
        next.schedule3Error = schedule3.error();
    co_return next;
}

/// The opt-out (or its withdrawal) the dialog decided.
std::function<QCoro::Task<void>()> centreOptOutSave(ComplianceCentreSource *source, OptOutDecision decision)
{
    // The captures live in the closure, not in the coroutine's frame, so the returned function has
    // to stay alive until the task it started has finished.
    return [source, decision]() -> QCoro::Task<void> {
        // The dialog gives one date, and the decision says which end it belongs to. Opting out on
        // 3 March sends 3 March as the signed date and no end date; withdrawing on 3 March sends
        // no signed date and 3 March as the end date.
        co_await source->setWtrOptOut(decision.employeeId, decision.optedOut,
                                      decision.optedOut ? decision.date : std::nullopt,
                                      decision.optedOut ? std::nullopt : decision.date);
    };
}

/// A refused save reads the server's own words; any other failure "Failed to record: " and what people may read.
ScreenAction::Report centreOptOutReport()
{
    return {
        .logText = u"Could not record the opt-out"_s, .messagePrefix = u"Failed to record: "_s, .refusalAlone = true};
}

} // namespace

// A null `source` falls back to the shared one. Members are initialised in the order the header
// declares them, which matters twice: m_source must come before the evidence cards that receive
// it, and m_caveats before the lines parented to it. m_load is not set until the end of the body,
// so nothing here may call load().
ComplianceCentreScreen::ComplianceCentreScreen(Navigate onNavigate, QWidget *parent, ComplianceCentreSource *source)
    : ShellScreen(parent)
    , m_onNavigate(std::move(onNavigate))
    , m_source(source ? source : &ComplianceCentreSource::instance())
    , m_refresh(new QAction(this))
    , m_scroll(new QScrollArea())
    , m_asAt(new QLabel())
    , m_completeness(new CompletenessCard())
    , m_extendedLiability(new ExtendedLiabilityCard([this] {
        if (!m_onNavigate)
            return;
        // The callback may replace this screen; nothing of it is touched afterwards.
        const Navigate navigate = m_onNavigate;
        // Calling the local copy keeps the callable alive while it runs, even if the screen that
        // owns m_onNavigate is deleted meanwhile.
        navigate(AppScreen::extendedLiability);
    }))
    , m_schedule3(new Schedule3Card())
    , m_regimes(new RegimePacksCard())
    , m_coverage(new CoverageStandardsCard())
    , m_nights(new NightDefinitionsCard())
    , m_travelTime(new TravelTimeCard())
    , m_retention(new RetentionCard())
    , m_caveats(new QFrame())
    , m_caveatLines(new CardLines(m_caveats))
    , m_notice(new WorkingTimeCard(WorkingTimeCard::Kind::notice, [this](ComplianceEvidenceTab t) { openEvidence(t); }))
    , m_cancellations(new WorkingTimeCard(WorkingTimeCard::Kind::cancellations,
                                          [this](ComplianceEvidenceTab t) { openEvidence(t); }))
    , m_guaranteedHours(new WorkingTimeCard(WorkingTimeCard::Kind::guaranteedHours,
                                            [this](ComplianceEvidenceTab t) { openEvidence(t); }))
    , m_average(new WorkingTimeCard(WorkingTimeCard::Kind::average, {}))
    , m_optOuts(new OptOutRegisterCard([this](std::optional<WtrOptOutEntry> e) { showOptOutDialog(std::move(e)); }))
    , m_inspectionPack(new EvidencePackCard(EvidencePackCard::Pack::inspection, m_source, AppClock::now()))
    , m_fairWorkAgency(new EvidencePackCard(EvidencePackCard::Pack::fairWorkAgency, m_source, AppClock::now()))
    , m_cqcReport(new CqcReportCard(m_source, AppClock::now()))
{
    setObjectName(u"complianceCentreScreen"_s);
    setScreenTitle(u"Compliance Centre"_s);
    m_refresh->setObjectName(u"complianceCentreRefresh"_s);
    m_refresh->setIcon(ShellIcons::icon(u"refresh"_s, ShellTheme::current().primary, 22));
    m_refresh->setText(u"Refresh"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    // Matches m_loading, which starts true; the end of the first load enables the button through
    // setLoading().
    m_refresh->setEnabled(false);
    // The returned task is dropped on purpose: a QCoro task keeps running without its handle, and
    // load() reports its own failures.
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    setScreenActions({m_refresh});

    auto *column = new QWidget();
    column->setObjectName(u"complianceCentreColumn"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    // The column adds no spacing of its own because the gaps are put in by hand. Between two
    // sections, the 12 after a block and the 8 above the next header make 20.
    layout->setSpacing(0);

    m_asAt->setObjectName(u"complianceAsAt"_s);
    m_asAt->setProperty("role", u"centreAsAt"_s);
    layout->addWidget(m_asAt);
    layout->addSpacing(20);

    layout->addWidget(centreSectionHeader(
        u"Staff records"_s, u"What each regime that reaches this organisation expects to find on a worker's file."_s));
    // Hidden cards take no room: the gap between two cards belongs to the column, not to either card.
    auto *staffCards = new QVBoxLayout();
    staffCards->setSpacing(12);
    for (QWidget *card : std::initializer_list<QWidget *>{m_completeness, m_extendedLiability, m_schedule3, m_regimes,
                                                          m_coverage, m_nights})
        staffCards->addWidget(card);
    layout->addLayout(staffCards);
    layout->addSpacing(12);

    layout->addWidget(
        centreSectionHeader(u"Working time and shift notice"_s,
                            u"Employment Rights Act 2025 ss.2–3 · Working Time Regulations 1998 regs. 4 and 5."_s));
    auto *workingTimeCards = new QVBoxLayout();
    workingTimeCards->setSpacing(12);
    for (QWidget *card :
         std::initializer_list<QWidget *>{m_notice, m_cancellations, m_guaranteedHours, m_average, m_optOuts}) {
        card->hide(); // shown once a load has read the dashboard
        workingTimeCards->addWidget(card);
    }
    layout->addLayout(workingTimeCards);
    layout->addSpacing(12);

    layout->addWidget(centreSectionHeader(u"Pay"_s,
                                          u"National Minimum Wage Regulations 2015 — whether time this app can "
                                          u"see takes a worker below the rate for their age."_s));
    layout->addWidget(m_travelTime);
    layout->addSpacing(12);

    layout->addWidget(centreSectionHeader(u"Records and retention"_s,
                                          u"Working Time Regulations 1998 reg. 16B · UK GDPR storage limitation — what "
                                          u"is held, under which rule, and for how long."_s));
    layout->addWidget(m_retention);
    layout->addSpacing(12);

    layout->addWidget(centreSectionHeader(u"Producing evidence on request"_s,
                                          u"What gets handed over when an inspector asks. Producing it is the duty; "
                                          u"these are the bundles."_s));
    // These cards get their data from m_source on request, for their own date ranges. A load
    // therefore does not refill them; showState() passes on just the narrative switch.
    auto *evidenceCards = new QVBoxLayout();
    evidenceCards->setSpacing(12);
    evidenceCards->addWidget(m_inspectionPack);
    evidenceCards->addWidget(m_fairWorkAgency);
    evidenceCards->addWidget(m_cqcReport);
    layout->addLayout(evidenceCards);

    layout->addSpacing(20);
    m_caveats->setObjectName(u"complianceCaveats"_s);
    m_caveats->setProperty("role", u"centreCaveats"_s);
    auto *caveatsLayout = new QVBoxLayout(m_caveats);
    caveatsLayout->setContentsMargins(12, 12, 12, 12);
    caveatsLayout->addWidget(m_caveatLines);
    layout->addWidget(m_caveats);
    // Takes up the spare height when the window is taller than the cards, so that they keep their
    // own height at the top.
    layout->addStretch(1);

    m_scroll->setObjectName(u"complianceCentreScroll"_s);
    // The scroll area takes ownership of the column, and with it the cards its layouts have
    // adopted. Qt wants the widget's layout set before this call.
    m_scroll->setWidget(column);
    // The column follows the viewport's width, so long texts wrap. With the horizontal bar
    // switched off, wider content could not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_asAt->setTextFormat(Qt::PlainText);
    // A pack adopted elsewhere (the organisation profile's poll) shows in the cards that read it.
    connect(&ProfilePackService::instance(), &ProfilePackService::packChanged, this, [this] {
        // Before the first successful load there is nothing to draw from, and showState() will
        // update these cards once there is.
        if (!m_state.dashboard)
            return;
        m_regimes->update(m_state);
        m_coverage->update(m_state);
        m_nights->update(m_state);
    });

    // Created last, around the finished scroll area. Every load starts with m_load->begin(), so a
    // load must not be started before this point.
    m_load = new ScreenLoad(m_scroll, {}, this);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);
}

ComplianceCentreScreen::~ComplianceCentreScreen() = default;

void ComplianceCentreScreen::registerForComplianceCentre()
{
    // The factory passes no source, so a screen opened through the registry uses the shared one.
    ScreenRegistry::registerScreen(AppScreen::complianceCentre,
                                   [](const ScreenContext &context, QWidget *parent) -> QWidget * {
                                       return new ComplianceCentreScreen(context.navigate, parent);
                                   });
}

void ComplianceCentreScreen::showEvent(QShowEvent *event)
{
    ShellScreen::showEvent(event);
    // Show events also arrive when the page is merely shown again. The flag limits the automatic
    // load to the first of them, and later loads must be asked for.
    if (!m_started) {
        m_started = true;
        load();
    }
}

void ComplianceCentreScreen::setLoading(bool loading)
{
    // The flag and the button change together, so Refresh cannot start a second load while one is
    // running.
    m_loading = loading;
    m_refresh->setEnabled(!loading);
}

QString ComplianceCentreScreen::asAtText() const
{
    return m_asAt->text();
}

QCoro::Task<void> ComplianceCentreScreen::load()
{
    const ScreenLoad::Ticket ticket = m_load->begin();
    setLoading(true);
    // Wrapping the whole gather turns whatever it throws into next.error(), so the failure is
    // handled below and does not escape from a task nobody awaits.
    Partial<ComplianceCentreState> next =
        co_await attempt(centreGather(m_source, ticket), u"Could not load the compliance centre"_s);
    // A superseded load leaves without calling setLoading(false), because the loading flag now
    // belongs to the load that replaced it.
    if (!ticket.current())
        co_return;
    if (ComplianceCentreState *state = next.get()) {
        // The state is replaced only by a complete load, so a failed one leaves the previous state
        // in m_state. The cards are filled before finish() marks the load as done.
        m_state = std::move(*state);
        showState();
        setLoading(false);
        m_load->finish(ticket, true);
        co_return;
    }
    setLoading(false);
    m_load->fail(ticket, u"Couldn't load the Compliance Centre — "_s + next.error());
}

void ComplianceCentreScreen::showState()
{
    if (!m_state.dashboard)
        return;
    const ComplianceDashboard &dashboard = *m_state.dashboard;
    m_asAt->setText(u"As at "_s + DateText::format(dashboard.asOf.date(), DateText::LongDay, DateText::British));
    m_completeness->update(m_state);
    m_extendedLiability->update(m_state);
    m_schedule3->update(m_state);
    m_regimes->update(m_state);
    m_coverage->update(m_state);
    m_nights->update(m_state);
    m_travelTime->update(m_state);
    m_retention->update(m_state);
    for (WorkingTimeCard *card : {m_notice, m_cancellations, m_guaranteedHours, m_average})
        card->update(m_state);
    // The saving flag goes along with the state, so a load that ends during a save does not make
    // the card look idle.
    m_optOuts->update(m_state, m_savingOptOut);
    m_cqcReport->setAiNarrativeEnabled(m_state.aiNarrativeEnabled);

    QList<CardLine> caveats;
    // Empty texts are skipped, and the last value is 0 for the first line kept and 8 for later
    // ones. If scheduledHoursCaveat is empty, singleEmployerCaveat gets 0 and the disclaimer 8.
    for (const QString &text : {dashboard.scheduledHoursCaveat, dashboard.singleEmployerCaveat, dashboard.disclaimer})
        if (!text.isEmpty())
            caveats.append({text, u"centreSmall"_s, caveats.isEmpty() ? 0 : 8});
    m_caveatLines->setLines(caveats);
    m_caveats->setVisible(!caveats.isEmpty());
}

void ComplianceCentreScreen::setSavingOptOut(bool saving)
{
    m_savingOptOut = saving;
    m_optOuts->update(m_state, saving);
}

QCoro::Task<void> ComplianceCentreScreen::showOptOutDialog(std::optional<WtrOptOutEntry> existing)
{
    // Refuses a second opt-out while one is being saved; the flag is released again on both the
    // failed and the successful path.
    if (m_savingOptOut)
        co_return;
    // The screen can be destroyed while this coroutine is suspended. The pointer then turns null,
    // so it is tested after each await before any member is touched.
    QPointer<ComplianceCentreScreen> self(this);
    std::optional<QString> preselect;
    if (existing) {
        const QString employeeId = OrgDirectory::instance().firestoreEmployeeId(existing->staffId);
        // The register's staff id is first translated to the id the employee list uses. Someone
        // who is not in the loaded list is not preselected, so the dialog is not handed an id it
        // has no employee for.
        const bool known = std::any_of(m_state.employees.cbegin(), m_state.employees.cend(),
                                       [&employeeId](const EmployeeModel &e) { return e.id() == employeeId; });
        if (known)
            preselect = employeeId;
    }
    // A new record starts as an opt-out, while an existing one starts from what it currently says.
    const bool optedOut = existing ? existing->wtrOptOut : true;
    const std::optional<OptOutDecision> decision = co_await WtrOptOutDialog::ask(
        this, m_state.employees, preselect, optedOut, existing ? existing->wtrOptOutDate : std::nullopt,
        existing ? existing->wtrOptOutEndDate : std::nullopt);
    if (!self || !decision)
        co_return;

    setSavingOptOut(true);
    const QString success = decision->optedOut ? u"Opt-out recorded."_s : u"Opt-out withdrawal recorded."_s;
    ComplianceCentreSource *source = m_source;
    const bool saved = co_await ScreenAction::run(this, centreOptOutSave(source, *decision), centreOptOutReport());
    if (!self)
        co_return;
    // ScreenAction has the report it needs to explain the failure, so just the flag is released
    // and the register stays as it was.
    if (!saved) {
        setSavingOptOut(false);
        co_return;
    }
    // The server has kept the opt-out: a failed reread must not read as a failed save (that invites a
    // second one).
    Partial<QList<WtrOptOutEntry>> reread =
        co_await attempt(source->optOutRegister(), u"Could not reread the opt-out register"_s);
    if (!self)
        co_return;
    // When the reread failed, the old entries stay in the state and the card goes on showing them.
    if (QList<WtrOptOutEntry> *entries = reread.get())
        m_state.optOutRegister = std::move(*entries);
    // Comes after the register is replaced because it also redraws the card from m_state; the
    // other way round would draw the old entries.
    setSavingOptOut(false);
    if (reread)
        SnackBar::show(this, success, SnackBar::Kind::success);
    else
        SnackBar::show(this, success + u" The register could not be refreshed."_s, SnackBar::Kind::warning);
}

QCoro::Task<void> ComplianceCentreScreen::openEvidence(ComplianceEvidenceTab tab)
{
    // Passes the staff of the last successful load, which is an empty list if the staff could not
    // be read.
    co_await ComplianceEvidenceScreen::openOver(this, tab, m_state.employees);
}
