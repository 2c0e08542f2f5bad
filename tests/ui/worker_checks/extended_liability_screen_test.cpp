// The extended liability register over a scripted source and the faked directory: what it loads and how
// a failure of each step shows, opening and closing an arrangement against delayed answers, the four forms
// typed into (their checks and what they hand on), the requirement and scope-answer cards, the withdrawal
// dialog, the contract-basis dialog with the choice rows, the reload after a write and a failed write, late
// answers after the screen closed, and the printed list.
#include "app/base/app_clock.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/ui/screens/worker_checks/extended_liability_dialogs.h"
#include "app/ui/screens/worker_checks/extended_liability_screen.h"
#include "app/ui/screens/worker_checks/extended_liability_source.h"
#include "app/ui/widgets/choice_tile.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/ui/worker_checks/gated_register_calls.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// Exercises the liability register with real screens and dialogs over ScriptedLiability, which
// answers from plain fields. The small builders make records that tests then alter, and the
// fixture adds a fixed clock and a faked directory of three workers. A typical test opens the
// screen, clears the call log, acts on named widgets or painted card buttons, waits for rest and
// compares the log with the expected order. Writes are logged but do not change the scripted
// answers, so a test that expects a different reload must change those fields itself. Gates hold
// single calls back to bring answers in late.
ExtendedLiabilityArrangement screenArrangement(const QString &id, const QString &name, const QStringList &missing = {})
{
    ExtendedLiabilityArrangement a;
    a.id = id;
    a.counterpartyName = name;
    a.counterpartyRole = u"labour_supplier"_s;
    a.statusNote = u"Note of "_s + id;
    a.startedOn = QDate(2026, 3, 5);
    a.missingRequirements = missing;
    return a;
}

// A current record with no method, interval, reference or withdrawal; tests set those where they
// matter. The id appears in the description ("What r3"), so a card's texts show which record it
// was built from.
ExtendedLiabilityRequirementRecord screenRequirement(const QString &id, const QString &kind)
{
    ExtendedLiabilityRequirementRecord r;
    r.id = id;
    r.requirement = kind;
    r.description = u"What "_s + id;
    r.inPlaceSince = QDate(2026, 1, 2);
    r.recordedByName = u"Sam Lee"_s;
    return r;
}

// A current answer, with the substitution question and the withdrawal left unset.
ExtendedLiabilityScopeAnswerRecord screenAnswer(const QString &id, const QString &answer)
{
    ExtendedLiabilityScopeAnswerRecord a;
    a.id = id;
    a.answer = answer;
    a.basisNote = u"Clause 4"_s;
    a.answeredOn = QDate(2026, 2, 1);
    a.answeredByName = u"Sam Lee"_s;
    return a;
}

// Wraps an arrangement with no requirements and no scope answers, which is how the screen sees one
// that has just been created.
ExtendedLiabilityArrangementDetail screenDetail(const ExtendedLiabilityArrangement &a)
{
    ExtendedLiabilityArrangementDetail d;
    d.arrangement = a;
    return d;
}

// Answers from fields, records every call, throws where told; a call named in `gates` waits for its gate.
class ScriptedLiability final : public ExtendedLiabilitySource, public testsupport::GatedRegisterCalls
{
public:
    // Given for both forms of the arrangements call: the double does not filter ended ones, so a
    // test that expects a shorter list must change this.
    QList<ExtendedLiabilityArrangement> list;
    ExtendedLiabilitySummary summaryAnswer;
    // Keyed by arrangement id. An id with no entry gets an empty detail and not an error.
    std::map<QString, ExtendedLiabilityArrangementDetail> details;
    // Keyed by the server's staff id, not the employee id. A worker with no entry shows as "Not
    // recorded".
    QMap<QString, std::optional<QString>> bases;
    // Null means success. The four reads fail separately; writeError is shared by all writes.
    std::exception_ptr listError, summaryError, basesError, detailError, writeError;
    // The latest form inputs, kept whole because the log strings name only some of their fields.
    std::optional<ExtendedLiabilityRequirementInput> requirement;
    std::optional<ExtendedLiabilityScopeAnswerInput> scopeAnswer;
    std::optional<std::tuple<QString, QString, QString, QString, std::optional<QDate>>> created;

    // Shared path of the writes: logs the call, waits if it is gated, then throws if told to. The
    // error is read after the wait, so it can still be set while the call is held.
    QCoro::Task<void> write(const QString &call)
    {
        co_await pass(call);
        if (writeError)
            std::rethrow_exception(writeError);
    }

    QCoro::Task<QList<ExtendedLiabilityArrangement>> arrangements(bool includeEnded) override
    {
        // The two spellings let a test see in the log whether ended arrangements were asked for.
        co_await pass(includeEnded ? u"arrangements ended"_s : u"arrangements"_s);
        if (listError)
            std::rethrow_exception(listError);
        co_return QList<ExtendedLiabilityArrangement>(list);
    }
    QCoro::Task<ExtendedLiabilitySummary> summary() override
    {
        co_await pass(u"summary"_s);
        if (summaryError)
            std::rethrow_exception(summaryError);
        co_return ExtendedLiabilitySummary(summaryAnswer);
    }
    QCoro::Task<ExtendedLiabilityArrangementDetail> detail(QString id) override
    {
        co_await pass(u"detail "_s + id);
        if (detailError)
            std::rethrow_exception(detailError);
        // The lookup is guarded because at() throws for a missing key.
        co_return ExtendedLiabilityArrangementDetail(details.count(id) ? details.at(id) : screenDetail({}));
    }
    QCoro::Task<QMap<QString, std::optional<QString>>> contractBases() override
    {
        co_await pass(u"bases"_s);
        if (basesError)
            std::rethrow_exception(basesError);
        co_return QMap<QString, std::optional<QString>>(bases);
    }
    QCoro::Task<void> setContractBasis(QString staffId, QString basis) override
    {
        co_await write(u"basis "_s + staffId + u" "_s + basis);
    }
    QCoro::Task<void> createArrangement(QString name, QString role, QString by, QString description,
                                        std::optional<QDate> startedOn) override
    {
        // Kept before the write starts, so the arguments can be read even when the write is held
        // or refused. The log says just "create".
        created = std::tuple{name, role, by, description, startedOn};
        co_await write(u"create"_s);
    }
    QCoro::Task<void> closeArrangement(QString id, QDate endedOn) override
    {
        // Gives for example "close a1 2026-07-01". A gate for this call has to be named with
        // exactly that text, date included.
        co_await write(u"close "_s + id + u" "_s + endedOn.toString(Qt::ISODate));
    }
    QCoro::Task<void> recordRequirement(ExtendedLiabilityRequirementInput input) override
    {
        requirement = input;
        co_await write(u"requirement "_s + input.arrangementId + u" "_s + input.requirement);
    }
    QCoro::Task<void> withdrawRequirement(QString id, QString reason) override
    {
        co_await write(u"withdraw requirement "_s + id + u" "_s + reason);
    }
    QCoro::Task<void> recordScopeAnswer(ExtendedLiabilityScopeAnswerInput input) override
    {
        scopeAnswer = input;
        co_await write(u"answer "_s + input.arrangementId);
    }
    QCoro::Task<void> withdrawScopeAnswer(QString id, QString reason) override
    {
        co_await write(u"withdraw answer "_s + id + u" "_s + reason);
    }
    // Not a coroutine itself: it passes on the task of the shared print(). Tests then read the
    // request and file name from `printed` and `printedFile`.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return print(std::move(request), std::move(fileName));
    }
};

class ExtendedLiabilityScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Holds the time at 1 July 2026 for as long as the fixture lives. Default dates in the forms,
    // the closing date and the printed file name depend on it.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    // The screen is given a plain pointer to this, so tests can change answers and errors while a
    // screen is open.
    ScriptedLiability source;

    ExtendedLiabilityScreenTest()
    {
        directory->employees = {testsupport::employee(u"e1"_s, u"Amara Okafor"_s),
                                testsupport::employee(u"e2"_s, u"Ben Adeyemi"_s),
                                testsupport::employee(u"e3"_s, u"Cara Jones"_s)};
        // e2 has an empty server id, standing for a worker the bridge could not resolve. The
        // worker list therefore has two rows for three employees.
        directory->serverIds = {{u"e1"_s, u"s1"_s}, {u"e2"_s, QString()}, {u"e3"_s, u"s3"_s}};
        // Chosen to differ from what could be counted in the rows, which proves that the figure
        // shown is the server's.
        source.summaryAnswer.workersSuppliedByEmploymentBusiness = 4;
    }

    // Gives a screen whose first load has ended, also when it failed. Tests that open several in
    // turn delete the earlier one themselves.
    ExtendedLiabilityScreen *open()
    {
        auto *screen = show(new ExtendedLiabilityScreen(host.get(), &source));
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        settle();
        return screen;
    }

    /// Clicks the painted button named `name` on a card of `view`.
    static void clickCardButton(QListView *view, const QString &name)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            // The position in this list is also the position of the button's rectangle in the
            // delegate's layout, so the name leads to a place to click.
            const int button = index.data(ExtendedLiabilityRoles::buttonNames).toStringList().indexOf(name);
            if (button < 0)
                continue;
            // A row outside the viewport has no clickable spot, so it is scrolled in, and pending
            // events are handled before its rectangle is read.
            view->scrollTo(index);
            QCoreApplication::processEvents();
            const QRect rect = view->visualRect(index);
            QStyleOptionViewItem option;
            option.rect = rect;
            // Asks the same delegate that paints the card where its buttons are, so the click
            // follows any change of layout.
            const auto geometry =
                qobject_cast<TileRowDelegate *>(view->itemDelegate())->layout(option, index, rect.width());
            ASSERT_GT(geometry.buttons.size(), button);
            // The button rectangles start at the card's own corner, so the card's position in the
            // viewport is added.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              rect.topLeft() + geometry.buttons.at(button).center());
            return;
        }
        FAIL() << "no card button " << name.toStdString();
    }

    // Finds push buttons and choice tiles alike, as both are abstract buttons. The enabled check
    // matters because a click on a disabled button does nothing and would show up only later as a
    // wait that runs out.
    static void click(QWidget *root, const QString &name)
    {
        auto *button = root->findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Replaces the field's content. Without clearing first, typing 48 into an interval field that
    // starts at 24 would give 2448. An empty text just clears the field.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        if (auto *edit = root->findChild<QLineEdit *>(name)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
            return;
        }
        auto *area = root->findChild<QPlainTextEdit *>(name);
        ASSERT_NE(area, nullptr) << name.toStdString();
        area->selectAll();
        QTest::keyClick(area, Qt::Key_Delete);
        QTest::keyClicks(area, text);
    }
    // A missing button counts as not enabled.
    static bool enabled(QWidget *root, const QString &name)
    {
        auto *button = root->findChild<QAbstractButton *>(name);
        return button && button->isEnabled();
    }
    // Fetched anew after a reload instead of kept, since the pane's content may have been built
    // again.
    static QWidget *detail(ExtendedLiabilityScreen *screen)
    {
        QWidget *pane = screen->detailPane();
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    /// Opens the arrangement through its card and waits for its detail.
    void openCard(ExtendedLiabilityScreen *screen, const QString &id)
    {
        clickCardButton(screen->arrangementList(), u"openArrangement_"_s + id);
        // Waits for a detail that has arrived, so this helper suits successful answers; failing
        // ones are opened through loadDetail.
        ASSERT_TRUE(waitUntil([&] { return screen->openDetail() && !screen->isDetailLoading(); }));
        settle();
    }
};

