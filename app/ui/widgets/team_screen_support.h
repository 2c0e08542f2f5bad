// Small pieces the team, group and shift-setting screens share: failure texts, today's date in a file
// name, and the list view their tile rows sit in.
#pragma once

#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_types.h"

#include <QString>

#include <exception>
#include <optional>

class QListView;
class QWidget;

namespace teamscreens {

/// What the user reads about `error` (`rotaapi::userText`), with `fallback` (when set) for a failure that
/// carries nothing for people.
QString serverDetailOr(const std::exception_ptr &error, const QString &fallback = {});
/// A refusal's own words for people when the failure is a refusal by the rota server; none otherwise.
std::optional<QString> serverDetail(const std::exception_ptr &error);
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
