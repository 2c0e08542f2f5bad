// The accounting connection screen over a scripted source and clock: its views, the ten waits (seen on
// the third, or never), the sign-in refused by the server, by our own check or by the browser (no waiting
// then), the accounts dialog and the staff mapping that send nothing when empty, the disconnect, the texts.
#include "app/models/attendance/accounting_status.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/timesheets/accounting_integration_screen.h"
#include "app/ui/screens/timesheets/accounting_source.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// Drives the accounting connection screen against a source whose answers are plain fields, and
// checks both what the user sees and what the source was asked. A test fills the fields, opens the
// screen through the fixture, clicks or refreshes, then reads the widgets, the message bar and the
// recorded calls, waits and opened addresses. Loads and looks reach the same scripted status call,
// which tells them apart by whether a wait has been recorded. Waits return at once, so the
// schedule runs without real time passing. Fields must be set before the action whose calls are to
// read them.
AccountingStatus accountingConnected(const QString &provider)
{
    AccountingStatus s;
    s.connected = true;
    s.provider = provider;
    s.mappingComplete = true;
    return s;
}

// Answers from fields (the status from a queue when one is set), records every call and every wait.
class ScriptedAccounting final : public AccountingSource
{
public:
    // Answers ordinary loads, and also the looks once polls has run out; as default constructed it
    // leads to the not-connected view.
    AccountingStatus current;
    QList<std::optional<AccountingStatus>> polls; ///< answers of the looks after a sign-in; none throws
    QString address = u"https://login.xero.com/identity/connect/authorize?client_id=t"_s;
    // Null means no failure. An error stays set until a test replaces it, so it meets every later
    // call of its kind too.
    std::exception_ptr authorizeError, loadError;
    bool browserOpens = true;
    // The order fixes the picker rows the tests choose by index: 0 is 477, 1 is 814.
    QList<AccountingAccount> accountList = {{u"477"_s, u"Wages"_s}, {u"814"_s, u"Wages owed"_s}};
    QList<qint64> waits;
    QStringList calls;
    QList<QUrl> opened;

    QCoro::Task<AccountingStatus> status() override
    {
        calls << u"status"_s;
        if (loadError)
            std::rethrow_exception(loadError);
        // Polls are held back until a wait has been recorded, so the load on opening cannot use up
        // an answer meant for the first look after a sign-in.
        if (!waits.isEmpty() && !polls.isEmpty()) {
            const std::optional<AccountingStatus> next = polls.takeFirst();
            if (!next)
                throw RotaApiException(502, u"Bad gateway"_s);
            co_return AccountingStatus(*next);
        }
        co_return AccountingStatus(current);
    }
    QCoro::Task<QString> authorizeUrl(QString provider) override
    {
        calls << u"authorize "_s + provider;
        // Thrown before the address is read, so a case with an error may leave the address empty.
        if (authorizeError)
            std::rethrow_exception(authorizeError);
        co_return QString(address);
    }
    QCoro::Task<QList<AccountingAccount>> accounts(QString provider) override
    {
        calls << u"accounts "_s + provider;
        co_return QList<AccountingAccount>(accountList);
    }
    QCoro::Task<AccountingStatus> setAccounts(QString expense, QString payable) override
    {
        // The chosen ids are recorded but not stored in current, so a reload after saving still
        // shows the scripted accounts.
        calls << u"set accounts "_s + expense + u" "_s + payable;
        co_return AccountingStatus(current);
    }
    QCoro::Task<void> mapStaff(QString contact, QString staffId) override
    {
        calls << u"map "_s + contact + u" "_s + staffId;
        co_return;
    }
    QCoro::Task<AccountingStatus> disconnect() override
    {
        calls << u"disconnect"_s;
        // Cleared before answering, so the reload that follows a disconnect finds no connection
        // and the provider buttons come back.
        current = AccountingStatus{};
        co_return AccountingStatus(current);
    }
    bool openInBrowser(const QUrl &url) override
    {
        // Recorded even when the browser is scripted to fail, which separates a failed opening
        // from an address that was never handed over.
        opened << url;
        return browserOpens;
    }
    QCoro::Task<void> wait(std::chrono::milliseconds wait) override
    {
        // The cast drops fractions: 2000 ms is noted as 2, and so would 2900 ms be. Returning
        // without suspending is what lets seventy seconds of schedule pass at once.
        waits << std::chrono::duration_cast<std::chrono::seconds>(wait).count();
        co_return;
    }
};

