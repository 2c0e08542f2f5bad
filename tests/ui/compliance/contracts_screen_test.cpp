// The contracts list and the contract manager over scripted steps: the status line and its colour, a
// stored status outside the four, the hours' checks, the save from the fresh record with the ways it stops
// short, the picker's span, and the particulars printed from the record the page opened with.
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/compliance/contracts_list_screen.h"
#include "app/ui/screens/compliance/contracts_source.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

/// Steps that answer from fields and record what was written, sent and printed; each can be told to fail.
class ScriptedContracts final : public ContractsSource
{
public:
    // What the fresh read answers. An empty optional stands for a person whose record no longer
    // exists, which is a different case from `freshError`, where the read itself throws.
    std::optional<EmployeeModel> fresh;
    // A null pointer means the step succeeds. The write, push and print steps test their pointer
    // before recording, so a failed step leaves its list empty and a test can tell from the lists
    // how far a save got.
    std::exception_ptr freshError, writeError, pushError, printError;
    std::shared_ptr<QTimer> writeGate; ///< when set, the write waits for it
    // `written` takes what `updateEmployee` received and `sent` what
    // `updateStaffEmploymentDetails` received. They are kept apart because a save can pass the
    // first and stop before the second.
    QList<EmployeeModel> written, sent;
    QList<PdfReportRequest> printed;
    QStringList printedNames, freshReads;

    QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id) override
    {
        // The id is recorded before the failure check, so a read that throws still counts as a
        // read.
        freshReads << id;
        // Thrown inside a coroutine, the exception is held by the task and comes out where the
        // caller awaits it, as a real failed request would.
        if (freshError)
            std::rethrow_exception(freshError);
        co_return fresh;
    }
    QCoro::Task<void> updateEmployee(QString, EmployeeModel employee) override
    {
        // The local copy of the shared pointer keeps the timer alive while the coroutine is
        // suspended on it, even if `writeGate` is replaced or cleared in the meantime. With no
        // gate set the write runs straight through.
        if (std::shared_ptr<QTimer> gate = writeGate)
            co_await qCoro(gate.get(), &QTimer::timeout);
        // Checked after the gate, so a write that was held back can still fail, and a failed one
        // adds nothing to `written`.
        if (writeError)
            std::rethrow_exception(writeError);
        written << employee;
    }
    // Stands for the first half of the push to the rota server and ignores its arguments.
    // `pushError` is thrown only here, so a save that meets it is expected to stop before
    // `updateStaffEmploymentDetails` and leave `sent` empty.
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>, bool) override
    {
        if (pushError)
            std::rethrow_exception(pushError);
        // With no `co_await` in the body, this statement is what makes the function a coroutine.
        // Without it the function would end with no return value.
        co_return;
    }
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel employee) override
    {
        sent << employee;
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        if (printError)
            std::rethrow_exception(printError);
        printed << request;
        printedNames << fileName;
        co_return;
    }
};

// Builds a carer whose contract fields are the parts under test. The defaults are a 37.5 hour
// week, no end date and a fixed phone number, so a test passes only what it is about.
EmployeeModel withContract(const QString &id, const QString &name, const QString &status, double hours = 37.5,
                           std::optional<QDate> ends = std::nullopt, const QString &phone = u"07700 900001"_s)
{
    return testsupport::employee(id, name, u"Carer"_s, [&](EmployeeModel::Fields &f) {
        f.contractStatus = status;
        f.contractHours = hours;
        f.phone = phone;
        // The record holds a date and time, so the day is stored as local midnight. Without `ends`
        // the field is left as the builder gives it, which the tests read as an indefinite
        // contract.
        if (ends)
            f.serviceEndDate = QDateTime(*ends, QTime(0, 0));
    });
}

class ContractsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // Pins the app's day for the whole test. The expected printed name ending in 2026-07-01
    // depends on it.
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    testsupport::FakeOrgDirectory::Installed directory;
    // The screens are given the address of this object. A test that needs a clean source therefore
    // assigns a new value to it, which resets the fields while the address stays valid.
    ScriptedContracts source;

    // Rows come from `directory`, so a test that looks at the list fills `directory->employees`
    // before calling this. `settle` then gives the screen time to take them in.
    ContractsListScreen *openList()
    {
        auto *screen = show(new ContractsListScreen(host.get(), &source));
        settle();
        return screen;
    }
    /// The manager for `employee`, opened over the list as a row does; the fresh read finds it unchanged.
    ContractManager *openManager(const EmployeeModel &employee)
    {
        ContractsListScreen *screen = openList();
        // Overwrites `fresh` on each call. A test that wants the save to find something else, such
        // as a changed phone number or no record, has to set it after this helper returns.
        source.fresh = employee;
        screen->openManager(employee);
        settle();
        PageOver *over = PageOver::current(screen);
        // Null both when no page is open and when the open page is of another type, which is why
        // callers assert on the result before using it.
        return over ? qobject_cast<ContractManager *>(over->page()) : nullptr;
    }
    /// Whether a manager is open over the list.
    bool managerOpen() const { return PageOver::current(host->findChild<ContractsListScreen *>()) != nullptr; }
    // Finds the help label by the field's name plus "Help". A missing label and a hidden one both
    // give an empty string, and `isVisibleTo` asks about visibility within the field, so the
    // answer doesn't depend on the window being on screen.
    static QString helpOf(const FormField *field, const QString &name)
    {
        const auto *help = field->findChild<QLabel *>(name + u"Help"_s);
        return help && help->isVisibleTo(field) ? help->text() : QString();
    }
    // Replaces the hours as a user would. The field opens with text such as "40.0", so it is
    // cleared first, and the new text goes in as key presses so that the edit's own input handling
    // takes part.
    static void type(ContractManager *manager, const QString &text)
    {
        manager->hoursField()->edit()->clear();
        QTest::keyClicks(manager->hoursField()->edit(), text);
    }
};

TEST_F(ContractsScreenTest, TheListNamesEachStatusInGreenOnlyWhenExactlyActive)
{
    using Tone = StaffListWidget::SubtitleTone;
    // The second person differs from the first only in the case of one letter, which shows that
    // the comparison with "Active" is exact.
    directory->employees = {withContract(u"e1"_s, u"Ann Lee"_s, u"Active"_s),
                            withContract(u"e2"_s, u"Bo Kerr"_s, u"active"_s),
                            withContract(u"e3"_s, u"Cy Dale"_s, u"Notice Period"_s)};
    ContractsListScreen *screen = openList();
    EXPECT_EQ(screen->screenTitle(), u"Contracts"_s);
    EXPECT_EQ(screen->list()->shownIds(), (QStringList{u"e1"_s, u"e2"_s, u"e3"_s}));
    EXPECT_FALSE(screen->list()->selectionMode());
    const struct
    {
        // Serves both as the row and as the index into `directory->employees`, so the two orders
        // have to match. The check on `shownIds` above establishes that.
        int row;
        QString line;
        Tone tone;
    } cases[] = {{0, u"Status: Active"_s, Tone::success},
                 {1, u"Status: active"_s, Tone::error},
                 {2, u"Status: Notice Period"_s, Tone::error}};
    for (const auto &c : cases) {
        const EmployeeModel &e = directory->employees[c.row];
        EXPECT_EQ(screen->list()->subtitleFor(e), c.line);
        EXPECT_EQ(screen->list()->subtitleToneFor(e), c.tone) << c.line.toStdString();
    }

    // A tap on a row opens that person's manager over the list, under a bar that leads back.
    source.fresh = directory->employees[2];
    QListView *view = screen->list()->listView();
    // The click goes to the viewport because an item view takes its mouse events there, and
    // `visualRect` is given in the viewport's coordinates. Row 2 is the person on notice.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    settle();
    PageOver *over = PageOver::current(screen);
    ASSERT_NE(over, nullptr);
    auto *manager = qobject_cast<ContractManager *>(over->page());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->screenTitle(), u"Cy Dale - Contract"_s);
    EXPECT_EQ(manager->printAction()->toolTip(), u"Print particulars"_s);
    EXPECT_EQ(manager->statusBox()->currentText(), u"Notice Period"_s);
    over->closePage();
    // The page may take a few turns of the event loop to go, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(waitUntil([screen] { return PageOver::current(screen) == nullptr; }));
}

