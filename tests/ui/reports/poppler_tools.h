// Reads finished PDF bytes back with poppler-utils (pdfinfo, pdffonts, pdftotext, pdftoppm).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace poppler {

/// True when the poppler tools are on the path (the setup script installs them).
bool available();
/// The standard output of `tool args... file`, where the file holds `pdf`.
QString run(const QString &tool, const QStringList &args, const QByteArray &pdf);
/// pdftotext -layout of one page (1-based).
QString pageText(const QByteArray &pdf, int page);
/// pdftotext -layout of every page in one run, one text a page (pdftotext ends each page with a form feed).
QStringList pageTexts(const QByteArray &pdf);
/// The number of pages pdfinfo reports, 0 when it cannot read the file.
int pageCount(const QByteArray &pdf);
/// The "Page size:" line of pdfinfo.
QString pageSizeLine(const QByteArray &pdf);
/// Renders every page as PNG into `folder` with `prefix` (pdftoppm -r dpi); the number of files written.
int renderPages(const QByteArray &pdf, const QString &folder, const QString &prefix, int dpi = 60);

} // namespace poppler
