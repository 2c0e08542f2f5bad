/*
 * Runs the page that emails connect instructions to staff through its rows, its send button and
 * its two dialogs, with a scripted source in place of the real sender. Staff come from a fake
 * directory filled before the page opens, since the page builds its rows while it loads. A typical
 * test selects rows, presses send, answers the confirmation, then checks what the source was asked
 * to send and what the results dialog shows. The source also supplies today's date, which decides
 * whether someone with a last day can still be selected.
 */
#include "app/ui/screens/bulk_data/bulk_connect_instructions_screen.h"

#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/ui/screens/bulk_data/bulk_connect_instructions_source.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Stands in for the sender and notes each request. An error takes precedence over an answer, and
// with neither set the request is reported as failed for everyone, so a test that forgets to
// script a reply sees "failed" and not a false success.
class ScriptedConnectSource final : public BulkConnectInstructionsSource
{
public:
    // Fixed so the leaver rules don't depend on the clock of the machine running the tests.
    QDate day{2026, 3, 10};
    QList<QStringList> sends;
    QList<bool> skips;
    std::optional<BulkConnectInstructionsResult> answer;
    std::exception_ptr error;

    QCoro::Task<BulkConnectInstructionsResult> send(QStringList staffIds, bool skipAlreadyLinked) override
    {
        // Recorded before any error is thrown, so a failed send still leaves its ids and option to
        // check.
        sends << staffIds;
        skips << skipAlreadyLinked;
        // Thrown inside the coroutine, so it is kept in the task and reaches the page where it
        // awaits the send, not at the plain call.
        if (error)
            std::rethrow_exception(error);
        if (answer)
            co_return *answer;
        // One failed item per id keeps the list and the count in step: one id gives one result and
        // failedCount 1, which the page sums up as "0 sent · 1 failed".
        BulkConnectInstructionsResult out;
        for (const QString &id : staffIds)
            out.results << ConnectInstructionsResultItem{id, u"failed"_s, std::nullopt, u"Not sent"_s};
        out.failedCount = staffIds.size();
        co_return out;
    }
    QDate today() override { return day; }
};

// An email may be absent (nullopt) or present but blank; the tests use both, as the page has to
// treat them alike. The last day is stored as midnight at the start of that day, so a correct
// check compares dates: by time alone the person would already count as gone during their last
// day.
EmployeeModel staffWith(const QString &id, const QString &name, std::optional<QString> email,
                        std::optional<QDate> lastDay = std::nullopt)
{
    return testsupport::employee(id, name, u"Carer"_s, [&](EmployeeModel::Fields &f) {
        f.email = email;
        if (lastDay)
            f.serviceEndDate = QDateTime(*lastDay, QTime(0, 0));
    });
}

class BulkConnectInstructionsTest : public testsupport::ScreenHostFixture
{
protected:
    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedConnectSource source;

    // Builds a new page on every call, so a test can change the source or the directory and open
    // again to see the effect. The rows can be read as soon as it returns.
    BulkConnectInstructionsScreen *open()
    {
        auto *screen = show(new BulkConnectInstructionsScreen(host.get(), &source));
        settle();
        return screen;
    }
    QString subtitle(BulkConnectInstructionsScreen *screen, int row) const
    {
        return screen->model()->index(row).data(TileRoles::accent).toString();
    }
    /// Presses the page's send button and answers the confirmation with `button`.
    void confirmWith(BulkConnectInstructionsScreen *screen, const QString &button)
    {
        screen->sendButton()->click();
        // ASSERT_NE needs a function that returns void, which is why this helper returns nothing.
        // A failure leaves only the helper, so callers assert the next dialog themselves.
        QDialog *confirm = dialogNamed(u"connectInstructionsConfirm"_s);
        ASSERT_NE(confirm, nullptr);
        confirm->findChild<QPushButton *>(button)->click();
        settle();
    }
};

TEST_F(BulkConnectInstructionsTest, ALeaverIsLockedFromTheDayAfterTheirLastDay)
{
    // The last day equals the scripted today, 10 March: the person still counts as staff, shows
    // their email and can be selected.
    directory->employees = {staffWith(u"e1"_s, u"Ann Lee"_s, u"ann@example.org"_s, QDate(2026, 3, 10))};
    auto *screen = open();
    EXPECT_EQ(subtitle(screen, 0), u"ann@example.org"_s);
    screen->toggleRow(0);
    EXPECT_TRUE(screen->selection().contains(u"e1"_s));
    EXPECT_EQ(screen->model()->index(0).data(Qt::AccessibleDescriptionRole).toString(), u"bulk-connect-tile-e1"_s);

    // One day later the same record is locked. The date is changed before the second page opens,
    // and the first page is left as it was.
    source.day = QDate(2026, 3, 11);
    auto *later = open();
    EXPECT_EQ(subtitle(later, 0), u"Left on 10 Mar 2026 — cannot be sent a code"_s);
    EXPECT_TRUE(later->model()->index(0).data(TileRoles::disabled).toBool());
    // Toggling a locked row must do nothing; the disabled role alone would only change how the row
    // looks.
    later->toggleRow(0);
    EXPECT_TRUE(later->selection().isEmpty());
    EXPECT_EQ(later->selectAllBox()->text(), u"Select all"_s);
}