TEST_F(ExtendedLiabilityScreenTest, LoadsInOrderAndEachFailureShowsWhereItBelongs)
{
    source.list = {screenArrangement(u"a1"_s, u"Able Staffing"_s, {u"written_statement"_s})};
    source.bases = {{u"s1"_s, u"supplied_by_employment_business"_s}};
    auto *screen = open();
    // The reads go out one after the other in this order, which the tests of reloads rely on as
    // well.
    EXPECT_EQ(source.calls, (QStringList{u"arrangements"_s, u"summary"_s, u"bases"_s}));
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    const QModelIndex card = screen->arrangementList()->model()->index(0, 0);
    EXPECT_EQ(card.data(ExtendedLiabilityRoles::cardName).toString(), u"arrangementCard_a1"_s);
    // The card's accent text is three lines: start, status note and the missing requirements, the
    // last one translated from its code into words.
    EXPECT_EQ(card.data(TileRoles::accent).toString().split(u'\n'),
              (QStringList{u"Started 05 Mar 2026"_s, u"Note of a1"_s,
                           u"No current record: Written statement of contractual terms"_s}));
    // The worker the bridge did not resolve has no row; the count is the server's.
    ASSERT_EQ(screen->workerRows().size(), 2);
    EXPECT_EQ(screen->workerList()->model()->index(0, 0).data(TileRoles::subtitle).toString(),
              u"Supplied by an employment business"_s);
    // Cara has a server id but no recorded basis, so her row stays and offers "Record".
    EXPECT_EQ(screen->workerList()->model()->index(1, 0).data(TileRoles::subtitle).toString(), u"Not recorded"_s);
    EXPECT_EQ(screen->workerList()->model()->index(1, 0).data(TileRoles::buttonTips).toStringList(),
              QStringList{u"Record"_s});
    EXPECT_EQ(screen->agencyTexts(), QStringList{u"4 recorded as supplied by an employment business."_s});
    // The next part needs another first load, so the screen is thrown away and not reloaded.
    delete screen;

    // A failed summary after a good list gives the full-screen error, not a partial screen.
    source.summaryError = std::make_exception_ptr(RotaApiException(500, u"Summary unavailable"_s));
    screen = open();
    // The list had loaded by then, yet none of it is shown: list and summary succeed or fail
    // together.
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::failed);
    EXPECT_EQ(screen->screenLoad()->errorPage()->message(), u"Summary unavailable"_s);
    EXPECT_EQ(screen->screenLoad()->errorPage()->findChild<QPushButton *>()->text(), u"Try again"_s);
    delete screen;

    // A failed contract-basis read shows only in the Agency workers section, with its own Try again.
    source.summaryError = nullptr;
    source.basesError = std::make_exception_ptr(RotaApiException(503, u"Staff service down"_s));
    screen = open();
    // The contract bases are not part of that pair. The screen counts as loaded and keeps its
    // arrangements.
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::content);
    EXPECT_EQ(screen->arrangementList()->model()->rowCount(), 1);
    EXPECT_EQ(screen->staffError(), u"Staff service down"_s);
    EXPECT_EQ(screen->agencyTexts(),
              (QStringList{u"4 recorded as supplied by an employment business."_s, u"Staff service down"_s}));
    // No rows at all rather than two saying "Not recorded", which would be a false statement about
    // the workers.
    EXPECT_EQ(screen->workerList()->model()->rowCount(), 0);
    source.basesError = nullptr;
    // Emptied so that the log below holds the retry alone.
    source.calls.clear();
    screen->chooseSection(ExtendedLiabilityScreen::Section::agencyWorkers);
    settle();
    click(screen, u"retryAgencyWorkers"_s);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && !screen->staffError(); }));
    // This "Try again" repeats the whole load, not just the read that failed.
    EXPECT_EQ(source.calls, (QStringList{u"arrangements"_s, u"summary"_s, u"bases"_s}));
    EXPECT_EQ(screen->workerList()->model()->rowCount(), 2);
    // A reload must not throw the user back to the first section.
    EXPECT_EQ(screen->section(), ExtendedLiabilityScreen::Section::agencyWorkers);
}

TEST_F(ExtendedLiabilityScreenTest, OpeningClosingAndForcingTheDetail)
{
    const ExtendedLiabilityArrangement a1 = screenArrangement(u"a1"_s, u"Able Staffing"_s);
    const ExtendedLiabilityArrangement a2 = screenArrangement(u"a2"_s, u"Bee Bank"_s);
    source.list = {a1, a2};
    ExtendedLiabilityArrangementDetail d1 = screenDetail(a1);
    // Gives a1 a text of its own, so the test can see whose detail is on show.
    d1.scopeAnswers = {screenAnswer(u"s1"_s, u"in_chain_of_contracts"_s)};
    source.details = {{u"a1"_s, d1}, {u"a2"_s, screenDetail(a2)}};
    auto *screen = open();
    source.calls.clear();

    openCard(screen, u"a1"_s);
    // Opening needs one call; the list is not loaded again.
    EXPECT_EQ(source.calls, QStringList{u"detail a1"_s});
    EXPECT_EQ(screen->openArrangementId(), u"a1"_s);
    EXPECT_TRUE(screen->detailTexts().contains(u"Recorded as part of a chain of contracts"_s));

    // The same one again closes it and asks nothing.
    click(detail(screen), u"openArrangement_a1"_s);
    settle();
    EXPECT_EQ(screen->openArrangementId(), std::nullopt);
    EXPECT_EQ(screen->openDetail(), std::nullopt);
    EXPECT_EQ(source.calls, QStringList{u"detail a1"_s});

    // Forced, the held detail stays shown while the new one loads.
    openCard(screen, u"a1"_s);
    // Holds the next call with this very name until finish(), so the state in between can be
    // looked at.
    const auto gate = source.gate(u"detail a1"_s);
    // With `true` the open arrangement is fetched again. Without it, the same id would close the
    // detail.
    screen->loadDetail(u"a1"_s, true);
    settle();
    EXPECT_TRUE(screen->isDetailLoading());
    EXPECT_EQ(screen->openDetail(), d1);
    EXPECT_TRUE(screen->detailTexts().contains(u"Recorded as part of a chain of contracts"_s));
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return !screen->isDetailLoading(); }));
    // Drops the used gate so that later detail calls pass straight through.
    source.gates.clear();

    // A second arrangement opened while the first is in flight: the late answer is dropped.
    screen->loadDetail(u"a1"_s); // closes
    // Holds a1 a second time, now to let a2 overtake it.
    const auto slow = source.gate(u"detail a1"_s);
    screen->loadDetail(u"a1"_s);
    settle();
    screen->loadDetail(u"a2"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->openDetail().has_value(); }));
    // a2 is not gated, so its answer arrives while a1 is still waiting.
    EXPECT_EQ(screen->openDetail()->arrangement.id, u"a2"_s);
    slow->finish();
    settle();
    settle();
    // The late answer for a1 must change neither which arrangement is open nor what is shown for
    // it.
    EXPECT_EQ(screen->openArrangementId(), u"a2"_s);
    EXPECT_EQ(screen->openDetail()->arrangement.id, u"a2"_s);
    // a2 has no scope answers, so this text shows that the pane was filled from a2's detail.
    EXPECT_TRUE(screen->detailTexts().contains(u"Nobody has answered this yet."_s));

    // A failed detail shows its text under the open arrangement.
    source.gates.clear();
    source.detailError = std::make_exception_ptr(RotaApiException(404, u"No such arrangement"_s));
    screen->loadDetail(u"a1"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->detailError().has_value(); }));
    settle();
    // Looked up inside the detail pane: the failure belongs there and does not replace the list.
    auto *error = detail(screen)->findChild<QLabel *>(u"arrangementDetailError"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), u"No such arrangement"_s);
}

