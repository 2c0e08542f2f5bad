// The timesheets screen and the timesheet detail over a scripted source: the switches and a failed read
// of them, the lists with their texts and the truncation banner, generation answers, a range picked while
// an older load runs, the decision buttons per status, the hours dialog and the discard confirmation.
#include "app/models/attendance/accounting_status.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/reason_dialog.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

// A week's sheet with one eight-hour shift: 480 minutes scheduled, 450 payable, so a variance of
// -30. The needing count drives both the sheet's total and the entry's state, but there is still
// just one entry when it is 2. An empty name leaves staffName unset, which is how tests get an
// unknown staff member.
TimesheetPeriod sheet(const QString &id, const QString &name, TimesheetStatus status, qint64 needing)
{
    TimesheetPeriod p;
    p.id = id;
    p.staffId = u"s-"_s + id;
    if (!name.isEmpty())
        p.staffName = name;
    p.periodStart = QDate(2024, 3, 4);
    p.periodEnd = QDate(2024, 3, 10);
    p.status = status;
    p.scheduledMinutes = 480;
    p.payableMinutes = 450;
    p.varianceMinutes = -30;
    p.entriesNeedingAttention = needing;
    TimesheetEntry e;
    e.id = u"e1"_s;
    e.siteName = u"Rose House"_s;
    e.shiftStartsAt = QDateTime(QDate(2024, 3, 4), QTime(8, 0));
    e.shiftEndsAt = QDateTime(QDate(2024, 3, 4), QTime(16, 0));
    e.scheduledMinutes = 480;
    // A shift that needs hours has no computed figure, and the next line carries that gap over to
    // its payable minutes. The sheet's own 450 stays as it is.
    e.computedPayableMinutes = needing ? std::nullopt : std::optional<qint64>(450);
    e.payableMinutes = e.computedPayableMinutes;
    e.needsManualEntry = needing > 0;
    p.entries = {e};
    return p;
}

// Pay for the same week as sheet(): 450 minutes and 5400 pence, which print as 7h 30m and £54.00.
// The name is passed on untouched, blanks included, so the trimming can be tested.
PayRecord payRecord(const QString &id, const std::optional<QString> &name)
{
    PayRecord r;
    r.id = id;
    r.staffName = name;
    r.periodStart = QDate(2024, 3, 4);
    r.periodEnd = QDate(2024, 3, 10);
    r.currency = u"GBP"_s;
    r.standardMinutes = 450;
    r.grossPayPence = 5400;
    return r;
}

// Answers from fields, records every call, throws where told; a list call may wait for a gate.
class ScriptedTimesheets final : public TimesheetsSource
{
public:
    // Both features start switched on, so a test turns off just the one it is about.
    OrgFeatureToggles toggles = [] {
        OrgFeatureToggles t;
        t.timesheetsEnabled = true;
        t.payRecordsEnabled = true;
        return t;
    }();
    std::exception_ptr featuresError;
    QList<TimesheetPeriod> list;
    bool truncated = false;
    QList<PayRecord> pay;
    std::exception_ptr listError;
    TimesheetGenerateResult generated;
    TimesheetPeriod detail;
    std::exception_ptr accountingError;
    AccountingStatus accounting;
    /// When set for a range's start, that list call waits until the promise is finished.
    std::map<QDate, std::shared_ptr<QPromise<void>>> gates;
    QStringList calls;
    // Starts at -1 because an empty value already has a meaning, the removal of an adjustment. The
    // tests can thus tell no call at all from a call that sent null.
    std::optional<qint64> adjustedMinutes = -1;
    std::optional<QString> adjustedReason;
    std::exception_ptr printError;
    std::optional<PdfReportRequest> printed;
    QString printedName;

