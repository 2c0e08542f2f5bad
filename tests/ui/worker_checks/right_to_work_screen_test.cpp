// The right-to-work register over a scripted server: tiles, the "bank" filter, the order of the rows, a
// failed first load, the printed checks and an answer that arrives after the screen has closed.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/worker_checks/right_to_work_register_source.h"
#include "app/ui/screens/worker_checks/right_to_work_screen.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/wait_until.h"
#include "tests/support/fake_org_directory.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Drives the right-to-work screen from a scripted source and checks what it shows and what it
// sends to print. SetUp installs a ScriptedRegister in the source holder and keeps a pointer to
// it; a test sets the answers, builds a screen for 1 December 2026 and waits for isLoading() to
// turn false before reading rows or tiles. Staff come from the fake directory inside the script,
// checks and summary from its fields. A print ends in printed and printedFile, where the test
// reads it back.
const QDate kToday(2026, 12, 1);

// Answers from plain fields read at each call, so a test can change them between loads. Failures
// are thrown inside coroutines and so reach the caller when it awaits the task.
class ScriptedRegister final : public RightToWorkRegisterSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    QList<RightToWorkCheckModel> checks;
    std::optional<RightToWorkGapsSummary> summary; ///< none: the summary call fails
    // While set, each currentChecks call throws this; nullptr lets the calls succeed again.
    std::exception_ptr failChecks;
    std::optional<PdfReportRequest> printed;
    QString printedFile;

    QCoro::Task<QList<RightToWorkCheckModel>> currentChecks() override
    {
        if (failChecks)
            std::rethrow_exception(failChecks);
        // Hands out a copy, so the next load finds the field unchanged.
        co_return QList<RightToWorkCheckModel>(checks);
    }
    // With no overrides and no scope facts, the verdicts rest on the staff records and the checks
    // alone.
    QCoro::Task<QList<RightToWorkOverrideRecord>> overrides() override { co_return {}; }
    QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() override { co_return {}; }
    QCoro::Task<RightToWorkGapsSummary> gaps() override
    {
        if (!summary)
            throw std::runtime_error("no summary");
        co_return RightToWorkGapsSummary(*summary);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // Nothing suspends between these two assignments, so a test that has seen printed can also
        // read printedFile.
        printed = request;
        printedFile = fileName;
        co_return;
    }
};

EmployeeModel person(const QString &id, const QString &name, const QString &type)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.employmentType = type;
    return EmployeeModel(f);
}

// No generation date and no follow-up date are set, which is why the printed row has dashes in
// their place.
RightToWorkCheckModel passed(const QString &staffId)
{
    RightToWorkCheckModel c;
    c.id = u"chk-"_s + staffId;
    c.staffId = staffId;
    c.checkType = u"online_share_code"_s;
    c.shareCode = u"W12345678"_s;
    c.checkedOn = QDate(2026, 11, 2);
    c.permissionType = u"unlimited"_s;
    c.outcome = u"pass"_s;
    c.statutoryExcuseEstablished = true;
    return c;
}

class RightToWorkScreenTest : public ::testing::Test
{
protected:
    // Not owned here: the object belongs to the holder once installed, so the pointer must not be
    // used after TearDown.
    ScriptedRegister *server = nullptr;
    void SetUp() override
    {
        auto made = std::make_unique<ScriptedRegister>();
        server = made.get();
        // One worker with a check and two without. Cara's surname is Bank but her type is casual,
        // so a "bank" filter that looked at names would wrongly find her.
        server->directory->employees = {person(u"e1"_s, u"zoe Ward"_s, u"permanent"_s),
                                        person(u"e2"_s, u"Adam Hill"_s, u"permanent"_s),
                                        person(u"e3"_s, u"Cara Bank"_s, u"casual"_s)};
        server->checks = {passed(u"e1"_s)};
        RightToWorkRegisterSource::holder().install(std::move(made));
    }
    void TearDown() override { RightToWorkRegisterSource::holder().reset(); }

    static QStringList names(RightToWorkScreen &screen)
    {
        QStringList out;
        for (int r = 0; r < screen.rows()->model()->rowCount(); ++r)
            out << screen.rows()->model()->index(r, 0).data().toString() + u": "_s
                       + screen.rows()->model()->index(r, 0).data(TileRoles::accent).toString();
        return out;
    }
    // The expected lists rely on this order: in scope, valid, expiring soon, no valid check, out
    // of scope.
    static QStringList tiles(RightToWorkScreen &screen)
    {
        QStringList out;
        for (const QString &key :
             {u"inScope"_s, u"validCheck"_s, u"expiringSoon"_s, u"noValidCheck"_s, u"outOfScope"_s})
            out << screen.tileText(key);
        return out;
    }
};

