// The iCalendar text of a staff member's shifts: floating local times, stable event identifiers,
// content lines folded at 75 bytes without splitting a character.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace icstext {

/// The whole calendar, every line ended by CR LF. `now` (read once by the caller) stamps every event.
/// Years are written with four digits; a start or end that lands outside the years 1 to 9999 (an absurd
/// hour) gives an all-day event, as an unreadable time does. Throws std::out_of_range when a shift's date
/// or `now` lies outside those years.
QString buildIcs(const QList<MyShift> &shifts, const QString &staffId, const QString &staffName, const QDateTime &now);

/// Backslash, ";" and "," escaped; CR LF, a lone CR and LF become "\n"; other control characters but
/// TAB are dropped.
QString escapeText(const QString &text);
/// 32-bit FNV-1a over the UTF-8 bytes, as eight lower-case hex digits.
QString stableDigest(const QString &text);
/// One content line with its CR LF, folded at 75 bytes (then 74 after the leading space) on character
/// boundaries.
QByteArray writeContentLine(const QString &line);

} // namespace icstext