    QCoro::Task<OrgFeatureToggles> features() override
    {
        calls << u"features"_s;
        if (featuresError)
            std::rethrow_exception(featuresError);
        co_return toggles;
    }
    QCoro::Task<QList<TimesheetPeriod>> timesheets(QDate from, QDate) override
    {
        // Logged before the gate, so a test can see that the call has begun while its answer is
        // still pending.
        calls << u"timesheets "_s + from.toString(Qt::ISODate);
        if (const auto it = gates.find(from); it != gates.end()) {
            // Suspends this call until the test finishes the promise. The error and the list are
            // read after that point, so the answer reflects the fields as they stand when the gate
            // opens.
            const QFuture<void> future = it->second->future();
            co_await future;
        }
        if (listError)
            std::rethrow_exception(listError);
        QList<TimesheetPeriod> out = list;
        // Stamps each sheet with the start of the range asked for. Two answers built from the same
        // list can then be told apart, which the test of overlapping loads relies on.
        for (TimesheetPeriod &p : out)
            p.periodStart = from;
        co_return out;
    }
    bool timesheetsTruncated() const override { return truncated; }
    // Not affected by listError or the gates: a test can fail or delay the timesheets while the
    // pay records still arrive.
    QCoro::Task<QList<PayRecord>> payRecords(QDate, QDate) override
    {
        calls << u"pay"_s;
        co_return pay;
    }
    bool payRecordsTruncated() const override { return false; }
    QCoro::Task<TimesheetGenerateResult> generateTimesheets(QDate from, QDate) override
    {
        calls << u"generate "_s + from.toString(Qt::ISODate);
        co_return generated;
    }
    QCoro::Task<void> deletePayRecord(QString id) override
    {
        calls << u"delete "_s + id;
        co_return;
    }
    // Leaves no trace in calls, so the tests that compare the whole log need not allow for it.
    QCoro::Task<AccountingStatus> accountingStatus(QDate, QDate) override
    {
        if (accountingError)
            std::rethrow_exception(accountingError);
        co_return accounting;
    }
    QCoro::Task<TimesheetPeriod> timesheet(QString) override { co_return detail; }
    // Keeps what was sent and answers with detail unchanged. A test that wants the dialog to see
    // new hours has to edit detail itself.
    QCoro::Task<TimesheetPeriod> adjust(QString, QString, std::optional<qint64> minutes,
                                        std::optional<QString> reason) override
    {
        adjustedMinutes = minutes;
        adjustedReason = reason;
        co_return detail;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Thrown before anything is stored, so a failed print leaves printed as it was.
        if (printError)
            std::rethrow_exception(printError);
        printed = std::move(request);
        printedName = fileName;
        co_return;
    }
};

class TimesheetsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedTimesheets source;
    // Wednesday 13 March 2024, mid-morning: the screen opens on 4 to 10 March.
    const QDateTime now{QDate(2024, 3, 13), QTime(10, 0)};

    // Unlike a wait for one outcome, this just lets pending events run. The tests then wait for
    // the state they need, which may be a failure or a load that is still held back.
    TimesheetsScreen *open()
    {
        auto *screen = show(new TimesheetsScreen(now, host.get(), &source));
        settle();
        return screen;
    }
    static QString rowText(QAbstractItemModel *model, int row, int role)
    {
        return model->data(model->index(row, 0), role).toString();
    }
};

TEST_F(TimesheetsScreenTest, AFailedReadOfTheSwitchesIsAFailureWithRetryNotASwitchedOffFeature)
{
    source.featuresError = std::make_exception_ptr(RotaApiException(503, u"The broker is restarting."_s));
    auto *screen = open();
    // The switches are read before the lists, and a failure there shows up as the timesheet pane's
    // own failed load.
    ASSERT_TRUE(waitUntil([&] { return screen->timesheetPane()->load()->state() == ScreenLoad::State::failed; }));
    EXPECT_FALSE(screen->timesheetsOffLabel()->isVisible());
    EXPECT_EQ(screen->timesheetPane()->load()->errorPage()->message(), u"The broker is restarting."_s);

    // The error is cleared and a sheet supplied before the retry, so the click meets a source that
    // answers.
    source.featuresError = nullptr;
    source.list = {sheet(u"t1"_s, u"Ann Lee"_s, TimesheetStatus::draft, 0)};
    screen->timesheetPane()->load()->errorPage()->findChild<QPushButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->timesheetPane()->model()->rowCount() == 1; }));
    // The first read of the switches failed, so no list was asked for. The retry begins with the
    // switches again and then loads both lists.
    EXPECT_EQ(source.calls, (QStringList{u"features"_s, u"features"_s, u"timesheets 2024-03-04"_s, u"pay"_s}));
}

