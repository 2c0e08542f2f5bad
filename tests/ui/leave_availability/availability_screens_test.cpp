// The availability screens over a scripted source: the grid (cell ids, built-in patterns, toggling, leave
// days, the month shown, edits kept per month and saved in one change, lock states, copy forward, the
// failed load, printing), the request dialog (months, recipients, note, outcome, a failed send), and the
// list with its subtitles, badges, the company lock dialog and the overview.
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/leave_availability/availability_dialogs.h"
#include "app/ui/screens/leave_availability/availability_grid_model.h"
#include "app/ui/screens/leave_availability/availability_grid_screen.h"
#include "app/ui/screens/leave_availability/request_availability_dialog.h"
#include "app/ui/screens/leave_availability/shift_availability_list_screen.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"
#include "tests/ui/leave_availability/fake_availability_source.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using availabilitytest::FakeAvailabilitySource;

// Makes an approved leave for e1, the first person in the directory. The id comes from the type,
// so leaves set together need different types to have different ids.
TimeOffRequestModel leaveOf(QDate from, QDate to, const QString &type)
{
    TimeOffRequestModel r;
    r.id = u"l-"_s + type;
    r.staffId = u"e1"_s;
    r.startDate = QDateTime(from, QTime(0, 0));
    r.endDate = QDateTime(to, QTime(0, 0));
    r.status = TimeOffRequestStatus::approved;
    r.leaveType = type;
    return r;
}

// Shares one scripted source between the screens of a test. A test fills the source before it
// opens a screen, since the screen reads it while loading, and then checks both what the screen
// shows and what the source recorded.
class AvailabilityScreensTest : public teamstest::TeamsScreenTest
{
protected:
    AvailabilityGridScreen *grid(QDate today = QDate(2026, 3, 10))
    {
        auto *screen = new AvailabilityGridScreen({.employee = source.directory->employees[0],
                                                   .onChanged = [this]() -> QCoro::Task<void> {
                                                       // A coroutine that finishes without waiting. The
                                                       // count lets tests tell an action that reported a
                                                       // change from one that failed or was declined.
                                                       ++changes;
                                                       co_return;
                                                   },
                                                   .source = &source,
                                                   .today = today});
        show(screen);
        // Lets the load run to its end, so the caller gets a grid that already shows its content
        // or its error page.
        settle();
        return screen;
    }
    // Finds a visible top-level dialog by object name. The screens open their questions from
    // asynchronous code, so the events are run up to 20 times before giving up with null.
    static QDialog *modal(const QString &name)
    {
        for (int i = 0; i < 20; ++i) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible())
                    return qobject_cast<QDialog *>(w);
            QCoreApplication::processEvents();
        }
        return nullptr;
    }
    /// Answers the open confirmation; gives its text and its confirm button's label.
    static std::pair<QString, QString> confirm(bool yes)
    {
        QDialog *dialog = modal(u"confirmDialog"_s);
        // An empty pair makes the caller's text comparison fail, where a null dialog would end the
        // whole test run.
        if (!dialog)
            return {};
        // Text and label are read before the click, because the answer closes the dialog.
        const QString text = dialog->findChild<QLabel *>(u"confirmDialogText"_s)->text();
        auto *ok = dialog->findChild<QPushButton *>(u"confirmDialogConfirm"_s);
        // Qt takes a single & in a button's text as a shortcut mark, so a visible one is written
        // twice. This turns it back into what people see.
        const QString label = QString(ok->text()).replace(u"&&"_s, u"&"_s); // shown as written
        QTest::mouseClick(yes ? ok : dialog->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
        settle();
        return {text, label};
    }
    static QModelIndex cell(AvailabilityGridScreen *s, const QString &id) { return s->model()->indexOfCellId(id); }
    // Both are needed: edits waiting to be saved, and a Save action that can be used.
    static bool saveOffered(AvailabilityGridScreen *s)
    {
        return s->hasUnsavedChanges() && s->saveAction()->isEnabled();
    }

    FakeAvailabilitySource source;
    // Counts the calls of onChanged from the grids made by grid().
    int changes = 0;
};

TEST_F(AvailabilityScreensTest, TheGridHasTheBuiltInPatternsAndCellsFlipBetweenTrueAndFalse)
{
    AvailabilityGridScreen *s = grid();
    // Face 2 is the loaded grid; the failed load further down shows face 1, the error page.
    ASSERT_EQ(s->face(), 2);
    AvailabilityGridModel *m = s->model();
    EXPECT_EQ(m->rowCount(), 31);
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    // The source has no shift patterns here, so AM and PM stand in after the date column.
    EXPECT_EQ(headers, (QStringList{u"Date"_s, u"AM"_s, u"PM"_s}));
    // Rows count from 0, so row 4 is 5 March, and row 9 below is 10 March, the default `today` of
    // grid().
    EXPECT_EQ(m->index(4, 0).data().toString(), u"05 Thu"_s);
    EXPECT_TRUE(m->index(9, 0).data(AvailabilityGridModel::TodayRole).toBool());
    const QModelIndex am = cell(s, u"availability_cell_2026-03-05_am"_s);
    ASSERT_TRUE(am.isValid());
    EXPECT_EQ(am.data(AvailabilityGridModel::CellIdRole).toString(), u"availability_cell_2026-03-05_am"_s);
    EXPECT_TRUE(cell(s, u"availability_cell_2026-03-05_pm"_s).isValid());
    EXPECT_EQ(am.data(Qt::AccessibleTextRole).toString(), u"Unavailable"_s) << "a missing cell is unavailable";
    EXPECT_FALSE(s->hasUnsavedChanges());

    // A click on the cell itself.
    const QRect at = s->view()->visualRect(am);
    QTest::mouseClick(s->view()->viewport(), Qt::LeftButton, {}, at.center());
    // The month had no cells, so the first tap writes true for a cell that was missing.
    EXPECT_EQ(s->currentCells(), (AvailabilityMonth{{u"2026-03-05_am"_s, true}}));
    EXPECT_EQ(am.data(Qt::AccessibleTextRole).toString(), u"Available"_s);
    // The second tap writes false and keeps the entry. The cell looks as it did at the start, but
    // the month now differs from the stored one, so Save stays on offer.
    s->toggleCell(am);
    EXPECT_EQ(s->currentCells(), (AvailabilityMonth{{u"2026-03-05_am"_s, false}})) << "false, not a missing entry";
    EXPECT_TRUE(saveOffered(s));

    // The tick under PM sets that pattern only.
    QTest::mouseClick(s->header()->viewport(), Qt::LeftButton, {}, s->header()->tickRect(2).center());
    const AvailabilityMonth cells = s->currentCells();
    // 31 PM cells, one for each day of March, and the AM cell tapped before make 32. The AM cell
    // keeps its false.
    EXPECT_EQ(cells.size(), 32);
    EXPECT_TRUE(cells.value(u"2026-03-31_pm"_s));
    EXPECT_FALSE(cells.value(u"2026-03-05_am"_s));
}

