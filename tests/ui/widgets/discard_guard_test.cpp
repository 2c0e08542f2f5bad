// Every record dialog over the same table: left as it opened, Esc closes it at once; once something in it
// changed (a typed field, and for some a picked range or chosen people held outside the fields), Esc asks
// "Discard unsaved changes?" and keeps the dialog and its contents until "Discard changes" is chosen.
#include "app/models/shift_type_models.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/ui/screens/admin/office_staff_dialog.h"
#include "app/ui/screens/care_tasks/care_task_dialogs.h"
#include "app/ui/screens/compliance_registers/notification_dialogs.h"
#include "app/ui/screens/compliance_registers/training_dialog.h"
#include "app/ui/screens/leave_availability/important_date_dialogs.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/staff_sites/allowance_edit_dialog.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/screens/worker_checks/extended_liability_dialogs.h"
#include "app/ui/screens/worker_checks/sponsorship_form_dialog.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/wait_until.h"
#include "tests/ui/care_tasks/fake_tasks_source.h"
#include "tests/ui/compliance_registers/fake_register_sources.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using testsupport::waitUntil;

/// Types into the dialog's first free text box (not one inside a spin or combo box).
void typeIntoFirstBox(QDialog *dialog)
{
    // "First" means first in the object tree that findChildren walks, not the topmost box on
    // screen, so a box added early in a dialog changes which one gets the text.
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            // An editor inside a spin or combo box belongs to that control, and a disabled or
            // read-only box is one a user could not have changed, so none of these count as a
            // typed change.
            if (qobject_cast<QAbstractSpinBox *>(line->parentWidget())
                || qobject_cast<QComboBox *>(line->parentWidget()) || !line->isEnabled() || line->isReadOnly())
                continue;
            // Appending to the old text makes the new value differ from the opening one even where
            // the box opened filled. setText emits textChanged but not textEdited, so a dialog
            // listening only for textEdited would miss this edit.
            line->setText(line->text() + u"7 Rose Lane"_s);
            return;
        }
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->setPlainText(plain->toPlainText() + u"Seen by the night team"_s);
            return;
        }
    }
    // ADD_FAILURE records the failure and lets the test run on, so a dialog without a text box
    // also fails later, when no question appears.
    ADD_FAILURE() << "no text box in " << dialog->objectName().toStdString();
}

// One row of the table: how to build a dialog and the single edit that should make it count as
// changed.
struct GuardedDialogCase
{
    const char *name;
    // Called twice per row, once for the untouched dialog and once for the changed one, so it must
    // build a new dialog each time and use up nothing it captured.
    std::function<QDialog *(QWidget *parent)> make;
    // Runs on a dialog that is already open, so the edit comes after the opening state. Rows that
    // static_cast rely on their own make having built exactly that type.
    std::function<void(QDialog *)> change;
};

// Member order matters here. The clock is fixed before anything else is built, and the window,
// declared last, is destroyed first: a dialog left behind by a failed ASSERT goes with it while
// the task and register sources still exist.
class DiscardGuardDialogsTest : public ::testing::Test
{
protected:
    const ScopedAppClock m_clock{testsupport::fixedNow()};
    caretaskstest::FakeTasksSource tasks; // also the directory every dialog reads its staff from
    registerstest::ScriptedRegisters registers;
    QWidget window;

    DiscardGuardDialogsTest()
    {
        // The ids matter to the rows: "s2" is the person the staff-only training row assigns.
        tasks.directory->employees = {testsupport::employee(u"s1"_s, u"Amy Hart"_s),
                                      testsupport::employee(u"s2"_s, u"Ben Cole"_s)};
        window.resize(1280, 720);
        window.show();
    }

