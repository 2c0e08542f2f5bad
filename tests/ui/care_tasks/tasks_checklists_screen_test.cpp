// The tasks and checklists screens on a scripted source: the host's tabs and help, the task dialog's
// checks, assigning, deleting, the occurrence and completion lists (ranges, filters, the 500 cut, only
// the newest load shown), reopening (admins only, the reason trimmed, dismissal sends nothing), the
// sign-off history and the prints.
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/care_tasks/care_task_dialogs.h"
#include "app/ui/screens/care_tasks/checklists_screen.h"
#include "app/ui/screens/care_tasks/shift_pattern_client_target_picker.h"
#include "app/ui/screens/care_tasks/tasks_and_checklists_screen.h"
#include "app/ui/screens/care_tasks/tasks_screen.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/item_list_editor.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/ui/care_tasks/fake_tasks_source.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using caretaskstest::FakeTasksSource;

// The template most tests start from: one item, due every week, next due at midnight UTC on 2
// November 2025, which the cards show as "Next due: 2 Nov 2025". Tests copy it and change single
// fields, so a changed default here moves the expected texts below.
TaskTemplateModel weeklyTask(const QString &id = u"t1"_s)
{
    TaskTemplateModel t;
    t.id = id;
    t.name = u"Fire extinguisher check"_s;
    t.items = {u"Check the pin"_s};
    t.frequency = u"weekly"_s;
    t.anchorDate = QDate(2025, 9, 1);
    t.nextDueAt = QDateTime(QDate(2025, 11, 2), QTime(0, 0), Qt::UTC);
    return t;
}

// An occurrence due on 27 October 2025 with one unticked item. The status stays "overdue" even
// when it is submitted; the submitted flag adds a sign-off time and nothing else, and that time is
// what the reopen button depends on.
TaskOccurrenceModel occurrence(const QString &id, bool submitted = false)
{
    TaskOccurrenceModel o;
    o.id = id;
    o.taskName = u"Fire extinguisher check"_s;
    o.dueAt = QDateTime(QDate(2025, 10, 27), QTime(0, 0), Qt::UTC);
    o.status = u"overdue"_s;
    // Kept equal to the number of entries in items, which is set separately below.
    o.totalItems = 1;
    if (submitted)
        o.submittedAt = QDateTime(QDate(2025, 10, 27), QTime(18, 0));
    o.items = {{u"Check the pin"_s, false}};
    return o;
}

