// The awake periods page over a scripted source: a period typed into the dialog (22:40 to 01:10 on the
// night of 4 May), the dialog's refusals, a correction's night, the open, settled and drift lines, the
// delete confirmation of a paid night, a refusal that is not followed by a reload, and the print.
#include "app/models/attendance/awake_period_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/timesheets/awake_period_dialog.h"
#include "app/ui/screens/timesheets/sleep_in_awake_periods_screen.h"
#include "app/ui/screens/timesheets/sleep_in_source.h"
#include "app/ui/widgets/date_choice_button.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QCheckBox>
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

// Reads the arguments as British wall-clock time in 2026 and returns the instant in UTC: 22:40 on
// 4 May becomes 21:40 UTC. The fixed hour fits only summer dates, so a winter case would need
// another offset. QDateTime compares instants, so the result can be checked against a value in any
// zone.
QDateTime sleepUk(int m, int d, int h, int min)
{
    return QDateTime(QDate(2026, m, d), QTime(h, min), Qt::UTC).addSecs(-3600); // summer time
}

// One awake spell on the morning of 5 May, 01:05 to 01:40, or without an end when open. The times
// are handed over in the machine's zone, so the screen has to convert them to show 01:05 wherever
// the test runs.
AwakePeriod sleepPeriod(const QString &id, bool open)
{
    AwakePeriod p;
    p.id = id;
    p.startedAt = sleepUk(5, 5, 1, 5).toLocalTime();
    if (!open)
        p.endedAt = sleepUk(5, 5, 1, 40).toLocalTime();
    return p;
}

// Answers from fields, records every call, throws where told.
class ScriptedNight final : public SleepInSource
{
public:
    AwakeSummary night;
    // Null means the call succeeds. loadError governs summary(); changeError governs create() and
    // remove(), while amend() does not look at it.
    std::exception_ptr loadError, changeError;
    QStringList calls;
    struct Sent
    {
        QDateTime start, end;
        bool working = true;
        std::optional<QString> reason;
    };
    // Stays empty until a create or an amend goes through, so it doubles as the signal the tests
    // wait for. A refused create leaves it empty.
    std::optional<Sent> sent;
    std::optional<PdfReportRequest> printed;
    QString printedName;

    QCoro::Task<AwakeSummary> summary(QString shiftId) override
    {
        // Logged before the throw, so a failed attempt still counts in the order of calls.
        calls << u"load "_s + shiftId;
        if (loadError)
            std::rethrow_exception(loadError);
        // A copy goes out, so a test may edit night afterwards and the screen sees the edit only
        // through its next load.
        co_return AwakeSummary(night);
    }
    QCoro::Task<void> create(QString shiftId, QString staffId, QDateTime start, QDateTime end, bool working,
                             std::optional<QString> reason) override
    {
        calls << u"create "_s + shiftId + u" "_s + staffId;
        if (changeError)
            std::rethrow_exception(changeError);
        sent = Sent{start, end, working, reason};
        co_return;
    }
    QCoro::Task<void> amend(QString shiftId, QString periodId, QDateTime start, QDateTime end, bool working,
                            std::optional<QString> reason) override
    {
        calls << u"amend "_s + shiftId + u" "_s + periodId;
        sent = Sent{start, end, working, reason};
        co_return;
    }
    QCoro::Task<void> remove(QString shiftId, QString periodId) override
    {
        calls << u"delete "_s + shiftId + u" "_s + periodId;
        if (changeError)
            std::rethrow_exception(changeError);
        co_return;
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // The report and its name are both stored before control returns to the caller, so waiting
        // for printed is enough to read printedName too.
        printed = std::move(request);
        printedName = fileName;
        co_return;
    }
};

class SleepInScreenTest : public testsupport::ScreenHostFixture
{
protected:
    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedNight source;