class AccountingScreenTest : public testsupport::ScreenHostFixture
{
protected:
    /// The shown child named `name` (rows replaced by a reload linger hidden until they are deleted).
    template<typename W>
    static W *shown(QWidget *root, const QString &name)
    {
        // Gives null when no match is visible, and the tests use that to prove absence. Callers
        // that go straight on to text() or click() rely on the widget being there.
        for (W *w : root->findChildren<W *>(name))
            if (w->isVisibleTo(root))
                return w;
        return nullptr;
    }
    ScriptedAccounting source;

    AccountingIntegrationScreen *open()
    {
        auto *screen = show(new AccountingIntegrationScreen(host.get(), &source));
        // A failed load ends this wait as well as a good one. EXPECT is used because ASSERT needs
        // a function returning void, and this one hands back the screen.
        EXPECT_TRUE(waitUntil([&] { return screen->screenLoad()->state() != ScreenLoad::State::loading; }));
        settle();
        return screen;
    }
    static QStringList cardTitles(QWidget *view)
    {
        // Titles keep the order in which findChildren returns the labels, so comparing the whole
        // list also pins the order of the cards.
        QStringList out;
        for (QLabel *l : view->findChildren<QLabel *>(u"accountingCardTitle"_s))
            if (l->isVisibleTo(view))
                out << l->text();
        return out;
    }
    static QStringList cardSubtitles(QWidget *view)
    {
        QStringList out;
        for (QLabel *l : view->findChildren<QLabel *>(u"accountingCardSubtitle"_s))
            if (l->isVisibleTo(view))
                out << l->text();
        return out;
    }
};

TEST_F(AccountingScreenTest, ViewsFollowTheConnection)
{
    auto *screen = open();
    // Tests pick providers by position: 0 goes with the Xero address, 1 with the Intuit one, and 2
    // is Sage.
    ASSERT_EQ(screen->providerButtons().size(), 3);
    EXPECT_EQ(screen->providerButtons()[2]->text(), u"Connect Sage Accounting"_s);
    EXPECT_TRUE(screen->notConnectedView()->isVisibleTo(screen));
    EXPECT_FALSE(screen->waitingLabel()->isVisibleTo(screen));

    source.current = accountingConnected(u"sage"_s);
    // Only the expense id is filled in, so the second card shows 477 while the payable card falls
    // back to "Not set".
    source.current.wagesExpenseAccountId = u"477"_s;
    screen->refreshAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return screen->connectedView()->isVisibleTo(screen); }));
    settle();
    EXPECT_EQ(cardTitles(screen->connectedView()),
              (QStringList{u"Connected to Sage Accounting"_s, u"477"_s, u"Not set"_s}));
    EXPECT_EQ(cardSubtitles(screen->connectedView()).first(), u"Wages Expense account"_s); // no "Since" line
    EXPECT_EQ(shown<QPushButton>(screen, u"accountingPickAccounts"_s)->text(), u"Change accounts"_s);
    EXPECT_EQ(shown<QLabel>(screen, u"accountingExportHint"_s), nullptr);

    source.current.connectedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    // The account ids stay as they were at the last refresh, so the change to "Set accounts" and
    // the new hint cannot come from them.
    source.current.mappingComplete = false;
    source.current.unmappedStaff = {{u"s1"_s, u"Ann Lee"_s}};
    screen->refreshAction()->trigger();
    // The connected view is already visible from the load before, so waiting for it would prove
    // nothing; the hint appears only with the new answer.
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(screen, u"accountingExportHint"_s) != nullptr; }));
    settle();
    EXPECT_TRUE(cardSubtitles(screen->connectedView()).contains(u"Since 2024-05-01 09:30:00.000Z"_s));
    EXPECT_TRUE(cardTitles(screen->connectedView()).contains(u"Ann Lee"_s));
    EXPECT_EQ(shown<QPushButton>(screen, u"accountingPickAccounts"_s)->text(), u"Set accounts"_s);

    // The exception's own text, "offline", must not reach the page; the fixed sentence stands in
    // for it.
    source.loadError = std::make_exception_ptr(std::runtime_error("offline"));
    screen->refreshAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return screen->screenLoad()->state() == ScreenLoad::State::failed; }));
    EXPECT_EQ(screen->screenLoad()->errorPage()->message(), u"Could not load accounting status."_s);
}

