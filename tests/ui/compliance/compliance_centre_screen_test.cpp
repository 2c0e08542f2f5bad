/*
 * Drives the compliance centre against a scripted data source, first as a whole screen and then
 * card by card with states built by hand. In the screen tests a case sets answers, errors or a
 * gate on the source, opens the screen, and reads back the load state, the card texts and the
 * navigation calls. The card tests skip loading: they fill a ComplianceCentreState, call update()
 * and compare the accent and wording, often calling update() again on the same card to check that
 * nothing from the previous state lingers. The profile pack lives in a holder shared between
 * tests, so both fixtures reset it before and after a case. Scripted errors stay in force until a
 * test clears them, whereas a gate holds back a single dashboard call.
 */
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/compliance/compliance_centre_cards.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/screens/compliance/compliance_centre_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"

#include <QAction>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// One fixed instant keeps the date texts predictable: the screen tests expect "As at 16 December
// 2026" from it. Noon UTC leaves the calendar day unchanged in time zones less than twelve hours
// from UTC.
const QDateTime kAsOf(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

/// The server as the centre reads it: answers from fields, failures where told, and a gate that holds
/// the dashboard back until it is opened.
class CentreScriptedSource final : public ComplianceCentreSource
{
public:
    // The defaults describe a care organisation whose sources answer without error, except for
    // extended liability, which throws until a test or fixture gives it a summary.
    CentreScriptedSource()
    {
        dashboardAnswer.asOf = kAsOf;
        organisationAnswer.sector = u"care"_s;
        travel.fromDate = QDate(2026, 9, 17);
        travel.toDate = QDate(2026, 12, 16);
        schedule3.asAt = kAsOf;
    }

    // Takes its copy of the answer before any wait, so a test can change dashboardAnswer while a
    // call is held and the held call still returns the old figures. ALateOrOlderLoadChangesNothing
    // depends on that to tell two overlapping loads apart.
    QCoro::Task<ComplianceDashboard> dashboard() override
    {
        ++dashboardCalls;
        const ComplianceDashboard answer = dashboardAnswer; // as it stood when asked
        // The exchange empties the field as the call takes the gate, so a second call made while
        // the first is waiting goes straight through. The wait ends when the gate object's name
        // changes; a test opens it with setObjectName().
        if (QPointer<QObject> held = std::exchange(gate, nullptr))
            co_await qCoro(held.data(), &QObject::objectNameChanged);
        // Read after the wait, unlike the answer, so an error set while the call is held still
        // takes effect. It is not cleared on use: later calls fail too until the test sets it back
        // to null.
        if (dashboardError)
            std::rethrow_exception(dashboardError);
        co_return answer;
    }
    // Answers without suspending, as do the overrides below, which leaves the dashboard gate as
    // the one place where this source can hold a load open.
    QCoro::Task<Wtr48hReport> wtr48hReport() override { co_return Wtr48hReport{}; }
    QCoro::Task<QList<WtrOptOutEntry>> optOutRegister() override { co_return QList<WtrOptOutEntry>{}; }
    QCoro::Task<OrgFeatureToggles> featureToggles() override
    {
        // Thrown inside the coroutine, so the failure reaches the caller when it awaits the task,
        // the way a refused request would.
        if (togglesError)
            std::rethrow_exception(togglesError);
        co_return OrgFeatureToggles{};
    }
    QCoro::Task<TravelTimeNmwReport> travelTimeReport(QDate from, QDate to) override
    {
        travelRange = {from, to};
        if (travelError)
            std::rethrow_exception(travelError);
        co_return travel;
    }
    QCoro::Task<OrganisationModel> organisation() override
    {
        if (organisationError)
            std::rethrow_exception(organisationError);
        co_return organisationAnswer;
    }
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords() override { co_return records; }
    QCoro::Task<QList<RightToWorkCheckModel>> currentRightToWorkChecks() override { co_return checks; }
    QCoro::Task<QList<DocumentModel>> documents() override
    {
        if (documentsError)
            std::rethrow_exception(documentsError);
        co_return docs;
    }
    QCoro::Task<ExtendedLiabilitySummary> extendedLiabilitySummary() override
    {
        // An empty optional stands for a failed request, so this source needs no separate error
        // field. Tests call liability.reset() to make it fail.
        if (!liability)
            throw RotaApiException(500, u"down"_s);
        co_return *liability;
    }
    QCoro::Task<Schedule3Status> schedule3Status() override
    {
        if (schedule3Error)
            std::rethrow_exception(schedule3Error);
        co_return schedule3;
    }
    // The pack, report and opt-out calls return empty results because these tests do not script
    // them; they are here to satisfy the interface.
    QCoro::Task<InspectionPack> inspectionPack(QDate, QDate) override { co_return InspectionPack{}; }
    QCoro::Task<FairWorkAgencyPack> fairWorkAgencyPack(QDate, QDate) override { co_return FairWorkAgencyPack{}; }
    QCoro::Task<void> setWtrOptOut(QString, bool, std::optional<QDate>, std::optional<QDate>) override { co_return; }
    QCoro::Task<CqcInspectionReport> cqcInspectionReport(QDate, QDate) override { co_return CqcInspectionReport{}; }
    QCoro::Task<CqcNarrativeResponse> cqcNarrative(QDate, QDate) override { co_return CqcNarrativeResponse{}; }

    ComplianceDashboard dashboardAnswer;
    OrganisationModel organisationAnswer;
    TravelTimeNmwReport travel;
    QPair<QDate, QDate> travelRange;
    QList<ComplianceRecordModel> records;
    QList<RightToWorkCheckModel> checks;
    QList<DocumentModel> docs;
    std::optional<ExtendedLiabilitySummary> liability;
    Schedule3Status schedule3;
    // Null means the matching call succeeds. A test that reuses the source for several loads has
    // to null these itself between them.
    std::exception_ptr dashboardError, togglesError, travelError, organisationError, documentsError, schedule3Error;
    // Points at a QObject owned by the test, which has to outlive the wait it controls. The next
    // dashboard() call takes it and leaves null here.
    QPointer<QObject> gate;
    int dashboardCalls = 0;
};

// Wraps the exception without throwing it, so it can be stored in the source and raised later. The
// detail text is what the screen is expected to quote in its messages.
std::exception_ptr refusal(int status, const QString &detail)
{
    return std::make_exception_ptr(RotaApiException(status, detail));
}

/// A staff member with every general item of the staff record filled.
EmployeeModel filled(const QString &id, const QString &name)
{
    return testsupport::employee(id, name, u"Carer"_s, [](EmployeeModel::Fields &f) {
        f.dateOfBirth = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        f.email = u"a@b.test"_s;
        f.address = u"1 High Street"_s;
        f.employmentType = u"permanent"_s;
    });
}

/// A worker with `applicable` items of which the first `present` are on file, the rest missing under
/// the given labels (cycled).
StaffCompleteness worker(const QString &name, int present, int applicable, const QStringList &missing = {u"Gap"_s},
                         bool recordable = true)
{
    // The same string fills the first two fields, so tests that need to tell workers apart must
    // pass distinct names.
    StaffCompleteness w{name, name, {RegimeCompleteness{u"General employment"_s, {}}}};
    // Present items come first, then the gaps take their labels in order. With present 0,
    // applicable 6 and labels G1 to G6, the items are missing G1, G2 and so on to G6; with present
    // 5 and the single label G6, item 5 takes missing[0]. The list must not be empty when present
    // is below applicable, since its size is the divisor. The recordable flag goes on present and
    // missing items alike.
    for (int i = 0; i < applicable; ++i)
        w.regimes[0].items.append({i < present ? u"Item"_s : missing[(i - present) % missing.size()],
                                   i < present ? CompletenessOutcome::present : CompletenessOutcome::missing,
                                   recordable});
    return w;
}

// Fills in completeness and a care sector and leaves the rest of the state at its defaults, which
// is enough for CompletenessCard. Tests adjust the returned state for anything further, such as
// leaversExcluded.
ComplianceCentreState stateWith(QList<StaffCompleteness> staff)
{
    ComplianceCentreState state;
    state.completeness = OrganisationCompleteness{std::move(staff), {}, 0};
    state.sector = OrganisationSector::care;
    return state;
}

// Compares whole entries, so a line with extra text before or after it does not count. Tests that
// look for a fragment join the texts first.
bool hasLine(const QStringList &texts, const QString &line)
{
    return texts.contains(line);
}

// Gives the screen tests one fully filled employee, a working source and a record of the screens
// asked for. GoogleTest builds a new fixture object for each test, so errors and gates set on the
// source do not carry over.
class ComplianceCentreTest : public testsupport::ScreenHostFixture
{
protected:
    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        // A pack adopted by an earlier test would change which regimes and night definitions are
        // shown, so the shared holder is emptied before the screen is built.
        ProfilePackService::holder().reset();
        directory->employees = {filled(u"e1"_s, u"Ann Lee"_s)};
        // Without a summary the source throws for extended liability, so tests of other cards
        // start from a working one.
        source.liability = ExtendedLiabilitySummary{};
    }
    void TearDown() override
    {
        ProfilePackService::holder().reset();
        ScreenHostFixture::TearDown();
    }

    // Returns once loading has ended, whether in content or in failure, so callers check
    // screenLoad()->state() themselves. The result of the wait is dropped, which means a load that
    // never finishes shows up in the caller's own expectations. It does not suit a test that holds
    // the gate shut, because the wait would run to its limit.
    ComplianceCentreScreen *open()
    {
        auto *screen =
            show(new ComplianceCentreScreen([this](AppScreen s) { navigated.append(s); }, host.get(), &source));
        (void)testsupport::waitUntil([&] { return !screen->isLoading(); });
        settle();
        return screen;
    }

    testsupport::FakeOrgDirectory::Installed directory;
    CentreScriptedSource source;
    // Filled by the callback passed to the screen, in the order the screens were requested.
    QList<AppScreen> navigated;
};

