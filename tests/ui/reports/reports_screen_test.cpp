/*
 * Drives the three-tab reports screen against a scripted source and a fake staff directory, and
 * checks what the tabs show, print and export. A test fills the source and directory, calls
 * open(), which builds a screen and settles it, and then reads the tab's model, texts and buttons.
 * What left the screen is read from the source's own records. A source field changed after open()
 * counts from the next read, so such a test has to set a range, press retry or open again. The
 * clock stands at noon on 15 March 2026, which makes March the opening range unless a test moves
 * it.
 */
#include "app/ui/screens/reports/reports_screen.h"

#include "app/base/app_clock.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/organization_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/reports/adjustment_breaches_tab.h"
#include "app/ui/screens/reports/hours_worked_tab.h"
#include "app/ui/screens/reports/leave_balances_tab.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

/// Answers from its fields, records every call, throws where told; an export waits while `holdExport`.
class ReportsScriptedSource final : public ReportsSource
{
public:
    // The value is already set, or already failed, when the caller gets it, so a test has no
    // waiting state to pass through. A non-empty organizationStreamError decides which.
    LiveValue<OrganizationModel> *liveOrganization(QObject *owner) override
    {
        auto *live = new LiveValue<OrganizationModel>(owner);
        liveOrg = live;
        if (organizationStreamError)
            live->fail(*organizationStreamError);
        else
            live->set(organization);
        return live;
    }
    // The exception is thrown inside a coroutine, so the caller meets it where it awaits the task
    // and not at the call.
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override
    {
        if (patternsError)
            throw RotaApiException(503, u"patterns unavailable"_s);
        co_return QList<ShiftPattern>(patterns); // a copy: the task moves what it is given
    }
    // Staff and clients are ignored and the rota is not filtered by date: any range gets the same
    // assignments. Just the latest range is kept, while rotaReads counts every call.
    QCoro::Task<RotaAssignments> rotaForAllSites(QList<ServiceUserModel>, QDate from, QList<EmployeeModel>,
                                                 QDate to) override
    {
        ++rotaReads;
        rotaRange = {from, to};
        co_return RotaAssignments(rota);
    }
    // Gives back the whole list whatever the dates. A refusal text becomes the message of a 403,
    // which lets a test look for those words on the screen.
    QCoro::Task<QList<TimesheetPeriod>> approvedTimesheets(QDate, QDate) override
    {
        if (!timesheetsRefusal.empty())
            throw RotaApiException(403, QString::fromStdString(timesheetsRefusal));
        co_return QList<TimesheetPeriod>(timesheets);
    }
    bool timesheetsTruncated() const override { return truncated; }
    QCoro::Task<QList<AdjustmentBreach>> adjustmentBreaches(QDate from, QDate to) override
    {
        // Noted before the failure check, so a read that fails is recorded as well.
        breachRanges.append({from, to});
        if (breachesError)
            throw RotaApiException(502, u"server went away"_s);
        co_return QList<AdjustmentBreach>(breaches);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        printed.append({request, fileName});
        co_return;
    }
    // Counts the start before waiting and stores the file after it. While an export is held,
    // exportsStarted is therefore ahead of exported.size(), which is how the tests recognise one
    // under way. The wait is a 5 ms sleep in a loop, so the event loop keeps running and the test
    // can go on using the screen.
    QCoro::Task<bool> exportCsv(QString fileName, CsvRow headings, QList<CsvRow> rows) override
    {
        exportsStarted += 1;
        while (holdExport)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        exported.append({fileName, headings, rows});
        // False when there were no rows, as the real CSV export answers.
        co_return !rows.isEmpty();
    }

    struct Export
    {
        QString fileName;
        CsvRow headings;
        QList<CsvRow> rows;
    };

    OrganizationModel organization{OrganizationModel::Fields{}};
    std::optional<QString> organizationStreamError;
    // A guarded pointer: it turns null when the live value is deleted along with its owner.
    QPointer<LiveValue<OrganizationModel>> liveOrg;
    QList<ShiftPattern> patterns;
    bool patternsError = false;
    RotaAssignments rota;
    int rotaReads = 0;
    std::pair<QDate, QDate> rotaRange;
    QList<TimesheetPeriod> timesheets;
    bool truncated = false;
    std::string timesheetsRefusal; ///< when set, the timesheet read fails with these words
    QList<AdjustmentBreach> breaches;
    bool breachesError = false;
    QList<std::pair<QDate, QDate>> breachRanges;
    QList<std::pair<PdfReportRequest, QString>> printed;
    bool holdExport = false;
    int exportsStarted = 0;
    QList<Export> exported;
};