// Searches the whole widget tree under root for the exact object name and returns null when
// nothing matches. Tests use the null to prove that a button is not offered, so a renamed widget
// would make such a check pass for the wrong reason.
template<typename T>
T *findNamed(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// Each test gets its own fixture object and so its own source, with empty call records. The
// screens read from that source while they live: what a test scripts before building a screen
// feeds the first load, and what it changes afterwards feeds the next load. The lists the source
// keeps, such as savedTasks and occurrenceQueries, show what the screens sent.
class TasksChecklistsTest : public testsupport::ScreenHostFixture
{
protected:
    FakeTasksSource source;

    // Builds the screen and lets its first load finish before returning, so the source must be
    // scripted before this call. Each call makes another screen on the same source.
    TasksScreen *tasksScreen()
    {
        auto *screen = show(new TasksScreen(source, host.get()));
        settle();
        return screen;
    }
    ChecklistsScreen *checklistsScreen()
    {
        auto *screen = show(new ChecklistsScreen(source, host.get()));
        settle();
        return screen;
    }
    // Reads the text the tile delegate is given from the model, so no painting or pixel check is
    // needed.
    QString subtitleOf(QAbstractItemModel *model, int row)
    {
        return model->index(row, 0).data(TileRoles::subtitle).toString();
    }
};

TEST_F(TasksChecklistsTest, TheHelpFollowsTheTabAndALeftTabIsDiscarded)
{
    auto *screen = show(new TasksAndChecklistsScreen(host.get(), &source));
    settle();
    EXPECT_EQ(screen->screenTitle(), u"Tasks & Checklists"_s);
    EXPECT_EQ(qobject_cast<HelpButton *>(screen->helpAction())->topic().title, u"Recurring Tasks"_s);
    // Held in a QPointer because the page is expected to be destroyed when its tab is left; the
    // pointer then turns null instead of dangling.
    QPointer<QWidget> tasks = screen->page();
    ASSERT_TRUE(qobject_cast<TasksScreen *>(tasks.data()));
    screen->tabs()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(qobject_cast<HelpButton *>(screen->helpAction())->topic().title, u"Shift Checklists"_s);
    EXPECT_TRUE(tasks.isNull()); // its poll, its lists and its dialogs went with it
    ASSERT_TRUE(qobject_cast<ChecklistsScreen *>(screen->page()));
    // Counted after the switch to checklists, so the difference checked at the end comes from
    // returning to the tasks tab alone.
    const int fetches = source.templateFetches;
    screen->tabs()->setCurrentIndex(0);
    settle();
    EXPECT_EQ(qobject_cast<HelpButton *>(screen->helpAction())->topic().title, u"Recurring Tasks"_s);
    EXPECT_EQ(source.templateFetches, fetches + 1); // a fresh screen fetches at once
}

TEST_F(TasksChecklistsTest, TaskCardsCountItemsAndAssignments)
{
    // A second template without items or assignments, so one list shows both the singular "1 item"
    // and the "0 items" wording, and both the counted and the "Not assigned" form.
    TaskTemplateModel bare = weeklyTask(u"t2"_s);
    bare.items.clear();
    source.tasks = {weeklyTask(), bare};
    // The assignment ties template t1 to pattern p1 and names no client, which the detail row
    // words as "all clients".
    source.taskAssignments = {{u"a1"_s, u"t1"_s, u"p1"_s, std::nullopt}};
    source.patterns = {
        ShiftPattern({.id = u"p1"_s, .name = u"Early"_s, .startTime = u"07:00"_s, .endTime = u"15:00"_s})};
    auto *screen = tasksScreen();
    auto *model = screen->templatesPane()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(subtitleOf(model, 0), u"1 item • Every week • 1 shift assignment\nNext due: 2 Nov 2025"_s);
    EXPECT_EQ(subtitleOf(model, 1), u"0 items • Every week • Not assigned to any shifts yet\nNext due: 2 Nov 2025"_s);

    // The shift types were read when the assignments arrived: the row names its pattern at once.
    screen->openTemplate(u"t1"_s);
    auto *row = findNamed<QLabel>(screen->templatesPane()->detail(), u"assignmentText0"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), u"Early — all clients"_s);
    // A pattern or client name is typed by users, so the label must show any markup in it as plain
    // characters.
    EXPECT_EQ(row->textFormat(), Qt::PlainText);
}

TEST_F(TasksChecklistsTest, AssignmentRowsWaitForTheTargetsWithoutAnError)
{
    source.tasks = {weeklyTask()};
    source.taskAssignments = {{u"a1"_s, u"t1"_s, u"p1"_s, std::nullopt}};
    // The shift types fail to load while the tasks and assignments still arrive, so the row has a
    // pattern id but no name to show for it.
    source.patternsError = std::make_exception_ptr(std::runtime_error("offline"));
    auto *screen = tasksScreen();
    screen->openTemplate(u"t1"_s);
    auto *row = findNamed<QLabel>(screen->templatesPane()->detail(), u"assignmentText0"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), u"Shift type… — all clients"_s); // not read yet: the not-loaded form, no message
    EXPECT_TRUE(bar().isEmpty());
}

