/*
 * Previews a PDF held in memory and lets the user save or print it. The same bytes back the view,
 * the saved file and printing to a PDF file, while a real printer gets each page as an image from
 * renderPages(). The view receives the document only after a worker has read the page sizes.
 * print() and savePdf() are coroutines that wait on dialogs with the window still alive, so each
 * holds a guarded pointer to the preview and stops if it has gone. The buttons are disabled while
 * one of them is asking or printing.
 */
#include "app/ui/reports/print_preview_dialog.h"

#include "app/ui/widgets/dialog_await.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The dialog writes the user's choices into `printer`, which is held by reference across the wait,
// so the caller must keep it alive until the task ends. True means the user accepted.
QCoro::Task<bool> systemAskPrinter(QPrinter &printer, QWidget *parent)
{
    auto *dialog = new QPrintDialog(&printer, parent);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    co_return co_await DialogAwait::openAndAwait(dialog) == QDialog::Accepted;
}

// An empty string means the user gave no path. `suggested` is taken by value because the coroutine
// may outlive the caller's string.
QCoro::Task<QString> systemAskSavePath(QWidget *parent, QString suggested)
{
    auto *dialog = new QFileDialog(parent, u"Save PDF"_s);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(u"PDF documents (*.pdf)"_s);
    dialog->setDefaultSuffix(u"pdf"_s);
    dialog->selectFile(suggested);
    const int result = co_await DialogAwait::openAndAwait(dialog);
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return QString();
    co_return dialog->selectedFiles().front();
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failure part way
// leaves an existing file at `path` as it was. The tests stop at the first step that fails, and
// errorString() then describes that step. `error` must not be null and is set only on failure.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

/// Moves the progress bar after each printed page; false (stop) once the preview is gone or cancelled.
std::function<bool(int, int)> makePageProgress(QPointer<PrintPreviewDialog> self, QPointer<QProgressDialog> progress,
                                               const bool *cancelled)
{
    return [self, progress, cancelled](int done, int) {
        // Tested before `cancelled` is read, because that pointer leads into the preview itself
        // and means nothing once the preview is gone.
        if (!self)
            return false;
        if (progress)
            progress->setValue(done);
        // Read after the bar has moved, so a press on Cancel made by then stops the printing at
        // this page.
        return !*cancelled;
    };
}

/// Reads every page's size of a loaded document on a worker, then hands the document to the view. The
/// first reading of a page's size parses the page (tens of microseconds each): a view laying out a
/// document of a thousand pages would hold the window for that long, where read again the sizes are
/// cached. Deleting the reader stops the worker after the page it is on and waits for it, so it is made
/// before the document it reads (a parent deletes its children in the order they were made).
class PreviewPageSizes final : public QObject
{
public:
    explicit PreviewPageSizes(QObject *parent) : QObject(parent) {}
    ~PreviewPageSizes() override
    {
        m_stop = true;
        m_read.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(PreviewPageSizes)

    void start(QPdfDocument *document, QPdfView *view)
    {
        const QPointer<QPdfView> shown(view);
        // The worker holds a plain pointer to `m_stop`, which is why the destructor waits for it
        // to finish before the members go.
        m_read = QtConcurrent::run([document, stop = &m_stop] {
            for (int page = 0, pages = document->pageCount(); page < pages && !stop->load(); ++page)
                document->pagePointSize(page);
        });
        // Connected before setFuture(), so a worker that finishes at once is still noticed. The
        // watcher signals on the window's thread, where the view may be touched.
        connect(&m_watch, &QFutureWatcher<void>::finished, this, [shown, document] {
            if (shown)
                shown->setDocument(document);
        });
        m_watch.setFuture(m_read);
    }

private:
    // Atomic because the window's thread sets it while the worker reads it.
    std::atomic<bool> m_stop{false};
    QFuture<void> m_read;
    QFutureWatcher<void> m_watch;
};

} // namespace

// The choices that open the real dialogs. The preview calls them through its
// `PrintPreviewChoices`, so a caller can pass other functions and have no dialog open.
PrintPreviewChoices PrintPreviewChoices::system()
{
    return {systemAskPrinter, systemAskSavePath};
}

PrintPreviewDialog::PrintPreviewDialog(QByteArray bytes, QString documentName, PrintPreviewChoices choices,
                                       QWidget *parent)
    : QDialog(parent)
    , m_bytes(std::move(bytes))
    , m_documentName(std::move(documentName))
    , m_choices(std::move(choices))
{
    setObjectName(u"printPreviewDialog"_s);
    setWindowTitle(m_documentName.isEmpty() ? u"Print preview"_s : m_documentName);
    setModal(true);
    // 860 x 900 where there is room; on a smaller screen (a 1280 x 720 laptop) within its free area, less a
    // margin, so the page's buttons stay on screen.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With no screen the made-up room of 908 x 948 gives exactly 860 x 900 once the margin is
    // taken off. On a free area of 1280 x 680 the result is 860 x 632, and it never goes below 320
    // x 240.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 860 + 48, 900 + 48);
    resize(std::max(320, std::min(860, room.width() - 48)), std::max(240, std::min(900, room.height() - 48)));

    auto *pageSizes = new PreviewPageSizes(this); // first: it stops reading before the document goes
    // The buffer reads `m_bytes` in place without a copy, so the bytes must not be changed while
    // the document is in use.
    m_buffer = new QBuffer(&m_bytes, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_document = new QPdfDocument(this);
    m_document->load(m_buffer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    auto *bar = new QHBoxLayout();
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(u"printPreviewTitle"_s);
    // The document's name is shown as it stands; a name containing markup would otherwise be
    // rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setProperty("role", u"dialogTitle"_s);
    bar->addWidget(title, 1);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"printPreviewPage"_s);
    m_pageLabel->setProperty("role", u"subdued"_s);
    bar->addWidget(m_pageLabel);
    auto *zoomOut = new QPushButton(u"\u2212"_s, this);
    zoomOut->setObjectName(u"printPreviewZoomOut"_s);
    zoomOut->setToolTip(u"Zoom out"_s);
    auto *zoomIn = new QPushButton(u"+"_s, this);
    zoomIn->setObjectName(u"printPreviewZoomIn"_s);
    zoomIn->setToolTip(u"Zoom in"_s);
    for (QPushButton *b : {zoomOut, zoomIn}) {
        b->setMinimumWidth(44);
        bar->addWidget(b);
    }
    layout->addLayout(bar);

    m_view = new QPdfView(this);
    m_view->setObjectName(u"printPreviewView"_s);
    // The modes first: each change lays every page out again once the view has the document.
    m_view->setPageMode(QPdfView::PageMode::MultiPage); // pages are rendered as they come into view
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_view->setProperty("role", u"pageView"_s);
    layout->addWidget(m_view, 1);
    // The view gets the document once its pages' sizes are read off the window's thread.
    pageSizes->start(m_document, m_view);

    m_status = new QLabel(this);
    m_status->setObjectName(u"printPreviewStatus"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"printPreviewClose"_s);
    m_save = new QPushButton(u"Save PDF\u2026"_s, this);
    m_save->setObjectName(u"printPreviewSave"_s);
    m_print = new QPushButton(u"Print\u2026"_s, this);
    m_print->setObjectName(u"printPreviewPrint"_s);
    m_print->setDefault(true);
    buttons->addWidget(close);
    buttons->addWidget(m_save);
    buttons->addWidget(m_print);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The task is not kept: a QCoro task starts at once and runs on without its handle. That is
    // why print() and savePdf() check for themselves that the dialog still exists.
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_save, &QPushButton::clicked, this, [this] { savePdf(); });
    connect(zoomIn, &QPushButton::clicked, this, [this] {
        // Fit to width ignores the zoom factor, so the mode has to change for the step to show.
        // Steps of 1.25 from 1.0 give 1.25, 1.56, 1.95 and so on; after 3.81 the next would be
        // 4.77 and is held at 4.0.
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setZoomFactor(std::min(4.0, m_view->zoomFactor() * 1.25));
    });
    connect(zoomOut, &QPushButton::clicked, this, [this] {
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        // The same steps downwards, held at 0.25: from 0.262 the next would be 0.21.
        m_view->setZoomFactor(std::max(0.25, m_view->zoomFactor() / 1.25));
    });
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { updatePageLabel(); });
    // The navigator signals only changes, so the first text is set here.
    updatePageLabel();
}