TEST_F(AvailabilityScreensTest, LeaveDaysAreShownAndNeverChanged)
{
    // A pattern from the source takes the place of AM and PM, so the cell ids below end in
    // "early".
    source.patterns = {ShiftPattern({.id = u"early"_s, .name = u"Early"_s})};
    // Three sick days, the 3rd to the 5th, and one day of annual leave, the 20th: four days that
    // cannot be edited.
    source.leave = {leaveOf(QDate(2026, 3, 3), QDate(2026, 3, 5), u"sick"_s),
                    leaveOf(QDate(2026, 3, 20), QDate(2026, 3, 20), u"annual"_s)};
    // A cell stored as true on a sick day, to show that setting everything leaves it as it was in
    // both directions.
    source.stored[u"e1"_s][u"2026-03"_s] = {{u"2026-03-04_early"_s, true}};
    AvailabilityGridScreen *s = grid();
    AvailabilityGridModel *m = s->model();
    struct Row
    {
        int day;
        QVariant label;
    };
    // The 3rd and the 5th carry the label and the 2nd and the 6th do not, so both ends of a leave
    // belong to it. The "annual" type is shown as "Holiday".
    for (const Row &r :
         {Row{2, QVariant()}, Row{3, u"Sick"_s}, Row{5, u"Sick"_s}, Row{6, QVariant()}, Row{20, u"Holiday"_s}})
        EXPECT_EQ(m->index(r.day - 1, 0).data(AvailabilityGridModel::LeaveLabelRole), r.label) << r.day;
    const QModelIndex sick = cell(s, u"availability_cell_2026-03-03_early"_s);
    EXPECT_EQ(sick.data(Qt::ToolTipRole).toString(), u"Sick — cannot edit availability"_s);
    // A tap on a leave day must not even mark the month as edited, or Save would be offered with
    // nothing to save.
    s->toggleCell(sick);
    EXPECT_FALSE(s->hasUnsavedChanges());
    s->setAll(true);
    const AvailabilityMonth cells = s->currentCells();
    EXPECT_FALSE(cells.contains(u"2026-03-03_early"_s));
    EXPECT_TRUE(cells.value(u"2026-03-04_early"_s)) << "kept as stored";
    EXPECT_FALSE(cells.contains(u"2026-03-20_early"_s));
    // 31 days less three sick days and one holiday are 27 cells set, and the stored cell of the
    // 4th makes 28.
    EXPECT_EQ(cells.size(), 31 - 3 - 1 + 1);
    // Setting to false follows the same rule: the 6th changes from true to false, while the 4th
    // keeps its stored true.
    s->setAll(false, u"early"_s);
    EXPECT_FALSE(s->currentCells().value(u"2026-03-06_early"_s));
    EXPECT_TRUE(s->currentCells().value(u"2026-03-04_early"_s));
}

