// The employee driving licence card and its record dialog, driven offscreen with typed input and clicks
// over a scripted server: the tiles of requests and checks, asking for a code, cancelling, recording from
// a usable code and without one, withdrawing, failures of every call, and answers after the card closed.
#include "app/models/worker_checks/driving_licence_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/worker_checks/driving_licence_source.h"
#include "app/ui/widgets/worker_checks/employee_driving_licence_card.h"
#include "app/ui/widgets/worker_checks/record_licence_check_dialog.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Drives a real licence card against an in-memory server double. The fixture puts a
// ScriptedLicences into the static source holder before a card exists and keeps a plain pointer to
// it, so a test can seed lists, set failures and read the call log. Successful writes edit the
// double's own lists, so the card shows a result only by loading again, and tests wait until it
// has settled before they look. The dialog tests at the end need no server: they read the form's
// draft and the input built from it.
const QDate kToday(2026, 3, 10);

class ScriptedLicences final : public DrivingLicenceSource
{
public:
    // Seed this before the card opens. The writes below edit it in place, so the next load sees
    // their effect. Newest comes first.
    QList<DrivingLicenceCheck> checks;
    QList<DrivingLicenceCodeRequest> requests;
    // When false, staffIdOf throws, so a card has no staff id to ask with and the call log stays
    // empty.
    bool known = true;
    // Null means the call succeeds. failWrites is shared by recording, withdrawing, asking and
    // cancelling.
    std::exception_ptr failChecks, failRequests, failWrites;
    std::shared_ptr<QTimer> hold; ///< when set, the checks answer waits for it

    // Calls in the order they arrived, with their arguments, for example "checks s-emp-1". A call
    // is logged before it can wait or fail, so held and refused calls appear too.
    QStringList calls;
    // Full inputs of recordCheck, because its log entry names only the staff id.
    QList<DrivingLicenceCheckInput> recorded;

