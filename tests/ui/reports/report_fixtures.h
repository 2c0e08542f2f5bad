// Small report fixtures shared by the printed-report tests.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QByteArray>

namespace reportfixtures {

/// A PNG of the given size, filled with one colour.
QByteArray pngBytes(int width = 240, int height = 80);
/// A staff-register-like table of `rows` rows of eight columns, some cells long enough to wrap.
PdfReportSection staffSection(int rows, const QString &title = {});
QStringList staffHeaders();
/// Report data around `sections`, stamped 7 Mar 2026 09:05 local time.
PdfReportData reportData(QList<PdfReportSection> sections, bool landscape = false);
/// An organisation header with a name, three detail parts and, when `logo`, a PNG.
OrgHeaderData organisation(bool logo);

} // namespace reportfixtures