TEST_F(TimesheetsScreenTest, ASwitchedOffFeatureIsNeitherLoadedNorShown)
{
    source.toggles.payRecordsEnabled = false;
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return source.calls.size() == 2; }));
    // The two expected calls are already in; this gives a wrongly issued pay request the time to
    // show up in the log before it is compared.
    settle();
    EXPECT_EQ(source.calls, (QStringList{u"features"_s, u"timesheets 2024-03-04"_s}));
    screen->tabs()->setCurrentIndex(1);
    settle();
    EXPECT_TRUE(screen->payOffLabel()->isVisible());
    EXPECT_EQ(screen->payOffLabel()->text(), u"Pay records are switched off for this organisation.\nAn admin can turn "
                                             u"them on in Admin Settings → Optional features."_s);
    EXPECT_FALSE(screen->payPane()->isVisible());
}

TEST_F(TimesheetsScreenTest, RowsSayWhatTheServerComputedAndGenerationSaysWhatHappened)
{
    source.list = {sheet(u"t1"_s, u"Ann Lee"_s, TimesheetStatus::draft, 2),
                   sheet(u"t2"_s, QString(), TimesheetStatus::approved, 0)};
    // The banner follows this flag and not the number of rows, so two sheets are enough to bring
    // it up.
    source.truncated = true;
    auto *screen = open();
    auto *model = screen->timesheetPane()->model();
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 2; }));
    EXPECT_EQ(rowText(model, 0, Qt::DisplayRole), u"Ann Lee"_s);
    // 480 minutes read as 8h, 450 as 7h 30m, and the variance keeps its sign.
    EXPECT_EQ(rowText(model, 0, TileRoles::subtitle),
              u"4 Mar – 10 Mar\nScheduled 8h · Payable 7h 30m · Variance -30m"_s);
    // The 2 is the sheet's own count; its list holds a single entry.
    EXPECT_EQ(rowText(model, 0, TileRoles::accent), u"2 shift(s) need hours"_s);
    EXPECT_EQ(rowText(model, 1, TileRoles::accent).trimmed(), QString());
    EXPECT_EQ(rowText(model, 1, Qt::DisplayRole), u"Unknown staff member"_s);
    EXPECT_EQ(rowText(model, 1, TileRoles::trailing), u"Approved"_s);
    EXPECT_TRUE(screen->timesheetsBanner()->isVisible());
    // The button says Regenerate because the range already has timesheets.
    EXPECT_EQ(screen->generateTimesheetsButton()->text(), u"Regenerate"_s);

    // In order: 1 created, a zero that adds no words to the message, 2 already approved and 1
    // already paid.
    source.generated = {1, 0, 2, 1};
    QTest::mouseClick(screen->generateTimesheetsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(
        bar(),
        u"Timesheets: 1 created, 2 already approved (left alone), 1 already paid (delete the pay record to rebuild)."_s);
    // Generation ends with a second read of the same range, so the list shows what the server now
    // holds.
    ASSERT_TRUE(waitUntil([&] { return source.calls.count(u"timesheets 2024-03-04"_s) == 2; }));
}

TEST_F(TimesheetsScreenTest, ARangePickedWhileALoadRunsShowsOnlyItsOwnAnswer)
{
    source.list = {sheet(u"t1"_s, u"Ann Lee"_s, TimesheetStatus::draft, 0)};
    auto first = std::make_shared<QPromise<void>>();
    // Started but not finished, so the load for 4 March stays pending until the test lets it go.
    first->start();
    source.gates[QDate(2024, 3, 4)] = first;
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"timesheets 2024-03-04"_s); }));
    // The second range has no gate and is answered first. It is a full week: 2024 is a leap year,
    // so 26 February to 3 March is seven days.
    screen->setRange(QDate(2024, 2, 26), QDate(2024, 3, 3));
    auto *model = screen->timesheetPane()->model();
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1; }));
    // Both answers hold one sheet, so the row count cannot say whose it is. The stamped start date
    // can.
    EXPECT_EQ(model->at(0).periodStart, QDate(2024, 2, 26));
    first->finish(); // the older answer arrives last and is dropped
    // The late answer needs turns of the event loop to come through. Checking straight after
    // finish() could pass simply because it had not arrived yet.
    settle();
    settle();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->at(0).periodStart, QDate(2024, 2, 26));
    EXPECT_EQ(screen->startButton()->text(), u"26 Feb 2024"_s);
}