    // Turns "emp-1" into "s-emp-1", which lets a test tell whether the card sent the server's id
    // or its own. It is an ordinary function, so its exception reaches the caller directly and not
    // through a task.
    QString staffIdOf(const QString &employeeId) const override
    {
        if (!known)
            throw RotaApiStateError(u"No server staff id is known for employee "_s + employeeId);
        return u"s-"_s + employeeId;
    }
    QCoro::Task<QList<DrivingLicenceCheck>> checksOf(QString staffId) override
    {
        calls << u"checks "_s + staffId;
        if (hold) {
            // The copy lives in the coroutine frame and keeps the timer alive across the wait,
            // even if a test puts another one in `hold` meanwhile.
            std::shared_ptr<QTimer> gate = hold;
            co_await qCoro(gate.get(), &QTimer::timeout);
        }
        // Looked at after the wait, so a failure set while the answer is held still takes effect.
        if (failChecks)
            std::rethrow_exception(failChecks);
        // Hands out a copy; the member list stays as it is for the next load and for later writes.
        co_return QList<DrivingLicenceCheck>(checks);
    }
    // Has no gate: with `hold` set, the requests answer still comes at once and the checks answer
    // is the late one.
    QCoro::Task<QList<DrivingLicenceCodeRequest>> requestsOf(QString staffId) override
    {
        calls << u"requests "_s + staffId;
        if (failRequests)
            std::rethrow_exception(failRequests);
        co_return QList<DrivingLicenceCodeRequest>(requests);
    }
    QCoro::Task<DrivingLicenceCheck> recordCheck(DrivingLicenceCheckInput check) override
    {
        calls << u"record "_s + check.staffId;
        recorded << check;
        // Thrown before either list is touched, as a refused write would behave: the input is in
        // `recorded`, but the next load shows the old data.
        if (failWrites)
            std::rethrow_exception(failWrites);
        // Numbered from the list size: "l1" for an empty list, "l2" after one check. Seeds should
        // therefore run l1, l2 and so on, or the new id could repeat one.
        DrivingLicenceCheck made = licenceCheck(u"l"_s + QString::number(checks.size() + 1));
        // Type, outcome and day are carried over; the other fields keep the builder's values.
        // Code, points and notes must be checked through `recorded`, not through the listed check.
        made.checkType = check.checkType;
        made.outcome = check.outcome;
        made.checkedOn = check.checkedOn;
        // Put in front to keep the newest-first order that the seeded lists use too.
        checks.prepend(made);
        // A check made without a request leaves all requests alone. Otherwise the link set here is
        // what takes the request off the card's open list at the next load.
        if (check.requestId)
            for (DrivingLicenceCodeRequest &r : requests)
                if (r.id == *check.requestId)
                    r.fulfilledByCheckId = made.id;
        co_return made;
    }
    // Marks the check and leaves it in the list, so the row is still there after the reload. An id
    // that matches nothing changes nothing and gives the same answer.
    QCoro::Task<DrivingLicenceCheck> withdrawCheck(QString checkId, QString reason) override
    {
        calls << u"withdraw "_s + checkId + u": "_s + reason;
        if (failWrites)
            std::rethrow_exception(failWrites);
        for (DrivingLicenceCheck &c : checks)
            if (c.id == checkId) {
                c.withdrawnAt = QDateTime(kToday, QTime(9, 0));
                c.withdrawnReason = reason;
            }
        // The answer is empty on purpose of the lists: the withdrawal becomes visible through the
        // next checksOf, not through this value.
        co_return DrivingLicenceCheck{};
    }
    QCoro::Task<DrivingLicenceCodeRequest> askForCode(QString staffId, QString note) override
    {
        // A note gives "ask s-emp-1: For the minibus"; without one the entry ends after the colon
        // and blank.
        calls << u"ask "_s + staffId + u": "_s + note;
        if (failWrites)
            std::rethrow_exception(failWrites);
        DrivingLicenceCodeRequest r;
        // Cancelled requests stay in the list and still count, so a new id does not repeat an
        // earlier one made here.
        r.id = u"q"_s + QString::number(requests.size() + 1);
        r.staffId = staffId;
        r.requestedAt = QDateTime(kToday, QTime(9, 30));
        r.status = u"requested"_s;
        // No note leaves the field at its default, so a request without a note can be told from
        // one with a text.
        if (!note.isEmpty())
            r.note = note;
        // This is what puts the "Not sent" line on the tile after asking.
        r.notificationSent = false;
        requests << r;
        co_return r;
    }
    // Changes the status and keeps the entry, so a tile that disappears after a cancel was
    // filtered out by the card, not dropped by the server.
    QCoro::Task<DrivingLicenceCodeRequest> cancelRequest(QString requestId) override
    {
        calls << u"cancel "_s + requestId;
        if (failWrites)
            std::rethrow_exception(failWrites);
        for (DrivingLicenceCodeRequest &r : requests)
            if (r.id == requestId)
                r.status = u"cancelled"_s;
        co_return DrivingLicenceCodeRequest{};
    }

    // A verified photocard check of 5 January 2026, neither withdrawn nor replaced. Static, so
    // tests can build seeds without an instance; recordCheck starts from it as well.
    static DrivingLicenceCheck licenceCheck(const QString &id)
    {
        DrivingLicenceCheck c;
        c.id = id;
        // Must match what staffIdOf makes of "emp-1", the employee each card here is opened for.
        c.staffId = u"s-emp-1"_s;
        c.checkType = u"manual_photocard"_s;
        c.checkedOn = QDate(2026, 1, 5);
        c.outcome = u"verified"_s;
        c.createdAt = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
        return c;
    }
};

// Builds an open request. No code means the driver has not answered yet; `expired` has three
// states: lapsed, usable, or unset when the server did not say.
DrivingLicenceCodeRequest codeRequest(const QString &id, std::optional<QString> code, std::optional<bool> expired)
{
    DrivingLicenceCodeRequest r;
    r.id = id;
    r.staffId = u"s-emp-1"_s;
    r.requestedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    r.status = u"requested"_s;
    r.providedCode = std::move(code);
    r.codeExpired = expired;
    // The code's dates exist only together with a code. They run from 3 to 24 March, so kToday
    // lies inside them and a lapsed tile can come only from the `expired` flag.
    if (r.providedCode) {
        r.codeGeneratedOn = QDate(2026, 3, 3);
        r.codeExpiresOn = QDate(2026, 3, 24);
    }
    return r;
}

// Display texts from top to bottom, so one comparison covers both the wording and the order of the
// tiles.
QStringList titles(QListView *view)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, 0).data().toString();
    return out;
}

class DrivingLicenceCardTest : public ::testing::Test
{
protected:
    // Borrowed from the source holder, valid from SetUp until TearDown resets the holder.
    ScriptedLicences *server = nullptr;