TEST_F(TasksChecklistsTest, TheTaskDialogRefusesABlankNameAndABadInterval)
{
    auto *screen = tasksScreen();
    screen->showTemplateDialog(std::nullopt);
    auto *dialog = dialogNamed<TaskTemplateDialog>(u"taskTemplateDialog"_s);
    ASSERT_TRUE(dialog);
    // Spaces alone leave the save button disabled, and click() on a disabled button does nothing,
    // hence neither a save nor a message.
    QTest::keyClicks(dialog->nameField(), u"   "_s);
    dialog->saveButton()->click();
    settle();
    EXPECT_TRUE(source.savedTasks.isEmpty());
    EXPECT_EQ(bar(), QString()); // a blank name says nothing

    dialog->nameField()->setText(u"Deep clean"_s);
    // The choice is found by its stored key and not by its label, so rewording the list does not
    // break the test.
    dialog->frequencyField()->setCurrentIndex(dialog->frequencyField()->findData(u"custom"_s));
    // The interval must be a whole number of at least one: empty, zero, negative and fractional
    // entries are all refused with the same message and no save.
    for (const char *typed : {"", "0", "-1", "1.5"}) {
        dialog->intervalField()->setText(QString::fromLatin1(typed));
        dialog->saveButton()->click();
        settle();
        EXPECT_EQ(bar(), u"Enter how many days this task repeats every."_s) << typed;
        // The bar is emptied after each entry so that the next one has to raise the message
        // itself.
        clearBar();
    }
    EXPECT_TRUE(source.savedTasks.isEmpty());
    // Back on a fixed frequency the interval is not sent.
    dialog->frequencyField()->setCurrentIndex(dialog->frequencyField()->findData(u"monthly"_s));
    // The interval field still holds "1.5" from the last refusal. The save goes through all the
    // same, which shows that the interval is checked only for the custom frequency.
    dialog->saveButton()->click();
    settle();
    ASSERT_EQ(source.savedTasks.size(), 1);
    EXPECT_EQ(source.savedTasks[0].frequency, u"monthly"_s);
    EXPECT_FALSE(source.savedTasks[0].days.has_value());
    // With no date picked, a new task is anchored on the source's today.
    EXPECT_EQ(source.savedTasks[0].anchor, source.todayIs);
}

// "Create" (and "Save") of a task or a checklist is usable only while a name is typed: blanks are no name.
// The name's caption carries the "*".
TEST_F(TasksChecklistsTest, CreateStaysDisabledUntilTheTemplateHasAName)
{
    // Tried in this order on one open dialog. The final empty entry follows two usable names, so
    // it proves that the button goes off again and not merely that it starts off.
    const struct
    {
        const char *name;
        bool usable;
    } names[] = {{"", false}, {"   ", false}, {"Deep clean", true}, {" Deep clean ", true}, {"", false}};
    // The parts shared by the two dialog classes, which lets one loop check both. All three stay
    // null when the dialog did not open, and the assertion in the loop then stops the test before
    // any of them is used.
    struct Opened
    {
        QDialog *dialog = nullptr;
        QLineEdit *name = nullptr;
        QPushButton *save = nullptr;
    };
    // The opening step is a function so that each screen is built when its turn comes. The word in
    // "which" labels failures and is also the start of the caption's object name: "task" gives
    // "taskNameFieldLabel".
    struct Dialog
    {
        const char *which;
        std::function<Opened()> open;
        QString caption;
    };
    const Dialog dialogs[] = {
        {"task",
         [&] {
             tasksScreen()->showTemplateDialog(std::nullopt);
             auto *d = dialogNamed<TaskTemplateDialog>(u"taskTemplateDialog"_s);
             return d ? Opened{d, d->nameField(), d->saveButton()} : Opened{};
         },
         u"Task name *"_s},
        {"checklist",
         [&] {
             checklistsScreen()->showTemplateDialog(std::nullopt);
             auto *d = dialogNamed<ChecklistTemplateDialog>(u"checklistTemplateDialog"_s);
             return d ? Opened{d, d->nameField(), d->saveButton()} : Opened{};
         },
         u"Checklist name *"_s},
    };
    for (const Dialog &d : dialogs) {
        const Opened opened = d.open();
        ASSERT_NE(opened.dialog, nullptr) << d.which;
        EXPECT_EQ(opened.save->text(), u"Create"_s);
        auto *caption = opened.dialog->findChild<QLabel *>(QString::fromLatin1(d.which) + u"NameFieldLabel"_s);
        ASSERT_NE(caption, nullptr) << d.which;
        EXPECT_EQ(caption->text(), d.caption);
        for (const auto &n : names) {
            opened.name->setText(QString::fromLatin1(n.name));
            EXPECT_EQ(opened.save->isEnabled(), n.usable) << d.which << " '" << n.name << "'";
        }
        // Closed before the next screen opens its own dialog; closing this way must not save, as
        // the check after the loop confirms.
        opened.dialog->reject();
        settle();
    }
    EXPECT_TRUE(source.savedTasks.isEmpty());
}

