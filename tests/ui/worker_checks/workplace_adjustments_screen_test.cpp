// The workplace adjustments register over a scripted server: its painted sections by status and review
// date, the ageing line, constraint lines and when "End this constraint" shows in the open request, the
// confidential box, decisions (a blank decline refused, one decision at a time), F5, the failure words, and
// the printed register.
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_screen.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_source.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/screen_host_fixture.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using wa = workplaceadjustments::Section;

// Stands in for the rota server behind the screen. A test fills the public fields, the screen
// reads them through the same coroutines it would use in the program, and each accepted write or
// print is kept as a plain value to compare. The fields are read afresh at every call, so changing
// one between two loads plays a change or a failure on the server.
class ScriptedAdjustments final : public WorkplaceAdjustmentsSource
{
public:
    QList<WorkplaceAdjustment> list;
    QHash<QString, WorkplaceAdjustment> single;
    QList<AdjustmentConstraint> constraintList;
    bool failConstraints = false;
    bool failSites = false;
    // A null pointer means the call succeeds. Once set, the same exception is rethrown with its
    // own type at each call until the test clears it, so a retry fails in the same way.
    std::exception_ptr failList;
    std::exception_ptr failWrite;
    QStringList sent;
    QList<PdfReportRequest> printed;
    QStringList printedFiles;
    // Milliseconds that each write stays pending. At zero the timer is skipped and nothing in
    // write() suspends.
    int holdWritesMs = 0;

    QCoro::Task<QList<WorkplaceAdjustment>> adjustments() override
    {
        if (failList)
            std::rethrow_exception(failList);
        // Hands over a copy, so the scripted list is still there for the next load.
        co_return QList<WorkplaceAdjustment>(list);
    }
    // An id without an entry in single yields a default-constructed adjustment, not a failure; a
    // test that reveals a request has to insert its full record first.
    QCoro::Task<WorkplaceAdjustment> adjustment(QString id) override { co_return single.value(id); }
    QCoro::Task<QList<AdjustmentConstraint>> constraints() override
    {
        if (failConstraints)
            throw std::runtime_error("constraints down");
        co_return QList<AdjustmentConstraint>(constraintList);
    }
    QCoro::Task<QList<std::pair<QString, QString>>> sites() override
    {
        if (failSites)
            throw std::runtime_error("sites down");
        co_return QList<std::pair<QString, QString>>{{u"site-1"_s, u"North House"_s}};
    }
    QCoro::Task<QList<std::pair<QString, QString>>> shiftPatterns() override { co_return {}; }
    // The one path for decisions, reviews, new constraints and endings, so holdWritesMs and
    // failWrite act on all four alike.
    QCoro::Task<void> write(QString what)
    {
        // The wait comes before both the failure check and the recording: while a write is held,
        // sent has not grown yet, and a held write can still fail.
        if (holdWritesMs > 0) {
            QTimer timer;
            timer.start(holdWritesMs);
            co_await timer;
        }
        // Thrown before the append, so a refused write leaves no entry and sent counts successes
        // only.
        if (failWrite)
            std::rethrow_exception(failWrite);
        sent << what;
    }
    QCoro::Task<void> decide(QString id, QString decision, QString reason) override
    {
        // The brackets make the edges of the reason visible: a trimmed note reads "decide a1
        // agreed [Fine by OH]", a stray space would show inside them, and an empty reason reads
        // "[]".
        co_await write(u"decide "_s + id + u' ' + decision + u" ["_s + reason + u']');
    }
    QCoro::Task<void> review(QString id, QDate next) override
    {
        co_await write(u"review "_s + id + u' ' + next.toString(Qt::ISODate));
    }
    QCoro::Task<void> createConstraint(AdjustmentConstraintDraft d) override
    {
        co_await write(u"create "_s + QString::fromStdString(d.toJson().dump()));
    }
    QCoro::Task<void> endConstraint(QString id) override { co_await write(u"end "_s + id); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Both lists grow together, so printed[i] and printedFiles[i] belong to the same report.
        printed << request;
        printedFiles << fileName;
        co_return;
    }
};

