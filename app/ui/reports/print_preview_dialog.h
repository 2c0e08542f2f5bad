// The print preview of a finished report: pages drawn lazily as they scroll into view, with "Print…"
// (the system print dialog, then one page at a time with progress and cancel) and "Save PDF…".
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPagedPaintDevice;
class QPdfView;
class QPrinter;
class QPushButton;
namespace QCoro {
template<typename T>
class Task;
}

/// How the preview asks the user; tests replace both with answers of their own.
struct PrintPreviewChoices
{
    /// Shows the system print dialog for `printer`; true when the user chose to print.
    std::function<QCoro::Task<bool>(QPrinter &printer, QWidget *parent)> askPrinter;
    /// Shows the save dialog with `suggested` as the name; the chosen path, or empty on cancel.
    std::function<QCoro::Task<QString>(QWidget *parent, QString suggested)> askSavePath;

    /// The system dialogs.
    static PrintPreviewChoices system();
};

class PrintPreviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintPreviewDialog)

public:
    PrintPreviewDialog(QByteArray bytes, QString documentName, PrintPreviewChoices choices, QWidget *parent = nullptr);
    ~PrintPreviewDialog() override;

    int pageCount() const;
    /// Runs "Print…": the print dialog, then the pages (or the bytes unchanged when printing to a PDF
    /// file). Failures show in the dialog's status line.
    QCoro::Task<void> print();
    /// Runs "Save PDF…": the bytes written unchanged where the user says.
    QCoro::Task<void> savePdf();

    /// Printed at most at this resolution, one page image at a time.
    static constexpr int maxPrintDpi = 300;

    /// Draws every page of `document` onto `device` as one image per page at `dpi` (at most maxPrintDpi),
    /// letting the event loop run between pages. `progress` hears (pages done, total) after each page and
    /// stops the run by answering false. True when every page was drawn.
    static QCoro::Task<bool> renderPages(QPdfDocument &document, QPagedPaintDevice &device, int dpi,
                                         std::function<bool(int done, int total)> progress);

Q_SIGNALS:
    void printingFinished(bool completed);

private:
    void setBusy(bool busy);
    void updatePageLabel();

    QByteArray m_bytes;
    QString m_documentName;
    PrintPreviewChoices m_choices;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_save = nullptr;
    bool m_cancelPrint = false;
};