// Separates failures that stop the page from those that cost a single feature. Travel time sits on
// both sides: a 500 fails the page with the server's detail, while a 403 is read as the feature
// being off and merely removes the card. Failed toggles leave the travel card in place and the AI
// narrative off.
TEST_F(ComplianceCentreTest, MainSourcesFailThePageWithRetryAndSecondarySourcesOnlyTheirCard)
{
    struct Case
    {
        const char *name;
        std::function<void(CentreScriptedSource &)> script;
        std::optional<QString> pageError; ///< none: the page loads
        // Consulted only when pageError is empty, since a failed page is checked by its message
        // alone.
        bool travelCard = false;
    };
    const QList<Case> cases = {
        {"dashboard refused", [](CentreScriptedSource &s) { s.dashboardError = refusal(500, u"Database offline"_s); },
         u"Couldn't load the Compliance Centre — Database offline"_s},
        {"travel time 500", [](CentreScriptedSource &s) { s.travelError = refusal(500, u"Travel check broke"_s); },
         u"Couldn't load the Compliance Centre — Travel check broke"_s},
        {"travel time 403", [](CentreScriptedSource &s) { s.travelError = refusal(403, u"Not enabled"_s); },
         std::nullopt},
        {"feature toggles", [](CentreScriptedSource &s) { s.togglesError = refusal(500, u"x"_s); }, std::nullopt, true},
    };
    for (const Case &c : cases) {
        // Starts each round from a source without these three errors, so the outcome belongs to
        // the one failure the case scripts.
        source.dashboardError = source.travelError = source.togglesError = nullptr;
        c.script(source);
        ComplianceCentreScreen *screen = open();
        if (c.pageError) {
            ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed) << c.name;
            EXPECT_EQ(screen->screenLoad()->errorPage()->message(), *c.pageError) << c.name;
        } else {
            ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content) << c.name;
            EXPECT_EQ(screen->travelTimeCard()->isVisibleTo(screen), c.travelCard) << c.name; // 403: no card
            EXPECT_FALSE(screen->state().aiNarrativeEnabled) << c.name;
        }
        delete screen;
    }
    // The last case leaves togglesError set; clearing it makes the dashboard the sole failure in
    // the retry check that follows.
    source.travelError = source.togglesError = nullptr;

    // Retry after the failure loads the page.
    source.dashboardError = refusal(500, u"Database offline"_s);
    ComplianceCentreScreen *screen = open();
    // Cleared before the click, because the retry asks the same source again and would otherwise
    // fail in the same way.
    source.dashboardError = nullptr;
    auto *retry = screen->screenLoad()->errorPage()->findChild<QPushButton *>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), u"Retry"_s);
    retry->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::content; }));
    EXPECT_EQ(screen->asAtText(), u"As at 16 December 2026"_s);
}

