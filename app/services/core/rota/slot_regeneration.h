// The automatic scheduler's slot helpers: every slot id of a window, and a slot's date, week and hours.
// Pure functions of their arguments.
#pragma once

#include "app/models/shift_pattern.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ServiceUserModel;
struct RotaSlotId;

namespace AutoScheduler {

/// Every slot id of the clients, days and patterns: for each client, each day and each pattern in list
/// order, one id per position the client needs on that pattern (legacy figures migrated first).
QStringList buildAllSlotIds(const QList<ServiceUserModel> &clients, const QList<ShiftPattern> &shiftPatterns,
                            const QList<QDate> &days);

/// The slot's date: its date piece when that is a "yyyy-MM-dd" date, else an older weekday key ("Mon" to
/// "Sun", anything else Monday) counted from `weekStart`. The id is read by the slot-id rule (RotaSlotId); one
/// that does not read counts as the week start.
QDate slotDate(const QString &slotId, const QDate &weekStart);
/// The same for an id already read.
QDate slotDate(const RotaSlotId &slot, const QDate &weekStart);

/// Whole weeks from `weekStart` to `date`, rounded down: the window's first seven days are 0, the seven
/// before it -1.
int weekBucketFor(const QDate &date, const QDate &weekStart);

/// The countable hours of the slot's shift (less the pattern's break). 0 for a malformed id; an unknown
/// pattern counts as 09:00 to 16:00.
double calculateSlotHours(const QString &slotId, const QList<ShiftPattern> &shiftPatterns,
                          const QMap<QString, int> &breakMinutesByPattern,
                          const std::optional<int> &liveInDailyMinutes = std::nullopt);

/// True when one of the slot's client's important dates covers the slot's day (dates only). False for an
/// unknown client or a date piece that cannot be read.
bool isSlotImportant(const QString &slotId, const QList<ServiceUserModel> &clients, const QDate &weekStart);
/// The same for an id already read and its client (none when no client has its id).
bool isSlotImportant(const RotaSlotId &slot, const ServiceUserModel *client, const QDate &weekStart);

} // namespace AutoScheduler