namespace {

OrganizationModel organisationCountingIn(const QString &unit)
{
    OrganizationModel::Fields f;
    f.name = u"Harbour Care"_s;
    f.holidayUnit = unit;
    f.shiftPatternBreakMinutes = {{u"late"_s, 30}};
    return OrganizationModel(f);
}

// The leave tests expect entitled plus carried minus taken as the remaining figure.
EmployeeModel withLeave(const QString &id, const QString &name, double entitled, double carried, double taken,
                        const QString &status = u"Active"_s)
{
    return testsupport::employee(id, name, u"Carer"_s, [&](EmployeeModel::Fields &f) {
        f.annualLeaveEntitlement = entitled;
        f.holidayCarriedOver = carried;
        f.holidayTaken = taken;
        f.contractStatus = status;
    });
}

// Takes minutes while the report shows hours, so 450 appears as 7.5.
TimesheetPeriod approved(const QString &staffId, qint64 payableMinutes)
{
    TimesheetPeriod p;
    p.id = u"ts-"_s + staffId;
    p.staffId = staffId;
    p.payableMinutes = payableMinutes;
    p.status = TimesheetStatus::approved;
    return p;
}

// The staff id is derived from the breach id, "b2" giving "e-b2", so a row that falls back to the
// id can be recognised. Without a reason the field stays unset, which is not the same as blank
// text.
AdjustmentBreach breach(const QString &id, bool overridden, std::optional<QString> reason = std::nullopt)
{
    AdjustmentBreach b;
    b.id = id;
    b.staffId = u"e-"_s + id;
    b.staffName = u"Ann Lee"_s;
    b.constraintType = u"no_night_shifts"_s;
    b.detectedAt = QDateTime(QDate(2025, 3, 4), QTime(21, 5));
    b.wasOverridden = overridden;
    b.overrideReason = std::move(reason);
    return b;
}

// Reads a row as displayed, column by column, so an expected list also fixes the number and order
// of the columns.
template<typename T>
QStringList rowTexts(const RecordTableModel<T> *model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

QString csvText(const QVariant &v)
{
    return v.toString();
}

} // namespace

class ReportsScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // The organisation goes into both the directory and the source, as separate copies. A test
    // that changes one leaves the other counting in days. Early lasts 7.5 hours, and Late 8 after
    // its break.
    ReportsScreenTest()
    {
        directory->organization = organisationCountingIn(u"days"_s);
        source.organization = organisationCountingIn(u"days"_s);
        source.patterns = {
            ShiftPattern({.id = u"early"_s, .name = u"Early"_s, .startTime = u"07:00"_s, .endTime = u"14:30"_s}),
            ShiftPattern({.id = u"late"_s, .name = u"Late"_s, .startTime = u"14:00"_s, .endTime = u"22:30"_s})};
    }

    // Makes a new screen on each call and settles after choosing the tab, so the first load is
    // over when it returns. Source fields for that load have to be set before the call.
    ReportsScreen *open(int tab)
    {
        auto *screen = show(new ReportsScreen(host.get(), &source));
        screen->tabs()->setCurrentIndex(tab);
        settle();
        return screen;
    }
    // Null when the current tab is of another type, which the tests use to check which tab is
    // open.
    template<typename Tab>
    Tab *tabOf(ReportsScreen *screen)
    {
        return qobject_cast<Tab *>(screen->currentTab());
    }

    ScopedAppClock clock{QDateTime(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC)};
    testsupport::FakeOrgDirectory::Installed directory;
    ReportsScriptedSource source;
};

// Fixes the tab order as well as the titles: the other tests open tabs by index.
TEST_F(ReportsScreenTest, OpensOnLeaveBalancesWithTheThreeTabs)
{
    ReportsScreen *screen = open(0);
    ASSERT_EQ(screen->tabs()->count(), 3);
    EXPECT_EQ(screen->tabs()->tabText(0), u"Leave Balances"_s);
    EXPECT_EQ(screen->tabs()->tabText(1), u"Hours Worked"_s);
    EXPECT_EQ(screen->tabs()->tabText(2), u"Adjustments"_s);
    EXPECT_NE(tabOf<LeaveBalancesTab>(screen), nullptr);
    const HelpTopic help = ReportsScreen::helpTopic();
    ASSERT_EQ(help.sections.size(), 3);
    EXPECT_EQ(help.sections[2].heading, u"Export CSV"_s);
}