// Three sources fail at once and the page still reaches its content. Completeness and Schedule 3
// explain themselves with the server's detail, while the regime and extended liability cards
// disappear.
TEST_F(ComplianceCentreTest, AFailedCompletenessSourceShowsItsErrorAndHidesTheRegimeCard)
{
    source.documentsError = refusal(500, u"vault down"_s);
    source.schedule3Error = refusal(502, u"Schedule 3 check unavailable"_s);
    // Makes extendedLiabilitySummary() throw, undoing the summary put in place by SetUp().
    source.liability.reset();
    ComplianceCentreScreen *screen = open();
    ASSERT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    EXPECT_EQ(screen->completenessCard()->shownTexts(),
              (QStringList{u"Couldn't work out record completeness — vault down."_s,
                           u"Nothing else on this screen is affected. No figure is shown rather than one worked out "
                           u"from records that did not arrive."_s}));
    EXPECT_EQ(screen->completenessCard()->accent(), CardAccent::grey);
    EXPECT_FALSE(screen->regimePacksCard()->isVisibleTo(screen));
    EXPECT_FALSE(screen->extendedLiabilityCard()->isVisibleTo(screen));
    EXPECT_EQ(screen->schedule3Card()->form(), u"failed"_s);
    EXPECT_EQ(screen->schedule3Card()->shownTexts().first(),
              u"Couldn't work out Schedule 3 completeness — Schedule 3 check unavailable."_s);
    // Retention is fed by the dashboard, which did answer, so its card shows that the failures
    // stayed within their own cards.
    EXPECT_TRUE(screen->retentionCard()->isVisibleTo(screen));
}

// A staff list that failed to arrive must not look like an empty organisation, which has its own
// wording: "There is nobody currently employed to assess."
TEST_F(ComplianceCentreTest, StaffFailuresNeverReadAsNobodyEmployed)
{
    // A failed fetch: no figure, with the fetch's failure.
    directory->fetchError = std::make_exception_ptr(std::runtime_error("store offline"));
    ComplianceCentreScreen *screen = open();
    EXPECT_EQ(screen->completenessCard()->shownTexts().first(),
              u"Couldn't work out record completeness — the records it reads did not load."_s);
    EXPECT_TRUE(screen->state().employees.isEmpty());
    delete screen;

    // A failed resolution keeps the fetched staff, and documents filed under the server id count.
    directory->fetchError = nullptr;
    directory->resolveError = std::make_exception_ptr(std::runtime_error("bridge down"));
    DocumentModel contract;
    contract.id = u"d1"_s;
    contract.ownerType = u"staff"_s;
    // The employee's own id is "e1"; the contract is filed under the server's form of it. The
    // score asserted below therefore depends on documents being matched by server id even though
    // resolution failed.
    contract.ownerId = u"srv-e1"_s;
    contract.docType = u"contract"_s;
    source.docs = {contract};
    // Moves away from the care default so that the score rests on the six general items alone.
    source.organisationAnswer.sector = u"retail"_s;
    screen = open();
    ASSERT_TRUE(screen->state().completeness.has_value());
    ASSERT_EQ(screen->state().completeness->staff.size(), 1);
    // Six general items: five present (no right-to-work check).
    EXPECT_EQ(screen->state().completeness->staff[0].score(), 83);
    EXPECT_EQ(screen->completenessCard()->shownTexts()[0], u"83%"_s);
}