TEST_F(AccountingScreenTest, TheConnectionSeenOnTheThirdLookEndsTheWait)
{
    auto *screen = open();
    // One entry is used per look: the first finds no connection, the second throws a 502, the
    // third finds Xero. The failed look must not end the series.
    source.polls = {AccountingStatus{}, std::nullopt, accountingConnected(u"xero"_s)};
    QTest::mouseClick(screen->providerButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->connectedView()->isVisibleTo(screen); }));
    // Each look comes after its wait, so three looks mean three waits, 2 + 2 + 3 = 7 seconds, and
    // no fourth.
    EXPECT_EQ(source.waits, (QList<qint64>{2, 2, 3}));
    ASSERT_EQ(source.opened.size(), 1);
    EXPECT_EQ(source.opened.first().toString(), source.address);
    EXPECT_FALSE(screen->isWaiting());
    // An empty bar shows that the 502 in the middle was passed over without a message.
    EXPECT_EQ(bar(), QString());
}

TEST_F(AccountingScreenTest, NoConnectionAfterTenLooksSaysSoAndStops)
{
    // The sign-in address is checked against the chosen provider, so the second button needs one
    // on Intuit's host in place of the default Xero one.
    source.address = u"https://appcenter.intuit.com/connect/oauth2?client_id=t"_s;
    auto *screen = open();
    QTest::mouseClick(screen->providerButtons()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    // With polls empty every look gets the unconnected current, so the schedule runs to its end:
    // ten waits, 70 seconds in all.
    EXPECT_EQ(source.waits, (QList<qint64>{2, 2, 3, 3, 5, 5, 10, 10, 15, 15}));
    EXPECT_EQ(bar(), u"Still waiting for the connection to complete. Pull to refresh once it has."_s);
    EXPECT_FALSE(screen->waitingLabel()->isVisibleTo(screen));
    EXPECT_TRUE(screen->providerButtons()[1]->isEnabled());
}

TEST_F(AccountingScreenTest, ARefusedSignInIsReportedAndNothingWaits)
{
    struct Case
    {
        // Streamed into each check, because all cases share the same lines and a failure would not
        // otherwise say which case it was.
        const char *what;
        std::exception_ptr error;
        QString address;
        bool browserOpens;
        QString message;
    };
    // The first three cases throw while the address is being fetched, the next two fail the check
    // of host and scheme, and only the last reaches the browser. A 409 with a known error code
    // becomes a sentence, a 503 with plain text is shown as it came, and other exceptions get the
    // general message.
    const std::vector<Case> cases = {
        {"already exported",
         std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"error":"ALREADY_EXPORTED"}})"_s)), QString(),
         true, u"This pay period has already been exported."_s},
        {"the server's refusal",
         std::make_exception_ptr(
             RotaApiException(503, u"Xero cannot be reached from this computer, so it was not connected."_s)),
         QString(), true, u"Xero cannot be reached from this computer, so it was not connected."_s},
        {"a network failure", std::make_exception_ptr(std::runtime_error("timeout")), QString(), true,
         u"Could not start the connection. Please try again."_s},
        {"another host", nullptr, u"https://evil.example/authorize"_s, true,
         u"The server's sign-in address is not Xero's own, so it was not opened: https://evil.example/authorize"_s},
        {"plain http", nullptr, u"http://login.xero.com/authorize"_s, true,
         u"The server's sign-in address is not Xero's own, so it was not opened: http://login.xero.com/authorize"_s},
        {"the browser refuses", nullptr, u"https://login.xero.com/authorize"_s, false,
         u"The browser could not be opened for https://login.xero.com/authorize"_s},
    };
    // One screen serves all the cases, so each refusal must also leave the button fit for the next
    // click.
    auto *screen = open();
    for (const Case &c : cases) {
        // The wait below ends at the first text in the bar, so a message left by the previous case
        // would end it too early.
        clearBar();
        source.authorizeError = c.error;
        source.address = c.address;
        source.browserOpens = c.browserOpens;
        source.opened.clear();
        QTest::mouseClick(screen->providerButtons()[0], Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); })) << c.what;
        EXPECT_EQ(bar(), c.message) << c.what;
        // The recorded waits are not cleared between cases, so a wait started by one case would
        // fail the later ones as well.
        EXPECT_TRUE(source.waits.isEmpty()) << c.what;
        EXPECT_FALSE(screen->isWaiting()) << c.what;
        EXPECT_FALSE(screen->isBusy()) << c.what;
        // Every case with a willing browser is refused before the address is handed over, hence 0;
        // the last one is recorded and then fails, hence 1.
        EXPECT_EQ(source.opened.size(), c.browserOpens ? 0 : 1) << c.what;
    }
}