    void SetUp() override
    {
        auto made = std::make_unique<ScriptedLicences>();
        // Taken before the move, which leaves `made` empty.
        server = made.get();
        // Has to happen before a card is built: its constructor is given no source.
        DrivingLicenceSource::holder().install(std::move(made));
    }
    void TearDown() override
    {
        // A failed assertion can leave a dialog open, and it would then be found by name in the
        // next test.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top))
                top->deleteLater();
        // deleteLater needs an event loop to act, and none runs after the test body, so the
        // deletions are carried out here, before the source goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DrivingLicenceSource::holder().reset();
    }

    // Gives back a card whose first load has ended, well or badly. Seeds and failures meant for
    // that load must be set before the call.
    std::unique_ptr<EmployeeDrivingLicenceCard> open()
    {
        auto card = std::make_unique<EmployeeDrivingLicenceCard>(u"emp-1"_s, u"Sam Patel"_s, kToday);
        card->resize(640, 900);
        // isVisible() is true for a child only while its window is shown, and several tests ask
        // for it.
        card->show();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !card->isLoading(); }));
        return card;
    }
    // Both are needed: an action keeps the card busy through its reload, while a plain reload()
    // shows as loading.
    static bool settled(EmployeeDrivingLicenceCard &card) { return !card.isBusy() && !card.isLoading(); }
    static QLabel *label(QWidget *root, const QString &name) { return root->findChild<QLabel *>(name); }
    static QPushButton *button(QWidget *root, const QString &name) { return root->findChild<QPushButton *>(name); }
    // Waits for a visible dialog with this object name and gives null if none turns up, so callers
    // assert on the result. The visibility test passes over a closed dialog of the same name that
    // is still waiting for deletion.
    static QDialog *dialog(const QString &name)
    {
        QDialog *found = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(top); d && d->objectName() == name && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // Tile buttons are painted, not widgets, so the delegate's signal is sent directly. `which`
    // counts the buttons of that row: 0 is "Record check" on a tile with a usable code but
    // "Withdraw this request" on the other request tiles.
    static void clickTileButton(EmployeeDrivingLicenceCard &card, QListView *view, int row, int which)
    {
        Q_EMIT card.delegateOf(view)->buttonClicked(view->model()->index(row, 0), which);
    }
};

TEST_F(DrivingLicenceCardTest, ANewDriverShowsBothEmptySections)
{
    auto card = open();
    // Two reads make up one load, checks first, both with the server's staff id.
    EXPECT_EQ(server->calls, (QStringList{u"checks s-emp-1"_s, u"requests s-emp-1"_s}));
    EXPECT_TRUE(label(card.get(), u"licence-no-requests"_s)->isVisible());
    EXPECT_EQ(label(card.get(), u"licence-no-requests"_s)->text(), u"No outstanding requests."_s);
    EXPECT_TRUE(label(card.get(), u"licence-no-checks"_s)->isVisible());
    EXPECT_EQ(label(card.get(), u"licence-no-checks"_s)->text(),
              u"No checks recorded. A licence expiry date on its own is not evidence that anybody verified it."_s);
    // The empty list gives its place to the label instead of showing a blank area.
    EXPECT_FALSE(card->requestsView()->isVisible());
    EXPECT_EQ(card->errorText(), QString());
}