// Runs an ordinary month and a leap February, so the last day has to come from the calendar. The
// label and the range sent to the source are checked together, since either could be wrong alone.
TEST_F(ReportsScreenTest, HoursWorkedOpensOnTheCurrentMonth)
{
    struct Case
    {
        QDateTime now;
        QString label;
        QDate first, last;
    };
    const QList<Case> cases = {
        {QDateTime(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC), u"1 Mar 2026 — 31 Mar 2026"_s, QDate(2026, 3, 1),
         QDate(2026, 3, 31)},
        {QDateTime(QDate(2028, 2, 15), QTime(12, 0), Qt::UTC), u"1 Feb 2028 — 29 Feb 2028"_s, QDate(2028, 2, 1),
         QDate(2028, 2, 29)},
    };
    // English month names whatever the machine's locale.
    const QLocale before;
    // German is made the default so that a label built from the default locale would fail. The
    // earlier default was copied just above and is put back after the loop, because the setting is
    // process-wide.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &c : cases) {
        // The clock moves before open(), as a new tab takes its month when it is made.
        clock.set(c.now);
        auto *tab = tabOf<HoursWorkedTab>(open(1));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->rangeButton()->text(), c.label);
        EXPECT_EQ(source.rotaRange, std::make_pair(c.first, c.last));
    }
    QLocale::setDefault(before);
}

