/*
 * Exercises the bulk data page: template download, workbook imports and mass deletes, with fakes
 * for the file picker, the import store and the delete server. An import goes from picked workbook
 * to preview dialog to writes, and a delete goes from confirmation to server answer to result
 * dialog; cancelling at the dialog must leave the fakes untouched. The running action and its
 * outcome are held by BulkDataActivity, which the fixture installs for each test and which
 * outlives the page. Single-shot timers act as gates that hold a fake's reply, so a test can look
 * at the page while the work is pending.
 */
#include "app/ui/screens/bulk_data/bulk_upload_screen.h"

#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/text_notifier.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/bulk_data/bulk_data_pieces.h"
#include "app/ui/screens/bulk_data/bulk_upload_source.h"
#include "app/ui/widgets/snack_bar.h"
#include "tests/services/workbook_import/fake_import_backend.h"
#include "tests/support/fake_org_directory.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds a sheet from plain texts. Rows are numbered from 1, so the first list is the header in
// row 1 and the data begins in row 2, matching the row numbers quoted in the messages.
WorkbookSheet sheetOf(const QString &name, const QList<QStringList> &rows)
{
    WorkbookSheet sheet{name, true, {}};
    int number = 0;
    for (const QStringList &texts : rows) {
        WorkbookRow row{++number, {}};
        // An empty text produces no cell, but the others keep their column: {"", "Night"} gives a
        // single cell in column 1. This lets a blank ID be absent, as opposed to an empty string.
        for (int c = 0; c < texts.size(); ++c)
            if (!texts[c].isEmpty())
                row.cells.push_back({c, WorkbookCellKind::Text, texts[c], 0});
        sheet.rows.push_back(row);
    }
    return sheet;
}

/// Two shift rows of one name (one to add, one to update it) and one with a bad time; one training session.
Workbook shiftsAndTraining()
{
    Workbook book;
    // The header is row 1, the two Night rows are 2 and 3, and Late, whose start time is "x", is
    // row 4. Only the Night rows should lead to writes.
    book.sheets.push_back(sheetOf(u"Shifts"_s, {{u"Shift ID"_s, u"Name"_s, u"Start Time"_s, u"End Time"_s},
                                                {QString(), u"Night"_s, u"20:00"_s, u"08:00"_s},
                                                {QString(), u"Night"_s, u"21:00"_s, u"07:00"_s},
                                                {QString(), u"Late"_s, u"x"_s, u"22:00"_s}}));
    // End date and location are left blank. Ann Lee is named here, so the tests that preview or
    // import this book put her in the fake's staff list.
    book.sheets.push_back(sheetOf(
        u"Training"_s, {{u"Training Name"_s, u"Start Date"_s, u"End Date"_s, u"Location"_s, u"Assigned Staff"_s},
                        {u"Induction"_s, u"2026-09-01"_s, QString(), QString(), u"Ann Lee"_s}}));
    return book;
}

// Stands in for the delete server and the local store. It counts the server calls and lists the
// local documents removed, so tests can tell a record the server deleted from one it kept. Staff
// and client deletes share the same answer and the same list.
class NoDeletes final : public BulkDeleteBackend
{
public:
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clientList;
    BulkDeleteResult answer;
    int serverCalls = 0;
    QStringList localDeletes;
    std::shared_ptr<QTimer> gate; ///< the server answers once it fires