TEST_F(TimesheetsScreenTest, DiscardingAPayRecordAsksForTheTrimmedNameAndSaysWhatCannotBeChecked)
{
    struct Case
    {
        std::optional<QString> name;
        bool accountingFails;
        QString phrase;
        qsizetype paragraphs;
    };
    // A name padded with blanks is asked for in its trimmed form, and a record without a name asks
    // for the word DISCARD. The failing accounting check adds one paragraph, hence 3 against 2.
    const std::vector<Case> cases = {
        {u"  Ann Lee "_s, true, u"Ann Lee"_s, 3},
        {std::nullopt, false, u"DISCARD"_s, 2},
    };
    for (const Case &c : cases) {
        source.pay = {payRecord(u"p1"_s, c.name)};
        source.accountingError =
            c.accountingFails ? std::make_exception_ptr(std::runtime_error("offline")) : std::exception_ptr();
        // Both rounds use the id p1, so a delete left over from the first would satisfy the wait
        // in the second.
        source.calls.clear();
        auto *screen = open();
        ASSERT_TRUE(waitUntil([&] { return screen->payRecords().size() == 1; }));
        screen->discardPayRecord(screen->payRecords().first());
        auto *dialog = dialogNamed<TypedConfirmationDialog>(u"typedConfirmationDialog"_s);
        ASSERT_NE(dialog, nullptr);
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>(u"typedConfirmationParagraph"_s))
            texts << label->text();
        EXPECT_EQ(texts.size(), c.paragraphs);
        // The paragraph count alone would not show which text was added. This ties the extra one
        // to the failed check, and to its absence when the check succeeds.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const QString &t) { return t.startsWith(u"We could not check"_s); }),
                  c.accountingFails ? 1 : 0);
        // Discarding is blocked until the phrase has been typed in full.
        EXPECT_FALSE(dialog->confirmButton()->isEnabled());
        QTest::keyClicks(dialog->field(), c.phrase);
        ASSERT_TRUE(dialog->confirmButton()->isEnabled());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return source.calls.contains(u"delete p1"_s); }));
        EXPECT_TRUE(
            waitUntil([&] { return bar() == u"Pay record discarded — generate again to recompute this period."_s; }));
        // Each round opens its own screen, so the old one goes before the source is scripted anew.
        delete screen;
        settle();
    }
}

TEST_F(TimesheetsScreenTest, EachTabPrintsItsOwnListAndRefusesWhatItCannotCover)
{
    source.list = {sheet(u"t1"_s, u"Ann Lee"_s, TimesheetStatus::draft, 2),
                   sheet(u"t2"_s, QString(), TimesheetStatus::approved, 0)};
    source.truncated = true;
    PayRecord later = payRecord(u"p2"_s, u"Ben Cole"_s);
    later.periodStart = QDate(2024, 3, 11);
    later.periodEnd = QDate(2024, 3, 17);
    // The later period comes first on purpose, so the report has to sort its sections by itself.
    source.pay = {later, payRecord(u"p1"_s, std::nullopt)};
    auto *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->printAction()->isEnabled(); }));
    EXPECT_EQ(screen->printAction()->toolTip(), u"Print Timesheets"_s);
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->title, u"Timesheets"_s);
    // The 1 counts sheets and not shifts: only Ann Lee's needs hours, though it needs them for two
    // shifts. Because the list is cut short, the subtitle has to say so on paper as well.
    EXPECT_EQ(source.printed->subtitle, u"4 Mar 2024 - 10 Mar 2024 · 2 timesheets, 1 still needing hours — FIRST 1000 "
                                        u"ONLY; narrow the dates to see the rest"_s);
    EXPECT_TRUE(source.printed->landscape);
    EXPECT_EQ(source.printedName, u"timesheets-2024-03-04.pdf"_s);
    ASSERT_EQ(source.printed->sections.size(), 1);
    EXPECT_EQ(source.printed->sections[0].rows[0],
              (QStringList{u"Ann Lee"_s, u"04 Mar - 10 Mar"_s, u"Draft"_s, u"8h"_s, u"7h 30m"_s, u"-30m"_s, u"2"_s}));
    // A sheet that needs nothing prints a dash in the last column, where the row above prints its
    // 2.
    EXPECT_EQ(source.printed->sections[0].rows[1][6], u"-"_s);
    // The source stores the report while the screen is still inside its print call. The next print
    // has to wait until that call is over.
    ASSERT_TRUE(waitUntil([&] { return !screen->isPrinting(); }));

    screen->tabs()->setCurrentIndex(1);
    EXPECT_EQ(screen->printAction()->toolTip(), u"Print Pay Records"_s);
    // Without the reset, the wait below would be met at once by the timesheets report.
    source.printed.reset();
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->title, u"Pay Records"_s);
    EXPECT_EQ(source.printed->subtitle, u"4 Mar 2024 - 10 Mar 2024 · 2 records"_s);
    EXPECT_FALSE(source.printed->landscape);
    EXPECT_EQ(source.printedName, u"pay-records-2024-03-04.pdf"_s);
    // The records fall into two weeks, so they make two sections although both are in one list.
    ASSERT_EQ(source.printed->sections.size(), 2); // one per pay period, the earlier first
    EXPECT_EQ(source.printed->sections[0].title, u"04 Mar 2024 - 10 Mar 2024"_s);
    EXPECT_EQ(source.printed->sections[0].rows[0],
              (QStringList{u"Unknown staff member"_s, u"7h 30m"_s, u"0m"_s, u"£54.00"_s, u"—"_s}));
    EXPECT_EQ(source.printed->sections[1].title, u"11 Mar 2024 - 17 Mar 2024"_s);
    ASSERT_TRUE(waitUntil([&] { return !screen->isPrinting(); }));

    // A failed print says why; a list that did not load is not printed as if empty.
    source.printError = std::make_exception_ptr(std::runtime_error("no printer"));
    screen->printAction()->trigger();
    EXPECT_TRUE(waitUntil([&] { return bar() == u"Error generating PDF. Please try again."_s; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->isPrinting(); }));
    source.printError = nullptr;
    // Affects the timesheets alone, which is why the test returns to the first tab before it
    // prints.
    source.listError = std::make_exception_ptr(RotaApiException(503, u"Down."_s));
    screen->load();
    // The action stays enabled after a failed list, so the refusal has to come as a message once
    // it is triggered.
    ASSERT_TRUE(waitUntil([&] { return screen->printAction()->isEnabled(); }));
    screen->tabs()->setCurrentIndex(0);
    // Cleared so that the last check proves nothing was sent, and does not find the earlier pay
    // report.
    source.printed.reset();
    screen->printAction()->trigger();
    EXPECT_TRUE(waitUntil([&] { return bar() == u"Cannot print - these dates could not be loaded. Retry first."_s; }));
    EXPECT_FALSE(source.printed.has_value());
}