TEST_F(ContractsScreenTest, AStatusOutsideTheFourIsNamedAndMustBeChosenBeforeSaving)
{
    // One value is a near miss for "Active" and the other resembles none of the choices. Both must
    // be treated alike, without guessing the nearest status.
    for (const QString &stored : {u"active"_s, u"On hold"_s}) {
        SCOPED_TRACE(stored.toStdString());
        source.written.clear();
        ContractManager *manager = openManager(withContract(u"e1"_s, u"Ann Lee"_s, stored));
        ASSERT_NE(manager, nullptr);
        // An index of -1 is a combo box with nothing chosen. Preselecting an entry here would let
        // a save replace the stored status without the user having picked one.
        EXPECT_EQ(manager->statusBox()->currentIndex(), -1);
        EXPECT_EQ(manager->statusBox()->count(), 4);
        EXPECT_EQ(manager->statusBox()->itemText(3), u"Notice Period"_s);
        EXPECT_EQ(helpOf(manager->statusField(), u"contractStatus"_s),
                  u"Stored as \""_s + stored + u"\". Choose a contract status."_s);

        manager->saveButton()->click();
        settle();
        EXPECT_EQ(manager->statusField()->errorText(), u"Choose a contract status"_s);
        // The refusal comes before the record is read again, so a form that cannot be saved costs
        // no request. It also shows that opening the page does not use this read.
        EXPECT_TRUE(source.freshReads.isEmpty());

        manager->statusBox()->setCurrentIndex(0); // "Active"
        EXPECT_EQ(manager->heldStatus(), u"Active"_s);
        EXPECT_EQ(helpOf(manager->statusField(), u"contractStatus"_s), QString());
        manager->saveButton()->click();
        ASSERT_TRUE(waitUntil([this] { return !source.written.isEmpty(); }));
        EXPECT_EQ(source.written[0].contractStatus(), u"Active"_s);
        // The source lives across both passes, and the check that nothing was read has to see only
        // the reads of its own pass. `written` is cleared at the top for the same reason.
        source.freshReads.clear();
    }
}

TEST_F(ContractsScreenTest, TheHoursAreShownInTheirPlainFormAndCheckedWhenSaved)
{
    // A whole number keeps one decimal place, so 40 reads "40.0" and not "40".
    EXPECT_EQ(contracts::hoursText(40), u"40.0"_s);
    EXPECT_EQ(contracts::hoursText(37.5), u"37.5"_s);
    EXPECT_EQ(contracts::hoursText(0), u"0.0"_s);

    const struct
    {
        QString typed;
        QString error; ///< empty: it saves
        // Compared only for rows without an error. The zeros in the refused rows are fillers.
        double saved;
    } cases[] = {{u"168"_s, {}, 168},
                 {u" 22.5 "_s, {}, 22.5},
                 {u"0"_s, {}, 0},
                 {u"168.5"_s, u"A week has 168 hours"_s, 0},
                 {u"-1"_s, u"Enter a non-negative number"_s, 0},
                 {u"forty"_s, u"Enter a number of hours, e.g. 37.5"_s, 0},
                 {u"   "_s, u"Required"_s, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        source.written.clear();
        ContractManager *manager = openManager(withContract(u"e1"_s, u"Ann Lee"_s, u"Active"_s, 40));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->hoursField()->edit()->text(), u"40.0"_s);
        type(manager, c.typed);
        manager->saveButton()->click();
        settle();
        // For an accepted value this expects an empty error, and a null `QString` compares equal
        // to an empty one, so the `{}` in the table works here.
        EXPECT_EQ(manager->hoursField()->errorText(), c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(waitUntil([this] { return !source.written.isEmpty(); }));
            EXPECT_DOUBLE_EQ(source.written[0].contractHours(), c.saved);
            // The same hours must reach both the stored record and the rota server, or the two
            // would disagree about the contract.
            EXPECT_DOUBLE_EQ(source.sent[0].contractHours(), c.saved);
        } else {
            EXPECT_TRUE(source.written.isEmpty());
        }
        // Keeps index 0 pointing at the record of the next pass.
        source.sent.clear();
    }
}