    QCoro::Task<QList<EmployeeModel>> employees() override { co_return staff; }
    QCoro::Task<QList<ServiceUserModel>> clients() override { co_return clientList; }
    QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel>) override
    {
        // Counted before the wait, so a test can see that the request has arrived while its answer
        // is still held back.
        ++serverCalls;
        // The local copy shares ownership of the timer, so it stays alive through the wait even if
        // the test resets the member.
        if (std::shared_ptr<QTimer> g = gate)
            co_await qCoro(g.get(), &QTimer::timeout);
        co_return answer;
    }
    QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel>) override
    {
        ++serverCalls;
        co_return answer;
    }
    // Turns a server id into the local one by dropping the four characters of "srv-": srv-a
    // becomes a. An id without the prefix is returned unchanged, so local ids pass through safely.
    QString firestoreEmployeeId(const QString &id) const override { return id.startsWith(u"srv-"_s) ? id.mid(4) : id; }
    QString firestoreClientId(const QString &id) const override { return firestoreEmployeeId(id); }
    QCoro::Task<void> deleteEmployeeDocument(QString id) override
    {
        localDeletes << id;
        co_return;
    }
    QCoro::Task<void> deleteClientDocument(QString id) override
    {
        localDeletes << id;
        co_return;
    }
};

// Replaces the ends of the real source (picker, stores, template) while the preview still runs the
// base class's own dry run, unless a test scripts one. The fakes are shared pointers, so a test
// can keep changing and reading them after the page has been given them.
class ScriptedBulkSource final : public BulkUploadSource
{
public:
    // No value means the user closed the picker; an empty Workbook is a picked file without
    // sheets. The page answers these two differently.
    std::optional<Workbook> picked;
    std::shared_ptr<QTimer> pickGate;
    std::shared_ptr<FakeImportBackend> imports = std::make_shared<FakeImportBackend>();
    std::shared_ptr<NoDeletes> deletes = std::make_shared<NoDeletes>();
    BulkTemplateOutcome templateOutcome{true, {}};
    std::optional<WorkbookPreview> scriptedPreview; ///< answered instead of the import's dry run

    QCoro::Task<WorkbookPreview> preview(Workbook workbook, std::optional<QString> onlyKind) override
    {
        if (scriptedPreview)
            co_return *scriptedPreview;
        co_return co_await BulkUploadSource::preview(std::move(workbook), std::move(onlyKind));
    }
    QCoro::Task<std::optional<Workbook>> pickWorkbook() override
    {
        // Held only when a gate is set. The workbook is read after the wait, so it is the value at
        // the time the gate fires that counts.
        if (std::shared_ptr<QTimer> g = pickGate)
            co_await qCoro(g.get(), &QTimer::timeout);
        co_return picked;
    }
    std::shared_ptr<WorkbookImportBackend> importBackend() override { return imports; }
    std::shared_ptr<BulkDeleteBackend> deleteBackend() override { return deletes; }
    QCoro::Task<BulkTemplateOutcome> generateTemplate() override { co_return templateOutcome; }
};

// A record the server refused to delete. Leaving out the name makes the page look it up among the
// staff or clients.
BulkDeleteResultItem kept(const QString &id, std::optional<QString> name)
{
    return {id, std::move(name), u"blocked"_s, u"Kept: rota shifts on this server still refer to them."_s};
}

class BulkUploadScreenTest : public testsupport::ScreenHostFixture
{
protected:
    testsupport::FakeOrgDirectory::Installed directory;
    ScriptedBulkSource source;

    void SetUp() override
    {
        // The activity is installed before any page opens, because a page and the tests both reach
        // it through the shared instance.
        ScreenHostFixture::SetUp();
        BulkDataActivity::holder().install(std::make_unique<BulkDataActivity>());
    }
    void TearDown() override
    {
        // The base teardown runs first, while the activity is still installed.
        ScreenHostFixture::TearDown();
        BulkDataActivity::holder().reset();
        // The label is shared by the whole process. Without this reset, "Service Users" from one
        // test would remain and break those that expect "Delete All Clients".
        ChildEntityLabel::instance().reset();
    }
    BulkUploadScreen *open()
    {
        auto *screen = show(new BulkUploadScreen(host.get(), &source));
        settle();
        return screen;
    }
    // Checks that every button is in the given state. With false it means all are disabled, which
    // is stricter than "not all enabled". An empty list would pass, so the number of buttons is
    // asserted first.
    static bool allEnabled(BulkUploadScreen *screen, bool enabled)
    {
        for (QPushButton *b : screen->actionButtons())
            if (b->isEnabled() != enabled)
                return false;
        return true;
    }
    static QStringList labelsNamed(QWidget *in, const QString &name)
    {
        QStringList out;
        for (QLabel *l : in->findChildren<QLabel *>(name))
            out << l->text();
        return out;
    }
    /// The texts of the lines of kind `name` in the dialog's line lists, in order.
    static QStringList linesNamed(QWidget *in, const QString &name)
    {
        QStringList out;
        // The lines are rows of a model, not child labels, so a search for QLabel would not find
        // them. Each row's kind is held in a role of its own, separate from its text.
        for (QListView *list : in->findChildren<QListView *>()) {
            const QAbstractItemModel *model = list->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data(bulkdata::DialogLines::kindRole).toString() == name)
                    out << model->index(row, 0).data().toString();
        }
        return out;
    }
};