TEST_F(DrivingLicenceCardTest, OnlyOpenRequestsShowAndOnlyAUsableCodeOffersARecord)
{
    DrivingLicenceCodeRequest cancelled = codeRequest(u"q0"_s, std::nullopt, std::nullopt);
    cancelled.status = u"cancelled"_s;
    // Its code is still usable, so the link to a check is the one thing that can keep this request
    // off the list.
    DrivingLicenceCodeRequest served = codeRequest(u"q9"_s, u"ZZ11YY22"_s, false);
    served.fulfilledByCheckId = u"l1"_s;
    // Six requests, of which the cancelled and the fulfilled one are dropped. The four others keep
    // the server's order.
    server->requests = {
        codeRequest(u"q1"_s, std::nullopt, std::nullopt), cancelled,
        codeRequest(u"q2"_s, u"AB12CD34"_s, true),        served,
        codeRequest(u"q3"_s, u"EF56GH78"_s, false),       codeRequest(u"q4"_s, u"IJ90KL12"_s, std::nullopt)};
    auto card = open();
    QListView *view = card->requestsView();
    // A lapsed code is masked down to its last three characters, AB12CD34 becoming *****D34, while
    // usable codes are shown in full for copying into the check.
    EXPECT_EQ(
        titles(view),
        (QStringList{u"Asked 2 Mar 2026 — waiting for a code"_s, u"Code *****D34 has lapsed — ask again"_s,
                     u"Code EF56GH78 — usable until 24 Mar 2026"_s, u"Code IJ90KL12 — usable until 24 Mar 2026"_s}));
    // The tips stand for the painted buttons: one text for each button, in the order that
    // clickTileButton counts.
    const auto tips = [view](int row) {
        return view->model()->index(row, 0).data(TileRoles::buttonTips).toStringList();
    };
    EXPECT_EQ(tips(0), QStringList{u"Withdraw this request"_s});
    EXPECT_EQ(tips(1), QStringList{u"Withdraw this request"_s});
    EXPECT_EQ(tips(2), (QStringList{u"Record check"_s, u"Withdraw this request"_s}));
    // q4 reads as usable in its title, but with the expiry flag unset it offers no record. The
    // button needs an explicit "not expired".
    EXPECT_EQ(tips(3), QStringList{u"Withdraw this request"_s});
    EXPECT_EQ(view->model()->index(1, 0).data(TileRoles::titleTone).toString(), u"error"_s);
    EXPECT_EQ(view->model()->index(2, 0).data(TileRoles::titleTone).toString(), u"primary"_s);
    EXPECT_EQ(view->model()->index(0, 0).data(TileRoles::titleTone).toString(), u"subdued"_s);

    // Cancelling goes at once, without a question, and the reload drops the tile.
    clickTileButton(*card, view, 0, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->calls.contains(u"cancel q1"_s) && settled(*card); }));
    // Four tiles less one. The double still holds q1 as cancelled, so this shows the card's filter
    // at work.
    EXPECT_EQ(view->model()->rowCount(), 3);
}

TEST_F(DrivingLicenceCardTest, AskingSendsTheTrimmedNoteAndTheTileSaysItWasNotSent)
{
    auto card = open();
    // Cancel sends nothing.
    QTest::mouseClick(button(card.get(), u"licence-ask-code"_s), Qt::LeftButton);
    QDialog *ask = dialog(u"licenceAskDialog"_s);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), u"Ask for a check code"_s);
    // All label texts are gathered, so the check does not depend on which label carries the
    // sentence.
    QStringList texts;
    for (QLabel *l : ask->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(
        texts.contains(u"Sam Patel will be asked in Ostrail to generate a DVLA check code and send it to you."_s));
    ask->reject();
    // Lets whatever waits for the dialog's end run first; otherwise a wrongly sent request might
    // not be in the log yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(server->calls.join(u' ').contains(u"ask"_s));

    QTest::mouseClick(button(card.get(), u"licence-ask-code"_s), Qt::LeftButton);
    ask = dialog(u"licenceAskDialog"_s);
    ASSERT_NE(ask, nullptr);
    // Blanks at both ends are typed on purpose; the log entry awaited below has none.
    QTest::keyClicks(ask->findChild<QPlainTextEdit *>(u"licence-ask-note"_s), u"  For the minibus  "_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-ask-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->calls.contains(u"ask s-emp-1: For the minibus"_s); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*card); }));
    ASSERT_EQ(card->requestsView()->model()->rowCount(), 1);
    // The note comes first and the delivery state on its own line below it.
    EXPECT_EQ(card->requestsView()->model()->index(0, 0).data(TileRoles::subtitle).toString(),
              u"For the minibus\nNot sent: no staff app is connected to this server."_s);
}