// Ann has one early and one late shift, 7.5 + 8 = 15.5 hours, and 450 payable minutes, 7.5 hours.
// Bob's early shift gives 7.5 beside 480 minutes, 8 hours. Cat has neither: her scheduled hours
// are a true 0, but payable shows a dash because no timesheet was found.
TEST_F(ReportsScreenTest, HoursWorkedShowsRotaHoursBesidePayableHoursWithAGrandTotal)
{
    const EmployeeModel ann = testsupport::employee(u"e1"_s, u"Ann"_s, u"Senior"_s);
    const EmployeeModel bob = testsupport::employee(u"e2"_s, u"Bob"_s);
    const EmployeeModel cat = testsupport::employee(u"e3"_s, u"Cat"_s);
    // Given in reverse, so the name order of the rows below must come from the tab.
    directory->employees = {cat, bob, ann};
    source.rota.insert(u"c1_2026-03-02_early"_s, ann);
    source.rota.insert(u"c1_2026-03-03_late"_s, ann);
    source.rota.insert(u"c1_2026-03-03_early"_s, bob);
    // Timesheets name staff as "srv-e1" where the rota holds employee "e1", and the tab has to
    // join the two. "x-gone" belongs to nobody.
    source.timesheets = {approved(u"srv-e1"_s, 450), approved(u"srv-e2"_s, 480), approved(u"x-gone"_s, 60)};
    auto *tab = tabOf<HoursWorkedTab>(open(1));
    ASSERT_EQ(tab->screenLoad()->state(), ScreenLoad::State::content);
    auto *model = tab->model();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{u"Ann"_s, u"Senior"_s, u"15.5"_s, u"7.5"_s}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{u"Bob"_s, u"Carer"_s, u"7.5"_s, u"8"_s}));
    EXPECT_EQ(rowTexts(model, 2), (QStringList{u"Cat"_s, u"Carer"_s, u"0"_s, u"—"_s}));
    // A timesheet whose staff matches no employee is its own row, so the total holds every approved hour.
    EXPECT_EQ(rowTexts(model, 3), (QStringList{u"Unknown staff member"_s, QString(), u"0"_s, u"1"_s}));
    // Scheduled 15.5 + 7.5 = 23. Payable 7.5 + 8 + 1 = 16.5, the last hour being the unmatched
    // timesheet.
    EXPECT_EQ(rowTexts(model, 4), (QStringList{u"Grand Total"_s, QString(), u"23"_s, u"16.5"_s}));
    EXPECT_TRUE(model->data(model->index(4, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(tab->note()->text().contains(u"incomplete"_s));

    tab->exportCsv();
    settle();
    ASSERT_EQ(source.exported.size(), 1);
    const ReportsScriptedSource::Export &file = source.exported.first();
    EXPECT_EQ(file.fileName, u"hours-worked-2026-03-01.csv"_s);
    EXPECT_EQ(file.headings, (CsvRow{u"Employee"_s, u"Role"_s, u"Scheduled Hours"_s, u"Payable Hours"_s}));
    // The five table rows, a blank row and the note, so the explanation travels with the file.
    ASSERT_EQ(file.rows.size(), 7);
    EXPECT_EQ(csvText(file.rows[0][0]), u"Ann"_s);
    EXPECT_EQ(csvText(file.rows[4][0]), u"Grand Total"_s);
    EXPECT_EQ(file.rows[5], (CsvRow{QString(), QString(), QString(), QString()}));
    EXPECT_TRUE(csvText(file.rows[6][0]).startsWith(u"Scheduled hours are taken from the rota"_s));

    // A range into the next month is named after its start; a cut-short timesheet list says so.
    source.truncated = true;
    // The new range makes the tab read again, and that is when it picks up the truncated flag.
    tab->setRange(QDate(2026, 3, 20), QDate(2026, 4, 10));
    settle();
    EXPECT_TRUE(tab->note()->text().endsWith(
        u"Payable hours are incomplete: the server sent only part of the timesheets for this range."_s));
    tab->print();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    EXPECT_EQ(source.printed[0].second, u"hours-worked-2026-03-20.pdf"_s);
    // Print uses a plain hyphen between the dates, where the range button has a long dash.
    EXPECT_EQ(source.printed[0].first.subtitle, u"20 Mar 2026 - 10 Apr 2026"_s);
    EXPECT_EQ(source.printed[0].first.sections.first().rows.last()[0], u"Grand Total"_s);
    ASSERT_TRUE(source.printed[0].first.organization.has_value());
}

// A refused timesheet read costs the report one column and not the whole load. The payable cells
// show a dash, in the total too, because 0 would claim that nobody had worked.
TEST_F(ReportsScreenTest, UnreadTimesheetsLeaveTheScheduledHoursWithACaveat)
{
    const EmployeeModel ann = testsupport::employee(u"e1"_s, u"Ann"_s, u"Senior"_s);
    directory->employees = {ann};
    source.rota.insert(u"c1_2026-03-02_early"_s, ann);
    source.timesheetsRefusal = "Timesheets are turned off for this organisation.";
    auto *tab = tabOf<HoursWorkedTab>(open(1));
    ASSERT_EQ(tab->screenLoad()->state(), ScreenLoad::State::content) << "timesheets are a secondary source";
    auto *model = tab->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{u"Ann"_s, u"Senior"_s, u"7.5"_s, u"—"_s}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{u"Grand Total"_s, QString(), u"7.5"_s, u"—"_s}));
    const QString note = tab->note()->text();
    EXPECT_TRUE(note.contains(u"Payable hours could not be read from the timesheets (Timesheets are turned off for "
                              u"this organisation.)"_s))
        << note.toStdString();
    EXPECT_TRUE(note.contains(u"not zero hours"_s));
    EXPECT_TRUE(bar().isEmpty()) << "no failure bar: the report itself loaded";
    tab->print();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    // The note on the screen does not go with a printout or a file, so both have to carry the
    // caveat themselves.
    EXPECT_TRUE(source.printed[0].first.subtitle.contains(u"payable hours not shown"_s));
    tab->exportCsv();
    settle();
    ASSERT_EQ(source.exported.size(), 1);
    EXPECT_TRUE(csvText(source.exported[0].rows.last()[0]).contains(u"could not be read"_s));
}

// Export and print part ways on an empty report: export stops with a message and does not reach
// the source, while print goes through with a section without rows and a text to stand in its
// place.
TEST_F(ReportsScreenTest, HoursWorkedWithoutStaffHasNothingToExport)
{
    auto *tab = tabOf<HoursWorkedTab>(open(1));
    EXPECT_EQ(tab->screenLoad()->state(), ScreenLoad::State::empty);
    tab->exportCsv();
    settle();
    EXPECT_EQ(bar(), u"No hours to export."_s);
    EXPECT_TRUE(source.exported.isEmpty());
    tab->print();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    EXPECT_EQ(source.printed[0].first.emptyMessage, u"No employees to report on."_s);
    EXPECT_TRUE(source.printed[0].first.sections.first().rows.isEmpty());
}