TEST_F(ExtendedLiabilityScreenTest, ArrangementFormChecksItsNamesAndSendsThemTrimmed)
{
    auto *screen = open();
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    QDialog *form = dialogNamed(u"arrangementFormDialog"_s);
    ASSERT_NE(form, nullptr);
    struct Case
    {
        QString name, by;
        bool enabled;
    };
    // Both names must hold more than blanks. One good name with a blank other one is not enough,
    // whichever of the two is blank.
    const QList<Case> cases{{QString(), QString(), false},
                            {u"   "_s, u"Sam"_s, false},
                            {u"Agency"_s, u"  "_s, false},
                            {u" Able Staffing "_s, u" Sam Lee "_s, true}};
    for (const Case &c : cases) {
        type(form, u"counterpartyNameField"_s, c.name);
        type(form, u"arrangementRecordedByField"_s, c.by);
        EXPECT_EQ(enabled(form, u"saveArrangement"_s), c.enabled) << c.name.toStdString() << "/" << c.by.toStdString();
    }
    // The supplier role is chosen from the start, so saving waits for the names and not for a
    // role.
    EXPECT_TRUE(form->findChild<ChoiceTile *>(u"counterpartyRole_labour_supplier"_s)->isSelected());
    click(form, u"counterpartyRole_client_in_chain"_s);
    EXPECT_FALSE(form->findChild<ChoiceTile *>(u"counterpartyRole_labour_supplier"_s)->isSelected());
    // The start date may stay empty and is then passed on as no date, not as today.
    EXPECT_EQ(form->findChild<DateChoiceButton *>(u"arrangementStartedOnField"_s)->text(), u"Not recorded"_s);
    click(form, u"saveArrangement"_s);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Arrangement recorded."_s && !screen->isBusy(); }));
    ASSERT_TRUE(source.created.has_value());
    // The names arrive without their outer blanks, and an empty description goes as an empty
    // string.
    EXPECT_EQ(*source.created,
              (std::tuple{u"Able Staffing"_s, u"client_in_chain"_s, u"Sam Lee"_s, QString(), std::optional<QDate>()}));
    // mid(3) skips the three reads of the first load. What follows is the write and a full reload,
    // with no detail call because none is open.
    EXPECT_EQ(source.calls.mid(3), (QStringList{u"create"_s, u"arrangements"_s, u"summary"_s, u"bases"_s}));
}

TEST_F(ExtendedLiabilityScreenTest, RequirementFormMethodIntervalAndWhatItHandsOn)
{
    // This kind of requirement is the one that brings the method choice and the interval field.
    RequirementFormDialog form(u"identity_verification"_s, testsupport::fixedToday(), host.get());
    form.show();
    type(&form, u"requirementDescriptionField"_s, u"  Re-verify at the door  "_s);
    type(&form, u"requirementRecordedByField"_s, u" Sam "_s);
    EXPECT_FALSE(form.canSave()); // no method yet
    // Starts at the fixed today. Later days are allowed too, up to 2031, so a requirement can be
    // recorded ahead of its start.
    EXPECT_EQ(form.inPlaceSinceField()->text(), u"01 Jul 2026"_s);
    EXPECT_EQ(form.inPlaceSinceField()->latest(), QDate(2031, 1, 1));
    QTest::mouseClick(form.findChild<ChoiceTile *>(u"idvMethod_periodic_reverification"_s), Qt::LeftButton);
    auto *interval = form.findChild<QLineEdit *>(u"reverificationIntervalField"_s);
    EXPECT_EQ(interval->text(), u"24"_s);
    struct Case
    {
        QString text;
        bool valid;
    };
    // Just a whole number above zero passes. Zero, a negative number, a fraction, letters and an
    // empty field all block saving.
    for (const Case &c : QList<Case>{{u""_s, false},
                                     {u"0"_s, false},
                                     {u"-1"_s, false},
                                     {u"1.5"_s, false},
                                     {u"abc"_s, false},
                                     {u"48"_s, true}}) {
        type(&form, u"reverificationIntervalField"_s, c.text);
        EXPECT_EQ(form.canSave(), c.valid) << c.text.toStdString();
        // The button has to follow canSave() at each change, so both are compared for each text.
        EXPECT_EQ(form.findChild<QPushButton *>(u"saveRequirement"_s)->isEnabled(), c.valid);
    }
    RequirementFormResult r = form.result();
    EXPECT_EQ(r.description, u"Re-verify at the door"_s);
    EXPECT_EQ(r.recordedBy, u"Sam"_s);
    EXPECT_EQ(r.method, u"periodic_reverification"_s);
    EXPECT_EQ(r.intervalHours, 48);
    // An empty reference becomes no value rather than an empty string.
    EXPECT_EQ(r.reference, std::nullopt);
    // A switch to ID passes drops the interval.
    QTest::mouseClick(form.findChild<ChoiceTile *>(u"idvMethod_id_pass"_s), Qt::LeftButton);
    EXPECT_FALSE(form.findChild<ChoiceTile *>(u"idvMethod_periodic_reverification"_s)->isSelected());
    r = form.result();
    EXPECT_EQ(r.method, u"id_pass"_s);
    // 48 was typed before, but an interval means nothing for ID passes, so the result leaves it
    // out. Saving is then possible without one.
    EXPECT_EQ(r.intervalHours, std::nullopt);
    EXPECT_TRUE(form.canSave());

    RequirementFormDialog plain(u"written_statement"_s, testsupport::fixedToday(), host.get());
    plain.show();
    // For another kind the widgets are not built at all, which is stronger than being hidden.
    EXPECT_EQ(plain.findChild<ChoiceTile *>(u"idvMethod_id_pass"_s), nullptr);
    EXPECT_EQ(plain.findChild<QLineEdit *>(u"reverificationIntervalField"_s), nullptr);
    type(&plain, u"requirementDescriptionField"_s, u"Signed terms"_s);
    type(&plain, u"requirementRecordedByField"_s, u"Sam"_s);
    type(&plain, u"requirementReferenceField"_s, u"  REF-7 "_s);
    // With no method asked for, description and recorder are enough, and the reference arrives
    // trimmed.
    EXPECT_EQ(plain.result(), (RequirementFormResult{u"Signed terms"_s, QDate(2026, 7, 1), u"Sam"_s, std::nullopt,
                                                     std::nullopt, u"REF-7"_s}));
}