TEST_F(DrivingLicenceCardTest, RecordingFromAUsableCodeCarriesTheCodeItsDayAndTheRequest)
{
    server->requests = {codeRequest(u"q3"_s, u"EF56GH78"_s, false)};
    auto card = open();
    // q3 has a code marked as not expired, so button 0 of its tile is "Record check".
    clickTileButton(*card, card->requestsView(), 0, 0);
    // The cast gives null both for no dialog and for one of another class, so the assertion
    // catches either.
    auto *form = qobject_cast<RecordLicenceCheckDialog *>(dialog(u"recordLicenceCheckDialog"_s));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QComboBox *>(u"licenceCheckType"_s)->currentText(), u"DVLA check code (online)"_s);
    EXPECT_EQ(form->findChild<QLineEdit *>(u"licenceCheckCode"_s)->text(), u"EF56GH78"_s);
    QTest::keyClicks(form->findChild<QLineEdit *>(u"licencePoints"_s), u" 3 "_s);
    QTest::mouseClick(form->findChild<QPushButton *>(u"licenceRecordSubmit"_s), Qt::LeftButton);
    // `recorded` fills while the write is still running; waiting for the card as well makes sure
    // its reload is done.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server->recorded.isEmpty() && settled(*card); }));
    const DrivingLicenceCheckInput &sent = server->recorded.first();
    EXPECT_EQ(sent.staffId, u"s-emp-1"_s);
    EXPECT_EQ(sent.checkType, u"online_check_code"_s);
    EXPECT_EQ(sent.checkedOn, kToday);
    // Nobody picked an outcome or a day in this test: both are the form's starting values.
    EXPECT_EQ(sent.outcome, u"verified"_s);
    EXPECT_EQ(sent.checkCode, u"EF56GH78"_s);
    // Comes from the request's generation day, 3 March, although the test typed no date.
    EXPECT_EQ(sent.checkCodeGeneratedOn, QDate(2026, 3, 3));
    EXPECT_EQ(sent.penaltyPoints, u"3"_s);
    EXPECT_EQ(sent.requestId, u"q3"_s);
    // The fulfilled request is gone; the check is listed.
    EXPECT_TRUE(label(card.get(), u"licence-no-requests"_s)->isVisible());
    EXPECT_EQ(titles(card->checksView()), QStringList{u"Verified — 10 Mar 2026"_s});
}