// Shift patterns are needed to work out hours, so their failure fails the whole tab, unlike that
// of the timesheets.
TEST_F(ReportsScreenTest, AFailedHoursLoadShowsRetryAndKeepsPrintAndExportOff)
{
    directory->employees = {testsupport::employee(u"e1"_s, u"Ann"_s)};
    source.patternsError = true;
    auto *tab = tabOf<HoursWorkedTab>(open(1));
    ASSERT_EQ(tab->screenLoad()->state(), ScreenLoad::State::failed);
    auto *error = tab->screenLoad()->findChild<ErrorRetryView *>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), u"Failed to load hours: patterns unavailable"_s);
    EXPECT_EQ(bar(), u"Failed to load hours: patterns unavailable"_s);
    EXPECT_FALSE(tab->printAction()->isEnabled());
    EXPECT_FALSE(tab->exportButton()->isEnabled());
    // Called directly, which passes by the disabled buttons: the two methods must refuse on their
    // own when the load has failed.
    tab->print();
    tab->exportCsv();
    settle();
    EXPECT_TRUE(source.printed.isEmpty());
    EXPECT_TRUE(source.exported.isEmpty());

    // Cleared before the click, since retry reads the source again and would otherwise fail the
    // same way.
    source.patternsError = false;
    auto *retry = error->findChild<QPushButton *>();
    ASSERT_NE(retry, nullptr);
    retry->click();
    settle();
    // Ann has no shifts here, yet one employee is enough to make this content and not the empty
    // state.
    EXPECT_EQ(tab->screenLoad()->state(), ScreenLoad::State::content);
    EXPECT_TRUE(tab->printAction()->isEnabled());
    EXPECT_TRUE(tab->exportButton()->isEnabled());
}

// A range chosen earlier must not survive leaving the tab. Coming back shows the month of the
// clock again and costs exactly one more rota read.
TEST_F(ReportsScreenTest, AHoursTabLeftAndReopenedStartsAfresh)
{
    ReportsScreen *screen = open(1);
    tabOf<HoursWorkedTab>(screen)->setRange(QDate(2025, 1, 1), QDate(2025, 1, 31));
    settle();
    // Taken after settling, so the read caused by setRange is already counted.
    const int reads = source.rotaReads;
    screen->tabs()->setCurrentIndex(2);
    settle();
    screen->tabs()->setCurrentIndex(1);
    settle();
    auto *tab = tabOf<HoursWorkedTab>(screen);
    EXPECT_EQ(tab->range(), std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    EXPECT_EQ(source.rotaReads, reads + 1);
}

// Amy has 20 + 0 - 12.5 = 7.5 days left. Zoe has taken more than she had, 28 + 2 - 31.5 = -1.5,
// and is shown as 0. Bob is left out until the box is ticked: his status " EXPIRED " has to be
// recognised in spite of its spaces and capitals.
TEST_F(ReportsScreenTest, LeaveBalancesFollowTheStaffRecords)
{
    directory->employees = {withLeave(u"e1"_s, u"Zoe"_s, 28, 2, 31.5), withLeave(u"e2"_s, u"Amy"_s, 20, 0, 12.5),
                            withLeave(u"e3"_s, u"Bob"_s, 20, 0, 3, u" EXPIRED "_s)};
    auto *tab = tabOf<LeaveBalancesTab>(open(0));
    auto *model = tab->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{u"Amy"_s, u"days"_s, u"20"_s, u"0"_s, u"12.5"_s, u"7.5"_s}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{u"Zoe"_s, u"days"_s, u"28"_s, u"2"_s, u"31.5"_s, u"0"_s}));

    tab->print();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    EXPECT_EQ(source.printed[0].first.subtitle, u"2 staff · excluding expired"_s);
    // This report has no range of its own, so the file is named after the month of the clock.
    EXPECT_EQ(source.printed[0].second, u"leave-balances-2026-03.pdf"_s);

    tab->includeExpiredBox()->setChecked(true);
    // The rows are checked without settling, so the box has to act on the model at once. Bob comes
    // in between Amy and Zoe by name.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(rowTexts(model, 1)[0], u"Bob"_s);
    tab->print();
    tab->exportCsv();
    settle();
    ASSERT_EQ(source.printed.size(), 2);
    EXPECT_EQ(source.printed[1].first.subtitle, u"3 staff · including expired"_s);
    ASSERT_EQ(source.exported.size(), 1);
    EXPECT_EQ(source.exported[0].fileName, u"leave-balances-2026-03.csv"_s);
    EXPECT_EQ(source.exported[0].rows.size(), 3);

    // One changed record changes its own row: no reset, one row's dataChanged.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    // The full list is delivered again with just Zoe's taken days changed, from 31.5 to 20. That
    // leaves 28 + 2 - 20 = 10, in row 2, because Bob is still shown.
    directory->deliverStaff({withLeave(u"e1"_s, u"Zoe"_s, 28, 2, 20), withLeave(u"e2"_s, u"Amy"_s, 20, 0, 12.5),
                             withLeave(u"e3"_s, u"Bob"_s, 20, 0, 3, u" EXPIRED "_s)});
    settle();
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), 2);
    EXPECT_EQ(rowTexts(model, 2).last(), u"10"_s);
}