TEST_F(BulkUploadScreenTest, SixCardsAreAllDisabledWhileAnActionRuns)
{
    auto *screen = open();
    ASSERT_EQ(screen->actionButtons().size(), 6);
    QStringList labels;
    for (QPushButton *b : screen->actionButtons())
        labels << b->text();
    EXPECT_EQ(labels, QStringList({u"Download Sample Template"_s, u"Import Full Workbook"_s, u"Import Staff"_s,
                                   u"Import Clients"_s, u"Delete All Staff"_s, u"Delete All Clients"_s}));
    EXPECT_TRUE(allEnabled(screen, true));

    // The timer is created but not started, so the picker stays pending and the page stays busy
    // until start(0) further down.
    source.pickGate = std::make_shared<QTimer>();
    source.pickGate->setSingleShot(true);
    screen->actionButtons().at(1)->click();
    EXPECT_TRUE(screen->busy());
    EXPECT_TRUE(allEnabled(screen, false));
    screen->actionButtons().at(4)->click(); // refused while busy: no confirmation opens
    settle();
    EXPECT_EQ(source.deletes->serverCalls, 0);
    source.pickGate->start(0);
    // No workbook was scripted, so the released picker returns nothing and the run ends here.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"No file selected."_s; }));
    EXPECT_TRUE(allEnabled(screen, true));

    source.pickGate.reset();
    screen->generateTemplate();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == u"Template ready — choose where to save it."_s; }));
    // Success with a note attached: the page still says the template is ready and adds the note to
    // the same message.
    source.templateOutcome = {true,
                              u"It has no Skills for Care columns: the code tables could not be read (offline)."_s};
    screen->generateTemplate();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return bar()
               == u"Template ready — choose where to save it. It has no Skills for Care columns: the code tables could not be read (offline)."_s;
    }));
}

TEST_F(BulkUploadScreenTest, ThePreviewListsEachSheetAndCancelWritesNothing)
{
    source.picked = shiftsAndTraining();
    source.imports->staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s)};
    auto *screen = open();
    screen->importWorkbook();
    QDialog *preview = dialogNamed(u"importPreviewDialog"_s);
    ASSERT_NE(preview, nullptr);
    // The first Night is new, the second has the same name and so counts as its update, and Late
    // is left out for its bad time.
    EXPECT_EQ(linesNamed(preview, u"previewSheet"_s),
              QStringList({u"Shifts: 1 to add · 1 to update"_s, u"Training: 1 to add"_s}));
    const QStringList warnings = linesNamed(preview, u"previewWarning"_s);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.front().startsWith(u"• Row "_s));
    preview->findChild<QPushButton *>(u"previewCancel"_s)->click();
    settle();
    // A preview is a dry run: it may read the fake but must not write or resolve anything before
    // the user agrees.
    EXPECT_TRUE(source.imports->writes.isEmpty());
    EXPECT_EQ(source.imports->resolveCalls, 0);
    EXPECT_FALSE(screen->busy());
}