// With the host 500 pixels wide, the title and the refresh action appear in the shell controller's
// content. The gate holds each load open long enough to see the action disabled, then enabled
// again once the load ends.
TEST_F(ComplianceCentreTest, NarrowWindowsPutTitleAndRefreshInTheShellBarDisabledWhileLoading)
{
    host->resize(500, 800);
    QObject gate;
    source.gate = &gate;
    // Shown directly instead of through open(), which would wait for a load that the closed gate
    // is holding.
    auto *screen = show(new ComplianceCentreScreen({}, host.get(), &source));
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->content().title() == u"Compliance Centre"_s; }));
    ASSERT_EQ(controller->content().actions().size(), 1);
    QAction *refresh = controller->content().actions().first();
    EXPECT_EQ(refresh->toolTip(), u"Refresh"_s);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::loading);
    // Changing the name emits objectNameChanged and resumes the held dashboard call. The signal
    // fires only on an actual change, and the name was empty until now.
    gate.setObjectName(u"open"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(refresh->isEnabled());
    // A fresh object is needed for the second hold: the source has already given up the first
    // gate, and setting the name "open" on that object again would emit nothing.
    QObject second;
    source.gate = &second;
    refresh->trigger();
    // Checked without running the event loop first, so the action has to be disabled before
    // trigger() returns.
    EXPECT_FALSE(refresh->isEnabled());
    second.setObjectName(u"open"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return refresh->isEnabled(); }));
    // One call for the initial load and one for the refresh, so neither was doubled.
    EXPECT_EQ(source.dashboardCalls, 2);
}

TEST_F(ComplianceCentreTest, ALateOrOlderLoadChangesNothing)
{
    // A newer load wins: the first, held back, answers after the second has shown its figures.
    ComplianceCentreScreen *screen = open();
    QObject gate;
    source.gate = &gate;
    // This date belongs to the first load alone, because dashboard() copies its answer when called
    // and the field is put back before the second load. That requires load() to reach dashboard()
    // before it returns.
    source.dashboardAnswer.asOf = QDateTime(QDate(2026, 1, 2), QTime(9, 0), Qt::UTC);
    screen->load();
    source.dashboardAnswer.asOf = kAsOf;
    screen->load();
    // Loading ends while the first call is still held, so the loading flag has to follow the
    // newest load and not wait for older ones.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    gate.setObjectName(u"open"_s);
    settle();
    // Had the older answer been applied after its release, the text would read 2 January 2026.
    EXPECT_EQ(screen->asAtText(), u"As at 16 December 2026"_s);

    // A load that ends after the screen closed touches nothing.
    QObject late;
    source.gate = &late;
    screen->load();
    // Destroys the screen while its load is suspended. Releasing the gate afterwards resumes code
    // whose screen no longer exists, and it must not touch it.
    delete screen;
    late.setObjectName(u"open"_s);
    settle();
    // There is no value left to compare; getting here without a crash is the check.
    SUCCEED();
}

// The box is hidden when neither text has content. When both do, the scheduled hours caveat comes
// before the disclaimer.
TEST_F(ComplianceCentreTest, TheCaveatsBoxShowsOnlyTheQualifyingTextsThatAreNotEmpty)
{
    source.dashboardAnswer.disclaimer = QString();
    ComplianceCentreScreen *screen = open();
    EXPECT_FALSE(screen->caveatsBox()->isVisibleTo(screen));
    delete screen;

    source.dashboardAnswer.scheduledHoursCaveat = u"Scheduled hours only."_s;
    source.dashboardAnswer.disclaimer = u"Not legal advice."_s;
    screen = open();
    EXPECT_TRUE(screen->caveatsBox()->isVisibleTo(screen));
    EXPECT_EQ(screen->caveatsBox()->findChild<CardLines *>()->texts(),
              (QStringList{u"Scheduled hours only."_s, u"Not legal advice."_s}));
}

TEST_F(ComplianceCentreTest, ExtendedLiabilityShowsCountsAboveZeroAndOpensItsScreen)
{
    ExtendedLiabilitySummary summary;
    summary.arrangements = 2;
    summary.workersSuppliedByEmploymentBusiness = 3;
    // The middle status is served with a count of zero. Its label must be absent from the card,
    // while the two statuses counted once get their lines.
    summary.byStatus = {
        {u"scope_unanswered"_s, 1}, {u"requirements_incomplete"_s, 0}, {u"all_requirements_recorded"_s, 1}};
    ExtendedLiabilityArrangement a;
    a.id = u"el1"_s;
    // The ampersand has to reach the card as written, and the expectation below compares the whole
    // name.
    a.counterpartyName = u"Acme Staffing & Co"_s;
    a.statusNote = u"Scope question open"_s;
    summary.detail = QList<ExtendedLiabilityArrangement>{a};
    summary.notice = u"Record-keeping only."_s;
    source.liability = summary;
    ComplianceCentreScreen *screen = open();
    const QStringList texts = screen->extendedLiabilityCard()->shownTexts();
    EXPECT_TRUE(hasLine(texts, u"2 labour-supply arrangements recorded."_s));
    EXPECT_TRUE(hasLine(texts, u"Scope question unanswered — 1"_s));
    EXPECT_TRUE(hasLine(texts, u"All three prescribed requirements recorded — 1"_s));
    // Searches the joined text because this is the start of a longer label; a whole-entry
    // comparison would pass even if the line were shown.
    EXPECT_FALSE(texts.join(u"\n"_s).contains(u"One or more prescribed requirements"_s));
    EXPECT_TRUE(hasLine(texts, u"Acme Staffing & Co"_s));
    // The frame's object name is built from the arrangement's id, here "el1".
    EXPECT_NE(screen->extendedLiabilityCard()->findChild<QFrame *>(u"extended-liability-el1"_s), nullptr);
    screen->extendedLiabilityCard()->openButton()->click();
    EXPECT_EQ(navigated, QList<AppScreen>{AppScreen::extendedLiability});
}