TEST_F(ContractsScreenTest, ASaveStartsFromTheFreshRecordAndAClearedEndDateGoesAsNone)
{
    const QDate ends = testsupport::fixedToday(30);
    const EmployeeModel opened = withContract(u"e1"_s, u"Ann Lee"_s, u"Active"_s, 37.5, ends);
    // The helper also makes the fresh record equal to the opened one. The changed phone number is
    // therefore put into `fresh` only afterwards.
    ContractManager *manager = openManager(opened);
    ASSERT_NE(manager, nullptr);
    // Another office user changed the phone number while the page was open.
    source.fresh = withContract(u"e1"_s, u"Ann Lee"_s, u"Active"_s, 37.5, ends, u"07700 900999"_s);

    EXPECT_EQ(manager->endDateButton()->text(), ends.toString(u"dd/MM/yyyy"_s));
    // The clear button is shown only while there is a date to clear. After the click it must be
    // gone and the date button must say that the contract is indefinite.
    ASSERT_TRUE(manager->clearEndDateButton()->isVisibleTo(manager));
    manager->clearEndDateButton()->click();
    EXPECT_EQ(manager->endDateButton()->text(), u"Not Set (Indefinite)"_s);
    EXPECT_FALSE(manager->clearEndDateButton()->isVisibleTo(manager));
    EXPECT_EQ(manager->heldEndDate(), std::nullopt);
    manager->statusBox()->setCurrentText(u"Suspended"_s);
    type(manager, u"20"_s);

    // While the write runs the save shows its spinner and both buttons are off.
    source.writeGate = std::make_shared<QTimer>();
    // The gate is not started yet, so the write stays suspended and the state in mid-save can be
    // examined for as long as the checks need. Single shot makes it fire once after it is started.
    source.writeGate->setSingleShot(true);
    manager->saveButton()->click();
    settle();
    EXPECT_TRUE(manager->isSaving());
    EXPECT_FALSE(manager->saveButton()->isEnabled());
    EXPECT_EQ(manager->saveButton()->text(), QString());
    EXPECT_FALSE(manager->printAction()->isEnabled());
    // Releases the write on the next turn of the event loop.
    source.writeGate->start(0);

    // `sent` is filled by the last step of a save, so waiting for it also covers the read and the
    // write before it.
    ASSERT_TRUE(waitUntil([this] { return !source.sent.isEmpty(); }));
    settle();
    const EmployeeModel &saved = source.written[0];
    // The new number can only have come from the fresh read, since the page opened with the old
    // one. Status, hours and end date come from the form, so the save must lay the form's values
    // over the fresh record.
    EXPECT_EQ(saved.phone(), std::optional<QString>(u"07700 900999"_s));
    EXPECT_EQ(saved.contractStatus(), u"Suspended"_s);
    EXPECT_DOUBLE_EQ(saved.contractHours(), 20);
    EXPECT_EQ(saved.serviceEndDate(), std::nullopt);
    EXPECT_EQ(source.sent[0].serviceEndDate(), std::nullopt);
    // One save reads the record once.
    EXPECT_EQ(source.freshReads, QStringList{u"e1"_s});
    EXPECT_FALSE(managerOpen()); // back to the list
    EXPECT_EQ(bar(), QString());
}

