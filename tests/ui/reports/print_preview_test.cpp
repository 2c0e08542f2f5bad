// The print preview and the share step's save dialog, driven offscreen.
#include "app/services/reports/file_delivery_service.h"
#include "app/services/reports/pdf_report_renderer.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/reports/print_preview_dialog.h"
#include "app/ui/reports/report_platform.h"
#include "app/ui/reports/share_bar.h"
#include "platform/delivery/report_printer.h"
#include "platform/delivery/share_step.h"

#include "tests/support/run_task.h"
#include "tests/ui/reports/poppler_tools.h"
#include "tests/ui/reports/report_fixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The default of 60 rows makes a report of two pages and 100 rows make three; tests below rely on
// both numbers.
QByteArray samplePdf(int rows = 60)
{
    return generateReportPdfFromRaw(reportfixtures::reportData({reportfixtures::staffSection(rows)}));
}

// A file that is missing or cannot be opened reads as empty, so a comparison with the expected
// bytes fails without a crash.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(PrintPreview, ShowsEveryPageAndSavesTheBytesUnchanged)
{
    const QByteArray pdf = samplePdf();
    QTemporaryDir dir;
    const QString savePath = dir.path() + u"/saved.pdf"_s;
    const QString printPath = dir.path() + u"/printed.pdf"_s;
    PrintPreviewChoices choices;
    // These callbacks stand in for the dialogs. A lambda coroutine reads its captures from the
    // closure, not from its own frame, so the closure must outlive the task it returns. The check
    // is an EXPECT because ASSERT expands to a plain return, which a coroutine may not contain.
    choices.askSavePath = [savePath](QWidget *, QString suggested) -> QCoro::Task<QString> {
        EXPECT_EQ(suggested, u"Staff.pdf"_s);
        co_return savePath;
    };
    choices.askPrinter = [printPath](QPrinter &printer, QWidget *) -> QCoro::Task<bool> {
        EXPECT_EQ(printer.docName(), u"Staff.pdf"_s);
        // Sends the print job to a PDF file, so that the result can be read back and compared.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printPath);
        co_return true;
    };
    PrintPreviewDialog dialog(pdf, u"Staff.pdf"_s, choices);
    dialog.show();
    EXPECT_EQ(dialog.pageCount(), 2);
    ASSERT_NE(dialog.findChild<QPdfView *>(u"printPreviewView"_s), nullptr);
    testsupport::runTask(dialog.savePdf());
    EXPECT_EQ(readAll(savePath), pdf);
    testsupport::runTask(dialog.print());
    // Equal bytes mean that printing to a PDF file passes the document on as it is; pages drawn
    // again would give a different file.
    EXPECT_EQ(readAll(printPath), pdf);
}

TEST(PrintPreview, CancelledPrintDialogPrintsNothing)
{
    PrintPreviewChoices choices;
    choices.askPrinter = [](QPrinter &, QWidget *) -> QCoro::Task<bool> { co_return false; };
    choices.askSavePath = [](QWidget *, QString) -> QCoro::Task<QString> { co_return QString(); };
    PrintPreviewDialog dialog(samplePdf(5), u"x.pdf"_s, choices);
    // Starts as true, so that only a signal carrying false can make the check below pass.
    bool finished = true;
    QObject::connect(&dialog, &PrintPreviewDialog::printingFinished, &dialog, [&finished](bool ok) { finished = ok; });
    testsupport::runTask(dialog.print());
    EXPECT_FALSE(finished);
    // After a cancelled print the user must be able to try again.
    EXPECT_TRUE(dialog.findChild<QPushButton *>(u"printPreviewPrint"_s)->isEnabled());
}