TEST_F(AvailabilityScreensTest, EditsAreKeptPerMonthAndSavedInOneChange)
{
    // January lies before the grid's March, so it is passed over when the opening month is chosen,
    // and being unedited it must not be sent either.
    const AvailabilityMonth january{{u"2026-01-02_am"_s, true}};
    const AvailabilityMonth may{{u"2026-05-01_am"_s, true}, {u"2026-05-02_pm"_s, false}};
    source.stored[u"e1"_s] = {{u"2026-01"_s, january}, {u"2026-05"_s, may}};
    AvailabilityGridScreen *s = grid();
    EXPECT_EQ(s->selectedMonth(), QDate(2026, 5, 1)) << "the first month with data from March on";
    EXPECT_EQ(s->findChild<QLabel *>(u"availabilityMonth"_s)->text(), u"May 2026"_s);

    s->toggleCell(cell(s, u"availability_cell_2026-05-03_am"_s));
    QTest::mouseClick(s->findChild<QPushButton *>(u"availabilityNextMonth"_s), Qt::LeftButton);
    EXPECT_EQ(s->selectedMonth(), QDate(2026, 6, 1));
    // June starts empty: neither May's stored cells nor its edit carry over when the month
    // changes.
    EXPECT_TRUE(s->currentCells().isEmpty());
    s->toggleCell(cell(s, u"availability_cell_2026-06-01_pm"_s));
    QTest::mouseClick(s->findChild<QPushButton *>(u"availabilityPrevMonth"_s), Qt::LeftButton);
    EXPECT_TRUE(s->currentCells().value(u"2026-05-03_am"_s)) << "May's edit is still there";
    EXPECT_TRUE(saveOffered(s));

    // A failed save keeps every edit.
    source.saveError = std::make_exception_ptr(RotaApiException(409, u"The month is closed."_s));
    s->saveAction()->trigger();
    settle();
    // The exception's own message reaches the person here, after "Error: ". Further down, a plain
    // runtime_error gives a general sentence in its place.
    EXPECT_EQ(bar(), u"Error: The month is closed."_s);
    EXPECT_TRUE(saveOffered(s));
    // A failed save does not call onChanged, so whoever opened the grid is not told of a change
    // that did not happen.
    EXPECT_EQ(changes, 0);

    source.saveError = nullptr;
    s->saveAction()->trigger();
    settle();
    // The source records the refused attempt too, so there are two entries and the last one is the
    // save that went through.
    ASSERT_EQ(source.patches.size(), 2);
    // The expected May holds its two stored cells beside the new one, because an edited month is
    // sent whole and not as single cells.
    AvailabilityMonth mayEdited = may;
    mayEdited.insert(u"2026-05-03_am"_s, true);
    EXPECT_EQ(source.patches.last(),
              (AvailabilityGrid{{u"2026-05"_s, mayEdited}, {u"2026-06"_s, {{u"2026-06-01_pm"_s, true}}}}))
        << "both edited months, whole, in one change; January is not sent";
    EXPECT_EQ(bar(), u"Availability saved"_s);
    EXPECT_FALSE(s->hasUnsavedChanges());
    EXPECT_EQ(changes, 1);
}

TEST_F(AvailabilityScreensTest, SavingAwayAShiftThePersonHoldsWarnsAndNamesTheShifts)
{
    source.patterns = {ShiftPattern({.id = u"early"_s, .name = u"Early"_s}),
                       ShiftPattern({.id = u"late"_s, .name = u"Late"_s})};
    // Three cells start as available and the 9th as unavailable, so one tap takes away the first
    // three and gives back the last.
    source.stored[u"e1"_s][u"2026-03"_s] = {{u"2026-03-04_early"_s, true},
                                            {u"2026-03-05_late"_s, true},
                                            {u"2026-03-06_early"_s, true},
                                            {u"2026-03-09_early"_s, false}};
    // The person holds a published shift on all four days. The 9th is never named in a warning,
    // since it was unavailable before the save as well: what counts is the change, not the state.
    source.held = {{QDate(2026, 3, 4), u"early"_s, u"Rose House"_s},
                   {QDate(2026, 3, 5), u"late"_s, u"Elm Court"_s},
                   {QDate(2026, 3, 6), u"early"_s, u"Rose House"_s},
                   {QDate(2026, 3, 9), u"early"_s, u"Rose House"_s}};
    // In the second case the shift of the 4th stays available and is left out of the warning,
    // while the two lost ones are listed by date. The third case only adds availability, so the
    // rota is not looked up.
    const struct
    {
        const char *what;
        QStringList flipped; ///< cells tapped before Save
        QString warning;     ///< empty: the plain "Availability saved"
        bool looksUp;
    } cases[] = {
        {"one held shift made unavailable",
         {u"2026-03-04_early"_s},
         u"Availability saved, but Ann Lee is now unavailable for a published shift they hold: Wed 4 Mar Early at "
         "Rose House. Arrange cover on the rota."_s,
         true},
        {"two, the other shift kept",
         {u"2026-03-05_late"_s, u"2026-03-06_early"_s},
         u"Availability saved, but Ann Lee is now unavailable for 2 published shifts they hold: Thu 5 Mar Late at Elm "
         "Court; Fri 6 Mar Early at Rose House. Arrange cover on the rota."_s,
         true},
        {"made available: nothing to warn of", {u"2026-03-09_early"_s}, {}, false},
    };
    for (const auto &c : cases) {
        AvailabilityGridScreen *s = grid();
        ASSERT_EQ(s->selectedMonth(), QDate(2026, 3, 1)) << c.what;
        // Empties the log of rota lookups, so the check after the save sees only those of this
        // case.
        source.heldAsked.clear();
        for (const QString &key : c.flipped)
            s->toggleCell(cell(s, u"availability_cell_"_s + key));
        s->saveAction()->trigger();
        settle();
        EXPECT_EQ(!source.heldAsked.isEmpty(), c.looksUp) << c.what;
        EXPECT_EQ(bar(), c.warning.isEmpty() ? u"Availability saved"_s : c.warning) << c.what;
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::warning) << c.what;
        }
        // Puts the month back to where it began, so that the taps of the next case again go from
        // the same values.
        source.stored[u"e1"_s][u"2026-03"_s] = {{u"2026-03-04_early"_s, true},
                                                {u"2026-03-05_late"_s, true},
                                                {u"2026-03-06_early"_s, true},
                                                {u"2026-03-09_early"_s, false}};
        delete s;
    }

    // The rota that cannot be read is said, not taken as no clash.
    source.heldError = std::make_exception_ptr(std::runtime_error("offline"));
    AvailabilityGridScreen *s = grid();
    s->toggleCell(cell(s, u"availability_cell_2026-03-04_early"_s));
    s->saveAction()->trigger();
    settle();
    // The save itself stands, so the message begins with "Availability saved". The thrown text
    // "offline" is not shown.
    EXPECT_EQ(bar(), u"Availability saved, but the published rota could not be checked for shifts Ann Lee now cannot "
                     "work. Please try again."_s);
}