    // Builds the rows afresh on each call. Some lambdas capture this for the sources, so rows must
    // not outlive the fixture; the locals (today, allowance, typed) are copied into the rows and
    // may go.
    std::vector<GuardedDialogCase> cases()
    {
        const QDate today = testsupport::fixedToday();
        const auto typed = [](QDialog *d) { typeIntoFirstBox(d); };
        ShiftTypeAllowance allowance;
        allowance.shiftType = u"sleep_in"_s;
        allowance.label = u"Sleep-in"_s;
        return {
            {"training, its name typed", [this](QWidget *p) { return new TrainingDialog(std::nullopt, registers, p); },
             typed},
            {"training, only its dates picked",
             [this](QWidget *p) { return new TrainingDialog(std::nullopt, registers, p); },
             [today](QDialog *d) { static_cast<TrainingDialog *>(d)->setRange(today.addDays(3), today.addDays(4)); }},
            {"training, only its staff chosen",
             [this](QWidget *p) { return new TrainingDialog(std::nullopt, registers, p); },
             [](QDialog *d) { static_cast<TrainingDialog *>(d)->setAssigned({u"s2"_s}); }},
            {"important date",
             [](QWidget *p) {
                 // The save callback finishes at once and does nothing, because no row ever saves.
                 // It captures nothing, so its coroutine has no lambda state that could go out of
                 // life.
                 return new ImportantDateDialog(
                     std::nullopt, [](ImportantDateModel) -> QCoro::Task<void> { co_return; }, p);
             },
             typed},
            {"important date, only its day picked",
             [](QWidget *p) {
                 return new ImportantDateDialog(
                     std::nullopt, [](ImportantDateModel) -> QCoro::Task<void> { co_return; }, p);
             },
             [today](QDialog *d) { static_cast<ImportantDateDialog *>(d)->setDate(today.addDays(9)); }},
            {"leave, only its range picked", [](QWidget *p) { return new AddLeaveDialog(u"days"_s, 0, p); },
             [today](QDialog *d) { static_cast<AddLeaveDialog *>(d)->setRange(today, today.addDays(2)); }},
            {"leave, its note typed", [](QWidget *p) { return new AddLeaveDialog(u"days"_s, 0, p); },
             [](QDialog *d) { static_cast<AddLeaveDialog *>(d)->noteField()->setPlainText(u"Wedding"_s); }},
            {"office staff account",
             [](QWidget *p) {
                 return new OfficeStaffDialog(
                     std::nullopt, [](OfficeStaffFields) -> QCoro::Task<void> { co_return; }, p);
             },
             typed},
            {"task", [this, today](QWidget *p) { return new TaskTemplateDialog(std::nullopt, tasks, today, p); },
             typed},
            {"checklist", [this](QWidget *p) { return new ChecklistTemplateDialog(std::nullopt, tasks, p); }, typed},
            {"duty of candour, only a box ticked", [](QWidget *p) { return new CandourCreateDialog(p); },
             [](QDialog *d) { d->findChild<QCheckBox *>(u"regnotif-candour-notifiable"_s)->setChecked(true); }},
            {"sponsorship",
             [today](QWidget *p) {
                 return new SponsorshipFormDialog({testsupport::employee(u"s1"_s, u"Amy Hart"_s)}, today, std::nullopt,
                                                  p);
             },
             typed},
            {"extended liability arrangement", [today](QWidget *p) { return new ArrangementFormDialog(today, p); },
             typed},
            {"extended liability requirement",
             [today](QWidget *p) { return new RequirementFormDialog(u"identity_verification"_s, today, p); }, typed},
            {"shift pattern", [](QWidget *p) { return new ShiftPatternDialog(std::nullopt, std::nullopt, {}, p); },
             typed},
            {"shift type allowance",
             [allowance, today](QWidget *p) { return new AllowanceEditDialog(allowance, p, today); }, typed},
        };
    }

    // Waits up to a second for a visible confirmation under the dialog and returns it, or null
    // when none came. Callers assert on the null, which is why the result of waitUntil itself is
    // not used.
    QDialog *question(QDialog *dialog)
    {
        // The visible one: an answered question may linger hidden until it is deleted.
        QDialog *found = nullptr;
        waitUntil(
            [&] {
                found = nullptr;
                if (dialog)
                    for (QDialog *q : dialog->findChildren<QDialog *>(u"confirmDialog"_s))
                        if (q->isVisible())
                            found = q;
                return found != nullptr;
            },
            1000);
        return found;
    }

    // Builds the row's dialog, shows it and hands it over; the caller deletes it.
    QPointer<QDialog> open(const GuardedDialogCase &c)
    {
        QPointer<QDialog> dialog = c.make(&window);
        // The test reads isVisible() and result() after the dialog has closed, so closing must not
        // delete it.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // open() returns at once, where exec() would block here and leave nobody to press the
        // keys.
        dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Lets work queued by the opening run first, so that it is not mixed up with the edit or
        // the key that follows.
        QCoreApplication::processEvents();
        return dialog;
    }
};

// Each row runs twice: an untouched dialog must close on Esc, then a changed one must ask, survive
// "keep editing", ask again on close and go only once the discard is confirmed.
TEST_F(DiscardGuardDialogsTest, EscOnAChangedRecordAsksAndAnUntouchedOneClosesAtOnce)
{
    for (const GuardedDialogCase &c : cases()) {
        SCOPED_TRACE(c.name);
        {
            QPointer<QDialog> untouched = open(c);
            QTest::keyClick(untouched, Qt::Key_Escape);
            // Checked with no wait after the key: an untouched dialog has to be gone by the time
            // the key press returns.
            EXPECT_FALSE(untouched->isVisible()) << "nothing changed: nothing to ask about";
            EXPECT_EQ(untouched->result(), QDialog::Rejected);
            delete untouched;
        }

        QPointer<QDialog> dialog = open(c);
        c.change(dialog);
        QCoreApplication::processEvents();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QDialog *ask = question(dialog);
        ASSERT_NE(ask, nullptr) << "the change is not dropped without a word";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ask->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Discard unsaved changes?"_s);
        QTest::mouseClick(ask->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton); // Keep editing
        ASSERT_TRUE(waitUntil([&] { return !ask->isVisible(); }));
        // Without this pause the next check would pass even if the cancelled question were about
        // to close the dialog.
        QTest::qWait(50); // the answer reaches the guard
        EXPECT_TRUE(dialog->isVisible());

        // close() arrives as a close event and not as a key press, so this covers a second way out
        // of the same changed dialog.
        dialog->close(); // the window's close button asks too
        // The first question may still exist, but it is hidden, so the search can only return the
        // new one.
        ask = question(dialog);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->text(), u"Discard changes"_s);
        QTest::mouseClick(ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
        // A confirmed discard ends with the same result as leaving an untouched dialog, so callers
        // see one kind of cancel.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        delete dialog;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