PrintPreviewDialog::~PrintPreviewDialog()
{
    m_cancelPrint = true;
    // The document was made before the view and so is deleted first as a child; the view lets go
    // of it here while both still exist.
    m_view->setDocument(nullptr);
}

int PrintPreviewDialog::pageCount() const
{
    return m_document->pageCount();
}

void PrintPreviewDialog::updatePageLabel()
{
    // The navigator counts from 0, so page index 0 of 3 reads "Page 1 of 3". A document that did
    // not load has no pages and gets the other text.
    const int total = m_document->pageCount();
    m_pageLabel->setText(total > 0 ? u"Page %1 of %2"_s.arg(m_view->pageNavigator()->currentPage() + 1).arg(total)
                                   : u"No pages"_s);
}

// A plain switch, not a count: the first call with false enables both buttons again.
void PrintPreviewDialog::setBusy(bool busy)
{
    m_print->setEnabled(!busy);
    m_save->setEnabled(!busy);
}

// Buttons are disabled while the path is being asked for, so a second dialog cannot be opened from
// them. An empty path ends it quietly, with the status line left as it was.
QCoro::Task<void> PrintPreviewDialog::savePdf()
{
    const QPointer<PrintPreviewDialog> self(this);
    setBusy(true);
    const QString path = co_await m_choices.askSavePath(this, m_documentName);
    if (!self)
        co_return;
    setBusy(false);
    if (path.isEmpty())
        co_return;
    QString error;
    m_status->setText(writeWhole(path, m_bytes, &error) ? u"Saved to "_s + path
                                                        : u"Could not save the PDF: "_s + error);
    m_status->show();
}