TEST_F(AvailabilityScreensTest, TheLockShownIsThePersonsOverrideElseTheCompanys)
{
    // The company locks March and the person's own override opens it, so the grid must start
    // unlocked.
    source.companyLocked = {u"2026-03"_s};
    source.overrides[u"e1"_s] = {{u"2026-03"_s, false}};
    AvailabilityGridScreen *s = grid();
    EXPECT_FALSE(s->currentMonthLocked());
    EXPECT_TRUE(s->lockBanner()->isHidden());
    EXPECT_EQ(s->lockMenuAction()->toolTip(), u"Availability lock (this month)"_s);
    QStringList entries;
    for (QAction *a : s->lockEntries())
        entries << a->text();
    // The positions matter below: 0 locks, 1 unlocks and 2 drops the person's override.
    EXPECT_EQ(entries, (QStringList{u"Lock this month for Ann Lee"_s, u"Unlock this month for Ann Lee"_s,
                                    u"Follow company setting"_s}));

    struct Case
    {
        int entry;
        std::optional<bool> sent;
        bool locked;
        QString message;
    };
    // Each case goes on from the one before. Dropping the override first lets the company's lock
    // through, so the month becomes locked; then an override of false opens it and one of true
    // locks it. An empty optional is what is sent to remove the override.
    const Case cases[] = {
        {2, std::nullopt, true, u"Ann Lee now follows the company lock for March 2026."_s},
        {1, false, false, u"Availability unlocked for Ann Lee — March 2026."_s},
        {0, true, true, u"Availability locked for Ann Lee — March 2026."_s},
    };
    for (const Case &c : cases) {
        s->lockEntries()[c.entry]->trigger();
        settle();
        EXPECT_EQ(source.staffLocks.last(), (QPair<QString, std::optional<bool>>(u"2026-03"_s, c.sent)));
        EXPECT_EQ(s->currentMonthLocked(), c.locked) << c.entry;
        // The banner must follow the lock after each change, not only on loading.
        EXPECT_EQ(!s->lockBanner()->isHidden(), c.locked);
        EXPECT_EQ(bar(), c.message);
    }
    EXPECT_EQ(s->lockBanner()->text(),
              u"Ann Lee can’t submit availability for this month from Ostrail while it’s locked."_s);
    // One call for each of the three entries that went through. The refused change below comes
    // after this check.
    EXPECT_EQ(changes, 3);

    source.lockError = std::make_exception_ptr(std::runtime_error("nope"));
    s->lockEntries()[1]->trigger();
    settle();
    EXPECT_EQ(bar(), u"Could not update lock. Please try again."_s);
    EXPECT_TRUE(s->currentMonthLocked()) << "overrides unchanged";
}

TEST_F(AvailabilityScreensTest, CopyForwardConfirmsOverwritesAndSendsOnlyChangedMonths)
{
    // April and July have cells, and July's single false one counts as saved data just like a true
    // one. August is stored empty, so the question does not name it.
    source.stored[u"e1"_s] = {{u"2026-03"_s, {{u"2026-03-05_pm"_s, true}}},
                              {u"2026-04"_s, {{u"2026-04-09_am"_s, true}}},
                              {u"2026-07"_s, {{u"2026-07-01_am"_s, false}}},
                              {u"2026-08"_s, {}}};
    AvailabilityGridScreen *s = grid();
    s->toggleCell(cell(s, u"availability_cell_2026-03-06_am"_s)); // an unsaved edit goes with the copy

    QTest::mouseClick(s->findChild<QPushButton *>(u"availabilitySyncForward"_s), Qt::LeftButton);
    const auto [text, label] = confirm(false);
    EXPECT_EQ(label, u"Overwrite & Sync All"_s);
    EXPECT_NE(text.indexOf(u"WARNING: 2 month(s) already have saved availability data and will be OVERWRITTEN:\n"
                           "April 2026, July 2026"_s),
              -1)
        << text.toStdString();
    EXPECT_TRUE(source.patches.isEmpty()) << "declined: nothing sent";

    // Starts the copy without the button; the same question opens and is answered in the next
    // line.
    s->syncForward();
    EXPECT_EQ(confirm(true).second, u"Overwrite & Sync All"_s);
    ASSERT_EQ(source.patches.size(), 1);
    // The twelve targets are April 2026 to March 2027. August is among them, because its empty
    // month differs from the source.
    EXPECT_EQ(source.patches[0].size(), 12);
    // April's stored cell of the 9th is gone: a target month is replaced and not merged. The cell
    // of the 6th comes from the edit that was never saved.
    EXPECT_EQ(source.patches[0].value(u"2026-04"_s),
              (AvailabilityMonth{{u"2026-04-05_pm"_s, true}, {u"2026-04-06_am"_s, true}}));
    EXPECT_FALSE(source.patches[0].contains(u"2026-03"_s));
    EXPECT_EQ(bar(), u"Synced forward 12 months!"_s);
    EXPECT_TRUE(s->hasUnsavedChanges()) << "the source month's own edit stays unsaved";

    s->syncForward();
    // The question still has to be answered, even though the plan behind it turns out to have no
    // changes.
    confirm(true);
    EXPECT_EQ(source.patches.size(), 1) << "a second run sends nothing";
    EXPECT_EQ(bar(), u"Synced forward 12 months!"_s);
    // The first copy and the second one, which sent nothing, each called onChanged. The declined
    // copy did not.
    EXPECT_EQ(changes, 2);

    source.saveError = std::make_exception_ptr(std::runtime_error("down"));
    // Without a new edit there would be nothing to send, and the failing save would not be
    // reached.
    s->toggleCell(cell(s, u"availability_cell_2026-03-07_am"_s));
    s->syncForward();
    confirm(true);
    EXPECT_EQ(bar(), u"Error syncing. Please try again."_s);
    // A failed copy must also end the loading state, or the grid would stay busy.
    EXPECT_FALSE(s->isLoading());
}