TEST_F(DrivingLicenceCardTest, WithdrawingNeedsAReasonAndLeavesTheRowWithdrawn)
{
    // Newest first, with l2 naming l1 as the check it replaces. That link alone makes the second
    // row a past one.
    server->checks = {ScriptedLicences::licenceCheck(u"l2"_s), ScriptedLicences::licenceCheck(u"l1"_s)};
    server->checks[0].supersedesId = u"l1"_s;
    auto card = open();
    QListView *view = card->checksView();
    EXPECT_FALSE(view->model()->index(0, 0).data(TileRoles::shaded).toBool());
    EXPECT_TRUE(view->model()->index(1, 0).data(TileRoles::shaded).toBool());
    EXPECT_EQ(view->model()->index(1, 0).data(TileRoles::accent).toString(), u"Replaced by a later check"_s);

    clickTileButton(*card, view, 0, 0);
    QDialog *ask = dialog(u"licenceWithdrawDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::keyClicks(ask->findChild<QLineEdit *>(u"licence-withdraw-reason"_s), u"   "_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-withdraw-confirm"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(server->calls.join(u' ').contains(u"withdraw"_s)); // a blank reason sends nothing

    clickTileButton(*card, view, 0, 0);
    ask = dialog(u"licenceWithdrawDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::keyClicks(ask->findChild<QLineEdit *>(u"licence-withdraw-reason"_s), u" Wrong driver "_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-withdraw-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->calls.contains(u"withdraw l2: Wrong driver"_s); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*card); }));
    // Fetched after the reload, since a model index must not be kept across changes of the model.
    const QModelIndex withdrawn = view->model()->index(0, 0);
    EXPECT_TRUE(withdrawn.data(TileRoles::titleStrike).toBool());
    EXPECT_TRUE(withdrawn.data(TileRoles::shaded).toBool());
    EXPECT_EQ(withdrawn.data(TileRoles::accent).toString(), u"Withdrawn: Wrong driver"_s);
    // No buttons are left on a withdrawn row, so the same check cannot be withdrawn twice from the
    // card.
    EXPECT_TRUE(withdrawn.data(TileRoles::buttons).toStringList().isEmpty());
    // The older check stays replaced: withdrawing a later check does not bring it back.
    EXPECT_EQ(view->model()->index(1, 0).data(TileRoles::accent).toString(), u"Replaced by a later check"_s);
}

TEST_F(DrivingLicenceCardTest, EveryFailingCallShowsItsOwnTextAndKeepsTheLists)
{
    // One entry in each list, so "the lists are kept" can be measured as a size of 1 after every
    // failure.
    server->checks = {ScriptedLicences::licenceCheck(u"l1"_s)};
    server->requests = {codeRequest(u"q1"_s, std::nullopt, std::nullopt)};
    auto card = open();
    // A refusal by the server carries a text meant for the user, and the card is expected to show
    // it word for word.
    const auto refused =
        std::make_exception_ptr(RotaApiException(409, u"That check code request is no longer open."_s));
    const QString refusedText = u"That check code request is no longer open."_s;

    // `fail` arms one failure and `act` triggers the call it belongs to. Both capture the fixture
    // and the card by reference and run inside this test.
    struct Case
    {
        const char *what;
        std::function<void()> fail;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"checks list", [&] { server->failChecks = refused; }, [&] { card->reload(); }},
        {"requests list", [&] { server->failRequests = refused; }, [&] { card->reload(); }},
        {"cancel", [&] { server->failWrites = refused; }, [&] { clickTileButton(*card, card->requestsView(), 0, 0); }},
        {"withdraw", [&] { server->failWrites = refused; },
         [&] {
             clickTileButton(*card, card->checksView(), 0, 0);
             QDialog *ask = dialog(u"licenceWithdrawDialog"_s);
             // A fatal assertion leaves only this lambda. The loop then goes on to its wait, where
             // the case fails for want of an error text.
             ASSERT_NE(ask, nullptr);
             QTest::keyClicks(ask->findChild<QLineEdit *>(u"licence-withdraw-reason"_s), u"Duplicate"_s);
             QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-withdraw-confirm"_s), Qt::LeftButton);
         }},
        {"record", [&] { server->failWrites = refused; },
         [&] {
             QTest::mouseClick(button(card.get(), u"licence-record-check"_s), Qt::LeftButton);
             QDialog *form = dialog(u"recordLicenceCheckDialog"_s);
             ASSERT_NE(form, nullptr);
             // The form is sent untouched: its starting values are enough to record a check.
             QTest::mouseClick(form->findChild<QPushButton *>(u"licenceRecordSubmit"_s), Qt::LeftButton);
         }},
        {"ask", [&] { server->failWrites = refused; },
         [&] {
             QTest::mouseClick(button(card.get(), u"licence-ask-code"_s), Qt::LeftButton);
             QDialog *ask = dialog(u"licenceAskDialog"_s);
             ASSERT_NE(ask, nullptr);
             QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-ask-confirm"_s), Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.fail();
        c.act();
        // Waits for the text as well as for rest, because the card may still be at rest just after
        // the action.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !card->errorText().isEmpty() && settled(*card); }));
        EXPECT_EQ(card->errorText(), refusedText);
        // The card's own data and the view models are checked separately, as either could be
        // emptied by a careless error path.
        EXPECT_EQ(card->checks().size(), 1);
        EXPECT_EQ(card->requests().size(), 1);
        EXPECT_EQ(card->checksView()->model()->rowCount(), 1);
        EXPECT_EQ(card->requestsView()->model()->rowCount(), 1);
        // All three are cleared so that the reload succeeds and the next case starts with one
        // failure armed.
        server->failChecks = server->failRequests = server->failWrites = nullptr;
        // The next load clears the error.
        card->reload();
        ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*card); }));
        EXPECT_EQ(card->errorText(), QString());
    }
}

TEST_F(DrivingLicenceCardTest, AWorkerUnknownToTheBridgeShowsItsStateError)
{
    server->known = false;
    auto card = open();
    // Unlike a server refusal, the state error's own wording, which names an employee id, is
    // replaced by a general sentence.
    EXPECT_EQ(card->errorText(), u"Something went wrong. Please try again."_s);
    EXPECT_TRUE(server->calls.isEmpty());
    // The error does not hide the sections: both still say that they are empty.
    EXPECT_TRUE(label(card.get(), u"licence-no-requests"_s)->isVisible());
    EXPECT_TRUE(label(card.get(), u"licence-no-checks"_s)->isVisible());
}