TEST_F(BulkConnectInstructionsTest, SelectAllTicksEveryoneButLeaversAndThenClearsThem)
{
    // Workers 18 to 20 left on 31 January, before the scripted 10 March, which leaves 20 - 3 = 17
    // who can be selected. Worker 5 has an email of three spaces: it counts as missing, yet the
    // person stays selectable and is among the 17.
    for (int i = 1; i <= 20; ++i)
        directory->employees << staffWith(u"e%1"_s.arg(i), u"Worker %1"_s.arg(i),
                                          i == 5 ? std::optional<QString>(u"   "_s) : u"w%1@example.org"_s.arg(i),
                                          i > 17 ? std::optional<QDate>(QDate(2026, 1, 31)) : std::nullopt);
    auto *screen = open();
    EXPECT_TRUE(screen->noteLabel()->text().endsWith(
        u" 1 of your staff have no email address on file and cannot be emailed."_s));
    // Rows count from 0 and workers from 1, so row 4 is worker 5.
    EXPECT_EQ(subtitle(screen, 4), u"No email on file — will be skipped"_s);
    EXPECT_FALSE(screen->sendButton()->isEnabled());

    screen->selectAllBox()->click();
    EXPECT_EQ(screen->selection().size(), 17);
    EXPECT_EQ(screen->selectAllBox()->text(), u"Clear all"_s);
    EXPECT_TRUE(screen->selectAllBox()->isChecked());
    EXPECT_EQ(screen->sendButton()->text(), u"Send instructions (17)"_s);
    screen->selectAllBox()->click();
    EXPECT_TRUE(screen->selection().isEmpty());
    EXPECT_EQ(screen->selectAllBox()->text(), u"Select all"_s);
}

TEST_F(BulkConnectInstructionsTest, TheConfirmationCountsOnlyStaffWithAnEmailAndResetsItsOption)
{
    directory->employees = {staffWith(u"e1"_s, u"Ann Lee"_s, u"ann@example.org"_s),
                            staffWith(u"e2"_s, u"Ben Fox"_s, u"  "_s)};
    auto *screen = open();
    // Both people are selected, but Ben's email is only spaces, so the dialog has to split the two
    // into one to email and one to skip.
    screen->toggleAll(true);

    screen->sendButton()->click();
    QDialog *confirm = dialogNamed(u"connectInstructionsConfirm"_s);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"connectConfirmFirstLine"_s)->text(),
              u"An email will be sent to 1 staff member."_s);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"connectConfirmSkippedLine"_s)->text(),
              u"1 selected staff member has no email on file and will be skipped:"_s);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"connectConfirmSkippedNames"_s)->text(), u"• Ben Fox"_s);
    EXPECT_EQ(confirm->findChild<QPushButton *>(u"connectConfirmSend"_s)->text(), u"Send to 1 staff member"_s);
    auto *skip = confirm->findChild<QCheckBox *>(u"connectConfirmSkipConnected"_s);
    // Ticked and then cancelled on purpose: the next confirmation must start with the option off
    // again.
    skip->click();
    EXPECT_TRUE(
        confirm->findChild<QLabel *>(u"connectConfirmExplanation"_s)->text().startsWith(u"Staff who already"_s));
    confirm->findChild<QPushButton *>(u"connectConfirmCancel"_s)->click();
    settle();
    EXPECT_TRUE(source.sends.isEmpty());

    screen->sendButton()->click();
    QDialog *again = dialogNamed(u"connectInstructionsConfirm"_s);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->findChild<QCheckBox *>(u"connectConfirmSkipConnected"_s)->isChecked());
    again->findChild<QCheckBox *>(u"connectConfirmSkipConnected"_s)->click();
    again->findChild<QPushButton *>(u"connectConfirmSend"_s)->click();
    QDialog *results = dialogNamed(u"connectInstructionsResults"_s);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(source.sends.size(), 1);
    // The directory's id e1 goes out as srv-e1, the id the server knows. Ben is left out before
    // the request is made.
    EXPECT_EQ(source.sends.front(), QStringList({u"srv-e1"_s}));
    EXPECT_TRUE(source.skips.front());
    EXPECT_EQ(results->findChild<QLabel *>(u"connectResultSummary"_s)->text(), u"0 sent · 1 failed"_s);
    results->findChild<QPushButton *>(u"connectResultClose"_s)->click();
    settle();
    EXPECT_EQ(screen->selection().size(), 2); // the page keeps its selection
}