// The preview asks for 860 x 900 but never more than the screen it opens on has free: on a small screen
// (the offscreen one is 800 x 600) its Print and Save buttons stay in sight.
TEST(PrintPreview, OpensWithinTheScreensFreeArea)
{
    // The dialog is given a visible owner, and the room is measured on that owner's screen.
    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    PrintPreviewDialog dialog(samplePdf(5), u"x.pdf"_s, PrintPreviewChoices{}, &owner);
    dialog.show();
    // Lets the pending show and layout events run, so that the sizes and positions read below are
    // the final ones.
    QCoreApplication::processEvents();
    const QRect room = owner.screen()->availableGeometry();
    // On a larger screen the dialog's wished height would fit anyway and the test would prove
    // nothing.
    ASSERT_LT(room.height(), 900) << "a screen smaller than the preview's own wish";
    EXPECT_LE(dialog.width(), 860);
    EXPECT_LE(dialog.height(), room.height());
    EXPECT_TRUE(room.contains(dialog.geometry())) << "the dialog lies inside the screen";
    auto *print = dialog.findChild<QPushButton *>(u"printPreviewPrint"_s);
    ASSERT_NE(print, nullptr);
    // The button's position is relative to its parent, so it is mapped to screen coordinates
    // before being compared with the free area.
    EXPECT_TRUE(room.contains(QRect(print->mapToGlobal(QPoint(0, 0)), print->size())));
}

TEST(PrintPreview, PrintsOnePageImageAtATimeAtMostAt300Dpi)
{
    const QByteArray pdf = samplePdf(100); // three pages
    // The document reads from this buffer while pages are rendered, so the buffer is declared
    // first and outlives it.
    QBuffer source;
    source.setData(pdf);
    source.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&source);
    ASSERT_EQ(document.pageCount(), 3);

    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    std::vector<int> reported;
    {
        // The inner block destroys the writer before `out` is examined, so that the PDF is
        // complete by then.
        QPdfWriter device(&sink);
        // Well above the limit under test: at 1200 dpi an A4 page would be about 9900 pixels wide,
        // at 300 dpi it is 2480.
        device.setResolution(1200);
        device.setPageSize(QPageSize(QPageSize::A4));
        device.setPageMargins(QMarginsF(0, 0, 0, 0));
        EXPECT_TRUE(
            testsupport::runTask(PrintPreviewDialog::renderPages(document, device, 1200, [&](int done, int total) {
                // Called once after each page with the pages done so far, here 1, 2 and 3 of 3;
                // returning true lets the rendering go on.
                EXPECT_EQ(total, 3);
                reported.push_back(done);
                return true;
            })));
    }
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(poppler::pageCount(out), 3);
    QStringList images;
    // The third column of `pdfimages -list` is the type and the fourth the width. Masks are listed
    // as rows of their own with another type, so they are left out of the count.
    for (const QString &row : poppler::run(u"pdfimages"_s, {u"-list"_s}, out).split(u'\n', Qt::SkipEmptyParts).mid(2))
        if (row.simplified().split(u' ').value(2) == u"image"_s)
            images.append(row);
    ASSERT_EQ(images.size(), 3);                                       // one picture per page (their alpha masks aside)
    EXPECT_EQ(images[0].simplified().split(u' ').value(3), u"2480"_s); // the 595 pt page at 300 dpi, not 1200

    QByteArray cancelled;
    QBuffer cancelSink(&cancelled);
    cancelSink.open(QIODevice::WriteOnly);
    QPdfWriter device(&cancelSink);
    int calls = 0;
    // Returning false must end the run: one call for a document of three pages, and a result of
    // false.
    EXPECT_FALSE(testsupport::runTask(PrintPreviewDialog::renderPages(document, device, 150, [&](int, int) {
        ++calls;
        return false; // the user pressed Cancel after the first page
    })));
    EXPECT_EQ(calls, 1);
}

TEST(PrintPreview, PrintOpensTheSystemPrintDialog)
{
    PrintPreviewDialog dialog(samplePdf(3), u"x.pdf"_s, PrintPreviewChoices::system());
    dialog.show();
    bool sawDialog = false;
    // Queued before print() because runTask() does not return until the task ends. The callback
    // runs once the event loop turns, with the print dialog open, and rejecting that dialog is
    // what lets the task finish.
    QTimer::singleShot(0, &dialog, [&] {
        auto *printDialog = dialog.findChild<QPrintDialog *>();
        sawDialog = printDialog != nullptr;
        if (printDialog)
            printDialog->reject();
    });
    bool finished = true;
    QObject::connect(&dialog, &PrintPreviewDialog::printingFinished, &dialog, [&finished](bool ok) { finished = ok; });
    testsupport::runTask(dialog.print());
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(finished);
}