/// The cards on their own, fed a state by hand.
class ComplianceCentreCardsTest : public testsupport::ScreenHostFixture
{
protected:
    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        ProfilePackService::holder().reset();
    }
    void TearDown() override
    {
        ProfilePackService::holder().reset();
        ScreenHostFixture::TearDown();
    }
};

// Pins both edges of the colour bands: 59 is red, 60 and 89 are orange, 90 is green. It also
// covers the singular and plural wording and the case with nobody to assess.
TEST_F(ComplianceCentreCardsTest, CompletenessAccentsAndWordingFollowTheScore)
{
    struct Case
    {
        int present;
        CardAccent accent;
    };
    for (const Case &c : {Case{59, CardAccent::red}, Case{60, CardAccent::orange}, Case{89, CardAccent::orange},
                          Case{90, CardAccent::green}}) {
        CompletenessCard card;
        // With 100 applicable items the number present is also the percentage, so the bounds are
        // tested without any rounding.
        card.update(stateWith({worker(u"A"_s, c.present, 100)}));
        EXPECT_EQ(card.accent(), c.accent) << c.present;
        EXPECT_EQ(card.shownTexts().first(), QString::number(c.present) + u"%"_s);
    }

    CompletenessCard one;
    one.update(stateWith({worker(u"A"_s, 6, 6)}));
    EXPECT_EQ(one.accent(), CardAccent::green);
    EXPECT_EQ(one.shownTexts().mid(0, 2),
              (QStringList{u"100%"_s, u"of the items these regimes expect are on file, across 1 worker. 1 record has "
                                      u"nothing missing."_s}));

    CompletenessCard two;
    // Two workers with 11 of 12 items between them. Only the first has nothing missing, so the
    // text pairs a plural "2 workers" with a singular "1 record".
    ComplianceCentreState state = stateWith({worker(u"A"_s, 6, 6), worker(u"B"_s, 5, 6)});
    state.completeness->leaversExcluded = 1;
    two.update(state);
    const QStringList texts = two.shownTexts();
    EXPECT_EQ(texts[1], u"of the items these regimes expect are on file, across 2 workers. 1 record has nothing "
                        u"missing."_s);
    EXPECT_EQ(texts[2], u"1 former worker is left out — their contract has expired or their last day has passed."_s);

    CompletenessCard none;
    // With no staff there is nothing to divide by. The card says "No figure" in grey, where 0% or
    // 100% would make a claim about records that do not exist.
    none.update(stateWith({}));
    EXPECT_EQ(none.accent(), CardAccent::grey);
    EXPECT_EQ(none.shownTexts().mid(0, 2),
              (QStringList{u"No figure"_s, u"There is nobody currently employed to assess."_s}));
}

TEST_F(ComplianceCentreCardsTest, CompletenessListsAtMostFiveGapsAndFiveLeastCompleteRecords)
{
    const QStringList six = {u"G1"_s, u"G2"_s, u"G3"_s, u"G4"_s, u"G5"_s, u"G6"_s};
    QList<StaffCompleteness> staff;
    // Lacks all six labels and so adds one to the count of each. The loop below adds six more
    // workers short of G6, which brings that gap to 7.
    staff.append(worker(u"W0"_s, 0, 6, six));
    for (int i = 1; i < 7; ++i)
        staff.append(worker(u"W"_s + QString::number(i), 5, 6, {u"G6"_s}));
    // The final false marks the items as not recordable, which brings up the note on what cannot
    // be filed. Two such workers still name "Written references" once, and their present items,
    // which carry the same flag, are not named.
    staff.append(worker(u"Two refs"_s, 5, 6, {u"Written references"_s}, false));
    staff.append(worker(u"Also refs"_s, 5, 6, {u"Written references"_s}, false));
    CompletenessCard card;
    card.update(stateWith(staff));
    const QStringList texts = card.shownTexts();
    const qsizetype gaps = texts.indexOf(u"Most common gaps"_s);
    ASSERT_GE(gaps, 0);
    // Ordered by count: G6 with 7, then references with 2. G1 to G5 tie at 1, and the limit of
    // five leaves room for the first three of them, hence the check that G4 is absent.
    EXPECT_EQ(texts.mid(gaps + 1, 5), (QStringList{u"• G6 — 7 workers"_s, u"• Written references — 2 workers"_s,
                                                   u"• G1 — 1 worker"_s, u"• G2 — 1 worker"_s, u"• G3 — 1 worker"_s}));
    EXPECT_FALSE(texts.contains(u"• G4 — 1 worker"_s));
    EXPECT_TRUE(texts.contains(u"These cannot be filed from Tavrin: Written references. The vault holds them and this "
                               u"figure reads them, but no screen here attaches a document to a person — only to a "
                               u"right-to-work check."_s));
    const qsizetype least = texts.indexOf(u"Least complete records"_s);
    ASSERT_GE(least, 0);
    // The limit applies to how many people are listed, not to one person's gaps: W0 shows all six
    // labels.
    EXPECT_EQ(texts[least + 1], u"W0 — 0%: G1, G2, G3, G4, G5, G6"_s);
    // Eight workers tie at 83% and keep the order they were added in, so W1 to W4 follow W0.
    // Sorting the ties by name would have put "Also refs" first. The next entry is the closing
    // note, which shows the list stops at five.
    EXPECT_EQ(texts[least + 5], u"W4 — 83%: G6"_s);
    EXPECT_TRUE(texts[least + 6].startsWith(u"A count of what is recorded"_s));
}

