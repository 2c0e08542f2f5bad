// The rules of the availability screens that need no window: month and cell keys, the days of a month,
// which month to open on, the lock a staff member sees, the submitted-months line, the copy forward over
// twelve months, the request outcome sentence and a safe printed-file name. Dates are calendar dates:
// months are stepped on the calendar, so no clock change or time zone moves a day.
#pragma once

#include "app/models/availability/availability_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TimeOffRequestModel;

namespace availabilitylogic {

/// "yyyy-MM" of the month holding `day`.
QString monthKey(const QDate &day);
/// "yyyy-MM-dd".
QString dayKey(const QDate &day);
/// The day key, "_" and the pattern id.
QString cellKey(const QDate &day, const QString &patternId);
/// "MMMM yyyy" in English ("March 2025").
QString monthLabel(const QDate &month);
/// The cells of the months in `sent` that were available in `stored` and no longer are (a missing cell
/// counts as unavailable), as cell keys in key order.
QStringList cellsTurnedOff(const AvailabilityGrid &stored, const AvailabilityGrid &sent);
/// The first day of the month a key names: split at "-", at least two whole numbers, month 1 to 12.
std::optional<QDate> parseMonthKey(const QString &key);
/// The first day of the month holding `day`.
QDate firstOfMonth(const QDate &day);
/// Every day of the month holding `month`, first to last (28 to 31 days).
QList<QDate> monthGridDates(const QDate &month);
/// `count` first days of months from the month holding `from`, moved on by `offset` months first.
QList<QDate> monthsFrom(const QDate &from, int offset, int count);

/// The month to show: `selected` when it holds cells, else the earliest stored month with cells that is
/// not before it (keys that do not read as months skipped), else `selected`.
QDate selectMostRelevantMonth(const QDate &selected, const AvailabilityGrid &stored);
/// The member's own override when set, else whether the organisation locked the month.
bool monthLocked(const QString &monthKey, const QMap<QString, bool> &overrides, const QStringList &companyLocked);

/// "Jan, Feb, Mar, Apr +2": the first four keys in text order as short month names (unreadable keys
/// skipped), then " +" and the number of keys past four. Empty for no keys.
QString submittedMonthsLabel(QStringList keys);

/// The first approved request covering `day` (calendar dates), in list order; none otherwise.
const TimeOffRequestModel *approvedLeaveOn(const QList<TimeOffRequestModel> &leave, const QDate &day);
/// "Sick" for sick leave, "Holiday" otherwise.
QString leaveLabel(const TimeOffRequestModel &leave);
bool isSickLeave(const TimeOffRequestModel &leave);

/// The copy of one month over the twelve months after it, by day of the month.
struct CopyForwardPlan
{
    QList<QDate> targets;     ///< first days of the twelve months after the source
    QStringList overwritten;  ///< "MMMM yyyy" of the targets that hold stored cells
    AvailabilityGrid changed; ///< the months to send: targets missing from, or differing from, the stored months
};
CopyForwardPlan planCopyForward(const QDate &sourceMonth, const AvailabilityMonth &sourceCells,
                                const AvailabilityGrid &stored);
/// The confirmation's text for the plan.
QString copyForwardQuestion(const QDate &sourceMonth, const QStringList &overwritten);

/// The sentence shown after an availability request to `targetCount` recipients.
QString requestOutcomeMessage(std::optional<qint64> notified, qint64 queuedForRetry, qint64 targetCount);

/// A file name with `prefix` and `stem` (white space runs and characters unsafe in a file name become
/// "_", at most 80 characters) and `suffix`: "Availability_" "Ann_Lee" "_202503.pdf".
QString safeFileName(const QString &prefix, const QString &stem, const QString &suffix);

/// Cells that are false / true.
int unavailableCount(const AvailabilityMonth &cells);
int availableCount(const AvailabilityMonth &cells);

} // namespace availabilitylogic