TEST_F(BulkUploadScreenTest, ThePreviewListsTheCellsTheReaderPassedOverUnderTheirSheet)
{
    source.picked = shiftsAndTraining();
    // A sheet the import doesn't take. Its cell problem is listed among the others below and must
    // not show up in the dialog.
    source.picked->sheets.push_back(sheetOf(u"Notes"_s, {{u"Anything"_s}}));
    const QString night = u"Sheet 'Shifts', row 2, column C ('Start Time'): the cell holds 31 February 1990, a date "
                          u"that does not exist — read as blank."_s;
    const QString late = u"Sheet 'Shifts', row 4, column A ('Shift ID'): the cell refers to a shared text the file "
                         u"does not hold — read as blank."_s;
    const QString training = u"Sheet 'Training', row 2, column C ('End Date'): the cell is a formula with no saved "
                             u"value (formulas are not worked out here) — read as blank."_s;
    // Deliberately out of sheet order: Training stands between the two Shifts entries. The dialog
    // has to group them, so the expected lines are night, late, training, then the line that names
    // no sheet.
    source.picked->cellProblems = {night, training, late,
                                   u"Sheet 'Notes', row 2, column A ('Anything'): unreadable — read as blank."_s,
                                   u"3 more cells could not be read (read as blank)."_s};
    source.imports->staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s)};
    auto *screen = open();
    screen->importWorkbook();
    QDialog *preview = dialogNamed(u"importPreviewDialog"_s);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(linesNamed(preview, u"previewCellCount"_s),
              QStringList({u"2 cells could not be read and import as blank:"_s,
                           u"1 cell could not be read and import as blank:"_s,
                           u"1 cell could not be read and import as blank:"_s}))
        << "Shifts, Training, then the count without a sheet; the Notes sheet is not imported";
    EXPECT_EQ(linesNamed(preview, u"previewCellProblem"_s),
              QStringList({u"• "_s + night, u"• "_s + late, u"• "_s + training,
                           u"• 3 more cells could not be read (read as blank)."_s}));
    preview->findChild<QPushButton *>(u"previewCancel"_s)->click();
    settle();
    EXPECT_TRUE(source.imports->writes.isEmpty());
}

TEST_F(BulkUploadScreenTest, APreviewOfAHundredThousandWarningsOpensWithoutAWidgetPerLine)
{
    WorkbookPreview big;
    WorkbookPreview::Sheet staff{u"Staff"_s, u"Staff"_s, 100000, 0, {}, {}};
    // Rows 2 to 100001 give one warning each, 100000 in all.
    for (int row = 2; row < 100002; ++row)
        staff.warnings.add(row, ImportWarningKind::hoursNotNumber, ImportWarningField::none, u"lots"_s);
    big.sheets = {staff};
    big.rows = 100000;
    source.scriptedPreview = big;
    // An empty workbook is enough, since the scripted preview is used whatever was picked. Without
    // a value the run would stop at "No file selected."
    source.picked = Workbook();
    auto *screen = open();
    screen->importWorkbook();
    QDialog *preview = dialogNamed(u"importPreviewDialog"_s);
    ASSERT_NE(preview, nullptr);
    // The dialog holds 100001 lines, so a limit of 100 widgets fails at once if lines become
    // widgets.
    EXPECT_LT(preview->findChildren<QWidget *>().size(), 100);
    EXPECT_EQ(linesNamed(preview, u"previewSheet"_s), QStringList({u"Staff: 100000 to add"_s}));
    auto *list = preview->findChild<QListView *>(u"importPreviewLines"_s);
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel *model = list->model();
    // One line for the sheet plus 100000 warnings. The sheet line takes model row 0, so warning n
    // sits in row n + 1 and the last, warning 99999, in row 100000.
    ASSERT_EQ(model->rowCount(), 100001);
    EXPECT_EQ(model->index(1, 0).data().toString(), u"• "_s + staff.warnings.at(0));
    EXPECT_EQ(model->index(100000, 0).data().toString(), u"• "_s + staff.warnings.at(99999));
    // The last warning is about sheet row 100001, which shows that the list isn't cut short.
    EXPECT_TRUE(model->index(100000, 0).data().toString().contains(u"100001"_s));
    preview->findChild<QPushButton *>(u"previewCancel"_s)->click();
    settle();
    EXPECT_TRUE(source.imports->writes.isEmpty());
}