TEST_F(TimesheetsScreenTest, ASwitchedOffTabSaysSoInsteadOfPrinting)
{
    source.toggles.timesheetsEnabled = false;
    auto *screen = open();
    // Printing can be triggered even though the open tab is switched off; the reason is given when
    // it is tried.
    ASSERT_TRUE(waitUntil([&] { return screen->printAction()->isEnabled(); }));
    screen->printAction()->trigger();
    EXPECT_TRUE(waitUntil([&] { return bar() == u"Cannot print - this is switched off for this organisation."_s; }));
    EXPECT_FALSE(source.printed.has_value());
}

class TimesheetDetailTest : public TimesheetsScreenTest
{
protected:
    // The source must hold the period before the dialog is made, since the dialog reads it back
    // from there. It returns once the sheet has loaded. The tests delete the dialog themselves
    // when they are done with it.
    TimesheetDetailDialog *openDetail(const TimesheetPeriod &period)
    {
        source.detail = period;
        auto *dialog = new TimesheetDetailDialog(period.id, source, host.get());
        dialog->show();
        EXPECT_TRUE(waitUntil([&] { return dialog->timesheet().has_value(); }));
        return dialog;
    }
};

TEST_F(TimesheetDetailTest, TheDecisionButtonsFollowTheStatusAndTheHoursStillNeeded)
{
    struct Case
    {
        TimesheetStatus status;
        qint64 needing;
        bool approve;
        bool adjustable;
        QString attention;
    };
    // Approval needs a status other than approved and no shift still waiting for hours. Hours can
    // be changed on a draft alone. A rejected sheet may therefore be approved after all, but its
    // hours stay as they are. Rejecting is open in each of these cases, so it has no column.
    const std::vector<Case> cases = {
        {TimesheetStatus::draft, 2, false, true, u"2 shift(s) still need hours before this can be approved."_s},
        {TimesheetStatus::draft, 0, true, true, QString()},
        {TimesheetStatus::approved, 0, false, false, QString()},
        {TimesheetStatus::rejected, 0, true, false, QString()},
    };
    for (const Case &c : cases) {
        auto *dialog = openDetail(sheet(u"t1"_s, u"Ann Lee"_s, c.status, c.needing));
        // Names the status and the count in a failure, since the four rounds share the same
        // checks.
        SCOPED_TRACE(timesheet_status::label(c.status).toStdString() + " " + std::to_string(c.needing));
        EXPECT_EQ(dialog->approveButton()->isEnabled(), c.approve);
        EXPECT_TRUE(dialog->rejectButton()->isEnabled());
        EXPECT_EQ(dialog->attentionLabel()->isVisible(), !c.attention.isEmpty());
        if (!c.attention.isEmpty()) {
            EXPECT_EQ(dialog->attentionLabel()->text(), c.attention);
        }
        auto *model = dialog->entryList()->model();
        // A row offers its action through a list of button labels, so an entry that cannot be
        // adjusted has an empty list and not a disabled button.
        EXPECT_EQ(model->data(model->index(0, 0), TileRoles::buttons).toStringList().size(), c.adjustable ? 1 : 0);
        delete dialog;
    }
}