TEST_F(AccountingScreenTest, EmptyChoicesSendNothingAndActionsReload)
{
    source.current = accountingConnected(u"xero"_s);
    source.current.unmappedStaff = {{u"s1"_s, u"Ann Lee"_s}};
    auto *screen = open();
    // Drops the status call made on opening, so the exact comparison below covers the dialog
    // alone.
    source.calls.clear();

    // The accounts dialog saved with the payable picker empty.
    shown<QPushButton>(screen, u"accountingPickAccounts"_s)->click();
    auto *dialog = dialogNamed(u"accountingAccountsDialog"_s);
    ASSERT_TRUE(dialog);
    auto *expense = dialog->findChild<QComboBox *>(u"accountingExpensePicker"_s);
    auto *payable = dialog->findChild<QComboBox *>(u"accountingPayablePicker"_s);
    expense->setCurrentIndex(0);
    // Index -1 is a combo box with nothing selected, so this leaves one account chosen and one
    // missing.
    payable->setCurrentIndex(-1);
    dialog->findChild<QPushButton *>(u"accountingAccountsSave"_s)->click();
    settle();
    // Opening the dialog fetched the accounts; the save added neither a "set accounts" nor a
    // status call.
    EXPECT_EQ(source.calls, (QStringList{u"accounts xero"_s}));
    EXPECT_EQ(bar(), QString());

    // Both chosen: saved, said, reloaded.
    shown<QPushButton>(screen, u"accountingPickAccounts"_s)->click();
    // Looked up afresh, as are its pickers, because the pointers above belong to the earlier
    // opening.
    dialog = dialogNamed(u"accountingAccountsDialog"_s);
    ASSERT_TRUE(dialog);
    dialog->findChild<QComboBox *>(u"accountingExpensePicker"_s)->setCurrentIndex(0);
    dialog->findChild<QComboBox *>(u"accountingPayablePicker"_s)->setCurrentIndex(1);
    dialog->findChild<QPushButton *>(u"accountingAccountsSave"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Account mapping saved."_s; }));
    EXPECT_TRUE(source.calls.contains(u"set accounts 477 814"_s));
    // The status call has to come after the save, or the screen would go on showing the mapping
    // from before it.
    EXPECT_EQ(source.calls.last(), u"status"_s);

    // A mapping of blanks sends nothing; a typed id is sent trimmed.
    source.calls.clear();
    clearBar();
    shown<QPushButton>(screen, u"accountingMap-s1"_s)->click();
    dialog = dialogNamed(u"accountingMapDialog"_s);
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"accountingContactId"_s), u"   "_s);
    dialog->findChild<QPushButton *>(u"accountingMapSave"_s)->click();
    settle();
    // Covers the opening of the dialog too: unlike the accounts dialog, it asks the source for
    // nothing.
    EXPECT_TRUE(source.calls.isEmpty());
    shown<QPushButton>(screen, u"accountingMap-s1"_s)->click();
    dialog = dialogNamed(u"accountingMapDialog"_s);
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"accountingContactId"_s), u" C-42 "_s);
    dialog->findChild<QPushButton *>(u"accountingMapSave"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Mapped Ann Lee."_s; }));
    // The typed " C-42 " loses its outer blanks, and the contact id comes before the staff id.
    EXPECT_EQ(source.calls.first(), u"map C-42 s1"_s);

    // Disconnect: said, and the reload shows the providers again.
    clearBar();
    shown<QPushButton>(screen, u"accountingDisconnect"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return bar() == u"Disconnected."_s; }));
    // Waited for separately, since the message may be shown before the reload has changed the
    // view.
    ASSERT_TRUE(waitUntil([&] { return screen->notConnectedView()->isVisibleTo(screen); }));
}

} // namespace TAVRIN_UNIT
} // namespace