TEST_F(RightToWorkScreenTest, RowsTilesAndTheFilter)
{
    RightToWorkScreen screen(kToday);
    screen.resize(1000, 800);
    screen.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    // On 1 December 2026 a casual worker is in scope too: gaps first, then by name whatever its case.
    EXPECT_EQ(names(screen), (QStringList{u"Adam Hill: No check recorded yet"_s,
                                          u"Cara Bank: In scope from 1 October 2026 — no check recorded yet"_s,
                                          u"zoe Ward: A valid check is on record."_s}));
    // Each verdict line and its glyph are drawn in the verdict's tone of the theme, the type above it muted.
    QStringList looks;
    for (int r = 0; r < screen.rows()->model()->rowCount(); ++r) {
        const QModelIndex row = screen.rows()->model()->index(r, 0);
        looks << row.data(TileRoles::subtitle).toString() + u" | "_s + row.data(TileRoles::icon).toString() + u" "_s
                     + row.data(TileRoles::iconTone).toString() + u" | "_s
                     + row.data(TileRoles::accentTones).toStringList().join(u',');
    }
    EXPECT_EQ(looks,
              (QStringList{u"Permanent | error_outline error | error"_s, u"Casual | error_outline error | error"_s,
                           u"Permanent | check_circle success | success"_s}));
    // Three in scope are one valid check and two gaps; the check has no follow-up date, so none is
    // expiring.
    EXPECT_EQ(tiles(screen), (QStringList{u"3"_s, u"1"_s, u"0"_s, u"2"_s, u"0"_s}));
    EXPECT_TRUE(screen.printAction()->isEnabled());

    // The tiles count the filtered rows. No worker has this type, so they show a true 0, unlike
    // the dash that stands for a failed load.
    screen.setFilter(u"bank"_s);
    EXPECT_EQ(tiles(screen), (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_TRUE(screen.findChild<QLabel *>(u"rtw-no-match"_s)->isVisible());
    screen.setFilter(u"casual"_s);
    EXPECT_EQ(names(screen), QStringList{u"Cara Bank: In scope from 1 October 2026 — no check recorded yet"_s});
}

TEST_F(RightToWorkScreenTest, AFailedFirstLoadCountsNothing)
{
    // Set before the screen is built, so that its very first load fails. The error shown is the
    // message nested under detail in the response body.
    server->failChecks =
        std::make_exception_ptr(RotaApiException(503, uR"({"detail":{"message":"Down for upkeep"}})"_s));
    RightToWorkScreen screen(kToday);
    screen.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    EXPECT_EQ(screen.errorText(), u"Down for upkeep"_s);
    EXPECT_EQ(tiles(screen), (QStringList{u"—"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s}));
    EXPECT_TRUE(screen.findChild<QLabel *>(u"rtw-no-match"_s)->isVisible());
}

// After a failed reload what the screen holds is an older load's: printing is refused, never a register
// of stale or zero counts.
TEST_F(RightToWorkScreenTest, PrintingIsRefusedAfterAFailedLoadUntilARetrySucceeds)
{
    // This load succeeds, so the screen already holds rows when the later reload fails.
    RightToWorkScreen screen(kToday);
    screen.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    server->failChecks = std::make_exception_ptr(RotaApiException(503, uR"({"detail":"down"})"_s));
    screen.reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    screen.printAction()->trigger();
    const SnackBar *bar = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (bar = SnackBar::current(&screen)) != nullptr; }));
    EXPECT_EQ(bar->text(), u"Cannot print - the checks could not be loaded. Retry first."_s);
    // Runs the event loop a little longer, so a print that started late would still be noticed.
    QTest::qWait(20);
    EXPECT_FALSE(server->printed.has_value());

    // summary is still unset, so its call goes on failing; the print must go through on the checks
    // alone.
    server->failChecks = nullptr;
    screen.reload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    screen.printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->printed.has_value(); }));
}

TEST_F(RightToWorkScreenTest, PrintingCarriesTheCountsAndMaskedCodes)
{
    struct Case
    {
        QList<RightToWorkCheckModel> checks;
        std::optional<RightToWorkGapsSummary> summary;
        QString subtitle;
    };
    // The directory holds three workers, so "2 of 5" can only come from this summary.
    RightToWorkGapsSummary two;
    two.gaps = 2;
    two.workersInScope = 5;
    const Case cases[] = {
        {{passed(u"e1"_s)}, std::nullopt, u"1 check"_s},
        {{}, two, u"0 checks · 2 of 5 workers in scope without a valid check"_s},
    };
    for (const Case &c : cases) {
        server->checks = c.checks;
        server->summary = c.summary;
        // Without this the wait below would pass at once on the previous case's report.
        server->printed.reset();
        RightToWorkScreen screen(kToday);
        screen.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
        screen.printAction()->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server->printed.has_value(); }));
        EXPECT_EQ(server->printed->title, u"Right to Work Checks"_s);
        EXPECT_EQ(server->printed->subtitle, c.subtitle);
        EXPECT_EQ(server->printed->emptyMessage, u"No right-to-work checks recorded."_s);
        EXPECT_TRUE(server->printed->landscape);
        EXPECT_EQ(server->printedFile, u"right-to-work-checks-2026-12-01.pdf"_s);
        // The second case has no checks and so no row to compare. The nine-character code prints
        // as six stars and its last three characters.
        if (!c.checks.isEmpty()) {
            EXPECT_EQ(server->printed->sections.value(0).rows.value(0),
                      (QStringList{u"zoe Ward"_s, u"Online check (share code)"_s, u"02 Nov 2026"_s,
                                   u"******678 (generated -)"_s, u"Unlimited"_s, u"-"_s, u"-"_s, u"-"_s, u"Passed"_s,
                                   u"Established"_s}));
        }
    }
}