TEST_F(TasksChecklistsTest, AFailedSaveKeepsWhatWasTyped)
{
    // A custom frequency of ten days, so the test can also see whether an interval nobody touched
    // survives an edit of the name.
    TaskTemplateModel custom = weeklyTask();
    custom.frequency = u"custom"_s;
    custom.customIntervalDays = 10;
    source.tasks = {custom};
    // The server refuses with its own wording, which the bar must show unchanged. The source still
    // records the request, so one saved entry is expected although the save failed.
    source.saveError = std::make_exception_ptr(RotaApiException(422, u"Name taken."_s));
    auto *screen = tasksScreen();
    // Passing a template opens the dialog for editing: the title changes to "Edit Task" and the
    // save carries the id t1.
    screen->showTemplateDialog(custom);
    auto *dialog = dialogNamed<TaskTemplateDialog>(u"taskTemplateDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"Edit Task"_s);
    dialog->nameField()->setText(u"Fire check (monthly)"_s);
    dialog->saveButton()->click();
    settle();
    ASSERT_EQ(source.savedTasks.size(), 1);
    EXPECT_EQ(source.savedTasks[0].id, u"t1"_s);
    EXPECT_EQ(source.savedTasks[0].days, 10); // the interval untouched is kept
    EXPECT_EQ(bar(), u"Name taken."_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), u"Fire check (monthly)"_s);
    // The button must come back after the failure, or the user could not send the corrected form.
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
}

TEST_F(TasksChecklistsTest, AssignStaysOffUntilAChoiceAndAClientAloneSendsNoPattern)
{
    source.tasks = {weeklyTask()};
    source.patterns = {
        ShiftPattern({.id = u"p1"_s, .name = u"Early"_s, .startTime = u"07:00"_s, .endTime = u"15:00"_s})};
    source.clients = {testsupport::client(u"c1"_s, u"Rose House"_s)};
    // Maps the client's own id to the id the server knows it by. The assignment is sent with the
    // mapped id, "site-9", and not with "c1".
    source.brokerIds = {{u"c1"_s, u"site-9"_s}};
    auto *screen = tasksScreen();
    screen->showAssignDialog(source.tasks[0]);
    auto *dialog = dialogNamed<TargetAssignDialog>(u"assignDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"Assign \"Fire extinguisher check\""_s);
    EXPECT_FALSE(dialog->assignButton()->isEnabled());
    EXPECT_EQ(dialog->picker()->summary(),
              u"Choose a shift type, a client, or both — this cannot apply to every shift at once."_s);
    EXPECT_EQ(dialog->picker()->shiftCombo()->itemText(1), u"Early (07:00–15:00)"_s);
    // Entry 1 is the first real client, after the entry that stands for no choice. One of the two
    // boxes is enough to allow the assign; the shift type left open is worded as "Any shift" and
    // sent as no pattern.
    dialog->picker()->clientCombo()->setCurrentIndex(1);
    EXPECT_TRUE(dialog->assignButton()->isEnabled());
    EXPECT_EQ(dialog->picker()->summary(), u"This will apply to: Any shift — Rose House"_s);
    dialog->assignButton()->click();
    settle();
    ASSERT_EQ(source.assigned.size(), 1);
    EXPECT_FALSE(source.assigned[0].shiftPatternId.has_value());
    EXPECT_EQ(source.assigned[0].siteId, u"site-9"_s);

    // A client the identity bridge cannot name fails the assign with the plain message; the dialog stays.
    source.brokerIds.clear();
    screen->showAssignDialog(source.tasks[0]);
    dialog = dialogNamed<TargetAssignDialog>(u"assignDialog"_s);
    ASSERT_TRUE(dialog);
    dialog->picker()->clientCombo()->setCurrentIndex(1);
    dialog->assignButton()->click();
    settle();
    EXPECT_EQ(bar(), u"Something went wrong. Please try again."_s);
    EXPECT_TRUE(dialog->isVisible());
    // Still the one assignment from the first half: without a mapped id nothing is sent, so a
    // client cannot silently turn into an assignment for all clients.
    EXPECT_EQ(source.assigned.size(), 1);
}