// Just the exact word "hours" switches the unit; "Hours" with a capital counts as days. The unit
// comes from the source's live organisation, as the directory's copy stays at days throughout.
TEST_F(ReportsScreenTest, LeaveBalancesUnitFollowsTheOrganisationExactly)
{
    directory->employees = {withLeave(u"e1"_s, u"Amy"_s, 20, 0, 0)};
    struct Case
    {
        QString unit;
        QString shown;
    };
    for (const Case &c : QList<Case>{{u"hours"_s, u"hours"_s}, {u"Hours"_s, u"days"_s}, {u"days"_s, u"days"_s}}) {
        source.organization = organisationCountingIn(c.unit);
        auto *tab = tabOf<LeaveBalancesTab>(open(0));
        EXPECT_EQ(rowTexts(tab->model(), 0)[1], c.shown) << c.unit.toStdString();
    }
}

// The staff list itself is readable here; it is the organisation stream that fails. Without it the
// balances can't be trusted, so the tab shows an error instead of figures.
TEST_F(ReportsScreenTest, AnUnreadableLeaveListShowsTheErrorPanelAndPrintsNothing)
{
    directory->employees = {withLeave(u"e1"_s, u"Amy"_s, 20, 0, 0)};
    source.organizationStreamError = u"permission denied"_s;
    auto *tab = tabOf<LeaveBalancesTab>(open(0));
    EXPECT_EQ(tab->screenLoad()->state(), ScreenLoad::State::failed);
    QStringList texts;
    // The panel may hold labels that are hidden at the moment. isVisibleTo leaves out those that
    // would not show with the tab.
    for (const QLabel *l : tab->screenLoad()->findChildren<QLabel *>())
        if (l->isVisibleTo(tab))
            texts << l->text();
    EXPECT_TRUE(texts.contains(u"This report could not be loaded."_s));
    EXPECT_TRUE(texts.contains(u"Reopen this screen to try again. The figures are not zero — they are unknown."_s));
    EXPECT_FALSE(tab->printAction()->isEnabled());
    EXPECT_FALSE(tab->exportButton()->isEnabled());
    // Direct calls again, so the refusal is tested in the methods and not just in the disabled
    // buttons.
    tab->print();
    tab->exportCsv();
    settle();
    EXPECT_TRUE(source.printed.isEmpty());
    EXPECT_TRUE(source.exported.isEmpty());
}

// February 2028 has 29 days. Opening the tab must ask once, for the whole month, and the label
// must give the same days. An empty list then counts as a good load with nothing to export.
TEST_F(ReportsScreenTest, BreachesAskForTheWholeLeapFebruary)
{
    clock.set(QDateTime(QDate(2028, 2, 15), QTime(12, 0), Qt::UTC));
    auto *tab = tabOf<AdjustmentBreachesTab>(open(2));
    ASSERT_EQ(source.breachRanges.size(), 1);
    EXPECT_EQ(source.breachRanges[0], std::make_pair(QDate(2028, 2, 1), QDate(2028, 2, 29)));
    EXPECT_EQ(tab->rangeButton()->text(), u"1 Feb 2028 — 29 Feb 2028"_s);
    EXPECT_EQ(tab->screenLoad()->state(), ScreenLoad::State::empty);
    tab->exportCsv();
    settle();
    EXPECT_EQ(bar(), u"No adjustment breaches to export."_s);
}