TEST_F(ContractsScreenTest, EachWayASaveStopsShortIsSaidAndOnlyAFailedPushClosesThePage)
{
    const QString warning = u"Saved in Tavrin, but Ostrail could not be updated. Their app access and billing still "
                            u"reflect the previous contract — please try again."_s;
    const struct
    {
        const char *name;
        // Run after the manager is open, because `openManager` sets `fresh` itself and would undo
        // a case that removes the person.
        std::function<void(ScriptedContracts &)> setUp;
        QString bar;
        SnackBar::Kind kind;
        // The three flags trace how far the save got. Only the failed push has `written` true and
        // `sent` false: the document is already stored, so the page closes with a warning where
        // the other cases keep it open with an error.
        bool written, sent, closed;
    } cases[] = {
        {"the fresh read fails",
         [](ScriptedContracts &s) { s.freshError = std::make_exception_ptr(std::runtime_error("timed out")); },
         u"Could not read the employee record, so nothing was saved."_s, SnackBar::Kind::error, false, false, false},
        {"the person is gone", [](ScriptedContracts &s) { s.fresh.reset(); },
         u"Could not read the employee record, so nothing was saved."_s, SnackBar::Kind::error, false, false, false},
        {"the document write fails",
         [](ScriptedContracts &s) {
             // The text of a failed write is shown as it stands. The failed read above behaves
             // differently: its "timed out" is replaced by a fixed sentence that tells the user
             // nothing was saved.
             s.writeError = std::make_exception_ptr(std::runtime_error("Failed to update employee: permission denied"));
         },
         u"Failed to update employee: permission denied"_s, SnackBar::Kind::error, false, false, false},
        {"the rota server is down",
         [](ScriptedContracts &s) { s.pushError = std::make_exception_ptr(std::runtime_error("Connection refused")); },
         warning, SnackBar::Kind::warning, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the errors and the recorded lists of the previous case, which would otherwise
        // make this one fail in the wrong place or count an old write.
        source = ScriptedContracts();
        // The wait below ends as soon as the bar has text, so a message left from the previous
        // case would end it too early.
        clearBar();
        ContractManager *manager = openManager(withContract(u"e1"_s, u"Ann Lee"_s, u"Active"_s));
        ASSERT_NE(manager, nullptr);
        c.setUp(source);
        type(manager, u"30"_s);
        manager->saveButton()->click();
        ASSERT_TRUE(waitUntil([this] { return !bar().isEmpty(); }));
        settle();
        EXPECT_EQ(bar(), c.bar);
        EXPECT_EQ(SnackBar::current(host.get())->kind(), c.kind);
        EXPECT_EQ(!source.written.isEmpty(), c.written);
        EXPECT_EQ(!source.sent.isEmpty(), c.sent);
        if (c.closed)
            EXPECT_TRUE(waitUntil([this] { return !managerOpen(); }));
        else
            EXPECT_TRUE(managerOpen());
        if (!c.closed) { // the page keeps the edits and can save again
            EXPECT_FALSE(manager->isSaving());
            EXPECT_TRUE(manager->saveButton()->isEnabled());
            EXPECT_EQ(manager->saveButton()->text(), u"Save Contract Details"_s);
            EXPECT_EQ(manager->hoursField()->edit()->text(), u"30"_s);
        }
    }
}

TEST_F(ContractsScreenTest, ThePickerSpansAYearBackAndFiveYearsOnWideningToHoldTheHeldDay)
{
    const QDate today = testsupport::fixedToday();
    const struct
    {
        std::optional<QDate> held;
        // The normal span is 365 days back and 1825 on, which is 5 × 365. A held day 800 days back
        // moves only the early end, and one 4000 days ahead moves only the late end. Otherwise the
        // picker could not show the date already stored.
        QDate earliest, latest;
    } cases[] = {{std::nullopt, today.addDays(-365), today.addDays(1825)},
                 {today.addDays(-800), today.addDays(-800), today.addDays(1825)},
                 {today.addDays(4000), today.addDays(-365), today.addDays(4000)}};
    for (const auto &c : cases) {
        ContractManager *manager = openManager(withContract(u"e1"_s, u"Ann Lee"_s, u"Expired"_s, 37.5, c.held));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->endDateButton()->earliest(), c.earliest);
        EXPECT_EQ(manager->endDateButton()->latest(), c.latest);
        EXPECT_EQ(manager->heldEndDate(), c.held);
        // The button must show the held day exactly, not one pulled inside the normal span.
        EXPECT_EQ(manager->endDateButton()->date(), c.held);
    }
}

TEST_F(ContractsScreenTest, PrintShowsWhatThePageOpenedWithAndSaysWhyItFailed)
{
    ContractManager *manager = openManager(withContract(u"e1"_s, u"Jo O'Neil"_s, u"Active"_s));
    ASSERT_NE(manager, nullptr);
    // Puts the form and the opened record at odds, so the status row checked below shows which of
    // them is printed. Unsaved edits must not appear in a statement of what is held.
    manager->statusBox()->setCurrentText(u"Expired"_s); // changed, not saved
    manager->printAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
    const PdfReportRequest &r = source.printed[0];
    EXPECT_EQ(r.title, u"Contractual Particulars"_s);
    EXPECT_EQ(r.subtitle,
              u"Jo O'Neil · This is a statement of what Tavrin holds. It is not a contract of employment."_s);
    EXPECT_EQ(r.headers, (QStringList{u"Item"_s, u"Recorded as"_s}));
    EXPECT_FALSE(r.landscape);
    EXPECT_EQ(r.emptyMessage, u"Nothing recorded for this employee."_s);
    ASSERT_EQ(r.sections.size(), 1);
    EXPECT_EQ(r.sections[0].title, QString());
    EXPECT_TRUE(r.sections[0].rows.contains(ReportRow{u"Contract status"_s, u"Active"_s}));
    EXPECT_TRUE(r.organization.has_value()); // the letterhead, read just before printing
    // The space and the apostrophe in the name each become a hyphen, and the day comes from the
    // pinned clock.
    EXPECT_EQ(source.printedNames[0], u"contract-Jo-O-Neil-2026-07-01.pdf"_s);
    // The print action must come back after a success as well as after a failure, which is checked
    // again at the end.
    EXPECT_TRUE(manager->printAction()->isEnabled());

    source.printError = std::make_exception_ptr(std::runtime_error("no printer"));
    manager->printAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not print the particulars. Please try again."_s);
    EXPECT_TRUE(manager->printAction()->isEnabled());
    EXPECT_TRUE(managerOpen());
}

