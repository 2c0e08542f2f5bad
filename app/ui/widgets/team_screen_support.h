// Small pieces the team, group and shift-setting screens share: today's date in a file name, the list
// view their tile rows sit in, an untitled report section and their debug line.
#pragma once

#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_types.h"

#include <QString>

class QListView;
class QWidget;

namespace teamscreens {

/// Today's local date in `style` (`DateText::CompactDay`, `DateText::IsoDay`).
QString todayText(DateText::Style style);
/// A list view for tile rows: no frame, per-pixel scrolling, rows of their own heights.
QListView *makeTileList(const QString &objectName, QWidget *parent = nullptr);
/// An untitled report section of `rows` (built outside coroutines: the compiler mishandles aggregate
/// temporaries in a coroutine frame).
PdfReportSection untitledSection(QList<ReportRow> rows);
/// Writes a debug line of the screens (category "tavrin.teams").
void debugLine(const QString &line);

} // namespace teamscreens