// Follows the same four breaches through screen, print and CSV, which write missing values in
// different ways. b2 and b3 were not overridden and make up the two without a recorded reason; b1
// and b4 were.
TEST_F(ReportsScreenTest, BreachesOnScreenInPrintAndInTheFile)
{
    // The barest record: no time, no staff name and a reason of blanks. The name column has to
    // fall back to the staff id.
    AdjustmentBreach bare = breach(u"b2"_s, false, u"   "_s);
    bare.detectedAt.reset();
    bare.staffName.reset();
    source.breaches = {breach(u"b1"_s, true, u"Only cover"_s), bare, breach(u"b3"_s, false),
                       breach(u"b4"_s, true, u"Agreed"_s)};
    auto *tab = tabOf<AdjustmentBreachesTab>(open(2));
    tab->setRange(QDate(2025, 3, 1), QDate(2025, 3, 31));
    settle();
    auto *model = tab->model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(rowTexts(model, 0),
              (QStringList{u"4 Mar 2025 21:05"_s, u"Ann Lee"_s, u"No night shifts"_s, u"Yes"_s, u"Only cover"_s}));
    // Blanks count as a value on screen and are shown as they are. An unset reason, as in the next
    // row, becomes a dash.
    EXPECT_EQ(rowTexts(model, 1),
              (QStringList{u"—"_s, u"e-b2"_s, u"No night shifts"_s, u"No — not recorded"_s, u"   "_s}));
    EXPECT_EQ(rowTexts(model, 2)[4], u"—"_s);
    // Column 3 says whether a reason was recorded, and a "No" there has a colour of its own.
    EXPECT_TRUE(model->data(model->index(1, 3), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->data(model->index(0, 3), Qt::ForegroundRole).isValid());
    EXPECT_EQ(tab->banner()->text(), u"2 shifts were rostered against an agreed adjustment with no reason recorded."_s);

    tab->print();
    tab->exportCsv();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    const PdfReportRequest &report = source.printed[0].first;
    EXPECT_EQ(source.printed[0].second, u"adjustment-breaches-2025-03-01.pdf"_s);
    EXPECT_TRUE(report.landscape);
    EXPECT_EQ(report.subtitle, u"1 Mar 2025 - 31 Mar 2025 · 4 breaches, 2 with no reason recorded"_s);
    // In print the blank reason turns into a hyphen, and so does the missing time.
    EXPECT_EQ(report.sections.first().rows[1],
              (ReportRow{u"-"_s, u"e-b2"_s, u"No night shifts"_s, u"No - not recorded"_s, u"-"_s}));
    ASSERT_EQ(source.exported.size(), 1);
    EXPECT_EQ(source.exported[0].fileName, u"adjustment-breaches-2025-03-01.csv"_s);
    // The file stays closest to the record: an empty cell for the missing time, a bare "No" and
    // the blanks kept.
    EXPECT_EQ(source.exported[0].rows[1], (CsvRow{QString(), u"e-b2"_s, u"No night shifts"_s, u"No"_s, u"   "_s}));
    // Year first in the file, where the screen has "4 Mar 2025 21:05".
    EXPECT_EQ(source.exported[0].rows[0][0].toString(), u"2025-03-04 21:05"_s);

    // One unrecorded breach: "shift was"; the subtitle counts it.
    source.breaches = {breach(u"b1"_s, true, u"x"_s), breach(u"b2"_s, true, u"y"_s), breach(u"b3"_s, false),
                       breach(u"b4"_s, true, u"z"_s)};
    // Setting the range is what fetches the new list. It starts on the third, so the file name
    // must carry the first day of the range and not the month.
    tab->setRange(QDate(2025, 1, 3), QDate(2025, 2, 2));
    settle();
    EXPECT_EQ(tab->banner()->text(), u"1 shift was rostered against an agreed adjustment with no reason recorded."_s);
    tab->print();
    settle();
    EXPECT_EQ(source.printed.last().second, u"adjustment-breaches-2025-01-03.pdf"_s);
    EXPECT_EQ(source.printed.last().first.subtitle,
              u"3 Jan 2025 - 2 Feb 2025 · 4 breaches, 1 with no reason recorded"_s);
}

// An export under way blocks a second export but not printing. The empty exported list shows that
// the export was still waiting when the print went through.
TEST_F(ReportsScreenTest, BreachesPrintWhileAnExportRuns)
{
    source.breaches = {breach(u"b1"_s, false)};
    auto *tab = tabOf<AdjustmentBreachesTab>(open(2));
    source.holdExport = true;
    tab->exportCsv();
    settle();
    ASSERT_EQ(source.exportsStarted, 1);
    EXPECT_FALSE(tab->exportButton()->isEnabled());
    EXPECT_TRUE(tab->printAction()->isEnabled());
    tab->print();
    settle();
    EXPECT_EQ(source.printed.size(), 1);
    EXPECT_TRUE(source.exported.isEmpty());
    // The source notices the release at its next 5 ms check, so the test has to wait for the file
    // and then settle before the button is enabled again.
    source.holdExport = false;
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.exported.size() == 1; }));
    settle();
    EXPECT_TRUE(tab->exportButton()->isEnabled());
}