TEST_F(ExtendedLiabilityScreenTest, RequirementCardsRecordAndWithdraw)
{
    const ExtendedLiabilityArrangement a1 = screenArrangement(u"a1"_s, u"Able Staffing"_s);
    source.list = {a1};
    ExtendedLiabilityArrangementDetail d = screenDetail(a1);
    ExtendedLiabilityRequirementRecord idv = screenRequirement(u"r3"_s, u"identity_verification"_s);
    idv.identityVerificationMethod = u"periodic_reverification"_s;
    idv.reverificationIntervalHours = 48;
    // The warning on the card comes from this flag in the record; the 48 hours next to it are just
    // shown.
    idv.intervalWithinCodeStatedMaximum = false;
    idv.reference = u"POL-2"_s;
    ExtendedLiabilityRequirementRecord withdrawn = screenRequirement(u"r4"_s, u"substitution_controls"_s);
    // This date is what makes the record past. It is the only one of its kind here, so that kind
    // counts as empty.
    withdrawn.withdrawnAt = QDate(2026, 2, 2);
    // A kind the screen has no block for. It must be passed over without upsetting the others.
    ExtendedLiabilityRequirementRecord stray = screenRequirement(u"r5"_s, u"something_else"_s);
    d.requirements = {screenRequirement(u"r1"_s, u"written_statement"_s),
                      screenRequirement(u"r2"_s, u"written_statement"_s), idv, withdrawn, stray};
    source.details = {{u"a1"_s, d}};
    auto *screen = open();
    openCard(screen, u"a1"_s);
    QWidget *block = detail(screen);
    // Two current records of one kind, in order; a withdrawn one and a stray kind are not shown.
    EXPECT_NE(block->findChild<QWidget *>(u"requirementRecord_r1"_s), nullptr);
    EXPECT_NE(block->findChild<QWidget *>(u"requirementRecord_r2"_s), nullptr);
    EXPECT_EQ(block->findChild<QWidget *>(u"requirementRecord_r4"_s), nullptr);
    EXPECT_EQ(block->findChild<QWidget *>(u"requirementRecord_r5"_s), nullptr);
    // The wording follows the current records: "Record a change" where there is one, "Record what
    // you have" where the only record has been withdrawn.
    EXPECT_EQ(block->findChild<QPushButton *>(u"recordRequirement_written_statement"_s)->text(), u"Record a change"_s);
    EXPECT_NE(block->findChild<QLabel *>(u"requirementEmpty_substitution_controls"_s), nullptr);
    EXPECT_EQ(block->findChild<QPushButton *>(u"recordRequirement_substitution_controls"_s)->text(),
              u"Record what you have"_s);
    QStringList idvTexts;
    for (const QLabel *l : block->findChild<QWidget *>(u"requirementRecord_r3"_s)->findChildren<QLabel *>())
        idvTexts << l->text();
    // Compared in layout order: description, start and recorder, method, interval, warning and
    // reference.
    EXPECT_EQ(idvTexts, (QStringList{u"What r3"_s, u"In place since 02 Jan 2026 · recorded by Sam Lee"_s,
                                     u"Re-verification of identity at set intervals"_s, u"Every 48 hours"_s,
                                     u"Longer than the interval the draft Code states."_s, u"Reference: POL-2"_s}));
    EXPECT_NE(block->findChild<QLabel *>(u"intervalOutsideCode_r3"_s), nullptr);

    // Recording through the form: the input the server call is given.
    source.calls.clear();
    click(block, u"recordRequirement_substitution_controls"_s);
    QDialog *form = dialogNamed(u"requirementFormDialog"_s);
    ASSERT_NE(form, nullptr);
    type(form, u"requirementDescriptionField"_s, u"Every substitute checked"_s);
    type(form, u"requirementRecordedByField"_s, u"Sam"_s);
    click(form, u"saveRequirement"_s);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Record saved."_s && !screen->isBusy(); }));
    ASSERT_TRUE(source.requirement.has_value());
    // The kind comes from the block whose button was clicked; the form does not ask for it.
    EXPECT_EQ(source.requirement->requirement, u"substitution_controls"_s);
    // For kinds without identity checks, method and interval must go as no value.
    EXPECT_EQ(source.requirement->identityVerificationMethod, std::nullopt);
    EXPECT_EQ(source.requirement->reverificationIntervalHours, std::nullopt);
    EXPECT_EQ(source.requirement->reference, std::nullopt);
    EXPECT_EQ(source.requirement->inPlaceSince, QDate(2026, 7, 1));
    // The list reloads first, then the open detail.
    EXPECT_EQ(source.calls, (QStringList{u"requirement a1 substitution_controls"_s, u"arrangements"_s, u"summary"_s,
                                         u"bases"_s, u"detail a1"_s}));

    // Withdrawing: "Withdraw" waits for a reason other than blanks; the reason goes trimmed.
    source.calls.clear();
    // The pane is fetched again because the save above has reloaded it.
    click(detail(screen), u"withdrawRequirement_r1"_s);
    QDialog *withdraw = dialogNamed(u"withdrawDialog"_s);
    ASSERT_NE(withdraw, nullptr);
    EXPECT_EQ(withdraw->windowTitle(), u"Withdraw this record"_s);
    // Disabled at first and still disabled after blanks, so no withdrawal can go out without a
    // reason.
    EXPECT_FALSE(enabled(withdraw, u"confirmWithdraw"_s));
    type(withdraw, u"withdrawReasonField"_s, u"   "_s);
    EXPECT_FALSE(enabled(withdraw, u"confirmWithdraw"_s));
    type(withdraw, u"withdrawReasonField"_s, u" Duplicate "_s);
    click(withdraw, u"confirmWithdraw"_s);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Record withdrawn."_s && !screen->isBusy(); }));
    // Just the first entry matters here; the reload after a write was compared in full above.
    EXPECT_EQ(source.calls.first(), u"withdraw requirement r1 Duplicate"_s);

    // Cancel sends nothing.
    source.calls.clear();
    click(detail(screen), u"withdrawRequirement_r2"_s);
    withdraw = dialogNamed(u"withdrawDialog"_s);
    ASSERT_NE(withdraw, nullptr);
    click(withdraw, u"withdrawCancel"_s);
    settle();
    EXPECT_TRUE(source.calls.isEmpty());
}