/// Counts what reached the printer.
class CountingPrinter final : public ReportPrinter
{
public:
    QCoro::Task<void> printPdf(QByteArray bytes, QString name) override
    {
        // Recorded before the coroutine returns, so the list is up to date as soon as runTask()
        // comes back.
        received.append({bytes, name});
        co_return;
    }
    QList<std::pair<QByteArray, QString>> received;
};

TEST(PrintPreview, PrintBytesSkipsEmptyDocuments)
{
    auto fake = std::make_unique<CountingPrinter>();
    // Ownership moves into the holder on the next line; this plain pointer keeps the fake
    // reachable and must not be used after the holder is reset.
    CountingPrinter *printer = fake.get();
    ReportPrinter::holder().install(std::move(fake));
    testsupport::runTask(PdfReportService::printBytes({}, u"Rota_20260302.pdf"_s));
    EXPECT_TRUE(printer->received.isEmpty());
    const QByteArray pdf = samplePdf(3);
    testsupport::runTask(PdfReportService::printBytes(pdf, u"Rota_20260302.pdf"_s));
    // The second call differs only in having bytes, which shows that the first was dropped for
    // being empty and not because the fake was never reached.
    ASSERT_EQ(printer->received.size(), 1);
    EXPECT_EQ(printer->received[0].first, pdf);
    ReportPrinter::holder().reset();
}

TEST(ShareStepDialog, SavesWhereTheUserSaysAndOffersToOpen)
{
    QTemporaryDir dir;
    FileDeliveryService::setExportFolderForTests(dir.path() + u"/exports"_s);
    installReportPlatform();
    // The answering code below looks for child widgets such as the name field, which exist in Qt's
    // own file dialog but not in a native one.
    setReportDialogsNative(false);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    const QString target = dir.path() + u"/chosen.csv"_s;
    // The file is written on a worker before the dialog opens: the user answers it once it is shown, as a
    // user would, going to the folder first and then typing the name (a folder change keeps the name the
    // dialog proposed, so a name typed before it would be lost).
    QTimer answer;
    answer.setInterval(5);
    // Each tick takes at most one step and then returns: first the folder, then the name, then the
    // acceptance. The state is checked again on the next tick, so a change that needs the event
    // loop to take effect is seen before the next step.
    QObject::connect(&answer, &QTimer::timeout, &window, [&] {
        auto *dialog = window.findChild<QFileDialog *>(u"shareSaveDialog"_s);
        if (!dialog || !dialog->isVisible())
            return;
        if (dialog->directory().absolutePath() != QFileInfo(target).absolutePath()) {
            dialog->setDirectory(QFileInfo(target).absolutePath());
            return;
        }
        if (dialog->selectedFiles() != QStringList{target}) {
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            // A failed ASSERT leaves only this callback, not the test around it.
            ASSERT_NE(name, nullptr);
            name->setText(QFileInfo(target).fileName());
            return;
        }
        // Stopped before accepting, so that no further tick answers a dialog that is already
        // closing.
        answer.stop();
        EXPECT_EQ(dialog->windowTitle(), u"Hours export"_s);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // QFileDialog declares accept() protected while QDialog has it public. The call through
        // the base class is still virtual, so the file dialog's own version runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    answer.start();
    testsupport::runTask(FileDeliveryService::shareBytes("a,b\r\n1,2", u"hours.csv"_s, u"Hours export"_s));
    EXPECT_EQ(readAll(target), QByteArray("a,b\r\n1,2"));
    ShareBar *bar = ShareBar::current(&window);
    ASSERT_NE(bar, nullptr);
    // The bar must offer the file the user chose, not the one written to the export folder
    // beforehand.
    EXPECT_EQ(bar->path(), target);
    // The holders, the export folder and the native-dialog setting are process-wide; they are set
    // back so that later tests do not inherit them or a folder that is about to be deleted.
    ReportPrinter::holder().reset();
    ShareStep::holder().reset();
    FileDeliveryService::setExportFolderForTests({});
    setReportDialogsNative(true);
}

} // namespace TAVRIN_UNIT
} // namespace
