// The rota grid's small computations: how many positions a cell shows, the readable label of a slot, the
// saved-times label, the column of a slot, the collapsed staff strip's height and the orphaned-staffing text.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ServiceUserModel;
class ShiftPattern;

namespace RotaGridLogic {

/// A cell never shows more positions than this from the assignments' side.
inline constexpr int maxVisiblePositions = 50;

/// Per base id, the highest position among the keys. A trailing "_n" is a position only in keys of four
/// or more "_" pieces and only when n is written canonically (digits, no sign, no leading zero); every
/// other key is position 0 of a base equal to the whole key. Keys of empty slots count too.
QHash<QString, qint64> highestAssignedSlotIndexByBase(const QStringList &keys);
/// The same over the keys of a map.
QHash<QString, qint64> highestAssignedSlotIndexByBase(const RotaAssignments &assignments);

/// The positions a cell shows: the larger of the client's need and the highest assigned position plus 1
/// (at most 50).
int visibleSlotCount(const QString &baseId, const QHash<QString, qint64> &highest, int need);

/// "{clientId}_{yyyy-MM-dd}_{patternId}", with "_" and the position from 1.
QString slotIdFor(const QString &baseId, int position);

/// Client, day and shift of a slot joined by " · ": the client's name (or the id piece), the day as
/// "EEE dd MMM" (or the piece as written, "?" when missing), the pattern's name (or the piece, "?" when missing).
QString slotLabel(const QString &slotId, const QList<ServiceUserModel> &clients,
                  const QList<ShiftPattern> &shiftPatterns);

/// "start-end" of the saved times; none without saved times or when both equal the pattern's.
std::optional<QString> savedTimesLabel(const std::optional<std::pair<QString, QString>> &saved,
                                       const ShiftPattern &pattern);

/// Calendar days from the first visible date to `date`.
qint64 dayColumnIndex(const QList<QDate> &visibleDates, const QDate &date);
/// The slot column over all visible dates (pattern index + patterns x day index), or none.
std::optional<int> slotColumnIndex(const QDate &date, int patternCount, int patternIndex,
                                   const QList<QDate> &visibleDates);

/// The collapsed height of the staff strip for an available height: 124, never above h, never below 5 % of h;
/// 124 when h is not a finite number above 0.
double staffStripActualHeight(double availableHeight);

/// The clients whose staffing requirements all name patterns that no longer exist; empty without patterns.
QList<ServiceUserModel> orphanedStaffingClients(const QList<ServiceUserModel> &clients,
                                                const QList<ShiftPattern> &patterns);
/// The banner text for those clients (the first three named, then " and " n " more").
QString orphanedStaffingText(const QList<ServiceUserModel> &orphaned);

} // namespace RotaGridLogic