// Draws each page as an image on `device` and returns true only when all were drawn and `progress`
// never asked to stop. Document and device are held by reference across the waits: the device must
// live until the task ends, and `progress` must return false once the document has gone.
QCoro::Task<bool> PrintPreviewDialog::renderPages(QPdfDocument &document, QPagedPaintDevice &device, int dpi,
                                                  std::function<bool(int done, int total)> progress)
{
    const int total = document.pageCount();
    const int resolution = std::clamp(dpi, 72, maxPrintDpi);
    QPainter painter;
    if (total <= 0 || !painter.begin(&device))
        co_return false;
    for (int page = 0; page < total; ++page) {
        // A new device already has its first page open, so newPage() is called from the second
        // page on.
        if (page > 0 && !device.newPage()) {
            painter.end();
            co_return false;
        }
        // Page sizes are in points, 72 to the inch, and are rounded up to whole pixels: 595 points
        // at a resolution of 300 is 2479.17, so 2480 pixels.
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels(int(std::ceil(points.width() * resolution / 72.0)),
                           int(std::ceil(points.height() * resolution / 72.0)));
        const QImage image = document.render(page, pixels);
        // The image is scaled to fill the device's page, so the clamped resolution changes the
        // sharpness and not the printed size.
        painter.drawImage(QRectF(painter.viewport()), image);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // the window answers between pages
        // First thing after the wait, during which the preview may have been destroyed. The
        // document is not used again until this has returned true.
        if (!progress(page + 1, total)) {
            painter.end();
            co_return false;
        }
    }
    painter.end();
    co_return true;
}

// Asks for a printer, then either writes the PDF to a file or renders its pages. Each way out
// sends printingFinished() after the buttons are enabled again, except when the preview has gone,
// where nothing is sent.
QCoro::Task<void> PrintPreviewDialog::print()
{
    const QPointer<PrintPreviewDialog> self(this);
    setBusy(true);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(m_documentName);
    // Makes the painter's area the whole sheet rather than the part inside the margins, since a
    // PDF page already contains its own margins.
    printer->setFullPage(true);
    // The first page's size is set before the dialog opens, so it is what the user is offered.
    if (m_document->pageCount() > 0)
        printer->setPageSize(QPageSize(m_document->pagePointSize(0), QPageSize::Point));
    const bool go = co_await m_choices.askPrinter(*printer, this);
    if (!self)
        co_return;
    if (!go) {
        setBusy(false);
        Q_EMIT printingFinished(false);
        co_return;
    }
    // Printing to a PDF file: the document itself, not pictures of its pages.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        QString error;
        const bool ok = writeWhole(printer->outputFileName(), m_bytes, &error);
        m_status->setText(ok ? u"Saved to "_s + printer->outputFileName() : u"Could not print to the file: "_s + error);
        m_status->show();
        setBusy(false);
        Q_EMIT printingFinished(ok);
        co_return;
    }
    const int total = m_document->pageCount();
    auto *progress = new QProgressDialog(u"Printing\u2026"_s, u"Cancel"_s, 0, total, this);
    progress->setObjectName(u"printPreviewProgress"_s);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // An earlier cancelled run leaves this true, which would stop the new one after its first
    // page.
    m_cancelPrint = false;
    connect(progress, &QProgressDialog::canceled, this, [this] { m_cancelPrint = true; });
    // The progress dialog is a child of the preview and may go before the coroutine ends, so the
    // page callback gets a guarded pointer.
    QPointer<QProgressDialog> progressGuard(progress);
    const std::function<bool(int, int)> onPage = makePageProgress(self, progressGuard, &m_cancelPrint);
    const bool completed = co_await renderPages(*m_document, *printer, printer->resolution(), onPage);
    if (!self)
        co_return;
    if (!completed && m_cancelPrint)
        printer->abort();
    progress->deleteLater();
    if (!completed) {
        // renderPages() returns false for both a cancel and a failure; the flag tells them apart
        // for the message.
        m_status->setText(m_cancelPrint ? u"Printing cancelled."_s : u"The document could not be printed."_s);
        m_status->show();
    }
    setBusy(false);
    Q_EMIT printingFinished(completed);
}