// Follows one card through four sources of its rows: the care sector, the security sector, an
// adopted pack with no regimes, and an adopted pack that names one.
TEST_F(ComplianceCentreCardsTest, RegimeCardFollowsTheSectorOrAServedList)
{
    ProfilePackService::holder().reset();
    // Collects the titles of visible rows, because rows() may also hold hidden ones. isVisibleTo()
    // answers relative to the card, so it works although the card is never shown in a window.
    const auto titles = [](RegimePacksCard &card) {
        QStringList out;
        for (ExpandableRow *row : card.rows())
            if (row->isVisibleTo(&card))
                out << row->title();
        return out;
    };
    ComplianceCentreState state;
    state.sector = OrganisationSector::care;
    RegimePacksCard card;
    card.update(state);
    EXPECT_EQ(titles(card),
              (QStringList{u"General employment"_s, u"Care — Schedule 3 staff file"_s, u"Sponsor licence"_s}));
    EXPECT_EQ(card.shownTexts().first(), u"Derived from this organisation's declared sector (Care). Change it on the "
                                         u"Organisation Profile screen and these follow."_s);
    EXPECT_NE(card.findChild<ExpandableRow *>(u"regime-pack-careSchedule3"_s), nullptr);
    EXPECT_FALSE(card.rows()[0]->isExpanded());

    state.sector = OrganisationSector::security;
    card.update(state);
    EXPECT_EQ(titles(card), (QStringList{u"General employment"_s, u"Sponsor licence"_s}));

    // An adopted pack with an empty list counts as having no list, so the rows still come from the
    // sector and the card does not go blank.
    ProfilePackService::instance().adopt(QJsonObject{{u"regimes"_s, QJsonArray{}}});
    card.update(state);
    EXPECT_EQ(titles(card), (QStringList{u"General employment"_s, u"Sponsor licence"_s}));

    // A served list replaces the sector's rows altogether. The state still says security, for
    // which no Schedule 3 row was derived, yet the served one is now the only row.
    ProfilePackService::instance().adopt(QJsonDocument::fromJson(R"({"regimes": [{"regime": "care_schedule3",
        "label": "Served Schedule 3", "record_items": [{"id": "x", "label": "Photo", "basis": "Sch 3",
        "evidence": "Vault"}]}]})")
                                             .object());
    card.update(state);
    EXPECT_EQ(titles(card), QStringList{u"Served Schedule 3"_s});
    ExpandableRow *served = card.findChild<ExpandableRow *>(u"regime-pack-careSchedule3"_s);
    ASSERT_NE(served, nullptr);
    served->toggle()->click();
    // Each record item gives two lines, label with basis and then where the evidence is looked
    // for, under a single heading.
    EXPECT_EQ(served->body()->texts(),
              (QStringList{u"Expected on file"_s, u"• Photo — Sch 3"_s, u"Looked for in: Vault"_s}));
    ProfilePackService::holder().reset();
}

TEST_F(ComplianceCentreCardsTest, NightRowsByRelevanceWithWholeOrDecimalHours)
{
    ProfilePackService::holder().reset();
    // Each definition covers a different case: one that may refuse a shift, with a whole-number
    // limit; one with a fractional limit and no reason; and one with a regime the card has no
    // title for, a reason and no limit.
    ProfilePackService::instance().adopt(QJsonDocument::fromJson(R"({"night_definitions": [
        {"regime": "wtr_young_worker", "start": "23:00", "end": "06:00", "may_refuse": true, "max_night_hours_per_24": 8},
        {"regime": "road_transport_goods", "start": "00:00", "end": "04:00", "max_night_hours_per_24": 7.5},
        {"regime": "working_time__adult", "start": "23:00", "end": "06:00", "record_only_reason": "Advisory."}]})")
                                             .object());
    ComplianceCentreState state;
    // In this sector the goods vehicle definition is relevant too, so all three appear in the main
    // list and the section for other instruments is hidden.
    state.sector = OrganisationSector::logisticsTransport;
    NightDefinitionsCard card;
    card.update(state);
    EXPECT_FALSE(card.otherInstruments()->isVisibleTo(&card));
    const QStringList all = card.relevantLines()->texts();
    EXPECT_TRUE(all.contains(u"Young workers (under 18) — 23:00 to 06:00"_s));
    EXPECT_TRUE(all.contains(u"At most 8 hours of night work in any 24."_s));
    EXPECT_TRUE(all.contains(u"At most 7.5 hours of night work in any 24."_s));
    // The title is made from the regime key itself: underscores become spaces, the doubled one
    // gives a single space, and each word is capitalised.
    EXPECT_TRUE(all.contains(u"Working Time Adult — 23:00 to 06:00"_s));
    EXPECT_TRUE(
        all.contains(u"This one is enforced — Tavrin refuses a shift inside this window for a worker under 18."_s));
    EXPECT_TRUE(all.contains(u"Recorded, not enforced — nothing here refuses a rota on this limit."_s));
    // A served reason replaces the general ending seen in the line before, "nothing here refuses a
    // rota on this limit".
    EXPECT_TRUE(all.contains(u"Recorded, not enforced — Advisory."_s));

    // Changing the sector moves the goods vehicle definition to the other instruments without
    // dropping it.
    state.sector = OrganisationSector::care;
    card.update(state);
    EXPECT_TRUE(card.otherInstruments()->isVisibleTo(&card));
    EXPECT_FALSE(card.relevantLines()->texts().contains(u"Goods vehicle drivers — 00:00 to 04:00"_s));
    EXPECT_TRUE(card.otherInstruments()->body()->texts().contains(u"Goods vehicle drivers — 00:00 to 04:00"_s));
    // Part of the test, not tidying up: without an adopted pack there are no definitions to show,
    // and the card hides itself.
    ProfilePackService::holder().reset();
    card.update(state);
    EXPECT_TRUE(card.isHidden());
}