// Builds a request with the fields a card needs. The age is passed in and not worked out from
// requestedOn, which is 1 June 2026 for each request, so the two need not agree. The review date,
// target flag and confidential fields are left for the test to set.
WorkplaceAdjustment request(const QString &id, const QString &status, qint64 days = 0)
{
    WorkplaceAdjustment a;
    a.id = id;
    // Must match the employee that SetUp puts in the directory; the card's title "Ada Lovelace" is
    // found through this id.
    a.staffId = u"e1"_s;
    a.status = status;
    a.summary = u"Summary of "_s + id;
    a.requestedOn = QDate(2026, 6, 1);
    a.requestedBy = u"staff"_s;
    a.daysSinceRequested = days;
    return a;
}

// Builds a constraint of worker e1. Types without a number, such as no_night_shifts, pass nullopt
// as the value, and a missing end date means the constraint is open-ended. It is a hard block
// unless the last argument says otherwise.
AdjustmentConstraint constraint(const QString &id, const QString &adjustmentId, const QString &type,
                                std::optional<double> value, QDate from, std::optional<QDate> to = std::nullopt,
                                bool hard = true)
{
    AdjustmentConstraint::Fields f;
    f.id = id;
    f.staffId = u"e1"_s;
    f.adjustmentId = adjustmentId;
    f.constraintType = type;
    f.numericValue = value;
    f.effectiveFrom = from;
    f.effectiveTo = to;
    f.isHardBlock = hard;
    return AdjustmentConstraint(f);
}