TEST_F(AvailabilityScreensTest, AFailedLoadOffersRetryAndPrintingNamesTheFileSafely)
{
    source.loadError = std::make_exception_ptr(std::runtime_error("offline"));
    AvailabilityGridScreen *s = grid();
    EXPECT_EQ(s->face(), 1);
    // The thrown "offline" does not reach the page; the person reads a general sentence after the
    // screen's own words.
    EXPECT_EQ(s->errorView()->message(),
              u"Couldn't load this availability — Something went wrong. Please try again."_s);
    source.loadError = nullptr;
    source.directory->employees[0] = teamstest::staffMember(u"e1"_s, u"Ann Lee"_s);
    s->reload();
    settle();
    EXPECT_EQ(s->face(), 2);
    EXPECT_EQ(s->screenTitle(), u"Ann Lee Availability"_s);

    // This edit is not saved, yet it appears in the report: printing takes the cells as they are
    // on screen.
    s->toggleCell(cell(s, u"availability_cell_2026-03-02_am"_s));
    s->print();
    // Printing finishes asynchronously, so the request is in the source only after this.
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    const PdfReportRequest &r = source.printed[0].request;
    EXPECT_EQ(source.printed[0].fileName, u"Availability_Ann_Lee_202603.pdf"_s);
    EXPECT_EQ(r.title, u"Ann Lee - Availability"_s);
    EXPECT_EQ(r.subtitle, u"March 2026"_s);
    EXPECT_EQ(r.headers, (QStringList{u"Date"_s, u"AM"_s, u"PM"_s}));
    // Row 1 is the second day of the month. The tapped AM cell prints "Yes" and the PM cell, which
    // has no entry, prints "-".
    EXPECT_EQ(r.sections[0].rows[1], (QStringList{u"Mon 02 Mar"_s, u"Yes"_s, u"-"_s}));
    EXPECT_EQ(r.emptyMessage, u"No availability on record for March 2026."_s);
}