TEST_F(ComplianceCentreCardsTest, Schedule3TakesOneOfThreeForms)
{
    ComplianceCentreState state;
    Schedule3Card card;
    // The state holds neither a status nor an error, and the card treats that as a failure with
    // the general wording, not as a file with nothing in it.
    card.update(state);
    EXPECT_EQ(card.form(), u"failed"_s);
    EXPECT_EQ(card.shownTexts().first(),
              u"Couldn't work out Schedule 3 completeness — the records it reads did not load."_s);

    Schedule3Status off;
    off.applies = false;
    off.regulatorName = u"Care Inspectorate"_s;
    off.nation = u"Scotland"_s;
    state.schedule3Status = off;
    card.update(state);
    EXPECT_EQ(card.form(), u"notApplicable"_s);
    EXPECT_EQ(card.title(), u"Schedule 3 does not apply here"_s);
    EXPECT_EQ(card.shownTexts(), (QStringList{u"Schedule 3 of the Health and Social Care Act 2008 (Regulated "
                                              u"Activities) Regulations 2014 applies in England."_s,
                                              u"Your regulator: Care Inspectorate (Scotland)."_s}));
    // Without a nation the brackets go as well, leaving the regulator's name alone.
    state.schedule3Status->nation.reset();
    card.update(state);
    EXPECT_EQ(card.shownTexts().last(), u"Your regulator: Care Inspectorate."_s);

    Schedule3Status full;
    full.asAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    full.staffCount = 3;
    full.completeCount = 1;
    // Counts are shown as served, not worked out from the staff list: 5 for the certificate stands
    // although there are three people. The zero is left out and the rest are ordered by count.
    // Labels come from the items on the staff entries, and a key that matches none of them is
    // printed as it is.
    full.gapsByItem = {{u"references"_s, 3}, {u"photo"_s, 0}, {u"dbs"_s, 5}, {u"unknown_item"_s, 3}};
    const Schedule3ItemStatus dbs{u"dbs"_s, u"DBS certificate"_s};
    const Schedule3ItemStatus refs{u"references"_s, u"Written references"_s};
    // The last flag decides whether a file is complete, not the list of gaps: amy has no gaps
    // listed but is flagged incomplete, so she is grouped with Zoe ahead of Bob.
    full.staff = {StaffSchedule3{u"Zoe"_s, {dbs, refs}, {u"Photo"_s, u"References"_s}, false},
                  StaffSchedule3{u"Bob"_s, {dbs, refs}, {}, true}, StaffSchedule3{u"amy"_s, {dbs, refs}, {}, false}};
    full.limitsNotice = u"Counts what is on file."_s;
    state.schedule3Status = full;
    card.update(state);
    EXPECT_EQ(card.form(), u"full"_s);
    EXPECT_EQ(card.accent(), CardAccent::orange);
    EXPECT_EQ(
        card.shownTexts(),
        (QStringList{u"1 of 3"_s,
                     u"staff files hold evidence of every Schedule 3 item, as at 1 March 2025. Leavers are left "
                     u"out — a former worker’s file is not a live gap."_s,
                     u"Most common gaps"_s, u"• DBS certificate — 5 workers"_s, u"• Written references — 3 workers"_s,
                     u"• unknown_item — 3 workers"_s, u"Person by person"_s, u"Zoe"_s,
                     u"Not on file: Photo; References"_s, u"amy"_s, u"Not on file: "_s, u"Bob"_s,
                     u"Evidence on file for every item."_s, u"Counts what is on file."_s}));

    // Out of three files, all complete is green and none is red; the single complete file above
    // gave orange.
    for (const auto &[complete, accent] : {std::pair{3, CardAccent::green}, std::pair{0, CardAccent::red}}) {
        state.schedule3Status->completeCount = complete;
        card.update(state);
        EXPECT_EQ(card.accent(), accent);
    }
    // A default status has no staff, and the card answers in grey with "No files" instead of
    // showing "0 of 0" in red.
    state.schedule3Status = Schedule3Status{};
    card.update(state);
    EXPECT_EQ(card.accent(), CardAccent::grey);
    EXPECT_EQ(card.shownTexts(), (QStringList{u"No files"_s, u"There is nobody currently employed to assess."_s}));
}

