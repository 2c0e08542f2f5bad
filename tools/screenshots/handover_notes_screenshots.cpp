// Writes pictures of the notes log on the demo organisation, light and dark, when asked: the log with
// its pinned follow-ups, a completion opened, the by-client view, deleted notes shown, and the range and
// interval dialogs.
#include "app/base/app_clock.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"
#include "app/ui/screens/care_notes/handover_note_editor.h"
#include "app/ui/screens/care_notes/handover_notes_dialogs.h"
#include "app/ui/screens/care_notes/handover_summary_dialogs.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(HandoverNotesScreenshots, WritesPicturesWhenAsked)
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
        layout.navigateTo(AppScreen::handoverNotes);
        HandoverNotesScreen *screen = screenshots::waitForChild<HandoverNotesScreen>(layout);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->load()->state() == ScreenLoad::State::content && screen->model()->rowCount() > 2; },
            8000));
        screenshots::settle(800);
        layout.grab().save(dir + u"/handover_notes"_s + suffix);

        // A wider range, so the month's notes and the deleted one are in the list.
        screen->setRange({AppClock::today().addDays(-30), AppClock::today()});
        screen->showDeleted()->setChecked(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->model()->rowCount() > 15; }, 8000));
        screenshots::settle(600);
        layout.grab().save(dir + u"/handover_notes_month"_s + suffix);

        screen->byClientView()->click();
        screenshots::settle(200);
        for (int row = screen->model()->rowCount() - 1; row >= 0; --row)
            if (screen->model()->at(row).kind == HandoverLogRow::Kind::group && row < 3)
                screen->activateRow(row);
        screenshots::settle(600);
        layout.grab().save(dir + u"/handover_notes_by_client"_s + suffix);
        screen->allView()->click();

        screen->rangeButton()->click();
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"handover_notes_range_dialog"_s, suffix);
        for (auto *d : layout.findChildren<NotesRangeDialog *>())
            d->reject();
        screenshots::settle(100);

        screen->openIntervalDialog();
        screenshots::settle(800);
        screenshots::saveWithDialogs(layout, u"handover_notes_interval_dialog"_s, suffix);
        for (auto *d : layout.findChildren<IntervalDialog *>())
            d->reject();
        screenshots::settle(100);
    });
}

// The pages a note opens: the editor's picker and a form, a body map, a handover, a note edited twice
// and its history, and the summary period dialog.
TEST(HandoverNotesScreenshots, WritesNotePagesWhenAsked)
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
        layout.navigateTo(AppScreen::handoverNotes);
        HandoverNotesScreen *screen = screenshots::waitForChild<HandoverNotesScreen>(layout);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->load()->state() == ScreenLoad::State::content && screen->model()->rowCount() > 2; },
            8000));
        screen->setRange({AppClock::today().addDays(-30), AppClock::today()});
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->visibleNotes().size() > 10; }, 8000));

        const auto closePage = [&] {
            if (PageOver *page = PageOver::current(screen))
                page->closePage();
            screenshots::settle(200);
        };

        screen->openEditor();
        auto *editor = screenshots::waitForChild<HandoverNoteEditor>(layout);
        ASSERT_NE(editor, nullptr);
        screenshots::settle(800);
        layout.grab().save(dir + u"/handover_note_editor_picker"_s + suffix);
        editor->chooseKind(HandoverNoteType::healthReport);
        screenshots::settle(300);
        if (QPlainTextEdit *action = editor->textBox(u"action_taken"_s))
            action->setPlainText(u"Offered fluids and rest; temperature to be checked again at 18:00."_s);
        if (QLineEdit *temperature = editor->line(u"temperature"_s))
            temperature->setText(u"38.1"_s);
        if (QLineEdit *weight = editor->line(u"weight"_s))
            weight->setText(u"sixty"_s);
        screenshots::settle(400);
        layout.grab().save(dir + u"/handover_note_editor_form"_s + suffix);
        closePage();

        const auto noteOf = [&](HandoverNoteType type) -> std::optional<HandoverNoteModel> {
            for (const HandoverNoteModel &n : screen->visibleNotes())
                if (n.noteType == type)
                    return n;
            return std::nullopt;
        };
        const auto page = [&](HandoverNoteType type, const QString &name) {
            const auto note = noteOf(type);
            if (!note)
                return;
            screen->openDetail(note->id);
            auto *detail = screenshots::waitForChild<HandoverNoteDetailScreen>(layout);
            ASSERT_NE(detail, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return detail->shown().has_value(); }, 8000));
            screenshots::settle(800);
            layout.grab().save(dir + u"/"_s + name + suffix);
            closePage();
        };
        page(HandoverNoteType::bodyMap, u"handover_note_body_map"_s);
        page(HandoverNoteType::handover, u"handover_note_handover"_s);

        // The incident edited twice, and its history with both earlier versions.
        for (const HandoverNoteModel &n : screen->visibleNotes()) {
            if (n.noteType != HandoverNoteType::incident || n.updatedAt == n.createdAt)
                continue;
            HandoverNoteAuditScreen::openOver(screen, n.id, n.noteType, n.noteTypeText);
            auto *audit = screenshots::waitForChild<HandoverNoteAuditScreen>(layout);
            ASSERT_NE(audit, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return audit->model()->rowCount() > 0; }, 8000));
            for (int row = 0; row < audit->model()->rowCount(); ++row)
                audit->toggle(row);
            screenshots::settle(800);
            layout.grab().save(dir + u"/handover_note_history"_s + suffix);
            closePage();
            break;
        }

        screen->openSummaryDialog();
        screenshots::settle(800);
        screenshots::saveWithDialogs(layout, u"handover_notes_summary_dialog"_s, suffix);
        for (auto *d : layout.findChildren<QDialog *>())
            d->reject();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