TEST_F(DrivingLicenceCardTest, ButtonsRestWhileAnActionRuns)
{
    server->checks = {ScriptedLicences::licenceCheck(u"l1"_s)};
    auto card = open();
    // Set after the first load, so that one was not held; the reload after the withdrawal is the
    // one that waits.
    server->hold = std::make_shared<QTimer>();
    server->hold->setSingleShot(true);
    clickTileButton(*card, card->checksView(), 0, 0);
    QDialog *ask = dialog(u"licenceWithdrawDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::keyClicks(ask->findChild<QLineEdit *>(u"licence-withdraw-reason"_s), u"Duplicate"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"licence-withdraw-confirm"_s), Qt::LeftButton);
    // The withdrawal went; its reload now waits on the held checks answer.
    ASSERT_TRUE(testsupport::waitUntil([&] { return card->isLoading(); }));
    // The action counts as running until its reload has ended, not just until the write is
    // answered.
    EXPECT_TRUE(card->isBusy());
    EXPECT_FALSE(button(card.get(), u"licence-ask-code"_s)->isEnabled());
    EXPECT_FALSE(button(card.get(), u"licence-record-check"_s)->isEnabled());
    // Painted buttons have no enabled state of their own, so the row's role carries it.
    EXPECT_TRUE(card->checksView()->model()->index(0, 0).data(TileRoles::disabled).toBool());
    // Fires at the next turn of the event loop and so lets the held checks answer go.
    server->hold->start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(*card); }));
    EXPECT_TRUE(button(card.get(), u"licence-record-check"_s)->isEnabled());
    EXPECT_FALSE(card->checksView()->model()->index(0, 0).data(TileRoles::disabled).toBool());
}

TEST_F(DrivingLicenceCardTest, AnAnswerAfterTheCardClosedChangesNothing)
{
    // Set before the card exists, so its very first load hangs. open() cannot be used here because
    // it waits for that load to end.
    server->hold = std::make_shared<QTimer>();
    server->hold->setSingleShot(true);
    auto card = std::make_unique<EmployeeDrivingLicenceCard>(u"emp-1"_s, u"Sam Patel"_s, kToday);
    card->show();
    ASSERT_TRUE(card->isLoading());
    // Destroys the card while checksOf is still suspended.
    card.reset();
    bool released = false;
    // A second listener on the same timer tells the test that the held answer has been let go.
    QObject::connect(server->hold.get(), &QTimer::timeout, [&released] { released = true; });
    server->hold->start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return released; }));
    QCoreApplication::processEvents();
    // No call follows the late answer. Getting here without a crash is half of the test: resumed
    // code must not touch the destroyed card.
    EXPECT_EQ(server->calls, (QStringList{u"checks s-emp-1"_s, u"requests s-emp-1"_s}));
}

// --- the record dialog -------------------------------------------------------------------------------

TEST(RecordLicenceCheckDialogTest, WithoutARequestItStartsAtThePhotocardWithNoCode)
{
    RecordLicenceCheckDialog dialog(u"Sam Patel"_s, kToday);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"Record a licence check"_s);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"licenceRecordFor"_s)->text(), u"For Sam Patel."_s);
    EXPECT_EQ(dialog.findChild<QComboBox *>(u"licenceCheckType"_s)->currentText(), u"Photocard seen in person"_s);
    // The field exists but is hidden, because a photocard check has no code.
    EXPECT_FALSE(dialog.findChild<QLineEdit *>(u"licenceCheckCode"_s)->isVisible());
    EXPECT_EQ(dialog.findChild<DateChoiceButton *>(u"licenceCheckedOn"_s)->text(), u"10 Mar 2026"_s);
    EXPECT_EQ(dialog.findChild<DateChoiceButton *>(u"licenceValidUntil"_s)->text(), u"Not recorded"_s);
    QStringList types, outcomes;
    // itemText gives an empty string past the end, so a missing entry fails the comparison below.
    // Order counts too.
    for (int i = 0; i < 3; ++i)
        types << dialog.findChild<QComboBox *>(u"licenceCheckType"_s)->itemText(i);
    for (int i = 0; i < 4; ++i)
        outcomes << dialog.findChild<QComboBox *>(u"licenceOutcome"_s)->itemText(i);
    EXPECT_EQ(types, (QStringList{u"DVLA check code (online)"_s, u"Photocard seen in person"_s,
                                  u"Third-party checking service"_s}));
    EXPECT_EQ(outcomes, (QStringList{u"Verified"_s, u"Could not verify"_s, u"Restricted or endorsed"_s,
                                     u"Revoked or disqualified"_s}));

    // "Record" with nothing changed: a verified photocard check dated today, and nothing optional.
    const LicenceCheckDraft draft = dialog.draft();
    // Fields not named here keep their defaults, so equality also proves that no optional field
    // was filled in.
    EXPECT_EQ(draft,
              (LicenceCheckDraft{.checkType = u"manual_photocard"_s, .checkedOn = kToday, .outcome = u"verified"_s}));
    const DrivingLicenceCheckInput input = licenceCheckInput(draft, u"s1"_s, std::nullopt);
    EXPECT_FALSE(input.checkCodeGeneratedOn);
    EXPECT_FALSE(input.requestId);
}