// Takes the same card through an empty window, a clean one, an undecided one and a breach. The
// rule tested is that a clean result is claimed only when there are rows and each of them was
// found to be clear.
TEST_F(ComplianceCentreCardsTest, TravelTimeCardShowsBreachesIndeterminateRowsAndCleanWindows)
{
    TravelTimeNmwReport report;
    report.fromDate = QDate(2025, 1, 5);
    report.toDate = QDate(2025, 4, 5);
    report.staffMissingDateOfBirth = {{u"Ann"_s}, {u"Raj"_s}, {u"Li"_s}};
    ComplianceCentreState state;
    state.travelTimeReport = report;
    TravelTimeCard card;
    card.update(state);
    EXPECT_EQ(card.accent(), CardAccent::grey);
    EXPECT_FALSE(card.callout()->isVisibleTo(&card));
    EXPECT_EQ(
        card.shownTexts(),
        (QStringList{u"Pay periods from 5 Jan 2025 to 5 Apr 2025."_s, u"No pay periods were assessed in this window"_s,
                     u"That's not the same as a clean record — there is simply nothing to measure yet."_s}));

    TravelTimeNmwRow clear;
    clear.staffName = u"Ann"_s;
    clear.periodStart = QDate(2025, 1, 6);
    clear.periodEnd = QDate(2025, 1, 12);
    // The field has three states: false is clear, true is a breach, and empty means it could not
    // be decided.
    clear.underNmw = false;
    state.travelTimeReport->rows = {clear};
    card.update(state);
    EXPECT_EQ(card.accent(), CardAccent::green);
    EXPECT_TRUE(card.shownTexts().contains(u"No pay period fell below the National Minimum Wage once travel time "
                                           u"between clients was included."_s));
    EXPECT_TRUE(card.shownTexts().contains(u"Ann, Raj, Li"_s));

    TravelTimeNmwRow unknown = clear;
    // One undecided row beside a clear one is enough to turn the card grey and withdraw the
    // statement that no pay period fell below the minimum.
    unknown.underNmw.reset();
    unknown.grossPayPence = 5000;
    unknown.nmwRatePencePerHour = 1221;
    // Zero minutes gets a reason of its own, "no hours recorded". Raising the total to 90 below
    // changes the line to the general "could not be assessed".
    unknown.totalMinutes = 0;
    state.travelTimeReport->rows = {clear, unknown};
    state.travelTimeReport->staffMissingDateOfBirth.clear();
    card.update(state);
    EXPECT_EQ(card.accent(), CardAccent::grey);
    QStringList texts = card.shownTexts();
    EXPECT_FALSE(texts.join(u"\n"_s).contains(u"No pay period fell below"_s));
    EXPECT_TRUE(texts.contains(u"1 pay period could not be assessed."_s));
    EXPECT_TRUE(texts.contains(u"Ann — 6 Jan 2025 to 12 Jan 2025: no hours recorded for this period"_s));
    state.travelTimeReport->rows[1].totalMinutes = 90;
    card.update(state);
    EXPECT_TRUE(card.shownTexts().contains(u"Ann — 6 Jan 2025 to 12 Jan 2025: could not be assessed"_s));

    TravelTimeNmwRow breach = clear;
    breach.underNmw = true;
    // Fractions of a penny are cut off, not rounded: 1143.7 pence shows as £11.43, where rounding
    // would give £11.44 and make the pay look higher.
    breach.averageHourlyRatePence = 1143.7;
    breach.travelMinutes = 45;
    breach.nmwRatePencePerHour = 1221;
    breach.shortfallPence = 390;
    state.travelTimeReport->rows = {breach};
    state.travelTimeReport->rateBasis = u"Rates for workers aged 21 and over."_s;
    card.update(state);
    EXPECT_EQ(card.accent(), CardAccent::red);
    texts = card.shownTexts();
    EXPECT_TRUE(texts.contains(u"Ann — 6 Jan 2025 to 12 Jan 2025"_s));
    // Matches the opening of the line, up to the words "Gross pay", because this row sets no gross
    // pay and what follows is not under test.
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) {
        return t.startsWith(
            u"£11.43 an hour including 45 minutes of travel, against £12.21. Short by £3.90. Gross pay"_s);
    }));
    EXPECT_EQ(texts.last(), u"Rates for workers aged 21 and over."_s);
    // With no average rate the line keeps its shape and puts a dash where the amount was, so a
    // missing figure cannot be read as £0.00.
    state.travelTimeReport->rows[0].averageHourlyRatePence.reset();
    card.update(state);
    texts = card.shownTexts();
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(),
                            [](const QString &t) { return t.startsWith(u"— an hour including 45 minutes"_s); }));

    // No report at all is different from a report without rows: the first hides the card, the
    // second explains that nothing was measured.
    state.travelTimeReport.reset();
    card.update(state);
    EXPECT_TRUE(card.isHidden());
}

TEST_F(ComplianceCentreCardsTest, RetentionRowsNameTheirRegisters)
{
    ComplianceCentreState state;
    state.dashboard = ComplianceDashboard{};
    // The three rows cover a count of one with a date, a count of zero that is still listed, and a
    // register key the card has no name for, which is shown unchanged. The "earliest" part appears
    // only where a date is given.
    state.dashboard->retentionStatus = {
        RetentionStatusRow{u"cancellation_register"_s, 1, QDateTime(QDate(2025, 1, 5), QTime(9, 0), Qt::UTC)},
        RetentionStatusRow{u"shift_offer_ledger"_s, 0, std::nullopt},
        RetentionStatusRow{u"payroll_exports"_s, 4, std::nullopt}};
    RetentionCard card;
    card.update(state);
    EXPECT_EQ(card.shownTexts(), (QStringList{u"Cancellation register: 1 record, earliest 5 Jan 2025"_s,
                                              u"Shift-offer ledger: 0 records"_s, u"payroll_exports: 4 records"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