// Installs the scripted source and a one-person directory around each test. A test fills server
// first, then calls open(), because the screen reads the source as it loads.
class WorkplaceAdjustmentsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Pins the program's clock for the whole life of the fixture. The sections, the constraints in
    // force and the dates in printed file names all depend on the day, so the expected texts hold
    // whenever the tests run.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    // Not owned: the holder has the object. Valid from SetUp until TearDown resets the holder.
    ScriptedAdjustments *server = nullptr;
    const QDate today = testsupport::fixedToday();

    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        auto made = std::make_unique<ScriptedAdjustments>();
        // Taken before the move, which leaves made empty.
        server = made.get();
        WorkplaceAdjustmentsSource::holder().install(std::move(made));
        EmployeeModel::Fields e;
        e.id = u"e1"_s;
        e.name = u"Ada Lovelace"_s;
        directory->employees = {EmployeeModel(e)};
    }
    void TearDown() override
    {
        // The base class is torn down while the source is still installed; resetting the holder
        // first would take the source away from whatever the base still has to close.
        ScreenHostFixture::TearDown();
        WorkplaceAdjustmentsSource::holder().reset();
    }

    // Shows a new screen and returns once its first load has ended. The wait uses EXPECT because
    // ASSERT only works in functions returning void, so a load that never ends is reported and the
    // test carries on.
    WorkplaceAdjustmentsScreen *open()
    {
        auto *screen = show(new WorkplaceAdjustmentsScreen(host.get()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        settle();
        return screen;
    }
    static QString labelText(QWidget *root, const QString &name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label ? label->text() : u"<none>"_s;
    }
    /// Opens a request beside the register as a click on its card does.
    static void openCard(WorkplaceAdjustmentsScreen *screen, const QString &id)
    {
        // With nothing open the id is an empty optional, which differs from every string, so the
        // first call goes through.
        if (screen->openAdjustmentId() != id)
            screen->openAdjustment(id);
        // A failed ASSERT in a helper leaves only the helper; the test itself goes on to its next
        // line.
        ASSERT_NE(screen->detailPane(), nullptr) << id.toStdString();
    }
    // Looks for the button below root only, so a caller can pass the detail pane to limit the
    // search to the open request.
    static void click(QWidget *root, const QString &name)
    {
        auto *button = root->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// Nine requests placed around the section boundaries. Two of them must appear nowhere: the
// withdrawn one and the expired one without a review date. The agreed one due today must appear
// twice.
TEST_F(WorkplaceAdjustmentsScreenTest, SectionsFollowStatusAndReviewDate)
{
    WorkplaceAdjustment dueToday = request(u"a-today"_s, u"agreed"_s);
    // The boundary case: a review falling today is already due, while the one set for tomorrow
    // below is not.
    dueToday.reviewDueOn = today;
    WorkplaceAdjustment dueTomorrow = request(u"a-tomorrow"_s, u"agreed"_s);
    dueTomorrow.reviewDueOn = today.addDays(1);
    WorkplaceAdjustment noReview = request(u"a-none"_s, u"agreed"_s);
    WorkplaceAdjustment expiredOld = request(u"a-expired"_s, u"expired"_s);
    expiredOld.reviewDueOn = today.addDays(-30);
    WorkplaceAdjustment expiredNoDate = request(u"a-expired-none"_s, u"expired"_s);
    // The request aged 2 days is given before the one aged 40, yet the older is expected first, so
    // the order on screen cannot simply be the server's. The same holds for a-expired, listed here
    // after a-today but due 30 days earlier.
    server->list = {request(u"a-new"_s, u"requested"_s, 2),
                    request(u"a-old"_s, u"under_review"_s, 40),
                    dueToday,
                    dueTomorrow,
                    noReview,
                    expiredOld,
                    expiredNoDate,
                    request(u"a-no"_s, u"declined"_s),
                    request(u"a-gone"_s, u"withdrawn"_s)};
    auto *screen = open();
    struct Case
    {
        wa section;
        QStringList ids;
        QString heading;
    };
    const Case cases[] = {
        {wa::awaiting, {u"a-old"_s, u"a-new"_s}, u"Awaiting a decision (2)"_s},
        {wa::dueForReview, {u"a-expired"_s, u"a-today"_s}, u"Due for review (2)"_s},
        {wa::agreed, {u"a-today"_s, u"a-tomorrow"_s, u"a-none"_s}, u"Agreed (3)"_s},
        {wa::declined, {u"a-no"_s}, u"Declined (1)"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(screen->sectionIds(c.section), c.ids) << c.heading.toStdString();
        EXPECT_EQ(screen->sectionHeading(c.section), c.heading);
    }
    // The painted list: each heading, then its cards (a request agreed and due shows in both sections).
    EXPECT_EQ(screen->rowNames(),
              (QStringList{u"adjustments-section-awaiting"_s, u"adjustment-a-old"_s, u"adjustment-a-new"_s,
                           u"adjustments-section-due-for-review"_s, u"adjustment-a-expired"_s, u"adjustment-a-today"_s,
                           u"adjustments-section-agreed"_s, u"adjustment-a-today"_s, u"adjustment-a-tomorrow"_s,
                           u"adjustment-a-none"_s, u"adjustments-section-declined"_s, u"adjustment-a-no"_s}));
    // Headings and cards are rows of one flat model: row 0 is the first heading and row 1 its
    // first card, here a-old.
    const QAbstractItemModel *rows = screen->registerList()->model();
    EXPECT_EQ(rows->index(0, 0).data().toString(), u"Awaiting a decision (2)"_s);
    EXPECT_EQ(rows->index(1, 0).data().toString(), u"Ada Lovelace"_s);
    EXPECT_EQ(rows->index(1, 0).data(TileRoles::trailing).toString(), u"Under review"_s);
    // The buttons follow the status: a waiting request can be agreed or declined, an expired one
    // can be reviewed or given a constraint, and a declined one offers nothing.
    EXPECT_EQ(screen->cardButtonNames(u"a-new"_s), (QStringList{u"agree-a-new"_s, u"decline-a-new"_s}));
    EXPECT_EQ(screen->cardButtonNames(u"a-expired"_s),
              (QStringList{u"add-constraint-a-expired"_s, u"review-a-expired"_s}));
    EXPECT_EQ(screen->cardButtonNames(u"a-no"_s), QStringList());

    // A section with nothing in it says so in a line of its own.
    server->list = {request(u"a-no"_s, u"declined"_s)};
    // The load has to begin inside trigger(); otherwise isLoading() would still be false and the
    // wait would end at once on the old rows.
    screen->refreshAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->rowNames().mid(0, 3),
              (QStringList{u"adjustments-section-awaiting"_s, u"adjustments-empty-awaiting"_s,
                           u"adjustments-section-due-for-review"_s}));
    // The model pointer was fetched before the reload, so this also relies on the list keeping its
    // model and refilling it.
    EXPECT_EQ(rows->index(1, 0).data().toString(), u"No requests are waiting on a decision."_s);
}

TEST_F(WorkplaceAdjustmentsScreenTest, F5ReloadsAndAClickOnACardOpensIt)
{
    server->list = {request(u"a1"_s, u"requested"_s, 3)};
    auto *screen = open();
    server->list = {request(u"a1"_s, u"requested"_s, 3), request(u"a2"_s, u"agreed"_s)};
    // A shortcut needs an active window and focus inside it, so both are set before the key is
    // sent.
    screen->activateWindow();
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_F5);
    // Waiting for isLoading() alone could succeed before the key has had its effect; the agreed
    // section holding one request proves that the new list arrived.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !screen->isLoading() && screen->sectionIds(wa::agreed).size() == 1; }));
    settle();

    // A click on the card (not on its buttons) opens it beside the list; its Hide button closes it.
    QListView *list = screen->registerList();
    const QModelIndex card = list->model()->index(1, 0);
    ASSERT_EQ(card.data(AdjustmentRoles::cardName).toString(), u"adjustment-a1"_s);
    // visualRect() answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the list. The offset of 40 and 14 pixels from the corner lands on the
    // card's body.
    const QRect rect = list->visualRect(card);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(40, 14));
    ASSERT_EQ(screen->openAdjustmentId(), std::optional<QString>(u"a1"_s));
    // The index was taken before the click, so this reads the right row only while opening a card
    // leaves the rows in place.
    EXPECT_TRUE(card.data(TileRoles::selected).toBool());
    ASSERT_NE(screen->detailPane()->findChild<QWidget *>(u"adjustment-a1"_s), nullptr);
    click(screen->detailPane(), u"close-adjustment-a1"_s);
    EXPECT_EQ(screen->detailPane(), nullptr);
    EXPECT_FALSE(screen->openAdjustmentId().has_value());
}

// Covers the wording of the age (0 days, 1 day, 45 days) and the request line with and without a
// requester or a review date.
TEST_F(WorkplaceAdjustmentsScreenTest, AgeingAndRequestLines)
{
    WorkplaceAdjustment past = request(u"p"_s, u"requested"_s, 45);
    // request() sets neither the flag nor the label, so only this request gets the words about the
    // target.
    past.pastResponseTarget = true;
    past.responseTargetLabel = u"Our target: 28 days"_s;
    WorkplaceAdjustment noBy = request(u"n"_s, u"requested"_s, 1);
    // An empty requester is worded "Not recorded", where the "staff" of the other requests becomes
    // "The worker".
    noBy.requestedBy.clear();
    server->list = {request(u"z"_s, u"requested"_s, 0), noBy, past};
    auto *screen = open();
    const struct
    {
        QString id;
        QString clock;
    } clocks[] = {{u"z"_s, u"0 days since the request"_s},
                  {u"n"_s, u"1 day since the request"_s},
                  {u"p"_s, u"45 days since the request — past the internal target"_s}};
    // The request p comes last on purpose: the pane still shows it when its target label is read
    // after the loop.
    for (const auto &c : clocks) {
        openCard(screen, c.id);
        EXPECT_EQ(labelText(screen->detailPane(), u"adjustment-clock-"_s + c.id), c.clock);
    }
    EXPECT_EQ(labelText(screen->detailPane(), u"adjustment-target-label-p"_s), u"Our target: 28 days"_s);
    // The painted card carries the same lines, the one past the target in the error tone.
    const QAbstractItemModel *rows = screen->registerList()->model();
    // Row 1 is p although it was listed last, because 45 days is the longest wait.
    const QModelIndex pastRow = rows->index(1, 0);
    ASSERT_EQ(pastRow.data(AdjustmentRoles::cardName).toString(), u"adjustment-p"_s);
    EXPECT_EQ(pastRow.data(TileRoles::accent).toString(),
              u"45 days since the request — past the internal target\nOur target: 28 days"_s);
    // One tone for each line of the accent text, in the same order: error for the age, subdued for
    // the target label.
    EXPECT_EQ(pastRow.data(TileRoles::accentTones).toStringList(), (QStringList{u"error"_s, u"subdued"_s}));
    EXPECT_EQ(workplaceadjustments::requestLine(noBy), u"Requested 01 Jun 2026 by Not recorded."_s);
    WorkplaceAdjustment leap = request(u"l"_s, u"agreed"_s);
    leap.reviewDueOn = QDate(2028, 2, 29);
    EXPECT_EQ(workplaceadjustments::requestLine(leap),
              u"Requested 01 Jun 2026 by The worker. Review due 29 Feb 2028."_s);
}

TEST_F(WorkplaceAdjustmentsScreenTest, ConstraintLinesAndWhenTheyCanEnd)
{
    struct Value
    {
        const char *type;
        double value;
        bool hard;
        const char *line;
    };
    // Numbers show at most two decimals and no trailing zeros: 8.0 gives 8, 7.5 stays and 7.333
    // gives 7.33. 0.125 is exact in binary and so a true tie; it must go up to 0.13, where
    // rounding to even would give 0.12. A constraint that is not a hard block gains "(warning
    // only)".
    const Value values[] = {
        {"max_shift_hours", 8.0, true, "Maximum shift length — 8 hours"},
        {"max_shift_hours", 7.5, true, "Maximum shift length — 7.5 hours"},
        {"max_weekly_hours", 7.333, true, "Maximum weekly hours — 7.33 hours"},
        {"max_weekly_hours", 37.5, true, "Maximum weekly hours — 37.5 hours"},
        {"max_weekly_hours", 0.125, true, "Maximum weekly hours — 0.13 hours"},
        {"max_shift_hours", 10.0, false, "Maximum shift length — 10 hours (warning only)"},
        {"break_frequency_minutes", 90.0, false, "Break frequency — 90 minutes (warning only)"},
    };
    for (const Value &v : values)
        EXPECT_EQ(workplaceadjustments::constraintLine(
                      constraint(u"c"_s, u"a"_s, QString::fromUtf8(v.type), v.value, today, std::nullopt, v.hard)),
                  QString::fromUtf8(v.line));

    WorkplaceAdjustment agreed = request(u"a1"_s, u"agreed"_s);
    server->list = {agreed};
    // Four constraints around today: running since three days ago, ended yesterday, starting
    // tomorrow, and ending today. The last is still in force, since the end date counts as a day
    // of the constraint.
    server->constraintList = {
        constraint(u"c-now"_s, u"a1"_s, u"max_weekly_hours"_s, 37.5, today.addDays(-3)),
        constraint(u"c-ended"_s, u"a1"_s, u"no_night_shifts"_s, std::nullopt, today.addDays(-9), today.addDays(-1)),
        constraint(u"c-future"_s, u"a1"_s, u"no_lone_working"_s, std::nullopt, today.addDays(1)),
        constraint(u"c-last-day"_s, u"a1"_s, u"no_lone_working"_s, std::nullopt, today.addDays(-1), today)};
    auto *screen = open();
    openCard(screen, u"a1"_s);
    for (const auto &[id, shown] : {std::pair{u"c-now"_s, true}, std::pair{u"c-ended"_s, false},
                                    std::pair{u"c-future"_s, false}, std::pair{u"c-last-day"_s, true}}) {
        // Each constraint has its line in the open request, ended and future ones included; only
        // the End button depends on the dates.
        EXPECT_NE(screen->findChild<QWidget *>(u"constraint-"_s + id), nullptr) << id.toStdString();
        EXPECT_EQ(screen->findChild<QPushButton *>(u"end-constraint-"_s + id) != nullptr, shown) << id.toStdString();
    }
    click(screen, u"end-constraint-c-now"_s);
    // The write is recorded before the register reloads, so the wait covers both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->sent.size() == 1 && !screen->isLoading(); }));
    EXPECT_EQ(server->sent, QStringList{u"end c-now"_s});
    // The request stays open over the reload.
    EXPECT_EQ(screen->openAdjustmentId(), std::optional<QString>(u"a1"_s));
}

TEST_F(WorkplaceAdjustmentsScreenTest, TheConfidentialBoxOpensForOneRequestUntilTheNextLoad)
{
    WorkplaceAdjustment a = request(u"a1"_s, u"agreed"_s);
    // The listed record only says that something confidential exists. The text itself comes from
    // single when the box is opened, so it is set on the copy below and not here.
    a.hasConfidentialDetail = true;
    WorkplaceAdjustment b = request(u"b1"_s, u"requested"_s);
    server->list = {a, b};
    WorkplaceAdjustment revealed = a;
    revealed.detail = u"Needs a seated role after surgery."_s;
    revealed.decisionReason = u"Agreed with OH"_s;
    revealed.accessToWorkReference = u"ATW-778"_s;
    // Held in pence: 123456 is shown as £1234.56, without a thousands separator.
    revealed.accessToWorkAwardPence = 123456;
    server->single.insert(u"a1"_s, revealed);
    auto *screen = open();
    openCard(screen, u"a1"_s);
    EXPECT_EQ(screen->findChild<QWidget *>(u"revealed-a1"_s), nullptr);
    click(screen, u"reveal-a1"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->findChild<QWidget *>(u"revealed-a1"_s) != nullptr; }));
    QStringList texts;
    for (QLabel *l : screen->findChild<QWidget *>(u"revealed-a1"_s)->findChildren<QLabel *>())
        texts << l->text();
    // Compared as an ordered list, so the notice that viewing is logged has to stay the first
    // line.
    EXPECT_EQ(texts, (QStringList{u"Recorded — this organisation keeps a log of who saw this."_s,
                                  u"Needs a seated role after surgery."_s, u"Decision reason: Agreed with OH"_s,
                                  u"Access to Work: ATW-778 — £1234.56"_s}));
    // With only a reference set, a missing background gets a sentence of its own, while the
    // missing decision reason and award amount are simply left out.
    WorkplaceAdjustment bare;
    bare.accessToWorkReference = u"ATW-1"_s;
    EXPECT_EQ(workplaceadjustments::confidentialLines(bare),
              (QStringList{u"Recorded — this organisation keeps a log of who saw this."_s,
                           u"No background has been recorded."_s, u"Access to Work: ATW-1"_s}));

    // Agreeing another request reloads the register, which forgets what was opened.
    screen->sendDecision(u"b1"_s, u"agreed"_s, QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->sent.size() == 1 && !screen->isLoading(); }));
    settle();
    EXPECT_EQ(screen->findChild<QWidget *>(u"revealed-a1"_s), nullptr);
    // The Reveal button being back shows that a1 is still open and only its confidential text was
    // dropped.
    EXPECT_NE(screen->findChild<QPushButton *>(u"reveal-a1"_s), nullptr);
}