TEST_F(TimesheetDetailTest, ApprovingConfirmsInTheFilledButtonAndRejectingInRed)
{
    struct Case
    {
        bool approve;
        QString dialogName;
        QString title;
        QString variant;
    };
    const std::vector<Case> cases = {
        {true, u"timesheetApproveDialog"_s, u"Approve timesheet"_s, u"filled"_s},
        {false, u"timesheetRejectDialog"_s, u"Reject timesheet"_s, u"danger"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto *dialog = openDetail(sheet(u"t1"_s, u"Ann Lee"_s, TimesheetStatus::draft, 0));
        // The click opens a second dialog that asks for confirmation; nothing is decided yet.
        QTest::mouseClick(c.approve ? dialog->approveButton() : dialog->rejectButton(), Qt::LeftButton);
        auto *asked = dialogNamed<ReasonDialog>(c.dialogName);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->titleLabel()->text(), c.title);
        EXPECT_EQ(asked->confirmButton()->text(), u"Confirm"_s);
        // The variant property is what this test reads for the button's look, so the colours
        // themselves are not checked.
        EXPECT_EQ(asked->confirmButton()->property("variant").toString(), c.variant);
        QTest::mouseClick(asked->cancelButton(), Qt::LeftButton);
        // The question has to be gone from its parent before the round deletes the detail dialog
        // and opens the next.
        EXPECT_TRUE(waitUntil([&] { return dialog->findChild<ReasonDialog *>() == nullptr; }));
        delete dialog;
    }
}

TEST_F(TimesheetDetailTest, HoursAreEnteredTypedCheckedAndSent)
{
    // One shift needs hours, so sheet() leaves the computed figure empty and the dialog has
    // nothing to fill in.
    TimesheetPeriod period = sheet(u"t1"_s, u"Ann Lee"_s, TimesheetStatus::draft, 1);
    period.entries[0].adjustedMinutes.reset();
    auto *dialog = openDetail(period);
    dialog->adjust(period.entries[0]);
    auto *adjust = dialogNamed<AdjustHoursDialog>(u"adjustHoursDialog"_s);
    ASSERT_NE(adjust, nullptr);
    EXPECT_TRUE(adjust->hoursField()->text().isEmpty()); // nothing computed, nothing adjusted
    // There is no adjustment to take away, so the button is not created at all; the second half of
    // the test finds it.
    EXPECT_EQ(adjust->removeButton(), nullptr);
    // Two empty boxes are not read as zero hours. A shift that was not worked has to be entered as
    // an explicit 0.
    QTest::mouseClick(adjust->saveButton(), Qt::LeftButton);
    EXPECT_EQ(adjust->errorLabel()->text(),
              u"Enter the hours worked. If this shift genuinely was not worked, type 0 in one of the boxes."_s);
    // The minutes box takes 90 by itself, with the hours left empty, and does not insist on a
    // value below 60.
    QTest::keyClicks(adjust->minutesField(), u"90"_s);
    QTest::mouseClick(adjust->saveButton(), Qt::LeftButton);
    EXPECT_EQ(adjust->errorLabel()->text(), u"A reason is required — it is what explains the difference later."_s);
    QTest::keyClicks(adjust->reasonField(), u"Left at 09:30"_s);
    QTest::mouseClick(adjust->saveButton(), Qt::LeftButton);
    // Starts from -1, so reaching 90 shows that the save went out, and that the two refused
    // attempts before it did not send this value.
    ASSERT_TRUE(waitUntil([&] { return source.adjustedMinutes == 90; }));
    EXPECT_EQ(source.adjustedReason, u"Left at 09:30"_s);
    ASSERT_TRUE(waitUntil([&] { return dialog->changed(); }));

    // An earlier adjustment can be taken away without a reason: an explicit null goes out.
    period.entries[0].adjustedMinutes = 90;
    period.entries[0].adjustmentReason = u"Left at 09:30"_s;
    // The entry and the scripted answer now both carry the adjustment, as after a reload.
    source.detail = period;
    dialog->adjust(period.entries[0]);
    adjust = dialogNamed<AdjustHoursDialog>(u"adjustHoursDialog"_s);
    ASSERT_NE(adjust, nullptr);
    // The 90 minutes come back split into 1 hour and 30 minutes, though they were typed as 90.
    EXPECT_EQ(adjust->hoursField()->text(), u"1"_s);
    EXPECT_EQ(adjust->minutesField()->text(), u"30"_s);
    ASSERT_NE(adjust->removeButton(), nullptr);
    QTest::mouseClick(adjust->removeButton(), Qt::LeftButton);
    // The value was 90 from the first half, so an empty one can come only from this removal.
    ASSERT_TRUE(waitUntil([&] { return !source.adjustedMinutes.has_value(); }));
    // The old reason is not sent along with the removal, even though the entry still had one.
    EXPECT_EQ(source.adjustedReason, std::nullopt);
    delete dialog;
}