TEST_F(ExtendedLiabilityScreenTest, ScopeBlockAndItsForm)
{
    const ExtendedLiabilityArrangement a1 = screenArrangement(u"a1"_s, u"Able Staffing"_s);
    source.list = {a1};
    ExtendedLiabilityArrangementDetail d = screenDetail(a1);
    // An empty answer together with an unknown substitution value. Both have to be shown as they
    // came, so that a record the screen cannot read is not hidden.
    ExtendedLiabilityScopeAnswerRecord odd = screenAnswer(u"s2"_s, QString());
    odd.substitutionPermitted = u"sometimes"_s;
    ExtendedLiabilityScopeAnswerRecord gone = screenAnswer(u"s3"_s, u"end_user_only"_s);
    gone.withdrawnAt = QDate(2026, 3, 1);
    d.scopeAnswers = {screenAnswer(u"s1"_s, u"end_user_only"_s), odd, gone};
    source.details = {{u"a1"_s, d}};
    auto *screen = open();
    openCard(screen, u"a1"_s);
    QWidget *block = detail(screen);
    EXPECT_EQ(block->findChild<QWidget *>(u"scopeAnswer_s3"_s), nullptr);
    QStringList oddTexts;
    for (const QLabel *l : block->findChild<QWidget *>(u"scopeAnswer_s2"_s)->findChildren<QLabel *>())
        oddTexts << l->text();
    // An empty answer reads as "(none)", since a blank after the colon would look like a display
    // error.
    EXPECT_EQ(oddTexts, (QStringList{u"Answer not recognised: (none)"_s, u"Substitution: sometimes"_s, u"Clause 4"_s,
                                     u"Answered by Sam Lee · 01 Feb 2026"_s}));
    // The first label is the answer itself, and its role marks it as an error.
    EXPECT_EQ(
        block->findChild<QWidget *>(u"scopeAnswer_s2"_s)->findChildren<QLabel *>().first()->property("role").toString(),
        u"error"_s);
    EXPECT_EQ(block->findChild<QPushButton *>(u"recordScopeAnswerButton"_s)->text(), u"Record a new answer"_s);

    click(block, u"recordScopeAnswerButton"_s);
    QDialog *form = dialogNamed(u"scopeAnswerFormDialog"_s);
    ASSERT_NE(form, nullptr);
    type(form, u"basisNoteField"_s, u" Clause 9 "_s);
    type(form, u"answeredByField"_s, u" Sam "_s);
    EXPECT_FALSE(enabled(form, u"saveScopeAnswer"_s)); // no answer chosen yet
    // The substitution question has a starting choice of its own, so leaving it open does not stop
    // saving.
    EXPECT_TRUE(form->findChild<ChoiceTile *>(u"substitutionOption_unanswered"_s)->isSelected());
    click(form, u"scopeAnswerOption_in_chain_of_contracts"_s);
    // An answer is chosen now, so the blank note alone must switch the button off again.
    type(form, u"basisNoteField"_s, u"   "_s);
    EXPECT_FALSE(enabled(form, u"saveScopeAnswer"_s));
    type(form, u"basisNoteField"_s, u" Clause 9 "_s);
    source.calls.clear();
    click(form, u"saveScopeAnswer"_s);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Answer recorded."_s && !screen->isBusy(); }));
    ASSERT_TRUE(source.scopeAnswer.has_value());
    EXPECT_EQ(source.scopeAnswer->arrangementId, u"a1"_s);
    EXPECT_EQ(source.scopeAnswer->answer, u"in_chain_of_contracts"_s);
    // An open question is sent as the value "unanswered" and not left out.
    EXPECT_EQ(source.scopeAnswer->substitutionPermitted, u"unanswered"_s);
    EXPECT_EQ(source.scopeAnswer->basisNote, u"Clause 9"_s);
    EXPECT_EQ(source.scopeAnswer->answeredOn, QDate(2026, 7, 1));
    EXPECT_EQ(source.scopeAnswer->answeredByName, u"Sam"_s);
    // The detail is the last step of the reload, so the new answer appears in the open pane.
    EXPECT_EQ(source.calls.last(), u"detail a1"_s);

    // With no answers at all.
    source.details = {{u"a1"_s, screenDetail(a1)}};
    screen->loadDetail(u"a1"_s, true);
    ASSERT_TRUE(waitUntil([&] { return !screen->isDetailLoading(); }));
    settle();
    block = detail(screen);
    EXPECT_NE(block->findChild<QLabel *>(u"noScopeAnswer"_s), nullptr);
    EXPECT_EQ(block->findChild<QPushButton *>(u"recordScopeAnswerButton"_s)->text(), u"Answer the scope question"_s);
}