// Follows one request through a refused decline, an agreement with a note and a held decline. The
// scripted list never changes, so a1 stays "requested" after being agreed and keeps its Agree and
// Decline buttons for the last part.
TEST_F(WorkplaceAdjustmentsScreenTest, DecisionsThroughTheDialogAndOneAtATime)
{
    server->list = {request(u"a1"_s, u"requested"_s, 3)};
    auto *screen = open();
    openCard(screen, u"a1"_s);

    // A decline of spaces is refused and sends nothing.
    click(screen, u"decline-a1"_s);
    QDialog *dialog = dialogNamed(u"decideAdjustmentDialog"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"decision-reason-field"_s), u"   "_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"decision-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Declining an adjustment needs a written reason."_s; }));
    EXPECT_TRUE(server->sent.isEmpty());

    // Agree with a note: trimmed and sent, then the register reloads.
    click(screen, u"agree-a1"_s);
    // Looked up again, because the earlier pointer belongs to the dialog of the declined attempt.
    dialog = dialogNamed(u"decideAdjustmentDialog"_s);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(u"decision-reason-field"_s), u"  Fine by OH  "_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"decision-confirm"_s), Qt::LeftButton);
    // Waits for the write first and for the reload further down, so the recorded text is checked
    // as soon as it exists.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->sent.size() == 1; }));
    EXPECT_EQ(server->sent.last(), u"decide a1 agreed [Fine by OH]"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    settle();

    // While one write runs, a second press sends nothing and the buttons rest.
    server->holdWritesMs = 50;
    screen->sendDecision(u"a1"_s, u"declined"_s, u"No roles free"_s);
    // No event loop runs between the call and these checks, so the busy state must be set before
    // sendDecision() returns. The 50 ms hold keeps the write pending meanwhile.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"agree-a1"_s)->isEnabled());
    EXPECT_TRUE(screen->registerList()->model()->index(1, 0).data(TileRoles::disabled).toBool());
    screen->sendDecision(u"a1"_s, u"declined"_s, u"No roles free"_s);
    // Ending a constraint is refused by the same busy state as a decision; c1 need not exist,
    // since the call must not reach the server.
    screen->endConstraint(u"c1"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isBusy() && !screen->isLoading(); }));
    // Two in all: the earlier agreement and the first decline. The repeated decline and the ending
    // added nothing.
    EXPECT_EQ(server->sent.size(), 2);
    EXPECT_EQ(server->sent.last(), u"decide a1 declined [No roles free]"_s);
}