TEST_F(TimesheetDetailTest, PrintsTheSheetWithItsLinesUnderTheStaffMembersName)
{
    TimesheetPeriod period = sheet(u"t1"_s, u"Night team A/B"_s, TimesheetStatus::draft, 2);
    // The sheet is moved to 2025 while its entry stays on 4 March 2024, so the two dates in the
    // report show which field each comes from.
    period.periodStart = QDate(2025, 3, 3);
    period.periodEnd = QDate(2025, 3, 9);
    period.currency = u"EUR"_s;
    period.decisionNote = u"  Check Sunday  "_s;
    period.entries[0].allowancePence = 123456;
    period.entries[0].unavailableReason = u"No check-out"_s;
    auto *dialog = openDetail(period);
    ASSERT_TRUE(dialog->printButton()->isEnabled());
    QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->title, u"Timesheet — Night team A/B"_s);
    // The note is printed without its surrounding blanks, and the 2 is again the sheet's count,
    // not the number of lines.
    EXPECT_EQ(source.printed->subtitle,
              u"3 Mar 2025 - 9 Mar 2025 · Draft · 2 entries STILL NEEDING HOURS · Note: Check Sunday"_s);
    // The spaces and the slash in the name turn into hyphens, since a slash would split the file
    // name into a path.
    EXPECT_EQ(source.printedName, u"timesheet-Night-team-A-B-2025-03-03.pdf"_s);
    EXPECT_TRUE(source.printed->landscape);
    EXPECT_EQ(source.printed->emptyMessage, u"This timesheet has no entries."_s);
    EXPECT_EQ(source.printed->headers.size(), 12);
    ASSERT_EQ(source.printed->sections.size(), 1);
    // value(0) gives an empty list when there are no rows, so the size check below fails cleanly
    // before the row is indexed.
    const QStringList row = source.printed->sections[0].rows.value(0);
    ASSERT_EQ(row.size(), 12);
    EXPECT_EQ(row[0], u"Mon 4 Mar 2024"_s);
    // 123456 is in hundredths, so it prints as 1,234.56, with the currency code in front.
    EXPECT_EQ(row[10], u"EUR 1,234.56"_s); // never a bare figure for another currency
    EXPECT_EQ(row[11], u"No check-out"_s);
    // A click on a disabled button does nothing, so the second print has to wait until the first
    // has released it.
    ASSERT_TRUE(waitUntil([&] { return dialog->printButton()->isEnabled(); }));

    source.printError = std::make_exception_ptr(std::runtime_error("no printer"));
    QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        // The message is looked up on the detail dialog itself, and not through bar() as in the
        // screen's own tests.
        const SnackBar *b = SnackBar::current(dialog);
        return b && b->text() == u"Could not print this timesheet. Please try again."_s;
    }));
    delete dialog;
}

} // namespace TAVRIN_UNIT
} // namespace
