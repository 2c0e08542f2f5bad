// Writes pictures of a staff file's documents panel (its rows, the legal hold and erasure dialogs) and of
// the note types screen opened from the admin settings (both lists, the add dialog with field rows), light
// and dark, over the real services on the demo organisation (screenshot_support.h says how to run it).
// Nothing is uploaded, held, erased or added: every dialog is cancelled.
#include "app/models/employee_model.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/admin/admin_settings_screen.h"
#include "app/ui/screens/admin/note_types_screen.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Polls the top-level windows until a visible dialog has this object name, and gives nullptr when
// the wait runs out, so callers assert on the result. The visibility test passes over a dialog
// that was closed earlier but not yet deleted. The wait's own result is dropped because `found`
// already tells the outcome.
QDialog *documentShotsDialog(const QString &name)
{
    QDialog *found = nullptr;
    (void)testsupport::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == name && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Gives an empty string when there are no staff, which the test turns into a failure.
QCoro::Task<QString> documentShotsFirstStaffId()
{
    OrgDirectory &directory = OrgDirectory::instance();
    QList<EmployeeModel> staff = co_await directory.fetchEmployees();
    if (staff.isEmpty())
        co_return QString();
    // Sorting by id makes "first" the same person on every run over the same staff, whatever order
    // the fetch returns them in.
    std::sort(staff.begin(), staff.end(),
              [](const EmployeeModel &a, const EmployeeModel &b) { return a.id() < b.id(); });
    // Has to finish before brokerStaffId() is asked: that call is not awaited, so it can only
    // answer from what is already resolved.
    co_await directory.resolveStaffIds(staff, false);
    co_return directory.brokerStaffId(staff.first().id());
}

// The person is looked up once, before the themes, so both sets of pictures show the same staff
// file. Each theme then runs two blocks, the documents panel and the note types screen, and each
// block's window is gone before the next one opens. A failed ASSERT inside the lambda leaves the
// lambda only, not the whole test.
TEST(DocumentsScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();
    const QString staffId = QCoro::waitFor(documentShotsFirstStaffId());
    ASSERT_FALSE(staffId.isEmpty());

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            // The staff file's page as the register opens it: the panel in a scrolling column.
            QWidget window;
            window.setObjectName(u"documentShotsWindow"_s);
            window.setAttribute(Qt::WA_StyledBackground);
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(24, 16, 24, 24);
            auto *panel = new DocumentAttachmentsPanel(u"staff"_s, staffId, u"Staff file documents"_s);
            column->addWidget(panel);
            // The stretch takes up the spare height, so the panel stays at the top of the 720 high
            // window instead of being pulled out over it.
            column->addStretch(1);
            window.setGeometry(0, 0, 1280, 720);
            window.show();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isLoading(); }, 10000));
            screenshots::settle(800);
            window.grab().save(dir + u"/documents_panel"_s + suffix);

            // Finds a row with at least two buttons, since buttons 0 and 1 are both pressed below.
            // The loop does not stop at a match, so the last such row wins: button counts of 1, 2,
            // 2 give row 2. With none, `open` stays -1 and the assertion after the loop fails.
            int open = -1;
            for (int row = 0; row < panel->listView()->model()->rowCount(); ++row)
                if (panel->listView()->model()->index(row, 0).data(TileRoles::buttons).toStringList().size() > 1)
                    open = row;
            ASSERT_GE(open, 0);
            // Used for both button presses. A plain QModelIndex holds only while the model stays
            // unchanged, so the legal hold dialog must be cancelled, not submitted, before the
            // second press.
            const QModelIndex index = panel->listView()->model()->index(open, 0);
            // The buttons belong to the list's delegate and are not widgets that could be clicked,
            // so its signal is sent directly with the row and the button's number.
            Q_EMIT panel->delegate()->buttonClicked(index, 0);
            QDialog *hold = documentShotsDialog(u"legalHoldDialog"_s);
            ASSERT_NE(hold, nullptr);
            QTest::keyClicks(hold->findChild<QPlainTextEdit *>(u"legalHoldReason"_s), u"Employment tribunal"_s);
            screenshots::settle(400);
            screenshots::saveWithDialogs(window, u"documents_legal_hold_dialog"_s, suffix);
            hold->reject();
            screenshots::settle(300);

            Q_EMIT panel->delegate()->buttonClicked(index, 1);
            QDialog *erase = documentShotsDialog(u"eraseDocumentDialog"_s);
            ASSERT_NE(erase, nullptr);
            // Pressed with nothing filled in by the test, so the picture shows how the dialog
            // answers an empty submit. reject() then closes it.
            QTest::mouseClick(erase->findChild<QPushButton *>(u"eraseSubmit"_s), Qt::LeftButton);
            screenshots::settle(400);
            screenshots::saveWithDialogs(window, u"documents_erase_dialog"_s, suffix);
            erase->reject();
            // Gives the closing dialog time to go before the end of the block destroys the window
            // under it.
            screenshots::settle(300);
        }
        {
            MainLayout layout;
            layout.setGeometry(0, 0, 1280, 720);
            layout.show();
            layout.navigateTo(AppScreen::adminSettings);
            auto *admin = screenshots::waitForChild<AdminSettingsScreen>(layout);
            ASSERT_NE(admin, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return admin->showsSections(); }, 10000));
            screenshots::settle(800);
            auto *card = admin->findChild<QWidget *>(u"adminLinkNoteTypes"_s);
            ASSERT_NE(card, nullptr);
            // Clicks 40 pixels in from the left edge at half the card's height, where QTest would
            // otherwise take the centre. A card 60 high is hit at (40, 30).
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
            auto *screen = screenshots::waitForChild<NoteTypesScreen>(layout);
            ASSERT_NE(screen, nullptr);
            // `types()` has no value until the lists have been read. A list that was read but is
            // empty still counts as having one, so the wait is for the answer, not for rows.
            ASSERT_TRUE(testsupport::waitUntil([&] { return screen->types().has_value(); }, 10000));
            screenshots::settle(800);
            layout.grab().save(dir + u"/note_types"_s + suffix);
            if (auto *scroll = screen->findChild<QScrollArea *>(u"noteTypesPage"_s)) {
                // grab() shows only what is scrolled into view, so the second list is brought up
                // for a picture of its own.
                scroll->ensureWidgetVisible(screen->notOfferedList());
                screenshots::settle(300);
                layout.grab().save(dir + u"/note_types_not_offered"_s + suffix);
            }

            screen->addAction()->trigger();
            QDialog *add = documentShotsDialog(u"addNoteTypeDialog"_s);
            ASSERT_NE(add, nullptr);
            QTest::keyClicks(add->findChild<QLineEdit *>(u"noteTypeKeyField"_s), u"wound_check"_s);
            QTest::keyClicks(add->findChild<QLineEdit *>(u"noteTypeLabelField"_s), u"Wound check"_s);
            auto *addField = add->findChild<QPushButton *>(u"addNoteTypeFieldButton"_s);
            // Each click adds one field row. The rows' inputs are looked up by number from 0, so
            // two clicks are needed before the names ending in -0 and -1 below can be found.
            for (int n = 0; n < 2; ++n)
                QTest::mouseClick(addField, Qt::LeftButton);
            QTest::keyClicks(add->findChild<QLineEdit *>(u"noteTypeFieldKey-0"_s), u"wound_site"_s);
            QTest::keyClicks(add->findChild<QLineEdit *>(u"noteTypeFieldLabel-0"_s), u"Where on the body"_s);
            QTest::keyClicks(add->findChild<QLineEdit *>(u"noteTypeFieldKey-1"_s), u"size_cm"_s);
            QTest::keyClicks(add->findChild<QLineEdit *>(u"noteTypeFieldLabel-1"_s), u"Size (cm)"_s);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"note_types_add_dialog"_s, suffix);
            // Cancelled with everything filled in, so the note type is never added and the second
            // theme starts from the same lists.
            add->reject();
            screenshots::settle(300);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