TEST_F(WorkplaceAdjustmentsScreenTest, FailureWords)
{
    struct Case
    {
        std::exception_ptr failure;
        QString expected;
    };
    // The message is taken from detail.message, from a top-level message or from detail when that
    // is a string; a body that is not JSON is shown as it stands. An empty body, or an exception
    // that is not a RotaApiException, gives the general sentence, so "socket closed" never reaches
    // the user.
    const Case cases[] = {
        {std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"message":"Already decided"}})"_s)),
         u"Already decided"_s},
        {std::make_exception_ptr(RotaApiException(400, uR"({"message":"Top-level message"})"_s)),
         u"Top-level message"_s},
        {std::make_exception_ptr(RotaApiException(422, uR"({"detail":"Review date is in the past"})"_s)),
         u"Review date is in the past"_s},
        {std::make_exception_ptr(RotaApiException(500, u"Gateway timeout"_s)), u"Gateway timeout"_s},
        {std::make_exception_ptr(RotaApiException(500, QString())), u"Something went wrong. Please try again."_s},
        {std::make_exception_ptr(std::runtime_error("socket closed")), u"Something went wrong. Please try again."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rotaapi::userText(c.failure), c.expected) << c.expected.toStdString();

    server->list = {request(u"a1"_s, u"requested"_s)};
    server->failWrite = cases[0].failure;
    auto *screen = open();
    screen->sendReview(u"a1"_s, QDate(2027, 7, 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Already decided"_s; }));
    // A failed write must clear the busy state too, or the screen would refuse every later action.
    EXPECT_FALSE(screen->isBusy());

    server->failList = cases[2].failure;
    screen->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    // A failed load is told in the screen's own error text, whereas the failed write above went to
    // the message bar.
    EXPECT_EQ(screen->errorText(), u"Review date is in the past"_s);
    EXPECT_EQ(screen->sectionIds(wa::awaiting), QStringList{u"a1"_s}); // the previous list stays
}

TEST_F(WorkplaceAdjustmentsScreenTest, PrintingIsRefusedAfterAFailedLoad)
{
    // The first load succeeds, so the screen still holds a1 when printing is asked for; the
    // refusal comes from the failed reload and not from an empty list.
    server->list = {request(u"a1"_s, u"agreed"_s)};
    auto *screen = open();
    server->failList = std::make_exception_ptr(RotaApiException(503, uR"({"detail":"down"})"_s));
    screen->load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    screen->printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Cannot print - the adjustments could not be loaded. Retry first."_s);
    // Gives a report that was wrongly started time to arrive before the list is checked for being
    // empty.
    settle();
    EXPECT_TRUE(server->printed.isEmpty()) << "no register of \"0 requests\"";
}

TEST_F(WorkplaceAdjustmentsScreenTest, PrintingTheRegisterAndItsConstraints)
{
    WorkplaceAdjustment a1 = request(u"a1"_s, u"agreed"_s);
    // Set on the listed record itself, so the check below proves that printing leaves the field
    // out even when the screen has it.
    a1.detail = u"health text"_s;
    server->list = {a1, request(u"a2"_s, u"requested"_s), request(u"a3"_s, u"declined"_s)};
    server->constraintList = {
        constraint(u"c1"_s, u"a1"_s, u"max_weekly_hours"_s, 37.5, today.addDays(-3)),
        constraint(u"c2"_s, u"a1"_s, u"no_night_shifts"_s, std::nullopt, today.addDays(-9), today.addDays(-1))};
    auto *screen = open();
    EXPECT_TRUE(screen->printAction()->isEnabled());
    screen->printAction()->trigger();
    // One press prints two reports, the register first and then the constraints, so the wait is
    // for both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->printed.size() == 2 && !screen->isPrinting(); }));
    EXPECT_EQ(server->printed[0].title, u"Reasonable Adjustments"_s);
    // The subtitle counts all three requests whatever their status, and both constraints, although
    // c2 ended yesterday.
    EXPECT_EQ(server->printed[0].subtitle,
              u"3 requests · 2 rota constraints · Summary only — no health information is included"_s);
    EXPECT_TRUE(server->printed[0].landscape);
    EXPECT_EQ(server->printedFiles[0], u"reasonable-adjustments-2026-07-01.pdf"_s);
    EXPECT_FALSE(server->printed[0].sections.value(0).rows.value(0).join(u'|').contains(u"health text"_s));
    EXPECT_EQ(server->printed[1].title, u"Adjustment Constraints"_s);
    // Only the constraint in force today counts as applied.
    EXPECT_EQ(server->printed[1].subtitle, u"1 constraint currently applied to the rota"_s);
    // The ended constraint is still listed as a row; only the count in the subtitle leaves it out.
    EXPECT_EQ(server->printed[1].sections.value(0).rows.size(), 2);
    EXPECT_EQ(server->printedFiles[1], u"adjustment-constraints-2026-07-01.pdf"_s);

    // The singular case: a count of 1 must read "1 rota constraint".
    const QList<WorkplaceAdjustment> three{request(u"x"_s, u"requested"_s), request(u"y"_s, u"agreed"_s),
                                           request(u"z"_s, u"declined"_s)};
    EXPECT_EQ(workplaceadjustments::printSubtitle(three, 1),
              u"3 requests · 1 rota constraint · Summary only — no health information is included"_s);
}

TEST_F(WorkplaceAdjustmentsScreenTest, ListsThatCouldNotBeReadAreSaidSo)
{
    server->list = {request(u"a1"_s, u"agreed"_s)};
    server->failConstraints = true;
    server->failSites = true;
    auto *screen = open();
    // One line for each list that failed, constraints before sites. The register itself still
    // loads, so these are caveats and not a load error.
    EXPECT_EQ(screen->caveatText(), u"The rota constraints could not be loaded.\nThe sites could not be loaded."_s);
    EXPECT_EQ(labelText(screen, u"adjustments-caveat"_s), screen->caveatText());
    screen->printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server->printed.isEmpty() && !screen->isPrinting(); }));
    // Lets a second report arrive if one was started, so the count of 1 shows that no constraints
    // report is printed when the constraints could not be read.
    settle();
    ASSERT_EQ(server->printed.size(), 1);
    // Says "not loaded" where a count would stand, since "0 rota constraints" would claim that
    // there are none.
    EXPECT_EQ(server->printed[0].subtitle,
              u"1 request · rota constraints not loaded · Summary only — no health information is included"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