    // Shows the page for the night of 4 May and waits for either outcome of the first load, so
    // tests with a failing source can use it too. It uses EXPECT because a fatal gtest assertion
    // cannot stand in a function that returns a value.
    SleepInAwakePeriodsScreen *open(bool callOuts = false)
    {
        auto *screen = show(new SleepInAwakePeriodsScreen(
            {callOuts, u"sh1"_s, u"s1"_s, u"Ann Lee · Sleep-in"_s, QDate(2026, 5, 4)}, host.get(), &source));
        EXPECT_TRUE(waitUntil([&] { return screen->summary() || screen->errorText(); }));
        settle();
        return screen;
    }
    // Gives an empty string for a label that is absent or hidden, so one comparison checks both
    // the text and that the user can see it. Visibility is judged relative to root.
    static QString labelText(QWidget *root, const QString &name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label && label->isVisibleTo(root) ? label->text() : QString();
    }
    // Sends real key presses, so whatever the field does with typed input applies. A fatal failure
    // here ends only this helper, and the calling test runs on.
    static void type(QDialog *dialog, const QString &field, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(field);
        ASSERT_TRUE(edit) << field.toStdString();
        // Key clicks add to what is there, and the fields may hold text from an earlier case or
        // from the period being corrected.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(SleepInScreenTest, APeriodTypedIntoTheDialogRunsIntoTheNextMorning)
{
    auto *screen = open();
    // The first 32 characters are exactly this sentence; whatever follows it in the label is left
    // unchecked.
    EXPECT_EQ(labelText(screen, u"awakeNothingRecorded"_s).left(32), u"Nothing recorded for this night."_s);
    screen->addAction()->trigger();
    auto *dialog = dialogNamed<AwakePeriodDialog>(u"awakePeriodDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"Add an awake period"_s);
    type(dialog, u"awakeStartField"_s, u"22:40"_s);
    type(dialog, u"awakeEndField"_s, u"01:10"_s);
    type(dialog, u"awakeReasonField"_s, u"   "_s);
    dialog->findChild<QPushButton *>(u"saveAwakePeriodButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return source.sent.has_value(); }));
    // The dialog takes one date for both times. 22:40 belongs to the evening of 4 May and 01:10 to
    // the morning after, which makes a period of two and a half hours.
    EXPECT_EQ(source.sent->start, sleepUk(5, 4, 22, 40));
    EXPECT_EQ(source.sent->end, sleepUk(5, 5, 1, 10));
    EXPECT_TRUE(source.sent->working);
    EXPECT_EQ(source.sent->reason, std::nullopt); // blanks are no reason
    // The successful create is followed by a second load, which is how the new period reaches the
    // list.
    EXPECT_EQ(source.calls, (QStringList{u"load sh1"_s, u"create sh1 s1"_s, u"load sh1"_s}));
}

TEST_F(SleepInScreenTest, TheDialogKeepsItsMessageUntilTheTimesMakeAPeriod)
{
    auto *screen = open();
    screen->addAction()->trigger();
    auto *dialog = dialogNamed<AwakePeriodDialog>(u"awakePeriodDialog"_s);
    ASSERT_TRUE(dialog);
    // One dialog serves all five cases, since each refusal leaves it open. They cover a missing
    // colon, an hour past 23, an empty end, a minute past 59, and equal times, which are refused
    // and not taken as a full day. An empty end and an unreadable one share a message.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {u"0705"_s, u"01:00"_s, u"Enter the start as a 24-hour time, e.g. 01:05."_s},
        {u"24:00"_s, u"01:00"_s, u"Enter the start as a 24-hour time, e.g. 01:05."_s},
        {u"02:00"_s, QString(),
         u"Enter the end as a 24-hour time, e.g. 01:40. An admin cannot leave a period open — "
         u"only the person awake can say they still are."_s},
        {u"02:00"_s, u"12:60"_s,
         u"Enter the end as a 24-hour time, e.g. 01:40. An admin cannot leave a period open — "
         u"only the person awake can say they still are."_s},
        {u"02:00"_s, u"02:00"_s, u"The end must be after the start."_s},
    };
    for (const auto &[start, end, message] : cases) {
        type(dialog, u"awakeStartField"_s, start);
        type(dialog, u"awakeEndField"_s, end);
        dialog->findChild<QPushButton *>(u"saveAwakePeriodButton"_s)->click();
        EXPECT_TRUE(dialog->isVisible()) << start.toStdString();
        EXPECT_EQ(dialog->message(), message) << start.toStdString();
    }
    // None of the five attempts may have reached the source; this also makes the wait further down
    // meaningful.
    EXPECT_FALSE(source.sent);
    // A new date moves both times to that night.
    dialog->findChild<DateChoiceButton *>(u"awakeDateField"_s)->setDate(QDate(2026, 5, 9));
    // Surrounding blanks and a one-digit hour are accepted, unlike 0705 without its colon.
    type(dialog, u"awakeStartField"_s, u" 7:05 "_s);
    type(dialog, u"awakeEndField"_s, u"07:30"_s);
    dialog->findChild<QPushButton *>(u"saveAwakePeriodButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return source.sent.has_value(); }));
    // With the night set to 9 May, 07:05 and 07:30 are both morning times and so fall on 10 May.
    EXPECT_EQ(source.sent->start, sleepUk(5, 10, 7, 5));
    EXPECT_EQ(source.sent->end, sleepUk(5, 10, 7, 30));
}

TEST_F(SleepInScreenTest, ACorrectionOpensOnItsOwnNightAndAnOpenPeriodMustBeClosed)
{
    source.night.periods = {sleepPeriod(u"p1"_s, true)};
    // The fake does not derive the count from the periods, so a test sets both.
    source.night.openPeriods = 1;
    auto *screen = open();
    EXPECT_EQ(labelText(screen, u"awakeCountable"_s), u"Countable awake time: Not recorded"_s);
    EXPECT_TRUE(labelText(screen, u"awakeOpenLine"_s).startsWith(u"One period is still open"_s));
    screen->findChild<QPushButton *>(u"editAwakePeriod-p1"_s)->click();
    auto *dialog = dialogNamed<AwakePeriodDialog>(u"awakePeriodDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"Correct this awake period"_s);
    // The period started at 01:05 on 5 May: its night is 4 May.
    EXPECT_EQ(dialog->findChild<DateChoiceButton *>(u"awakeDateField"_s)->date(), QDate(2026, 5, 4));
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"awakeStartField"_s)->text(), u"01:05"_s);
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"awakeEndField"_s)->text(), QString());
    // Saving with the end still empty is refused although the stored period has none: a correction
    // must close it.
    dialog->findChild<QPushButton *>(u"saveAwakePeriodButton"_s)->click();
    EXPECT_TRUE(dialog->message().startsWith(u"Enter the end"_s));
    type(dialog, u"awakeEndField"_s, u"01:40"_s);
    dialog->findChild<QPushButton *>(u"saveAwakePeriodButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return source.sent.has_value(); }));
    // The untouched start goes from instant to text and back, and must come out as the same
    // moment.
    EXPECT_EQ(source.sent->start, sleepUk(5, 5, 1, 5));
    EXPECT_EQ(source.sent->end, sleepUk(5, 5, 1, 40));
    EXPECT_TRUE(source.calls.contains(u"amend sh1 p1"_s));
}

TEST_F(SleepInScreenTest, PaidNightsCarryTheirBannerAndTheDeleteWarning)
{
    source.night.periods = {sleepPeriod(u"p1"_s, false), sleepPeriod(u"p2"_s, true)};
    // Only p2 has no end, yet the line must say 2: its number comes from the summary's count and
    // not from counting rows.
    source.night.openPeriods = 2;
    // The first two flags select the banner. True and true give the drift text here; true and
    // false with 95 minutes give the settled one further down.
    source.night.pay = AwakePayState{true, true, std::nullopt};
    auto *screen = open();
    EXPECT_TRUE(labelText(screen, u"awakeOpenLine"_s).startsWith(u"2 periods are still open"_s));
    EXPECT_TRUE(labelText(screen, u"awakePayDriftText"_s)
                    .startsWith(u"This night has already been paid at a different figure, and the record above now "
                                u"says something else."_s));
    EXPECT_EQ(screen->findChild<QWidget *>(u"awakePaySettled"_s), nullptr);

    screen->findChild<QPushButton *>(u"deleteAwakePeriod-p1"_s)->click();
    auto *confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->findChild<QLabel *>(u"confirmDialogText"_s)
                    ->text()
                    .endsWith(u"This night has already been paid. Removing this will not change the payslip — the pay "
                              u"record has to be deleted and the timesheet generated again."_s));
    // The server refuses: the message says why and nothing is loaded again.
    source.changeError = std::make_exception_ptr(RotaApiException(409, u"This period is locked."_s));
    confirm->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"This period is locked."_s);
    EXPECT_EQ(source.calls, (QStringList{u"load sh1"_s, u"delete sh1 p1"_s}));
    EXPECT_FALSE(screen->isBusy());

