// Lays out and draws one report as an A4 PDF: the whole document is laid out first, so every footer
// knows the page count, then drawn page by page. Touches nothing but its argument, so it runs on a
// worker thread.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QByteArray>

/// The finished document's bytes. Throws std::runtime_error when the writer cannot be started. A logo
/// that does not decode is left out; a character the embedded font lacks prints "?".
QByteArray generateReportPdfFromRaw(const PdfReportData &data);

/// Registers the two embedded report fonts once (any thread); the family to ask for afterwards.
QString reportFontFamily();
