// Writes pictures of the notes log on the demo organisation, light and dark, at 1280x720 and 1600x1000,
// when asked: the log with its pinned follow-ups, the month with deleted notes shown, the by-client view,
// the range and interval dialogs; the pages a note opens (the editor's picker and forms, a body map, a
// countersigned handover, a shift log's photos, a note of the organisation's own type, a note edited
// twice and its history) and the summary period dialog. The first page of each print (the pack, the
// pack by client, a note, a note's history) is written too, from the light theme at the smaller size.
#include "app/base/app_clock.h"
#include "app/services/core/care_notes/note_type_catalogue.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/care_notes/handover_note_audit_screen.h"
#include "app/ui/screens/care_notes/handover_note_detail_screen.h"
#include "app/ui/screens/care_notes/handover_note_editor.h"
#include "app/ui/screens/care_notes/handover_notes_dialogs.h"
#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/screens/care_notes/handover_summary_dialogs.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/delivery/report_printer.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Keeps the printed bytes instead of opening the preview.
class KeepPrintedNotes final : public ReportPrinter
{
public:
    QCoro::Task<void> printPdf(QByteArray bytes, QString) override
    {
        last = std::move(bytes);
        co_return;
    }
    QByteArray last;
};

/// Runs `print` with the printer swapped for one that keeps the bytes, and writes the first page of
/// what it printed as `name` + "_light.png" (the PDF itself beside the temporary files).
void savePrintedPage(const std::function<void()> &print, const QString &name)
{
    auto printer = std::make_unique<KeepPrintedNotes>();
    KeepPrintedNotes *kept = printer.get();
    ReportPrinter::holder().install(std::move(printer));
    print();
    (void)testsupport::waitUntil([&] { return !kept->last.isEmpty(); }, 20000);
    if (!kept->last.isEmpty()) {
        const QString pdf = QDir::temp().filePath(name + u".pdf"_s);
        QFile out(pdf);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(kept->last);
            out.close();
            QProcess::execute(u"pdftoppm"_s,
                              {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, pdf,
                               screenshots::outputDir() + u"/"_s + name + u"_light"_s});
        }
    }
    ReportPrinter::holder().reset();
}

/// The two window sizes and the tag their pictures carry.
const QList<std::pair<QSize, QString>> &notesSizes()
{
    static const QList<std::pair<QSize, QString>> sizes = {{QSize(1280, 720), QString()},
                                                           {QSize(1600, 1000), u"_large"_s}};
    return sizes;
}

/// The log opened in `layout` and loaded, or nullptr.
HandoverNotesScreen *openLog(MainLayout &layout, const QSize &size)
{
    layout.setGeometry(0, 0, size.width(), size.height());
    layout.show();
    layout.navigateTo(AppScreen::handoverNotes);
    HandoverNotesScreen *screen = screenshots::waitForChild<HandoverNotesScreen>(layout);
    if (!screen)
        return nullptr;
    if (!testsupport::waitUntil(
            [&] { return screen->load()->state() == ScreenLoad::State::content && screen->model()->rowCount() > 2; },
            8000))
        return nullptr;
    return screen;
}

TEST(HandoverNotesScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool dark, const QString &suffix) {
        for (const auto &[size, tag] : notesSizes()) {
            MainLayout layout;
            HandoverNotesScreen *screen = openLog(layout, size);
            ASSERT_NE(screen, nullptr);
            screenshots::settle(800);
            layout.grab().save(dir + u"/handover_notes"_s + tag + suffix);

            // A wider range, so the month's notes and the deleted one are in the list.
            screen->setRange({AppClock::today().addDays(-30), AppClock::today()});
            screen->showDeleted()->setChecked(true);
            ASSERT_TRUE(testsupport::waitUntil([&] { return screen->model()->rowCount() > 15; }, 8000));
            screenshots::settle(600);
            layout.grab().save(dir + u"/handover_notes_month"_s + tag + suffix);
            const bool prints = !dark && tag.isEmpty();
            if (prints)
                savePrintedPage([&] { screen->printNotes(); }, u"handover_notes_pack_page"_s);

            screen->byClientView()->click();
            screenshots::settle(200);
            for (int row = screen->model()->rowCount() - 1; row >= 0; --row)
                if (screen->model()->at(row).kind == HandoverLogRow::Kind::group && row < 3)
                    screen->activateRow(row);
            screenshots::settle(600);
            layout.grab().save(dir + u"/handover_notes_by_client"_s + tag + suffix);
            if (prints)
                savePrintedPage([&] { screen->printNotes(); }, u"handover_notes_by_client_pack_page"_s);
            screen->allView()->click();
            if (!tag.isEmpty())
                continue;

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
        }
    });
}