TEST_F(BulkUploadScreenTest, AnImportAfterThePreviewCountsRowsAndEndsWithItsNotes)
{
    source.picked = shiftsAndTraining();
    source.imports->staff = {testsupport::employee(u"e1"_s, u"Ann Lee"_s)};
    auto *screen = open();
    QStringList progress;
    // Connected after the page opened, it copies the label's text at each progress signal. The
    // page is the context object, so the connection ends with it.
    QObject::connect(&BulkDataActivity::instance(), &BulkDataActivity::progressed, screen,
                     [&] { progress << screen->progressLabel()->text(); });
    screen->importWorkbook();
    QDialog *preview = dialogNamed(u"importPreviewDialog"_s);
    ASSERT_NE(preview, nullptr);
    preview->findChild<QPushButton *>(u"previewImport"_s)->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar().startsWith(u"Workbook imported: "_s); }));
    EXPECT_EQ(bar(), u"Workbook imported: 2 Shifts · 1 Training"_s);
    EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::success);
    // Progress counts rows read, not rows written: three shift rows plus one training row make 4,
    // with the bad Late row included.
    EXPECT_EQ(progress.last(), u"4 of 4"_s);
    // Two writes for Night, the add and the update, and one for the training session.
    EXPECT_EQ(source.imports->writes.size(), 3);
    QDialog *notes = dialogNamed(u"importNotesDialog"_s);
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(linesNamed(notes, u"importNote"_s).isEmpty());
    EXPECT_FALSE(screen->busy());
    notes->findChild<QPushButton *>(u"importNotesOk"_s)->click();
    settle();
}

TEST_F(BulkUploadScreenTest, EmptyWorkbooksAreToldInTheOrganisationsWords)
{
    // Set before the page opens, and the wording must reach both the button text and the messages,
    // where it appears in lower case.
    ChildEntityLabel::instance().plural().setValue(u"Service Users"_s);
    ChildEntityLabel::instance().singular().setValue(u"Service User"_s);
    source.picked = Workbook(); // a workbook without sheets
    auto *screen = open();
    EXPECT_EQ(screen->actionButtons().at(5)->text(), u"Delete All Service Users"_s);
    struct Case
    {
        // A pointer to the page's action lets one loop run all three imports on the same page.
        QCoro::Task<void> (BulkUploadScreen::*action)();
        QString message;
    };
    for (const Case &c :
         {Case{&BulkUploadScreen::importWorkbook,
               u"Nothing was imported — this workbook has no Staff, Clients, Shifts or Training sheet."_s},
          Case{&BulkUploadScreen::importClients,
               u"No service users were imported — this workbook has no readable rows for them."_s},
          Case{&BulkUploadScreen::importEmployees,
               u"No staff were imported — this workbook has no readable Staff sheet rows."_s}}) {
        // Clears the previous message first, so the checks below can only see what this action
        // reports. The action's task is not kept: a QCoro task starts when called and runs on
        // without its handle, hence the wait for the message.
        clearBar();
        (screen->*c.action)();
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == c.message; })) << bar().toStdString();
        EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::warning);
        EXPECT_FALSE(screen->busy());
    }
}