// The leave entitlement is printed in the organisation's holiday unit.
TEST_F(ContractsScreenTest, TheParticularsGiveLeaveInTheOrganisationsHolidayUnit)
{
    for (const QString &unit : {u"hours"_s, u"days"_s}) {
        OrganizationModel::Fields org;
        org.holidayUnit = unit;
        // Set before the manager opens, so the letterhead data read for printing carries the unit
        // of this pass.
        directory->organization = OrganizationModel(org);
        source.printed.clear();
        ContractManager *manager = openManager(withContract(u"e1"_s, u"Jo O'Neil"_s, u"Active"_s));
        ASSERT_NE(manager, nullptr);
        manager->printAction()->trigger();
        ASSERT_TRUE(waitUntil([this] { return !source.printed.isEmpty(); }));
        QString leave;
        // `value(0)` gives an empty section when there is none. The loop then finds nothing,
        // `leave` stays empty and the check below fails, where indexing would stop the program.
        for (const ReportRow &row : source.printed[0].sections.value(0).rows)
            if (row.value(0) == u"Annual leave entitlement"_s)
                leave = row.value(1);
        EXPECT_TRUE(leave.endsWith(u' ' + unit)) << leave.toStdString();
        // Closes this pass's page so that the next one starts from the list.
        PageOver::closeContaining(manager);
        settle();
    }
}

TEST_F(ContractsScreenTest, TheFormFillsItsColumnUpTo640PixelsAndSitsInTheMiddleOfAWideWindow)
{
    ContractManager *manager = openManager(withContract(u"e1"_s, u"Ann Lee"_s, u"Active"_s));
    ASSERT_NE(manager, nullptr);
    auto *form = manager->findChild<QWidget *>(u"contractForm"_s);
    ASSERT_NE(form, nullptr);
    for (const int width : {1280, 1920, 560}) {
        host->resize(width, 720);
        settle();
        const QWidget *page = form->parentWidget();
        // The width the form could take. On a page 560 pixels wide with no margins of its own this
        // is 512, so the form must be between 500 and 512 wide; on the two wider windows the limit
        // is 640.
        const int room = page->contentsRect().width() - 48; // the column's margins
        // Narrower than 640 the two centring gaps keep a few pixels each; it never falls back to its hint.
        EXPECT_LE(form->width(), 640) << width;
        EXPECT_GE(form->width(), std::min(640, room) - 12) << width;
        // `x()` is relative to the parent, which is `page`, so both gaps are measured from the
        // page's own edges. Two pixels of difference are allowed because an odd remainder cannot
        // be split evenly.
        const int left = form->x(), right = page->width() - form->x() - form->width();
        EXPECT_LE(std::abs(left - right), 2) << width;
    }
}

TEST(ContractsNames, TheDocumentNameTurnsEachRunOfOtherCharactersIntoOneHyphen)
{
    const QDate day(2026, 12, 14);
    const struct
    {
        QString name, want;
    } cases[] = {{u"Jo O'Neil"_s, u"contract-Jo-O-Neil-2026-12-14.pdf"_s},
                 {u"Ann  ' Lee"_s, u"contract-Ann-Lee-2026-12-14.pdf"_s},
                 {u"Zoë Hart"_s, u"contract-Zo-Hart-2026-12-14.pdf"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(contracts::documentName(c.name, day), c.want) << c.name.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