// The pages a note opens: the editor's picker and forms, a body map, a countersigned handover, a shift
// log's photos, a note of the organisation's own type, a note edited twice and its history, and the
// summary period dialog.
TEST(HandoverNotesScreenshots, WritesNotePagesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool dark, const QString &suffix) {
        for (const auto &[size, tag] : notesSizes()) {
            MainLayout layout;
            HandoverNotesScreen *screen = openLog(layout, size);
            ASSERT_NE(screen, nullptr);
            screen->setRange({AppClock::today().addDays(-30), AppClock::today()});
            ASSERT_TRUE(testsupport::waitUntil([&] { return screen->visibleNotes().size() > 10; }, 8000));
            const bool prints = !dark && tag.isEmpty();
            const auto shot = [&](const QString &name) { layout.grab().save(dir + u"/"_s + name + tag + suffix); };
            const auto closePage = [&] {
                if (PageOver *page = PageOver::current(screen))
                    page->closePage();
                screenshots::settle(200);
            };

            screen->openEditor();
            auto *editor = screenshots::waitForChild<HandoverNoteEditor>(layout);
            ASSERT_NE(editor, nullptr);
            screenshots::settle(800);
            shot(u"handover_note_editor_picker"_s);
            editor->chooseKind(HandoverNoteType::healthReport);
            screenshots::settle(300);
            if (QPlainTextEdit *action = editor->textBox(u"action_taken"_s))
                action->setPlainText(u"Offered fluids and rest; temperature to be checked again at 18:00."_s);
            if (QLineEdit *temperature = editor->line(u"temperature"_s))
                temperature->setText(u"38.1"_s);
            if (QLineEdit *weight = editor->line(u"weight"_s))
                weight->setText(u"sixty"_s);
            screenshots::settle(400);
            shot(u"handover_note_editor_form"_s);
            // The time of the event: the day's picker, then the time's, a typed HH:mm box in the same frame.
            if (QPushButton *when = editor->dateTimeButton()) {
                when->click();
                if (QDialog *days = screenshots::openDialog(u"noteDatePicker"_s, 3000)) {
                    if (auto *ok = days->findChild<QPushButton *>(u"noteDatePickerOk"_s))
                        ok->click();
                    if (screenshots::openDialog(u"noteTimePicker"_s, 3000)) {
                        screenshots::settle(300);
                        screenshots::saveWithDialogs(layout, u"handover_note_time_picker"_s, suffix);
                    }
                    screenshots::closeDialogs();
                }
            }
            closePage();

            screen->openEditor();
            editor = screenshots::waitForChild<HandoverNoteEditor>(layout);
            ASSERT_NE(editor, nullptr);
            screenshots::settle(400);
            editor->chooseKind(HandoverNoteType::incident);
            screenshots::settle(400);
            shot(u"handover_note_editor_incident"_s);
            closePage();

            if (const auto fluid = NoteTypeCatalogue::optionForKey(u"fluid_chart"_s)) {
                screen->openEditor();
                editor = screenshots::waitForChild<HandoverNoteEditor>(layout);
                ASSERT_NE(editor, nullptr);
                screenshots::settle(400);
                editor->chooseCatalogueType(*fluid);
                if (QLineEdit *drink = editor->line(u"drink"_s))
                    drink->setText(u"Tea with biscuits"_s);
                if (QLineEdit *amount = editor->line(u"amount_ml"_s))
                    amount->setText(u"250"_s);
                screenshots::settle(400);
                shot(u"handover_note_editor_catalogue"_s);
                closePage();
            }

            const auto noteWhere =
                [&](const std::function<bool(const HandoverNoteModel &)> &fits) -> std::optional<HandoverNoteModel> {
                for (const HandoverNoteModel &n : screen->visibleNotes())
                    if (fits(n))
                        return n;
                return std::nullopt;
            };
            const auto page = [&](const std::optional<HandoverNoteModel> &note, const QString &name) {
                if (!note)
                    return;
                screen->openDetail(note->id);
                auto *detail = screenshots::waitForChild<HandoverNoteDetailScreen>(layout);
                ASSERT_NE(detail, nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return detail->shown().has_value(); }, 8000));
                screenshots::settle(800);
                shot(name);
                if (prints && note->noteType == HandoverNoteType::incident)
                    savePrintedPage([&] { detail->printAction()->trigger(); }, u"handover_note_print_page"_s);
                closePage();
            };
            const auto ofType = [](HandoverNoteType type) {
                return [type](const HandoverNoteModel &n) { return n.noteType == type; };
            };
            page(noteWhere(ofType(HandoverNoteType::bodyMap)), u"handover_note_body_map"_s);
            page(noteWhere([](const HandoverNoteModel &n) {
                     return n.noteType == HandoverNoteType::handover && n.handoverSignatures
                            && !n.handoverSignatures->isEmpty();
                 }),
                 u"handover_note_handover"_s);
            page(noteWhere(ofType(HandoverNoteType::periodicEntry)), u"handover_note_photos"_s);
            page(noteWhere([](const HandoverNoteModel &n) { return n.noteTypeText == u"night_check"_s; }),
                 u"handover_note_catalogue"_s);
            const auto edited = noteWhere([](const HandoverNoteModel &n) {
                return n.noteType == HandoverNoteType::incident && n.updatedAt != n.createdAt;
            });
            page(edited, u"handover_note_incident"_s);

            // The incident edited twice: its history with both earlier versions.
            if (edited) {
                HandoverNoteAuditScreen::openOver(screen, edited->id, edited->noteType, edited->noteTypeText);
                auto *audit = screenshots::waitForChild<HandoverNoteAuditScreen>(layout);
                ASSERT_NE(audit, nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return audit->model()->rowCount() > 0; }, 8000));
                for (int row = 0; row < audit->model()->rowCount(); ++row)
                    audit->toggle(row);
                screenshots::settle(800);
                shot(u"handover_note_history"_s);
                if (prints)
                    savePrintedPage([&] { audit->printAction()->trigger(); }, u"handover_note_history_print_page"_s);
                closePage();
            }

            if (!tag.isEmpty())
                continue;
            screen->openSummaryDialog();
            screenshots::settle(800);
            screenshots::saveWithDialogs(layout, u"handover_notes_summary_dialog"_s, suffix);
            for (auto *d : layout.findChildren<QDialog *>())
                d->reject();
            screenshots::settle(100);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