TEST_F(AvailabilityScreensTest, RequestDialogSendsToAllChosenOrOnePerson)
{
    host->show();
    // No person is given, so the dialog offers the whole staff or a choice among them. From 15
    // December 2025 the six months start with the next one, January 2026.
    auto *all = new RequestAvailabilityDialog(source, std::nullopt, host.get(), QDate(2025, 12, 15));
    all->show();
    settle();
    QStringList months;
    auto *picker = all->findChild<QComboBox *>(u"requestAvailabilityMonth"_s);
    for (int i = 0; i < picker->count(); ++i)
        months << picker->itemText(i);
    EXPECT_EQ(months, (QStringList{u"January 2026"_s, u"February 2026"_s, u"March 2026"_s, u"April 2026"_s,
                                   u"May 2026"_s, u"June 2026"_s}));
    EXPECT_EQ(all->findChild<QRadioButton *>(u"requestAvailabilityAll"_s)->text(), u"All staff (3)"_s);
    auto *send = all->findChild<QPushButton *>(u"requestAvailabilitySend"_s);
    EXPECT_TRUE(send->isEnabled());

    // Specific: nothing ticked disables sending; ticks keep their order.
    QTest::mouseClick(all->findChild<QRadioButton *>(u"requestAvailabilitySpecific"_s), Qt::LeftButton);
    EXPECT_FALSE(send->isEnabled());
    QAbstractItemModel *list = all->findChild<QListView *>(u"requestAvailabilityStaff"_s)->model();
    ASSERT_EQ(list->rowCount(), 3);
    for (int row : {0, 1, 2})
        list->setData(list->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    // The second person is ticked and then unticked, so the ids must be e1 and e3, without a gap
    // or a leftover.
    list->setData(list->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(all->selectedIds(), (QStringList{u"e1"_s, u"e3"_s}));
    all->findChild<QPlainTextEdit *>(u"requestAvailabilityNote"_s)->setPlainText(u"   "_s);

    // A failed send keeps the dialog open with everything entered.
    source.requestError = std::make_exception_ptr(RotaApiTimeoutException());
    QTest::mouseClick(send, Qt::LeftButton);
    settle();
    EXPECT_TRUE(all->isVisible());
    EXPECT_TRUE(send->isEnabled());
    // The message is looked for on the dialog because it is still open. After a successful send
    // the dialog is gone and the message appears on the host, where bar() reads it.
    EXPECT_EQ(SnackBar::current(all)->text(),
              u"Could not send request: The request timed out. Please check your connection and try again."_s);
    EXPECT_EQ(all->selectedIds(), (QStringList{u"e1"_s, u"e3"_s}));

    source.requestError = nullptr;
    // Zero notified and zero queued give "Nobody was asked", although two people were chosen.
    source.outcome = {.notified = 0, .queuedForRetry = 0};
    // Index 1 is the second month offered, February 2026, which is sent as the key 2026-02.
    picker->setCurrentIndex(1);
    QTest::mouseClick(send, Qt::LeftButton);
    settle();
    // The attempt that timed out was recorded as well, so the successful one is the second.
    ASSERT_EQ(source.requests.size(), 2);
    const availabilitytest::Request &sent = source.requests.last();
    EXPECT_EQ(std::get<QStringList>(sent.ids), (QStringList{u"e1"_s, u"e3"_s}));
    EXPECT_EQ(sent.periodKey, u"2026-02"_s);
    EXPECT_FALSE(sent.note) << "a note of spaces is not sent";
    EXPECT_FALSE(all->isVisible());
    EXPECT_EQ(bar(), u"Nobody was asked — none of the selected staff have Ostrail connected yet."_s);

    auto *one = new RequestAvailabilityDialog(source, source.directory->employees[0], host.get(), QDate(2025, 12, 15));
    one->show();
    settle();
    EXPECT_EQ(one->windowTitle(), u"Request availability from Ann Lee"_s);
    // With the person already given there is no choice to make, so the button for all staff is not
    // created.
    EXPECT_FALSE(one->findChild<QRadioButton *>(u"requestAvailabilityAll"_s));
    // A cleared outcome carries no notified count, so the sentences below take their number from
    // the people asked: 1 here and 3 for everyone.
    source.outcome = {};
    one->findChild<QPlainTextEdit *>(u"requestAvailabilityNote"_s)->setPlainText(u"  Please by Friday "_s);
    QTest::mouseClick(one->findChild<QPushButton *>(u"requestAvailabilitySend"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(std::get<QStringList>(source.requests.last().ids), QStringList{u"e1"_s});
    EXPECT_EQ(source.requests.last().periodKey, u"2026-01"_s);
    // The note is sent without its outer spaces, which is also why a note of nothing but spaces
    // counts as none.
    EXPECT_EQ(source.requests.last().note, u"Please by Friday"_s);
    EXPECT_EQ(bar(), u"Availability request sent to 1 staff member."_s);

    auto *everyone = new RequestAvailabilityDialog(source, std::nullopt, host.get(), QDate(2025, 12, 15));
    everyone->show();
    settle();
    QTest::mouseClick(everyone->findChild<QPushButton *>(u"requestAvailabilitySend"_s), Qt::LeftButton);
    settle();
    // Asking everyone is sent as its own alternative and not as a list of three ids. The 3 in the
    // message comes from the staff the dialog has read.
    EXPECT_TRUE(std::holds_alternative<AvailabilityMixin::AllEmployees>(source.requests.last().ids));
    EXPECT_EQ(bar(), u"Availability request sent to 3 staff."_s);
}

TEST_F(AvailabilityScreensTest, RequestDialogThatCannotReadTheStaffSaysWhyAndRetries)
{
    source.directory->employeeFetchError = std::make_exception_ptr(std::runtime_error("the network is down"));
    host->show();
    auto *all = new RequestAvailabilityDialog(source, std::nullopt, host.get(), QDate(2025, 12, 15));
    all->show();
    settle();
    // An assertion, since the error page used next is there to be read only when the load has
    // failed.
    ASSERT_EQ(all->load()->state(), ScreenLoad::State::failed);
    EXPECT_EQ(all->load()->errorPage()->message(), u"Could not load staff: Something went wrong. Please try again."_s);
    auto *send = all->findChild<QPushButton *>(u"requestAvailabilitySend"_s);
    EXPECT_FALSE(send->isEnabled()) << "nothing to send to before the staff are read";

    source.directory->employeeFetchError = nullptr;
    // Retrying from the error page reads the staff again in the same dialog, and the count and the
    // Send button then catch up.
    QTest::mouseClick(all->load()->errorPage()->findChild<QPushButton *>(u"errorRetryButton"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(all->load()->state(), ScreenLoad::State::content);
    EXPECT_EQ(all->findChild<QRadioButton *>(u"requestAvailabilityAll"_s)->text(), u"All staff (3)"_s);
    EXPECT_TRUE(send->isEnabled());
    // Closes the dialog without sending anything.
    all->reject();
}

TEST_F(AvailabilityScreensTest, TheListShowsSubmittedMonthsAndNewSubmissions)
{
    // Set before the screen is made, because the list reads the availability as it opens.
    source.orgError = std::make_exception_ptr(RotaApiException(503, u"Service unavailable"_s));
    auto *screen = new ShiftAvailabilityListScreen(nullptr, &source, QDate(2025, 11, 15));
    show(screen);
    settle();
    // Until a read succeeds the row keeps its loading text and does not claim that nothing was
    // submitted. The failure is told by the error action.
    EXPECT_EQ(screen->subtitleFor(source.directory->employees[0]), u"Loading availability…"_s);
    EXPECT_EQ(screen->errorAction()->toolTip(), u"Couldn't load availability — Service unavailable"_s);
    EXPECT_TRUE(screen->errorAction()->isVisible());
    // The screen's own title bar (the window is wide) carries the title and the actions, the error first.
    const auto barActions = [screen] {
        // Collects the action behind each button in the bar, so both the presence and the order of
        // the actions can be compared.
        QList<QAction *> out;
        for (QToolButton *button : screen->ownTitleBar()->findChildren<QToolButton *>())
            out << button->defaultAction();
        return out;
    };
    EXPECT_TRUE(screen->ownTitleBar()->isVisible());
    EXPECT_EQ(screen->ownTitleBar()->findChild<QLabel *>(u"screenTitle"_s)->text(), u"Availability"_s);
    EXPECT_EQ(barActions(), (QList<QAction *>{screen->errorAction(), screen->refreshAction(), screen->lockAction(),
                                              screen->overviewAction(), screen->requestAction()}));

    source.orgError = nullptr;
    source.stored[u"e1"_s] = {
        {u"2025-03"_s, {{u"a"_s, true}}}, {u"2025-01"_s, {{u"a"_s, true}}}, {u"2025-02"_s, {{u"a"_s, true}}}};
    // The error action doubles as the retry: triggering it reads the availability again.
    screen->errorAction()->trigger();
    settle();
    EXPECT_TRUE(screen->isLoaded());
    EXPECT_FALSE(screen->errorAction()->isVisible());
    EXPECT_EQ(barActions(), (QList<QAction *>{screen->refreshAction(), screen->lockAction(), screen->overviewAction(),
                                              screen->requestAction()}));
    // The id is made of the person and the type, so the three notices for e1 below share one id,
    // and each still counts towards "3 new".
    const auto notice = [](const QString &employee, NotificationType type) {
        NotificationModel n;
        n.id = employee + QString::number(int(type));
        n.type = type;
        n.employeeId = employee;
        return n;
    };
    // The pointer is used in the next line, so the test stops here if the screen has not asked for
    // the notifications.
    ASSERT_TRUE(source.notifications);
    source.notifications->set({notice(u"e1"_s, NotificationType::availabilitySubmitted),
                               notice(u"e1"_s, NotificationType::availabilitySubmitted),
                               notice(u"e1"_s, NotificationType::availabilitySubmitted),
                               notice(u"e2"_s, NotificationType::availabilitySubmitted),
                               notice(u"e3"_s, NotificationType::other)});
    struct Row
    {
        int staff;
        QString subtitle;
    };
    // The third person's only notice is of another type and adds no count. The months read Jan,
    // Feb, Mar although they were stored starting with March.
    for (const Row &r : {Row{0, u"3 new · Availability: Jan, Feb, Mar"_s},
                         Row{1, u"1 new · No availability submitted yet — tap to manage"_s},
                         Row{2, u"No availability submitted yet — tap to manage"_s}})
        EXPECT_EQ(screen->subtitleFor(source.directory->employees[r.staff]), r.subtitle);
    // After the stream fails the row says "new unknown", even for someone without a notice: an
    // unread count must not pass for zero.
    source.notifications->fail(u"stream down"_s);
    EXPECT_EQ(screen->subtitleFor(source.directory->employees[2]),
              u"new unknown · No availability submitted yet — tap to manage"_s);

    // Opening a row marks the person's notices read and opens their grid, which reloads the list.
    QWidget *page = screen->openGrid(source.directory->employees[0]);
    EXPECT_EQ(source.markedRead, QStringList{u"e1"_s});
    // Makes close() at the end of the test also delete the page.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->show();
    settle();
    // Taken after the grid has opened, so the difference below comes from the save alone.
    const qsizetype reads = source.orgReads.size();
    auto *gridPage = qobject_cast<AvailabilityGridScreen *>(page);
    ASSERT_TRUE(gridPage);
    // Gives the grid something to save; the callback under test runs after a save that went
    // through.
    gridPage->setAll(true);
    gridPage->save();
    settle();
    EXPECT_EQ(source.orgReads.size(), reads + 1) << "the change callback reloads the list";
    page->close();
}

TEST_F(AvailabilityScreensTest, ARefusedCompanyLockPutsBackItsOwnMonthAlone)
{
    source.companyLocked = {u"2026-02"_s};
    host->show();
    auto *dialog = new AvailabilityLockDialog(source, host.get(), QDate(2025, 11, 15));
    dialog->show();
    settle();
    QStringList labels;
    // The months start with the current one, November, whereas the request dialog starts with the
    // month after today.
    for (const QDate &m : dialog->months())
        labels << dialog->switchFor(m)->text();
    EXPECT_EQ(labels, (QStringList{u"November 2025"_s, u"December 2025"_s, u"January 2026"_s, u"February 2026"_s,
                                   u"March 2026"_s, u"April 2026"_s}));
    EXPECT_TRUE(dialog->switchFor(QDate(2026, 2, 1))->isChecked());

    // Two changes on their way at once; December's, sent first, is refused after January's went through.
    QObject decGate, janGate;
    // Each gate holds back the change of its month until the gate's object name is set. This lets
    // the test choose the order in which the answers arrive.
    source.gates = {{u"2025-12"_s, &decGate}, {u"2026-01"_s, &janGate}};
    source.failLockOf = u"2025-12"_s;
    dialog->switchFor(QDate(2025, 12, 1))->click();
    dialog->switchFor(QDate(2026, 1, 1))->click();
    EXPECT_TRUE(dialog->switchFor(QDate(2026, 1, 1))->isChecked()) << "shown at once";
    EXPECT_FALSE(dialog->switchFor(QDate(2026, 1, 1))->isEnabled()) << "busy while on its way";
    // January was clicked second but is answered first, so the answers come back in the opposite
    // order to the clicks.
    janGate.setObjectName(u"go"_s);
    settle();
    EXPECT_TRUE(dialog->switchFor(QDate(2025, 12, 1))->isChecked()) << "December is still on its way";
    decGate.setObjectName(u"go"_s);
    settle();
    // Putting back the whole set as it was before December's click would lose January's change,
    // which came in between. Only December may be undone; February was locked from the start.
    EXPECT_EQ(dialog->lockedMonths(), (QSet<QString>{u"2026-01"_s, u"2026-02"_s})) << "January's change stands";
    EXPECT_FALSE(dialog->switchFor(QDate(2025, 12, 1))->isChecked());
    EXPECT_TRUE(dialog->switchFor(QDate(2026, 1, 1))->isChecked());
    // The switch is usable again after the refusal, so the change can be tried once more.
    EXPECT_TRUE(dialog->switchFor(QDate(2025, 12, 1))->isEnabled());
    EXPECT_EQ(SnackBar::current(dialog)->text(), u"Could not update lock. Please try again."_s)
        << "a failure with nothing for people is not shown as it was thrown";
    dialog->close();

    // Now the locks themselves cannot be read, so the dialog shows its error page in place of the
    // switches.
    source.locksError = std::make_exception_ptr(std::runtime_error("no locks"));
    auto *failed = new AvailabilityLockDialog(source, host.get(), QDate(2025, 11, 15));
    failed->show();
    settle();
    EXPECT_EQ(failed->screenLoad()->state(), ScreenLoad::State::failed);
    EXPECT_EQ(failed->screenLoad()->errorPage()->message(),
              u"Could not load: Something went wrong. Please try again."_s);
    failed->close();
}

TEST_F(AvailabilityScreensTest, TheOverviewCountsSubmissionsAndUnavailableSlots)
{
    // For November the first person has three false cells and one true, the second has one false,
    // and the third has cells in December only.
    source.stored[u"e1"_s][u"2025-11"_s] = {{u"a"_s, false}, {u"b"_s, false}, {u"c"_s, false}, {u"d"_s, true}};
    source.stored[u"e2"_s][u"2025-11"_s] = {{u"a"_s, false}, {u"b"_s, true}};
    source.stored[u"e3"_s][u"2025-12"_s] = {{u"a"_s, true}};
    host->show();
    QList<QString> opened;
    auto *dialog = new AvailabilityOverviewDialog(
        source, [&](const EmployeeModel &e) { opened << e.id(); }, host.get(), QDate(2025, 11, 15));
    dialog->show();
    settle();
    // The overview asks for a single month by its key, not for everything stored.
    EXPECT_EQ(source.orgReads.last(), u"2025-11"_s);
    // A person counts as submitted by having cells for the month, whatever their values, so two of
    // the three do.
    EXPECT_EQ(dialog->line()->text(), u"2 of 3 staff submitted for November 2025"_s);
    QStringList rows;
    QAbstractItemModel *shown = dialog->rows()->model();
    for (int i = 0; i < shown->rowCount(); ++i)
        rows << shown->index(i, 0).data().toString();
    // The number is that of the false cells: 3 for the first person and 1, in the singular, for
    // the second. Someone without cells is "Not submitted", which is different from having no
    // unavailable slot.
    EXPECT_EQ(rows, (QStringList{u"Ann Lee\n3 slots unavailable"_s, u"Ben Roy\n1 slot unavailable"_s,
                                 u"Cara Day\nNot submitted"_s}));
    // Index 1 is December, one month after the current one.
    dialog->selectMonth(1);
    settle();
    // The single December cell is true, so there is a submission with nothing unavailable in it.
    EXPECT_EQ(shown->index(2, 0).data().toString(), u"Cara Day\nFully available"_s);

    // The report is made on a worker: Print stays unavailable until it has reached the printer.
    auto *printButton = dialog->findChild<QPushButton *>(u"availabilityOverviewPrint"_s);
    ASSERT_NE(printButton, nullptr);
    dialog->print();
    // Checked straight after the call, before events run again, so a second click cannot start
    // another report in the meantime.
    EXPECT_FALSE(printButton->isEnabled());
    // Waits for both the printed report and the button, since either may come slightly after the
    // other.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == 1 && printButton->isEnabled(); }));
    EXPECT_EQ(source.printed[0].fileName, u"Availability_Overview_202512.pdf"_s);
    EXPECT_EQ(source.printed[0].request.subtitle, u"December 2025 · 1 of 3 staff submitted"_s);
    // People without a submission get dashes and not zeros. The third person's one true cell gives
    // the 1, and the absence of false ones gives the 0.
    EXPECT_EQ(source.printed[0].request.sections[0].rows,
              (QList<QStringList>{{u"Ann Lee"_s, u"Carer"_s, u"No"_s, u"-"_s, u"-"_s},
                                  {u"Ben Roy"_s, u"Carer"_s, u"No"_s, u"-"_s, u"-"_s},
                                  {u"Cara Day"_s, u"Carer"_s, u"Yes"_s, u"1"_s, u"0"_s}}));

    // Row 1 is the second person. The dialog hands that person to its callback and closes itself.
    dialog->openRow(1);
    EXPECT_EQ(opened, QList<QString>{u"e2"_s});
    EXPECT_FALSE(dialog->isVisible());
}

// "Sync all availability" lists everyone; a row opens that person's grid as a page over the list, with the way
// back, not as a window of its own.
TEST_F(AvailabilityScreensTest, AnOverviewRowOpensTheGridAsAPageOverTheList)
{
    // Today is 15 November 2025, and nothing is stored: the overview must list and open people who
    // have submitted nothing.
    auto *screen = new ShiftAvailabilityListScreen(nullptr, &source, QDate(2025, 11, 15));
    show(screen);
    settle();
    screen->openOverview();
    // The overview opens asynchronously, so the pointer is filled in by the condition being waited
    // for and is valid once the wait succeeds.
    AvailabilityOverviewDialog *dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (dialog = screen->findChild<AvailabilityOverviewDialog *>()) && dialog->isVisible(); }));
    // Being visible does not mean the rows have been read; this lets them arrive before one is
    // opened.
    settle();
    dialog->openRow(1);
    // The page over the list also appears with a delay and is waited for in the same way.
    PageOver *over = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (over = PageOver::current(screen)) != nullptr; }));
    auto *page = qobject_cast<AvailabilityGridScreen *>(over->page());
    ASSERT_NE(page, nullptr);
    // The grid must sit inside the list's own window. A separate window would still show the right
    // person but would leave no way back to the list.
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->window(), screen->window());
    auto *back = page->findChild<QToolButton *>(u"pageBackButton"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    back->click();
    // Going back takes effect with a delay too. Once no page is over the list, the list itself is
    // in view again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) == nullptr; }));
}

} // namespace TAVRIN_UNIT
} // namespace