TEST_F(TasksChecklistsTest, DeletingAsksFirstWithTheWholeConsequence)
{
    source.tasks = {weeklyTask()};
    source.checklists = {{u"k1"_s, u"Night round"_s, {u"Doors"_s}, std::nullopt}};
    // The start step is a function because it builds a screen, which has to wait until the case
    // before it is finished.
    struct Case
    {
        std::function<void()> start;
        const char *title;
        const char *text;
    };
    // The two texts differ on purpose: the task one also warns that its occurrences are cleared,
    // and the checklist one does not mention occurrences.
    const Case cases[] = {
        {[&] { tasksScreen()->confirmDeleteTemplate(source.tasks[0]); }, "Delete task?",
         "This deletes \"Fire extinguisher check\", removes it from every shift it is assigned to, and clears every "
         "occurrence and any items staff have already ticked against it. This cannot be undone."},
        {[&] { checklistsScreen()->confirmDeleteTemplate(source.checklists[0]); }, "Delete checklist?",
         "This deletes \"Night round\", removes it from every shift it is assigned to, and clears any items staff "
         "have already ticked against it. This cannot be undone."},
    };
    for (const Case &c : cases) {
        c.start();
        QDialog *confirm = dialogNamed(u"confirmDialog"_s);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(findNamed<QLabel>(confirm, u"confirmDialogTitle"_s)->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(findNamed<QLabel>(confirm, u"confirmDialogText"_s)->text(), QString::fromUtf8(c.text));
        findNamed<QPushButton>(confirm, u"confirmDialogConfirm"_s)->click();
        settle();
    }
    // Both kinds of deletion land in one list in the order they were confirmed, so this also
    // proves that each confirmation deleted exactly one template.
    EXPECT_EQ(source.deletedTemplates, QStringList({u"t1"_s, u"k1"_s}));
}

TEST_F(TasksChecklistsTest, OccurrencesLoadTheirRangeAndFilter)
{
    source.occurrences = {occurrence(u"o1"_s)};
    auto *screen = tasksScreen();
    EXPECT_TRUE(source.occurrenceQueries.isEmpty()); // nothing until the tab is opened
    screen->tabs()->setCurrentIndex(1);
    settle();
    ASSERT_EQ(source.occurrenceQueries.size(), 1);
    // The range at opening is fourteen days counting both ends, 17 to 30 October 2025, with no
    // status filter.
    EXPECT_EQ(source.occurrenceQueries[0].from, QDate(2025, 10, 17));
    EXPECT_EQ(source.occurrenceQueries[0].to, QDate(2025, 10, 30));
    EXPECT_FALSE(source.occurrenceQueries[0].status.has_value());
    EXPECT_EQ(screen->rangeButton()->text(), u"17 Oct 2025 – 30 Oct 2025"_s);
    // Choosing a status loads again by itself, and the filter goes to the source with the query
    // instead of being applied to the rows already loaded.
    screen->statusFilter()->setCurrentIndex(screen->statusFilter()->findData(u"overdue"_s));
    settle();
    EXPECT_EQ(source.occurrenceQueries.last().status, u"overdue"_s);
    EXPECT_EQ(subtitleOf(screen->occurrencesPane()->model(), 0), u"27 Oct 2025 • overdue • Whole organisation"_s);

    // Ranges: 92 days taken, 93 refused with nothing loaded, a single day taken.
    struct Case
    {
        QDate start, end;
        const char *refusal;
    };
    // The limit counts the days from start to end. From 1 July to 1 October is 31 + 31 + 30 = 92,
    // which is taken; 2 October makes 93 and is refused. An end one day before the start is
    // refused with its own message.
    const Case cases[] = {
        {QDate(2025, 7, 1), QDate(2025, 10, 1), nullptr},
        {QDate(2025, 7, 1), QDate(2025, 10, 2), "Choose a range of 92 days or fewer."},
        {QDate(2025, 10, 5), QDate(2025, 10, 4), "The end date must be on or after the start date."},
        {QDate(2025, 10, 26), QDate(2025, 10, 26), nullptr}, // the day the clocks go back
    };
    for (const Case &c : cases) {
        // The count before the call tells the two outcomes apart: a refused range must leave it as
        // it was, and an accepted one must add exactly one query.
        const auto before = source.occurrenceQueries.size();
        screen->applyRange(c.start, c.end);
        settle();
        if (c.refusal) {
            EXPECT_EQ(bar(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(source.occurrenceQueries.size(), before);
            clearBar();
        } else {
            ASSERT_EQ(source.occurrenceQueries.size(), before + 1);
            EXPECT_EQ(source.occurrenceQueries.last().from, c.start);
            EXPECT_EQ(source.occurrenceQueries.last().to, c.end);
        }
    }
}

TEST_F(TasksChecklistsTest, TheBannerShowsAtFiveHundredAndOnlyTheNewestLoadApplies)
{
    auto *screen = tasksScreen();
    screen->tabs()->setCurrentIndex(1);
    settle();
    // One row below the cut and then exactly at it. The full count comes first nowhere, so the
    // banner has to appear on the second pass after being hidden on the first.
    for (const int count : {499, 500}) {
        source.occurrences.clear();
        for (int i = 0; i < count; ++i)
            source.occurrences.append(occurrence(u"o%1"_s.arg(i)));
        screen->loadOccurrences();
        settle();
        // Asks whether the banner would show inside its screen, which does not depend on the
        // window itself being on display.
        EXPECT_EQ(screen->truncationBanner()->isVisibleTo(screen), count == 500) << count;
    }

    // A slow answer for the first range arrives after the answer for the second: it is set aside.
    source.occurrences = {occurrence(u"old"_s)};
    // The gate holds back the answer to the September load, so that the October load can be asked
    // for and answered first.
    auto *gate = new caretaskstest::Gate(screen);
    source.loadGate = gate;
    screen->applyRange(QDate(2025, 9, 1), QDate(2025, 9, 30));
    settle();
    source.occurrences = {occurrence(u"new"_s)};
    screen->applyRange(QDate(2025, 10, 1), QDate(2025, 10, 30));
    settle();
    // Opened once the second load has settled, which makes the older answer the last to arrive.
    // Without a check for the newest load it would replace the October rows with the September
    // ones.
    caretaskstest::openGate(gate);
    settle();
    auto *model = screen->occurrencesPane()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->at(0).id, u"new"_s);
    EXPECT_EQ(screen->rangeButton()->text(), u"1 Oct 2025 – 30 Oct 2025"_s);
    // The print must follow the same surviving load: October's range in the subtitle, one
    // occurrence in the singular, and the range's first day in the file name.
    screen->printReport();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    EXPECT_EQ(source.printed[0].subtitle, u"1 Oct 2025 - 30 Oct 2025 · 1 occurrence"_s);
    EXPECT_EQ(source.printedNames[0], u"task-occurrences-2025-10-01.pdf"_s);
}

TEST_F(TasksChecklistsTest, ReopeningIsForAdminsWithAReasonAndDismissalSendsNothing)
{
    // One signed record and one still open. The open one has nothing to reopen, so it lacks the
    // reopen button, but its history can be read either way.
    source.occurrences = {occurrence(u"signed"_s, true), occurrence(u"open"_s)};
    auto *screen = tasksScreen();
    screen->tabs()->setCurrentIndex(1);
    settle();
    screen->openOccurrence(u"open"_s);
    QWidget *detail = screen->occurrencesPane()->detail();
    EXPECT_FALSE(findNamed<QPushButton>(detail, u"occurrence-reopen-open"_s));
    EXPECT_TRUE(findNamed<QPushButton>(detail, u"occurrence-reopen-history-open"_s));
    screen->openOccurrence(u"signed"_s);
    ASSERT_TRUE(findNamed<QPushButton>(screen->occurrencesPane()->detail(), u"occurrence-reopen-signed"_s));

    // Dismissed: nothing sent.
    screen->reopenOccurrence(source.occurrences[0]);
    auto *dialog = dialogNamed<RecordReopenDialog>(u"recordReopenDialog"_s);
    ASSERT_TRUE(dialog);
    dialog->reject();
    settle();
    EXPECT_TRUE(source.reopened.isEmpty());

    // Spaces keep it shut; the reason goes trimmed; the list reloads.
    screen->reopenOccurrence(source.occurrences[0]);
    dialog = dialogNamed<RecordReopenDialog>(u"recordReopenDialog"_s);
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->reasonField(), u"   "_s);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Typed after the three spaces already there, so the field holds spaces on both sides of the
    // reason. The source must receive the reason without them.
    QTest::keyClicks(dialog->reasonField(), u"Ticked the wrong extinguisher  "_s);
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    // Taken just before confirming, so that the later checks can tell the one reload after a
    // success from no reload after a refusal.
    const auto loads = source.occurrenceQueries.size();
    dialog->confirmButton()->click();
    settle();
    ASSERT_EQ(source.reopened.size(), 1);
    EXPECT_EQ(source.reopened[0], std::make_pair(u"signed"_s, u"Ticked the wrong extinguisher"_s));
    EXPECT_EQ(source.occurrenceQueries.size(), loads + 1);

    // The server's refusal is shown and nothing reloads.
    source.reopenError = std::make_exception_ptr(RotaApiException(403, u"Only an admin can reopen a record."_s));
    screen->reopenOccurrence(source.occurrences[0]);
    dialog = dialogNamed<RecordReopenDialog>(u"recordReopenDialog"_s);
    QTest::keyClicks(dialog->reasonField(), u"Again"_s);
    dialog->confirmButton()->click();
    settle();
    EXPECT_EQ(bar(), u"Only an admin can reopen a record."_s);
    EXPECT_EQ(source.occurrenceQueries.size(), loads + 1);

    // Not an admin: the button is not offered.
    source.admin = false;
    // Going to the other record and back means the detail checked here was opened after the admin
    // flag changed.
    screen->openOccurrence(u"open"_s);
    screen->openOccurrence(u"signed"_s);
    EXPECT_FALSE(findNamed<QPushButton>(screen->occurrencesPane()->detail(), u"occurrence-reopen-signed"_s));
}

TEST_F(TasksChecklistsTest, TheHistorySheetShowsEachReopeningOrItsError)
{
    // The entry names neither the manager who reopened the record nor anyone who had signed it.
    // The sheet must say so in words, as the second case expects, and not leave gaps.
    RecordReopenEntry removed;
    removed.occurredAt = QDateTime(QDate(2025, 10, 28), QTime(9, 15));
    removed.reason = u"Wrong room"_s;
    removed.previousSubmittedAt = QDateTime(QDate(2025, 10, 27), QTime(18, 0));
    struct Case
    {
        QList<RecordReopenEntry> entries;
        bool fails;
        QStringList shown;
    };
    // An empty history and a failed load must read differently: the first says the record was
    // never reopened, the second says that it is not known. Showing the first text after a failure
    // would be a false record.
    const Case cases[] = {
        {{}, false, {u"This record has never been reopened."_s}},
        {{removed},
         false,
         {u"28 Oct 2025, 09:15 · a manager who has since been removed"_s, u"Wrong room"_s,
          u"The record had been auto-submitted, so no one had signed it off."_s}},
        {{},
         true,
         {u"The reopen history could not be loaded, so this is not a record of what happened. Close and try again."_s}},
    };
    for (const Case &c : cases) {
        // The source is shared by all cases, so both the entries and the error are set each time;
        // a case that does not fail puts back an empty exception pointer.
        source.reopens = c.entries;
        source.reopensError =
            c.fails ? std::make_exception_ptr(std::runtime_error("entry without a reason")) : std::exception_ptr();
        auto *sheet = new RecordReopenHistorySheet(source, u"task_occurrence"_s, u"o1"_s, u"Fire check"_s, host.get());
        settle();
        EXPECT_EQ(sheet->shownTexts(), c.shown);
        // The sheet is a child of the host, which outlives the loop, so each case removes its own.
        delete sheet;
    }
}

TEST_F(TasksChecklistsTest, PrintsWaitForTheirListsAndNameTheirFilter)
{
    auto *tasks = tasksScreen();
    tasks->tabs()->setCurrentIndex(1);
    // Set after the tab is opened, followed by an explicit load. That newest load fails, and the
    // print must refuse instead of printing an empty list.
    source.occurrencesError = std::make_exception_ptr(RotaApiException(500, u"Server down"_s));
    tasks->loadOccurrences();
    settle();
    tasks->printReport();
    settle();
    EXPECT_EQ(bar(), u"Cannot print - these dates could not be loaded. Retry first."_s);
    clearBar();
    source.occurrencesError = nullptr;
    source.occurrences = {occurrence(u"o1"_s)};
    // Changing the filter loads again, and this successful load is what lifts the refusal; no
    // separate retry is needed.
    tasks->statusFilter()->setCurrentIndex(tasks->statusFilter()->findData(u"overdue"_s));
    settle();
    tasks->printReport();
    settle();
    ASSERT_EQ(source.printed.size(), 1);
    EXPECT_EQ(source.printed[0].title, u"Task Occurrences"_s);
    EXPECT_EQ(source.printed[0].subtitle, u"17 Oct 2025 - 30 Oct 2025 · 1 occurrence · overdue only"_s);

    source.completions = {};
    auto *checklists = checklistsScreen();
    checklists->tabs()->setCurrentIndex(1);
    settle();
    // The chip loads again with its filter set, so the first query, made when the tab opened, is
    // unfiltered and the last one is not.
    checklists->notFinishedChip()->click();
    settle();
    ASSERT_FALSE(source.completionQueries.isEmpty());
    EXPECT_TRUE(source.completionQueries.last().incompleteOnly);
    EXPECT_FALSE(source.completionQueries.first().incompleteOnly);
    auto *empty = checklists->completionsPane()->load()->emptyPage()->findChild<QLabel *>(u"emptyStateTitle"_s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), u"No unfinished checklists in these dates."_s);
    checklists->printReport();
    settle();
    ASSERT_EQ(source.printed.size(), 2);
    // With the chip on, the count is worded by the filter, "0 not finished". An empty list that
    // did load can be printed, unlike one that failed.
    EXPECT_EQ(source.printed[1].subtitle, u"17 Oct 2025 - 30 Oct 2025 · 0 not finished"_s);
    EXPECT_EQ(source.printedNames[1], u"checklist-completions-2025-10-17.pdf"_s);
    // The same print action follows the tab: here it prints the checklist templates, which have no
    // date range, so the subtitle is a bare count.
    checklists->tabs()->setCurrentIndex(0);
    checklists->printReport();
    settle();
    EXPECT_EQ(source.printed[2].subtitle, u"0 checklists"_s);
    EXPECT_EQ(source.printedNames[2], u"checklists-2025-10-30.pdf"_s);
}

TEST_F(TasksChecklistsTest, ASampleIsCopiedFromTheCatalogue)
{
    // One sample from a sector the screen can name and one from a sector it cannot.
    source.samples = {SampleChecklistModel(u"security_patrol"_s, u"security"_s, u"Site patrol"_s, {u"Doors"_s}),
                      SampleChecklistModel(u"odd"_s, u"unknown"_s, u"Odd one"_s, {u"A"_s, u"B"_s})};
    auto *screen = checklistsScreen();
    screen->showSampleCatalogue();
    QDialog *catalogue = dialogNamed(u"sampleCatalogue"_s);
    ASSERT_TRUE(catalogue);
    QStringList texts;
    for (const QLabel *label : catalogue->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"Security • 1 items"_s));
    EXPECT_TRUE(texts.contains(u"Other • 2 items"_s)); // a sector we do not know reads as "other"
    // The button carries the sample's id in its object name, and that id is all the source is
    // asked to copy.
    findNamed<QPushButton>(catalogue, u"useSample-security_patrol"_s)->click();
    settle();
    EXPECT_EQ(source.copiedSamples, QStringList({u"security_patrol"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
