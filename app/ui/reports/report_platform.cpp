/*
 * Puts dialogs behind three report services: printing opens the preview, sharing saves a copy
 * through a save dialog, and picking reads a file through an open dialog. Each install function
 * hands a new object to its service's holder, which is how callers reach these coroutines. A
 * coroutine builds its dialog and suspends until it is answered; share and pick then do their file
 * work and throw std::runtime_error when a file cannot be opened or written. Both take their
 * QFileDialog from one helper, which reads the g_native switch.
 */
#include "app/ui/reports/report_platform.h"

#include "app/ui/reports/print_preview_dialog.h"
#include "app/ui/reports/share_bar.h"
#include "app/ui/widgets/dialog_await.h"
#include "platform/delivery/file_picker.h"
#include "platform/delivery/report_printer.h"
#include "platform/delivery/share_step.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Read each time a file dialog is built, so a change affects later dialogs and not one already
// open.
bool g_native = true;
constexpr qint64 maxPickedBytes = 100 * 1024 * 1024;

// The active window comes first, then the first visible top-level widget. The result is null when
// there is neither, so callers must allow for that.
QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeWindow())
        return w;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible() && !w->isWindowType())
            return w;
    return nullptr;
}

QFileDialog *fileDialog(QWidget *parent, const QString &caption)
{
    auto *dialog = new QFileDialog(parent, caption);
    // Set before any other property, since Qt wants dialog options in place before the dialog is
    // configured or shown.
    if (!g_native)
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    return dialog;
}

class PreviewPrinter final : public ReportPrinter
{
public:
    QCoro::Task<void> printPdf(QByteArray bytes, QString documentName) override
    {
        auto *dialog = new PrintPreviewDialog(std::move(bytes), std::move(documentName), PrintPreviewChoices::system(),
                                              dialogParent());
        co_await DialogAwait::openAndAwait(dialog);
    }
};

class SaveDialogShare final : public ShareStep
{
public:
    // The same save with the answer dropped: a cancel ends normally, while a failed copy still
    // throws.
    QCoro::Task<void> share(QString path, QString subject) override
    {
        co_await shareConfirmed(std::move(path), std::move(subject));
    }

    QCoro::Task<bool> shareConfirmed(QString path, QString subject) override
    {
        QWidget *parent = dialogParent();
        QFileDialog *dialog = fileDialog(parent, subject);
        dialog->setObjectName(u"shareSaveDialog"_s);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // For report.pdf, typing "march" yields march.pdf; a source without a suffix leaves typed
        // names as they are.
        const QString suffix = QFileInfo(path).suffix();
        if (!suffix.isEmpty())
            dialog->setDefaultSuffix(suffix);
        dialog->selectFile(QFileInfo(path).fileName());
        const int result = co_await DialogAwait::openAndAwait(dialog);
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty())
            co_return false; // cancelled: not a failure
        const QString target = chosen.front();
        // Choosing the source file itself skips the copy, as the file is already there; the bar
        // still appears.
        if (QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
            QFile source(path);
            if (!source.open(QIODevice::ReadOnly))
                throw std::runtime_error(
                    QString(u"Could not read "_s + path + u": "_s + source.errorString()).toStdString());
            const QByteArray bytes = source.readAll();
            // QSaveFile writes to a temporary file and replaces the target at commit(), so a
            // failed write leaves an existing target as it was.
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                throw std::runtime_error(
                    QString(u"Could not write "_s + target + u": "_s + out.errorString()).toStdString());
        }
        if (parent)
            ShareBar::show(parent, target);
        co_return true;
    }
};

class OpenDialogPicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList extensions) override
    {
        return pick(std::move(extensions), maxPickedBytes, true);
    }
    QCoro::Task<std::optional<PickedFile>> pickFileUpTo(QStringList extensions, qint64 maxBytes) override
    {
        // The smaller limit wins: a request for 200 MiB is capped at 100 MiB, one for 5 MiB stays
        // at 5.
        return pick(std::move(extensions), qMin(maxBytes, maxPickedBytes), false);
    }

private:
    /// A file over `cap` is refused (`refuseLarge`) or given back with its size and no bytes, never read.
    static QCoro::Task<std::optional<PickedFile>> pick(QStringList extensions, qint64 cap, bool refuseLarge)
    {
        QFileDialog *dialog = fileDialog(dialogParent(), u"Open"_s);
        dialog->setObjectName(u"pickFileDialog"_s);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        QStringList patterns;
        // Extensions come without a dot: pdf and csv become "Files (*.pdf *.csv)". An empty list
        // sets no filter.
        for (const QString &ext : std::as_const(extensions))
            patterns.append(u"*."_s + ext);
        if (!patterns.isEmpty())
            dialog->setNameFilter(u"Files ("_s + patterns.join(u' ') + u")"_s);
        const int result = co_await DialogAwait::openAndAwait(dialog);
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty())
            co_return std::nullopt;
        QFile file(chosen.front());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QString(u"Could not open "_s + chosen.front() + u": "_s + file.errorString()).toStdString());
        const QString name = QFileInfo(chosen.front()).fileName();
        // Checked before readAll(), so an oversized file is not loaded into memory; a file of
        // exactly `cap` bytes is still read.
        if (file.size() > cap) {
            if (refuseLarge)
                throw std::runtime_error("The file is too large to read");
            co_return PickedFile{QByteArray(), name, file.size()};
        }
        co_return PickedFile{file.readAll(), name, file.size()};
    }
};

} // namespace

void setReportDialogsNative(bool native)
{
    g_native = native;
}

void installReportPrinter()
{
    ReportPrinter::holder().install(std::make_unique<PreviewPrinter>());
}

void installShareStep()
{
    ShareStep::holder().install(std::make_unique<SaveDialogShare>());
}

void installFilePicker()
{
    FilePicker::holder().install(std::make_unique<OpenDialogPicker>());
}

void installReportPlatform()
{
    installReportPrinter();
    installShareStep();
    installFilePicker();
}