    // The scripted night is changed in place and takes effect with the explicit load below.
    // changeError is still set, but loading does not consult it.
    source.night.pay = AwakePayState{true, false, 95};
    source.night.openPeriods = 0;
    source.night.isComplete = true;
    source.night.awakeMinutes = 95;
    screen->load();
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(u"awakePaySettled"_s) != nullptr; }));
    settle(); // the new rows show after the current event
    EXPECT_EQ(labelText(screen, u"awakeCountable"_s), u"Countable awake time: 1h 35min"_s);
    screen->printAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return source.printed.has_value(); }));
    EXPECT_EQ(source.printed->title, u"Awake Periods"_s);
    // The two durations have separate sources, the countable one awakeMinutes and the paid one the
    // pay state. Both are 95 minutes here, 60 plus 35.
    EXPECT_EQ(source.printed->subtitle, u"Ann Lee · Sleep-in · Countable: 1h 35min · Already paid at 1h 35min"_s);
    EXPECT_EQ(source.printedName, u"awake-periods-2026-05-04.pdf"_s);
}

TEST_F(SleepInScreenTest, AFailedLoadOffersTryAgainAndRefusesToPrint)
{
    // A plain exception yields the page's own sentence and its text is not shown, whereas a
    // RotaApiException's message is shown as it stands.
    source.loadError = std::make_exception_ptr(std::runtime_error("offline"));
    auto *screen = open(true);
    EXPECT_EQ(screen->screenTitle(), u"Call-outs"_s);
    EXPECT_EQ(labelText(screen, u"awakePeriodsError"_s), u"Could not load the awake periods for this shift."_s);
    EXPECT_FALSE(screen->printAction()->isEnabled());
    // Called directly because triggering a disabled QAction does nothing; the method has its own
    // refusal.
    screen->printNight();
    EXPECT_EQ(bar(), u"Cannot print - this night has not loaded yet."_s);
    // Cleared before the click, or the retry would run into the same failure.
    source.loadError = nullptr;
    screen->findChild<QPushButton *>(u"awakePeriodsRetry"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return screen->summary().has_value(); }));
    EXPECT_TRUE(screen->printAction()->isEnabled());
}

} // namespace TAVRIN_UNIT
} // namespace