TEST(RecordLicenceCheckDialogTest, TheCodeIsKeptInTheFormButSentOnlyWithAnOnlineCheck)
{
    // Being given a code is what makes the form start at the online check.
    RecordLicenceCheckDialog dialog(u"Sam Patel"_s, kToday, u"EF56GH78"_s, QDate(2026, 3, 3));
    dialog.show();
    auto *type = dialog.findChild<QComboBox *>(u"licenceCheckType"_s);
    auto *code = dialog.findChild<QLineEdit *>(u"licenceCheckCode"_s);
    EXPECT_EQ(type->currentText(), u"DVLA check code (online)"_s);
    EXPECT_TRUE(code->isVisible());
    QTest::keyClicks(dialog.findChild<QLineEdit *>(u"licenceCategories"_s), u"   "_s);
    QTest::keyClicks(dialog.findChild<QPlainTextEdit *>(u"licenceNotes"_s), u"  Seen at the depot "_s);

    // The draft is what the form holds; licenceCheckInput makes of it what is sent, adding the
    // staff id and the request.
    const DrivingLicenceCheckInput online = licenceCheckInput(dialog.draft(), u"s1"_s, u"q3"_s);
    EXPECT_EQ(online.checkCode, u"EF56GH78"_s);
    EXPECT_EQ(online.checkCodeGeneratedOn, QDate(2026, 3, 3));
    EXPECT_FALSE(online.entitlementCategories); // blanks are none
    EXPECT_EQ(online.notes, u"Seen at the depot"_s);

    // Chosen by the stored value and not by position, so a new order of the entries would not
    // break the step.
    type->setCurrentIndex(type->findData(u"manual_photocard"_s));
    EXPECT_FALSE(code->isVisible());
    EXPECT_EQ(dialog.draft().checkCode, u"EF56GH78"_s); // the form keeps what was typed
    const DrivingLicenceCheckInput photocard = licenceCheckInput(dialog.draft(), u"s1"_s, u"q3"_s);
    // Code and day are left out when the input is built, not when the type changes, so switching
    // back would find them still in the form.
    EXPECT_FALSE(photocard.checkCode);
    EXPECT_FALSE(photocard.checkCodeGeneratedOn);
    // The request stays linked: a photocard check can settle a request for a code as well.
    EXPECT_EQ(photocard.requestId, u"q3"_s);
}

TEST(RecordLicenceCheckDialogTest, DatesStayWithinTheirBounds)
{
    RecordLicenceCheckDialog dialog(u"Sam Patel"_s, kToday);
    auto *checked = dialog.findChild<DateChoiceButton *>(u"licenceCheckedOn"_s);
    auto *validUntil = dialog.findChild<DateChoiceButton *>(u"licenceValidUntil"_s);
    EXPECT_EQ(checked->earliest(), QDate(2016, 1, 1));
    EXPECT_EQ(checked->latest(), kToday);
    // A check cannot be dated in the future. Tomorrow is refused with false, and so is the day
    // before the earliest one.
    EXPECT_FALSE(checked->setDate(kToday.addDays(1)));
    EXPECT_FALSE(checked->setDate(QDate(2015, 12, 31)));
    EXPECT_EQ(validUntil->earliest(), QDate(2016, 1, 1));
    // Validity runs far past today, unlike the day of the check, which ends at kToday.
    EXPECT_EQ(validUntil->latest(), QDate(2086, 1, 1));
    ASSERT_TRUE(validUntil->setDate(QDate(2031, 5, 4)));
    EXPECT_EQ(validUntil->text(), u"4 May 2031"_s);
    EXPECT_EQ(dialog.draft().licenceValidUntil, QDate(2031, 5, 4));
}

} // namespace TAVRIN_UNIT
} // namespace