TEST_F(RightToWorkScreenTest, ThePrintNamesEveryWorkerTheSubtitleCountsWithTheServersReason)
{
    server->checks = {passed(u"e1"_s)};
    // Three gaps are counted but only two are detailed below, so 3 - 2 = 1 worker is left for the
    // closing "not named" row.
    RightToWorkGapsSummary summary;
    summary.asOf = kToday;
    summary.workersInScope = 3;
    summary.gaps = 3;
    RightToWorkGap late;
    late.staffId = u"s-e1"_s;
    late.fullName = u"zoe Ward"_s;
    late.reason = u"late_check"_s;
    RightToWorkGap never;
    never.staffId = u"s-e2"_s;
    // Nobody in the directory has this name, so the printed row must take it from the summary.
    never.fullName = u"Al Brook"_s;
    never.reason = u"never_checked"_s;
    summary.detail = {late, never};
    server->summary = summary;
    RightToWorkScreen screen(kToday);
    screen.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    screen.printAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server->printed.has_value(); }));
    EXPECT_EQ(server->printed->subtitle, u"1 check · 3 of 3 workers in scope without a valid check"_s);
    ASSERT_EQ(server->printed->sections.size(), 2);
    const PdfReportSection &gaps = server->printed->sections[1];
    EXPECT_EQ(gaps.title, u"Workers in scope without a valid check (3 of 3, as at 01 Dec 2026)"_s);
    ASSERT_EQ(gaps.rows.size(), 3) << "each worker counted, and the ones the server did not name";
    EXPECT_EQ(gaps.rows[0].value(0), u"zoe Ward"_s);
    EXPECT_EQ(gaps.rows[0].value(9),
              u"NOT established — Late check — recorded after this person started, so it does not cover the period "
              u"before it"_s)
        << "a checked worker counted as a gap says why: the check was late";
    EXPECT_EQ(gaps.rows[1].value(0), u"Al Brook"_s) << "the worker never checked is listed";
    EXPECT_EQ(gaps.rows[1].value(9), u"NOT established — No check recorded yet"_s);
    EXPECT_EQ(gaps.rows[2].value(0), u"1 more not named by the server"_s);
    // The closing row for unnamed workers is included: it too needs one cell for each header.
    for (const QStringList &row : gaps.rows)
        EXPECT_EQ(row.size(), server->printed->headers.size());
}

TEST_F(RightToWorkScreenTest, RowsStayWithinTheListWhenItsScrollBarComesIn)
{
    // Enough workers for the list to scroll at 1280x720: the vertical bar narrows the viewport after the rows
    // were first measured, and every row must follow it rather than stand wider than the list.
    server->directory->employees.clear();
    for (int i = 0; i < 40; ++i)
        server->directory->employees << person(u"w"_s + QString::number(i), u"Worker "_s + QString::number(i),
                                               u"permanent"_s);
    RightToWorkScreen screen(kToday);
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.isLoading(); }));
    QListView *list = screen.rows();
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->verticalScrollBar()->isVisible(); }));
    // Lets layout work queued by the bar's appearance run before the widths are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    const int width = list->viewport()->width();
    // Covers the first two rows and the last. visualRect is in viewport coordinates, so its right
    // edge can be compared with the viewport's width.
    for (int r : {0, 1, 39})
        EXPECT_LE(list->visualRect(list->model()->index(r, 0)).right(), width) << "row " << r;
}

TEST_F(RightToWorkScreenTest, AnAnswerAfterTheScreenClosedChangesNothing)
{
    // The gate holds back the directory's staff answer. The timer is started only after the screen
    // is gone, and then fires once when the event loop next runs.
    server->directory->employeeGate = std::make_shared<QTimer>();
    server->directory->employeeGate->setSingleShot(true);
    server->directory->employeeGate->setInterval(0);
    auto screen = std::make_unique<RightToWorkScreen>(kToday);
    screen->show();
    // The load must still be waiting here, or closing the screen would not leave an answer
    // outstanding.
    ASSERT_TRUE(screen->isLoading());
    screen.reset();
    bool released = false;
    QObject::connect(server->directory->employeeGate.get(), &QTimer::timeout, [&released] { released = true; });
    server->directory->employeeGate->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return released; }));
    // Runs what the timeout queued, so a late step that touched the closed screen would happen
    // inside this test.
    QCoreApplication::processEvents();
    // The one fetch is the one begun before closing; the late answer set off no other.
    EXPECT_EQ(server->directory->employeeFetches, 1);
}

} // namespace TAVRIN_UNIT
} // namespace