// An empty list would mean that no adjustment was broken, so a failed read must not look like one.
// The tab goes to the failed state, keeps its banner hidden and prints nothing.
TEST_F(ReportsScreenTest, AFailedBreachLoadSaysSoInsteadOfNoBreaches)
{
    source.breachesError = true;
    auto *tab = tabOf<AdjustmentBreachesTab>(open(2));
    ASSERT_EQ(tab->screenLoad()->state(), ScreenLoad::State::failed);
    auto *error = tab->screenLoad()->findChild<ErrorRetryView *>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), u"Could not load the adjustment breach report: server went away"_s);
    EXPECT_FALSE(tab->banner()->isVisible());
    EXPECT_FALSE(tab->printAction()->isEnabled());
    EXPECT_FALSE(tab->exportButton()->isEnabled());
    tab->print();
    settle();
    EXPECT_TRUE(source.printed.isEmpty());
}

// All three tabs need something to export, or the call would end with a message before it reached
// the source. The staff member, her shift and the breach see to that.
TEST_F(ReportsScreenTest, EveryTabShowsItsExportRunningAndRefusesASecondOne)
{
    directory->employees = {withLeave(u"e1"_s, u"Ann"_s, 28, 0, 3)};
    source.rota.insert(u"c1_2026-03-02_early"_s, directory->employees.first());
    source.breaches = {breach(u"b1"_s, true, u"Cover"_s)};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        ReportsScreen *screen = open(index);
        QWidget *tab = screen->currentTab();
        auto *button = tab->findChild<reportstab::ExportButton *>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), u"Export CSV"_s);
        source.holdExport = true;
        // The counter runs on from tab to tab, so each pass compares with its own starting value.
        const int started = source.exportsStarted;
        button->click();
        settle();
        EXPECT_EQ(source.exportsStarted, started + 1);
        EXPECT_TRUE(button->isBusy());
        EXPECT_EQ(button->text(), u"Exporting…"_s);
        EXPECT_FALSE(button->isEnabled());
        // A click on a disabled button does nothing and so would not test the guard. Calling
        // exportCsv() on the tab itself does, and the count must stay where it was.
        if (auto *hours = qobject_cast<HoursWorkedTab *>(tab))
            hours->exportCsv();
        else if (auto *breaches = qobject_cast<AdjustmentBreachesTab *>(tab))
            breaches->exportCsv();
        else
            qobject_cast<LeaveBalancesTab *>(tab)->exportCsv();
        settle();
        EXPECT_EQ(source.exportsStarted, started + 1);
        // Released within the pass, so this export ends before the next screen is opened.
        source.holdExport = false;
        EXPECT_TRUE(testsupport::waitUntil([&] { return !button->isBusy(); }));
        EXPECT_EQ(button->text(), u"Export CSV"_s);
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(ReportsScreenTest, TheBarsWrapOnANarrowWindow)
{
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        ReportsScreen *screen = open(index);
        auto *bar = screen->currentTab()->findChild<QWidget *>(u"reportFilterBar"_s);
        ASSERT_NE(bar, nullptr);
        QLayout *row = bar->layout();
        ASSERT_NE(row, nullptr);
        ASSERT_GE(row->count(), 3);
        // Narrower than its one row, the bar asks for the width of its widest item and a second row.
        ASSERT_TRUE(row->hasHeightForWidth());
        const int narrowest = row->minimumSize().width();
        // If the widest item were as wide as the whole row, there would be nothing to wrap and the
        // height check below would mean little.
        EXPECT_LT(narrowest, row->sizeHint().width());
        EXPECT_GT(row->heightForWidth(narrowest), row->heightForWidth(row->sizeHint().width()));
        for (int i = 0; i < row->count(); ++i) {
            const QRect placed = row->itemAt(i)->geometry();
            // right() is the last column inside the rectangle, so in a bar 400 wide an item may
            // reach 399.
            EXPECT_LE(placed.right(), bar->width() - 1) << i;
            // Compared with the first item: controls of different kinds have to share one height.
            EXPECT_EQ(placed.height(), row->itemAt(0)->geometry().height()) << i;
        }
    }
}
