// Writes pictures of the tasks and checklists screen (the tasks with one opened, the task dialog on a
// custom interval, the assign dialog, the occurrences, the checklists, the sample catalogue, the
// completions, the reopen dialog and the sign-off history), light and dark, inside the main layout and
// over the real services, on the demo organisation (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/care_tasks/care_task_dialogs.h"
#include "app/ui/screens/care_tasks/checklists_screen.h"
#include "app/ui/screens/care_tasks/shift_pattern_client_target_picker.h"
#include "app/ui/screens/care_tasks/tasks_and_checklists_screen.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "app/ui/screens/care_tasks/tasks_screen.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Rejects the visible dialogs among the top-level windows. The list is a copy made by Qt, so
// windows closing during the loop do not disturb the iteration. The settle lets the closed windows
// disappear before the next grab.
void closeDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    screenshots::settle(100);
}

// One layout serves all the pictures of a theme, so the steps depend on their order: each dialog
// is closed before the next page is taken, and the width is put back after the narrow pictures. A
// failed ASSERT returns from the lambda only, which drops the remaining pictures of that theme.
TEST(TasksChecklistsScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::checklists);
        auto *host = screenshots::waitForChild<TasksAndChecklistsScreen>(layout);
        ASSERT_NE(host, nullptr);
        auto *tasks = qobject_cast<TasksScreen *>(host->page());
        ASSERT_NE(tasks, nullptr);
        // Templates and assignments are waited for separately, since one list being filled says
        // nothing about the other.
        ASSERT_TRUE(testsupport::waitUntil([&] { return tasks->templatesPane()->model()->rowCount() > 0; }, 8000));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tasks->assignments().isEmpty(); }, 8000));
        tasks->openTemplate(tasks->templatesPane()->model()->at(1).id);
        screenshots::settle(800);
        // grab() renders the layout and its child widgets but not separate windows, so it serves
        // for plain pages; the steps with a dialog open use saveWithDialogs instead. The suffix
        // brings the extension, which also tells save() the image format.
        layout.grab().save(dir + u"/tasks"_s + suffix);
        // The same page on a medium and a compact window: the detail takes the list's place, nothing clipped.
        for (const auto &[width, picture] : {std::pair{760, u"tasks_medium"_s}, std::pair{560, u"tasks_compact"_s}}) {
            layout.setGeometry(0, 0, width, 720);
            screenshots::settle(600);
            layout.grab().save(dir + u"/"_s + picture + suffix);
        }
        // Back to the full width, so that the dialogs that follow are pictured over the wide
        // layout.
        layout.setGeometry(0, 0, 1280, 720);
        screenshots::settle(600);

        tasks->showTemplateDialog(tasks->templatesPane()->model()->at(5));
        // The dialog is a window of its own but still a descendant of the layout in the object
        // tree, which is why a child search finds it.
        auto *dialog = screenshots::waitForChild<TaskTemplateDialog>(layout);
        ASSERT_NE(dialog, nullptr);
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"task_dialog_custom"_s, suffix);
        closeDialogs();

        tasks->showAssignDialog(tasks->templatesPane()->model()->at(0));
        auto *assign = screenshots::waitForChild<TargetAssignDialog>(layout, 8000);
        ASSERT_NE(assign, nullptr);
        // Chooses the second entry of each drop-down, shift first and then client, so the picture
        // shows a target picked.
        assign->picker()->shiftCombo()->setCurrentIndex(1);
        assign->picker()->clientCombo()->setCurrentIndex(1);
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"task_assign_dialog"_s, suffix);
        closeDialogs();

        tasks->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return tasks->occurrencesPane()->model()->rowCount() > 0; }, 8000));
        const auto &rows = tasks->occurrencesPane()->model()->records();
        // Takes the first occurrence that has a submission time and was not submitted
        // automatically. A row without a time, or with autoSubmitted set, is passed over.
        const auto signedOff = std::find_if(rows.begin(), rows.end(), [](const TaskOccurrenceModel &o) {
            return o.submittedAt.has_value() && !o.autoSubmitted;
        });
        // Finding no such row is not a failure: the page is still pictured, with nothing opened,
        // and the reopen dialog further down is left out.
        if (signedOff != rows.end())
            tasks->openOccurrence(signedOff->id);
        screenshots::settle(800);
        layout.grab().save(dir + u"/task_occurrences"_s + suffix);
        if (signedOff != rows.end()) {
            tasks->reopenOccurrence(*signedOff);
            auto *reopen = screenshots::waitForChild<RecordReopenDialog>(layout);
            ASSERT_NE(reopen, nullptr);
            // The reason is typed for the picture only; the dialog is then rejected, not accepted.
            reopen->reasonField()->setPlainText(u"Ticked before the check was actually done."_s);
            screenshots::settle(600);
            screenshots::saveWithDialogs(layout, u"task_reopen_dialog"_s, suffix);
            closeDialogs();
        }

        // Changing the host's tab changes what page() returns, so the page is asked for again and
        // cast to the other screen type.
        host->tabs()->setCurrentIndex(1);
        auto *checklists = qobject_cast<ChecklistsScreen *>(host->page());
        ASSERT_NE(checklists, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return checklists->templatesPane()->model()->rowCount() > 0; }, 8000));
        checklists->openTemplate(checklists->templatesPane()->model()->at(0).id);
        screenshots::settle(800);
        layout.grab().save(dir + u"/checklists"_s + suffix);
        // The same page on a medium and a compact window: the detail takes the list's place, nothing clipped.
        for (const auto &[width, picture] :
             {std::pair{760, u"checklists_medium"_s}, std::pair{560, u"checklists_compact"_s}}) {
            layout.setGeometry(0, 0, width, 720);
            screenshots::settle(600);
            layout.grab().save(dir + u"/"_s + picture + suffix);
        }
        layout.setGeometry(0, 0, 1280, 720);
        screenshots::settle(600);

        checklists->showSampleCatalogue();
        QDialog *catalogue = nullptr;
        // Looks the catalogue up by object name among the top-level windows. A window of that name
        // that is not a QDialog casts to null, so the wait goes on until a real dialog is visible
        // or 8 seconds have passed.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->objectName() == u"sampleCatalogue"_s && w->isVisible())
                        catalogue = qobject_cast<QDialog *>(w);
                return catalogue != nullptr;
            },
            8000));
        // Clicks the toggle of one sample if the catalogue has it; without that sample the picture
        // is taken with the list as it stands.
        if (auto *toggle = catalogue->findChild<QWidget *>(u"sampleToggle-care_medication_round"_s))
            QTest::mouseClick(toggle, Qt::LeftButton);
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"checklist_samples"_s, suffix);
        closeDialogs();

        checklists->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return checklists->completionsPane()->model()->rowCount() > 0; }, 8000));
        const auto &done = checklists->completionsPane()->model()->records();
        // Matches the first completion with both an id and a submission time, whatever the
        // variable's name suggests. The id is optional, and requiring it here is what allows it to
        // be dereferenced below.
        const auto reopened = std::find_if(done.begin(), done.end(), [](const ChecklistCompletionModel &c) {
            return c.id.has_value() && c.submittedAt.has_value();
        });
        if (reopened != done.end())
            checklists->openCompletion(*reopened->id);
        screenshots::settle(800);
        layout.grab().save(dir + u"/checklist_completions"_s + suffix);

        // The sign-off history of the completion that was reopened in the demo.
        for (const ChecklistCompletionModel &c : done)
            if (c.id && !c.submittedAt && c.tickedItems == c.totalItems) {
                // Reached for a completion that has an id and all its items ticked but no
                // submission time: 8 of 8 ticked and not submitted matches, 7 of 8 does not. The
                // sheet is parented to the layout, which deletes it at the latest when the layout
                // goes.
                auto *sheet = new RecordReopenHistorySheet(TasksChecklistsSource::instance(), u"checklist_completion"_s,
                                                           *c.id, c.checklistName, &layout);
                // open() returns at once, where exec() would block here and the grab below would
                // not run until the sheet was closed.
                sheet->open();
                ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->shownTexts().size() > 1; }, 8000));
                screenshots::settle(600);
                screenshots::saveWithDialogs(layout, u"checklist_signoff_history"_s, suffix);
                closeDialogs();
                // One history is enough, so the search ends at the first match.
                break;
            }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