TEST_F(BulkUploadScreenTest, ADeleteShowsWhatWasKeptAndCancelSendsNothing)
{
    ChildEntityLabel::instance().plural().setValue(u"Service Users"_s);
    source.deletes->clientList = {testsupport::client(u"c1"_s, u"Rose House"_s)};
    auto *screen = open();
    screen->bulkDeleteClients();
    QDialog *confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"confirmDialogText"_s)->text(),
              u"Are you sure you want to delete ALL service users? This action cannot be undone."_s);
    confirm->findChild<QPushButton *>(u"confirmDialogCancel"_s)->click();
    settle();
    // Cancelling must stop the run before the server is asked, even though there is a client to
    // delete.
    EXPECT_EQ(source.deletes->serverCalls, 0);
    EXPECT_FALSE(screen->busy());

    source.deletes->staff = {testsupport::employee(u"a"_s, u"Ann"_s), testsupport::employee(u"b"_s, u"Ben"_s)};
    // Three ways to find a name: srv-a brings its own, srv-b has none and is matched to Ben
    // through the local id b, and srv-zz matches nobody and becomes "Unknown record".
    source.deletes->answer.results = {kept(u"srv-a"_s, u"Ann"_s), kept(u"srv-b"_s, std::nullopt),
                                      kept(u"srv-zz"_s, std::nullopt)};
    source.deletes->answer.blockedCount = 3;
    screen->bulkDeleteEmployees();
    QDialog *ask = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    QDialog *result = dialogNamed(u"bulkDeleteResultDialog"_s);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->findChild<QLabel *>(u"bulkDeleteSummary"_s)->text(), u"0 deleted · 3 kept"_s);
    EXPECT_EQ(labelsNamed(result, u"bulkDeleteRowName"_s), QStringList({u"Ann"_s, u"Ben"_s, u"Unknown record"_s}));
    // Records the server kept must keep their local documents as well.
    EXPECT_TRUE(source.deletes->localDeletes.isEmpty());
    EXPECT_TRUE(result->findChild<QLabel *>(u"bulkDeleteExplanation"_s)->text().startsWith(u"The staff kept here"_s));
    result->findChild<QPushButton *>(u"bulkDeleteClose"_s)->click();
    settle();
}

TEST_F(BulkUploadScreenTest, ADeleteEndedWhileThePageWasAwayIsShownOnReturn)
{
    source.deletes->staff = {testsupport::employee(u"a"_s, u"Ann"_s)};
    source.deletes->answer.results = {{u"srv-a"_s, u"Ann"_s, u"deleted"_s, std::nullopt}};
    source.deletes->answer.deletedCount = 1;
    source.deletes->gate = std::make_shared<QTimer>();
    source.deletes->gate->setSingleShot(true);
    auto *screen = open();
    screen->bulkDeleteEmployees();
    QDialog *ask = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->click();
    // Waits until the server has the request, so the page is replaced while the delete is truly
    // under way and not before it began.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.deletes->serverCalls == 1; }));
    scope->setScreen(new QWidget()); // the user went elsewhere
    settle();
    source.deletes->gate->start(0);
    // The page is gone, so the outcome has to be kept by the activity.
    ASSERT_TRUE(testsupport::waitUntil([&] { return BulkDataActivity::instance().hasOutcome(); }));
    // The local document is removed even with no page open, and under its local id: srv-a was
    // turned into a.
    EXPECT_EQ(source.deletes->localDeletes, QStringList({u"a"_s}));

    // The new page shows the waiting outcome by itself; the test starts no action on it.
    open();
    QDialog *result = dialogNamed(u"bulkDeleteResultDialog"_s);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->findChild<QLabel *>(u"bulkDeleteSummary"_s)->text(), u"1 deleted"_s);
    result->findChild<QPushButton *>(u"bulkDeleteClose"_s)->click();
    settle();
}

TEST_F(BulkUploadScreenTest, NarrowWindowsCarryTheTitleInTheShellBar)
{
    for (const QSize size : {QSize(560, 700), QSize(760, 700)}) {
        // Both the fixture's size and the live host are changed before the page opens, so each
        // page is laid out at the width under test.
        hostSize = size;
        host->resize(hostSize);
        open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return controller->content().title() == u"Bulk Data Operations"_s; }));
        EXPECT_EQ(controller->content().actions().size(), 1);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