TEST_F(BulkConnectInstructionsTest, NobodyWithAnEmailLeavesOnlyCancel)
{
    directory->employees = {staffWith(u"e1"_s, u"Ann Lee"_s, std::nullopt)};
    auto *screen = open();
    screen->toggleRow(0);
    screen->sendButton()->click();
    QDialog *confirm = dialogNamed(u"connectInstructionsConfirm"_s);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"connectConfirmFirstLine"_s)->text(),
              u"None of the staff you selected have an email address on file."_s);
    // With nobody to email the option is not created at all, while the send button exists but is
    // disabled.
    EXPECT_EQ(confirm->findChild<QCheckBox *>(u"connectConfirmSkipConnected"_s), nullptr);
    EXPECT_FALSE(confirm->findChild<QPushButton *>(u"connectConfirmSend"_s)->isEnabled());
    confirm->findChild<QPushButton *>(u"connectConfirmCancel"_s)->click();
    settle();
}

TEST_F(BulkConnectInstructionsTest, TheResultsListEveryoneInTheServersOrderAndNameTheUnknown)
{
    for (int i = 1; i <= 25; ++i)
        directory->employees << staffWith(u"e%1"_s.arg(i), u"Worker %1"_s.arg(i), u"w%1@example.org"_s.arg(i));
    BulkConnectInstructionsResult answer;
    // The items carry no name, so the page has to find each one by matching srv-e1 to srv-e25 with
    // the directory's staff.
    for (int i = 1; i <= 25; ++i)
        answer.results << ConnectInstructionsResultItem{u"srv-e%1"_s.arg(i), u"sent"_s, std::nullopt, std::nullopt};
    // This id belongs to nobody in the directory and has no name of its own, which brings up the
    // "Unknown staff member" text.
    answer.results << ConnectInstructionsResultItem{u"srv-zz"_s, u"not_found"_s, std::nullopt, std::nullopt};
    answer.sentCount = 25;
    answer.notFoundCount = 1;
    source.answer = answer;
    auto *screen = open();
    screen->toggleAll(true);
    confirmWith(screen, u"connectConfirmSend"_s);
    QDialog *results = dialogNamed(u"connectInstructionsResults"_s);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(source.sends.size(), 1);
    EXPECT_EQ(source.sends.front().size(), 25);
    QStringList names;
    for (QLabel *name : results->findChildren<QLabel *>(u"connectResultName"_s))
        names << name->text();
    // 25 sent plus the unknown one; index 24 is therefore the last known worker.
    ASSERT_EQ(names.size(), 26);
    EXPECT_EQ(names.front(), u"Worker 1"_s);
    EXPECT_EQ(names.at(24), u"Worker 25"_s);
    EXPECT_EQ(names.last(), u"Unknown staff member"_s);
    EXPECT_EQ(results->findChild<QLabel *>(u"connectResultSummary"_s)->text(), u"25 sent"_s);
    results->findChild<QPushButton *>(u"connectResultClose"_s)->click();
    settle();
}

TEST_F(BulkConnectInstructionsTest, ASendThatStopsPartWayShowsWhoWasDealtWith)
{
    directory->employees = {staffWith(u"e1"_s, u"Ann Lee"_s, u"ann@example.org"_s)};
    BulkConnectInstructionsResult done;
    done.results << ConnectInstructionsResultItem{u"srv-e1"_s, u"sent"_s, u"Ann Lee"_s, std::nullopt};
    done.sentCount = 1;
    // The exception carries the results reached before the stop, so the page can list Ann as dealt
    // with and still report the cause.
    source.error = std::make_exception_ptr(BulkConnectInstructionsIncomplete(
        done, {u"srv-e2"_s}, std::make_exception_ptr(RotaApiException(503, u"server offline"_s)), u"server offline"_s));
    auto *screen = open();
    screen->toggleRow(0);
    confirmWith(screen, u"connectConfirmSend"_s);
    QDialog *results = dialogNamed(u"connectInstructionsResults"_s);
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->findChild<QLabel *>(u"connectResultStopped"_s)->text().contains(u"server offline"_s));
    EXPECT_EQ(results->findChild<QLabel *>(u"connectResultName"_s)->text(), u"Ann Lee"_s);
    EXPECT_TRUE(bar().startsWith(u"Could not finish sending connect instructions: "_s));
    EXPECT_TRUE(bar().endsWith(u" — some staff may already have received theirs."_s));
    results->findChild<QPushButton *>(u"connectResultClose"_s)->click();
    settle();
    // The sending state must end after a throw too, not just after a normal answer.
    EXPECT_FALSE(screen->sending());

    // A load that fails says so, with Retry.
    directory->employeeFetchError = std::make_exception_ptr(std::runtime_error("store offline"));
    // The error is set before opening because the load starts with the page.
    auto *failed = open();
    EXPECT_EQ(failed->load()->state(), ScreenLoad::State::failed);
}

} // namespace TAVRIN_UNIT
} // namespace