TEST_F(ExtendedLiabilityScreenTest, ContractBasisDialogStartsOnTheRecordedBasis)
{
    // Three starting points: nothing recorded selects employment, a known basis selects its own
    // row, and an unknown one selects no row.
    struct Case
    {
        std::optional<QString> recorded;
        QString selected; ///< none selected when empty
    };
    const QList<Case> cases{{std::nullopt, u"contract_of_employment"_s},
                            {u"own_account"_s, u"own_account"_s},
                            {u"zero_hours_pool"_s, QString()}};
    for (const Case &c : cases) {
        ContractBasisDialog dialog(u"Amara"_s, c.recorded, host.get());
        EXPECT_EQ(dialog.windowTitle(), u"How is Amara engaged?"_s);
        QStringList selected;
        // The object name less its prefix is the basis value, for example "own_account".
        for (ChoiceTile *tile : dialog.findChildren<ChoiceTile *>())
            if (tile->isSelected())
                selected << tile->objectName().mid(u"contractBasisOption_"_s.size());
        EXPECT_EQ(selected, c.selected.isEmpty() ? QStringList{} : QStringList{c.selected});
        EXPECT_EQ(dialog.choice(), c.recorded.value_or(u"contract_of_employment"_s)); // an unknown value goes back
    }
    // Each row is announced as a radio of a group, ticked or not.
    ContractBasisDialog dialog(u"Amara"_s, std::nullopt, host.get());
    dialog.show();
    auto *tile = dialog.findChild<ChoiceTile *>(u"contractBasisOption_contract_of_employment"_s);
    // Asks through Qt's accessibility layer, the way a screen reader would, and not through the
    // widget's own methods.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::RadioButton);
    EXPECT_TRUE(access->state().checked);
    // A tap on the chosen row keeps it chosen; a tap on another moves the choice.
    QTest::mouseClick(tile, Qt::LeftButton);
    // A radio choice cannot be taken back by tapping it again, otherwise the dialog could end up
    // with no basis.
    EXPECT_TRUE(tile->isSelected());
    QTest::mouseClick(dialog.findChild<ChoiceTile *>(u"contractBasisOption_own_account"_s), Qt::LeftButton);
    EXPECT_FALSE(tile->isSelected());
    EXPECT_EQ(dialog.choice(), u"own_account"_s);
}

TEST_F(ExtendedLiabilityScreenTest, RecordingABasisReloadsTheCount)
{
    auto *screen = open();
    screen->chooseSection(ExtendedLiabilityScreen::Section::agencyWorkers);
    settle();
    source.calls.clear();
    // Changed before the save, so the 5 expected below can come only from a summary read after the
    // write.
    source.summaryAnswer.workersSuppliedByEmploymentBusiness = 5;
    // s3 is Cara, the worker with a server id and no recorded basis.
    clickCardButton(screen->workerList(), u"setContractBasis_s3"_s);
    QDialog *dialog = dialogNamed(u"contractBasisDialog"_s);
    ASSERT_NE(dialog, nullptr);
    click(dialog, u"contractBasisOption_supplied_by_employment_business"_s);
    click(dialog, u"saveContractBasis"_s);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Recorded how Cara Jones is engaged."_s && !screen->isBusy(); }));
    EXPECT_EQ(source.calls.first(), u"basis s3 supplied_by_employment_business"_s);
    // The count is read again from the server and not raised by one on the screen.
    EXPECT_EQ(screen->agencyTexts(), QStringList{u"5 recorded as supplied by an employment business."_s});
}

TEST_F(ExtendedLiabilityScreenTest, AFailedWriteShowsTheDetailAndReloadsNothing)
{
    const ExtendedLiabilityArrangement a1 = screenArrangement(u"a1"_s, u"Able Staffing"_s);
    source.list = {a1};
    source.details = {{u"a1"_s, screenDetail(a1)}};
    auto *screen = open();
    openCard(screen, u"a1"_s);
    // The server's text goes to the bar unchanged whatever it looks like, markup and a bare
    // "Unknown error" included.
    for (const QString &detailText : {u"End date before start"_s, u"<html>Bad gateway</html>"_s, u"Unknown error"_s}) {
        SCOPED_TRACE(detailText.toStdString());
        source.calls.clear();
        // Without this, the message of the previous round would end the wait below at once.
        clearBar();
        source.writeError = std::make_exception_ptr(RotaApiException(422, detailText));
        click(detail(screen), u"closeArrangement_a1"_s);
        QDialog *dialog = dialogNamed(u"closeArrangementDialog"_s);
        ASSERT_NE(dialog, nullptr);
        click(dialog, u"confirmCloseArrangement"_s);
        ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty() && !screen->isBusy(); }));
        EXPECT_EQ(bar(), detailText);
        settle();
        // The write stands alone in the log: after a failure there is no reload. Its date is the
        // dialog's starting value, the fixed today.
        EXPECT_EQ(source.calls, QStringList{u"close a1 2026-07-01"_s});
        EXPECT_TRUE(screen->addButton()->isEnabled());
    }

    // An end recorded while ended arrangements are left out: the list loses it, the detail is fetched again.
    source.writeError = nullptr;
    source.calls.clear();
    // Plays the server's part: the closed arrangement no longer belongs to a list without ended
    // ones.
    source.list = {};
    click(detail(screen), u"closeArrangement_a1"_s);
    QDialog *dialog = dialogNamed(u"closeArrangementDialog"_s);
    ASSERT_NE(dialog, nullptr);
    click(dialog, u"confirmCloseArrangement"_s);
    ASSERT_TRUE(waitUntil([&] { return bar() == u"End date recorded."_s && !screen->isBusy(); }));
    EXPECT_EQ(source.calls,
              (QStringList{u"close a1 2026-07-01"_s, u"arrangements"_s, u"summary"_s, u"bases"_s, u"detail a1"_s}));
    EXPECT_EQ(screen->arrangementList()->model()->rowCount(), 0);
    // The card is gone from the list, but its detail stays open and was fetched again, so the user
    // still sees what was just changed.
    EXPECT_EQ(screen->openArrangementId(), u"a1"_s);

    // Ticking the box asks for the ended ones too.
    source.calls.clear();
    QCheckBox *box = screen->includeEndedBox();
    // QTest clicks the middle of a widget by default, and on a wide check box that can lie beyond
    // its box and text, where a click does not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); // on the box itself
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(source.calls, (QStringList{u"arrangements ended"_s, u"summary"_s, u"bases"_s}));
}

