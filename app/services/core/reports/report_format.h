// The formatting every report row builder shares: the dash for a missing value, numbers, English dates,
// enumeration keys, plurals and numbered item lists. English month and weekday names whatever the locale.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace reportfmt {

/// The text trimmed; "-" when it is missing or blank.
QString orDash(const std::optional<QString> &text);
/// "not_reportable" -> "Not reportable": "-" when blank; split at "_", empties dropped, first letter of
/// the first piece upper-cased, joined by spaces; the trimmed key itself when every piece is empty.
QString humaniseEnum(const std::optional<QString> &key);
/// "self_employed" -> "Self Employed"; "-" when blank.
QString employmentTypeLabel(const std::optional<QString> &key);
/// The five known leave types by name; another key trimmed with its first letter upper-cased; "Leave"
/// when blank.
QString leaveTypeLabel(const std::optional<QString> &key);
/// 48 for a whole value, otherwise rounded to one decimal (37.5, 7.3).
QString formatReportNumber(double value);
/// "05 Mar" alone when both dates are the same day, else "05 Mar - 07 Mar"; when the years differ both
/// carry the year ("28 Dec 2025 - 03 Jan 2026").
QString formatDateRangeLabel(const QDate &first, const QDate &last);
/// "5 Mar 2026" without an end; "5 Mar - 7 Mar 2026" with one (also when the end is the start).
QString dateOrRangeLabel(const QDate &date, const std::optional<QDate> &end);
/// "1 member", "0 members".
QString plural(qint64 count, const QString &singular, const QString &pluralWord);
/// ["-", emptyText] for no items; otherwise ["1", first], ["2", second], …
QList<ReportRow> numberedItemRows(const QStringList &items, const QString &emptyText);
/// "minRestHours" -> "Min rest hours".
QString prettyParam(const QString &key);

/// "dd MMM" (05 Mar).
QString shortDate(const QDate &date);
/// "d MMM yyyy" (5 Mar 2026).
QString screenDate(const QDate &date);
/// "d MMM" (5 Mar).
QString screenDayMonth(const QDate &date);
/// "EEE dd MMM" (Thu 05 Mar).
QString dayAndDate(const QDate &date);
/// "HH:mm" (07:30).
QString screenTime(const QTime &time);
/// "Mon".."Sun".
QString weekdayAbbreviation(const QDate &date);
/// "Jan".."Dec"; empty outside 1..12.
QString monthAbbreviation(int month);

/// The date a stored instant names on the local calendar (how the screens show it).
QDate localDate(const QDateTime &at);

} // namespace reportfmt
