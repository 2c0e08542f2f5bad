/*
 * Hands PDF bytes to the poppler command-line programs and turns their output into values that
 * tests can compare. Each call writes the bytes to a temporary file of its own, runs one program
 * on it and waits for the end, so calls share no state and block the caller. The page count and
 * size are parsed from pdfinfo text obtained through run(). Where the temporary file cannot be
 * opened, the result is empty or 0 instead of an error.
 */
#include "tests/ui/reports/poppler_tools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace poppler {

bool available()
{
    return !QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty();
}

QString run(const QString &tool, const QStringList &args, const QByteArray &pdf)
{
    QTemporaryFile file(QDir::tempPath() + u"/tavrin-report-XXXXXX.pdf"_s);
    if (!file.open())
        return {};
    file.write(pdf);
    // The program reads the file by name, so bytes still held in this process's write buffer would
    // be missing for it. The file stays until the function returns, after the wait.
    file.flush();
    QProcess process;
    process.start(tool, QStringList(args) << file.fileName());
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pageText(const QByteArray &pdf, int page)
{
    QTemporaryFile file(QDir::tempPath() + u"/tavrin-report-XXXXXX.pdf"_s);
    if (!file.open())
        return {};
    file.write(pdf);
    file.flush();
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                   file.fileName(), u"-"_s});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList pageTexts(const QByteArray &pdf)
{
    QTemporaryFile file(QDir::tempPath() + u"/tavrin-report-XXXXXX.pdf"_s);
    if (!file.open())
        return {};
    file.write(pdf);
    file.flush();
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, file.fileName(), u"-"_s});
    process.waitForFinished(60000);
    // Two pages arrive as "A\fB\f" and split into "A", "B" and an empty text, which is dropped
    // below.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast(); // what follows the last page's form feed
    return pages;
}

int pageCount(const QByteArray &pdf)
{
    const QString info = run(u"pdfinfo"_s, {}, pdf);
    const auto m = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString pageSizeLine(const QByteArray &pdf)
{
    const QString info = run(u"pdfinfo"_s, {}, pdf);
    const auto m = QRegularExpression(u"Page size:\\s+([^\\n]*)"_s).match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

int renderPages(const QByteArray &pdf, const QString &folder, const QString &prefix, int dpi)
{
    QTemporaryFile file(QDir::tempPath() + u"/tavrin-report-XXXXXX.pdf"_s);
    if (!file.open())
        return 0;
    file.write(pdf);
    file.flush();
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-png"_s, file.fileName(), folder + u'/' + prefix});
    process.waitForFinished(120000);
    // Counts the files present, not those written now, so the folder should hold no earlier
    // pictures with this prefix.
    return int(QDir(folder).entryList({prefix + u"*.png"_s}, QDir::Files).size());
}

} // namespace poppler