TEST_F(ExtendedLiabilityScreenTest, LateAnswersAfterTheScreenClosedChangeNothing)
{
    const ExtendedLiabilityArrangement a1 = screenArrangement(u"a1"_s, u"Able Staffing"_s);
    source.list = {a1};
    source.details = {{u"a1"_s, screenDetail(a1)}};
    auto *screen = open();
    openCard(screen, u"a1"_s);
    // Two calls are to be under way when the screen goes: this forced detail load and the write
    // gated below.
    const auto gate = source.gate(u"detail a1"_s);
    screen->loadDetail(u"a1"_s, true);
    const auto writeGate = source.gate(u"close a1 2026-07-01"_s);
    click(detail(screen), u"closeArrangement_a1"_s);
    QDialog *dialog = dialogNamed(u"closeArrangementDialog"_s);
    ASSERT_NE(dialog, nullptr);
    click(dialog, u"confirmCloseArrangement"_s);
    // Makes sure the write has really begun. Deleting the screen earlier would test nothing but a
    // dialog being closed.
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"close a1 2026-07-01"_s); }));
    delete screen;
    // Whatever is in the log after this was caused by an answer that arrived late.
    source.calls.clear();
    gate->finish();
    writeGate->finish();
    settle();
    settle();
    // A finished write normally brings a reload and a message; with the screen gone there must be
    // neither.
    EXPECT_TRUE(source.calls.isEmpty());
    EXPECT_TRUE(bar().isEmpty());
}

TEST_F(ExtendedLiabilityScreenTest, PrintingIsRefusedAfterAFailedLoad)
{
    source.list = {screenArrangement(u"a1"_s, u"Able"_s)};
    // This first load succeeds, so the refusal below depends on the latest load and not on whether
    // a list was ever held.
    auto *screen = open();
    source.listError = std::make_exception_ptr(RotaApiException(503, u"down"_s));
    screen->load();
    ASSERT_TRUE(waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::failed; }));
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    // The refusal names the cause and the remedy, because an empty printout could be mistaken for
    // a register with nothing in it.
    EXPECT_EQ(bar(), u"Cannot print - the arrangements could not be loaded. Retry first."_s);
    settle();
    EXPECT_FALSE(source.printed.has_value()) << "no register of \"0 arrangements\"";
}

TEST_F(ExtendedLiabilityScreenTest, PrintsTheHeldArrangements)
{
    struct Case
    {
        QList<ExtendedLiabilityArrangement> held;
        QString subtitle;
        qsizetype rows;
    };
    // Covers zero, one and several, for the plural. In the last case two of the three lack
    // something, and the subtitle counts those arrangements, not the missing items.
    const QList<Case> cases{
        {{}, u"0 arrangements"_s, 0},
        {{screenArrangement(u"a1"_s, u"Able"_s)}, u"1 arrangement"_s, 1},
        {{screenArrangement(u"a1"_s, u"Able"_s, {u"written_statement"_s}), screenArrangement(u"a2"_s, u"Bee"_s),
          screenArrangement(u"a3"_s, u"Cee"_s, {u"identity_verification"_s})},
         u"3 arrangements · 2 with requirements NOT yet evidenced"_s,
         3},
    };
    for (const Case &c : cases) {
        source.list = c.held;
        // Cleared in each round, or the wait below would be met by the report of the round before.
        source.printed.reset();
        auto *screen = open();
        screen->printAction()->trigger();
        ASSERT_TRUE(waitUntil([&] { return source.printed.has_value() && !screen->isPrinting(); }));
        EXPECT_EQ(source.printed->title, u"Extended Liability Arrangements"_s);
        EXPECT_EQ(source.printed->subtitle, c.subtitle);
        EXPECT_TRUE(source.printed->landscape);
        EXPECT_EQ(source.printed->emptyMessage, u"No extended-liability arrangements recorded."_s);
        // One section is expected even with no arrangements; it then has no rows and the empty
        // message is there to explain the page.
        ASSERT_EQ(source.printed->sections.size(), 1);
        EXPECT_EQ(source.printed->sections.first().rows.size(), c.rows);
        EXPECT_EQ(source.printed->headers.last(), u"STILL MISSING"_s);
        // The date in the name comes from the fixed clock.
        EXPECT_EQ(source.printedFile, u"extended-liability-2026-07-01.pdf"_s);
        // The next round needs a screen that loads the next list from the start.
        delete screen;
    }
    // Not a server error, so its text was not written for the user. The bar shows a general
    // sentence instead, unlike the failed writes above.
    source.printError = std::make_exception_ptr(std::runtime_error("No printer"));
    auto *screen = open();
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty() && !screen->isPrinting(); }));
    // The printer's own text is the log's.
    EXPECT_EQ(bar(), u"Could not print the arrangements. Please try again."_s);
    // The action is usable again after the failure, so printing can be tried once more.
    EXPECT_TRUE(screen->printAction()->isEnabled());
}

} // namespace TAVRIN_UNIT
} // namespace
