/*
 * Turns calendar days, month-keyed maps of cells and leave lists into the decisions and texts
 * behind the availability pages. The functions share no mutable state and take all they need as
 * arguments, so they can be called in any order. What joins them is the key format: a month key
 * picks a month out of a grid, and a cell key (day, underscore, pattern id) picks a value inside
 * it. The copy plan takes cell keys apart and rebuilds them for later months, so key building and
 * parsing must change together.
 */
#include "app/ui/screens/leave_availability/availability_logic.h"

#include "app/models/staff_request_models.h"
#include "app/services/core/date_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace availabilitylogic {

QString monthKey(const QDate &day)
{
    return DateText::format(day, DateText::IsoMonth);
}

QString dayKey(const QDate &day)
{
    return DateText::format(day, DateText::IsoDay);
}

// The day comes first and holds no underscore, which lets planCopyForward split at the first one
// even when the pattern id has underscores of its own.
QString cellKey(const QDate &day, const QString &patternId)
{
    return dayKey(day) + QLatin1Char('_') + patternId;
}

// Only months present in sent are compared, and only cells stored as true can be reported. A cell
// missing from a sent month counts as false, so stored true with no sent entry is listed; a cell
// that was never stored is not.
QStringList cellsTurnedOff(const AvailabilityGrid &stored, const AvailabilityGrid &sent)
{
    QStringList off;
    for (auto month = sent.cbegin(); month != sent.cend(); ++month) {
        const AvailabilityMonth before = stored.value(month.key());
        for (auto cell = before.cbegin(); cell != before.cend(); ++cell)
            if (cell.value() && !month.value().value(cell.key(), false))
                off << cell.key();
    }
    // Cell keys begin with the ISO day, so text order is also date order.
    off.sort();
    return off;
}

QString monthLabel(const QDate &month)
{
    return DateText::format(month, DateText::MonthYear, DateText::British);
}

// Parts after the second are ignored: "2026-03-05" gives 1 March 2026, while "2026-13" or "2026"
// gives nothing.
std::optional<QDate> parseMonthKey(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return std::nullopt;
    bool yearOk = false, monthOk = false;
    const int year = parts[0].toInt(&yearOk);
    const int month = parts[1].toInt(&monthOk);
    if (!yearOk || !monthOk || month < 1 || month > 12)
        return std::nullopt;
    const QDate first(year, month, 1);
    return first.isValid() ? std::optional(first) : std::nullopt;
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QList<QDate> monthGridDates(const QDate &month)
{
    const QDate first = firstOfMonth(month);
    // Stepping back a day from the next month's first gives the month's length, leap years
    // included: for February 2024, 1 March less one day is the 29th.
    const int days = first.addMonths(1).addDays(-1).day();
    QList<QDate> out;
    out.reserve(days);
    for (int d = 0; d < days; ++d)
        out.append(first.addDays(d));
    return out;
}

QList<QDate> monthsFrom(const QDate &from, int offset, int count)
{
    QList<QDate> out;
    // Moving to the 1st before adding months matters because addMonths clamps to shorter months:
    // 31 January plus one month would be the end of February, not its first day.
    const QDate first = firstOfMonth(from).addMonths(offset);
    for (int i = 0; i < count; ++i)
        out.append(first.addMonths(i));
    return out;
}

// Keeps the selected month if it has stored cells, otherwise picks the earliest later month that
// has some. Earlier months are never chosen, and with no candidate the selection stays as it was.
QDate selectMostRelevantMonth(const QDate &selected, const AvailabilityGrid &stored)
{
    if (!stored.value(monthKey(selected)).isEmpty())
        return selected;
    QList<QDate> candidates;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it->isEmpty())
            continue;
        if (const auto month = parseMonthKey(it.key()); month && *month >= firstOfMonth(selected))
            candidates.append(*month);
    }
    if (candidates.isEmpty())
        return selected;
    return *std::min_element(candidates.cbegin(), candidates.cend());
}

// The person's own override wins in both directions: a stored false opens a month that the company
// list locks. Only a month with no override falls back to that list.
bool monthLocked(const QString &key, const QMap<QString, bool> &overrides, const QStringList &companyLocked)
{
    const auto own = overrides.constFind(key);
    if (own != overrides.cend())
        return *own;
    return companyLocked.contains(key);
}

// Names at most the first four months and counts the rest: six valid keys give four short names
// followed by " +2".
QString submittedMonthsLabel(QStringList keys)
{
    if (keys.isEmpty())
        return {};
    std::sort(keys.begin(), keys.end());
    QStringList names;
    for (const QString &key : keys.mid(0, 4)) {
        const QStringList parts = key.split(QLatin1Char('-'));
        bool yearOk = false, monthOk = false;
        const int year = parts.size() >= 2 ? parts[0].toInt(&yearOk) : 0;
        const int month = parts.size() >= 2 ? parts[1].toInt(&monthOk) : 0;
        const QDate first(year, month, 1);
        if (!yearOk || !monthOk || !first.isValid())
            continue;
        names << DateText::format(first, DateText::MonthAbbreviation, DateText::British);
    }
    QString out = names.join(QStringLiteral(", "));
    if (keys.size() > 4)
        out += QStringLiteral(" +") + QString::number(keys.size() - 4);
    return out;
}

// Both end dates count as leave, and the first match in list order wins. The result points into
// the caller's list, so it must not outlive that list or be kept across changes to it.
const TimeOffRequestModel *approvedLeaveOn(const QList<TimeOffRequestModel> &leave, const QDate &day)
{
    for (const TimeOffRequestModel &request : leave)
        if (request.status == TimeOffRequestStatus::approved && request.startDate.date() <= day
            && request.endDate.date() >= day)
            return &request;
    return nullptr;
}

bool isSickLeave(const TimeOffRequestModel &leave)
{
    return leave.leaveType == QLatin1String("sick");
}

QString leaveLabel(const TimeOffRequestModel &leave)
{
    return isSickLeave(leave) ? QStringLiteral("Sick") : QStringLiteral("Holiday");
}

// Copies by day number, so a source 31st has no counterpart in a 30-day month and is dropped
// there. Each changed entry holds the target's complete new cells; nothing from its stored month
// is merged in.
CopyForwardPlan planCopyForward(const QDate &sourceMonth, const AvailabilityMonth &sourceCells,
                                const AvailabilityGrid &stored)
{
    CopyForwardPlan plan;
    // Offset 1 leaves out the source month itself: from March 2026 the targets run from April 2026
    // to March 2027.
    plan.targets = monthsFrom(sourceMonth, 1, 12);
    for (const QDate &target : std::as_const(plan.targets))
        if (!stored.value(monthKey(target)).isEmpty())
            plan.overwritten << monthLabel(target);

    // Day of the month -> pattern id -> value.
    QMap<int, QMap<QString, bool>> byDay;
    for (auto it = sourceCells.cbegin(); it != sourceCells.cend(); ++it) {
        const qsizetype cut = it.key().indexOf(QLatin1Char('_'));
        if (cut < 0)
            continue;
        const QDate day = DateText::parse(it.key().left(cut), DateText::IsoDay);
        if (!day.isValid())
            continue;
        // Everything after the first underscore is the pattern id, so "2026-03-05_early_a" files
        // its value under day 5, pattern "early_a".
        byDay[day.day()].insert(it.key().mid(cut + 1), it.value());
    }
    for (const QDate &target : std::as_const(plan.targets)) {
        AvailabilityMonth cells;
        for (const QDate &day : monthGridDates(target)) {
            const auto patterns = byDay.constFind(day.day());
            if (patterns == byDay.cend())
                continue;
            for (auto p = patterns->cbegin(); p != patterns->cend(); ++p)
                cells.insert(cellKey(day, p.key()), p.value());
        }
        const QString key = monthKey(target);
        const auto before = stored.constFind(key);
        // A month whose stored cells already equal the copy is left out of the changes.
        if (before == stored.cend() || *before != cells)
            plan.changed.insert(key, cells);
    }
    return plan;
}

QString copyForwardQuestion(const QDate &sourceMonth, const QStringList &overwritten)
{
    const QString note =
        QStringLiteral("\n\nNote: This will copy by day index (e.g. 1st of this month to 1st of next month).");
    QString text =
        QStringLiteral("Copy availability from ") + monthLabel(sourceMonth) + QStringLiteral(" to the next 12 months?");
    if (!overwritten.isEmpty())
        text += QStringLiteral("\n\nWARNING: ") + QString::number(overwritten.size())
                + QStringLiteral(" month(s) already have saved availability data and will be OVERWRITTEN:\n")
                + overwritten.join(QStringLiteral(", "));
    return text + note;
}

// Without a notified count the text falls back on the target number. With one, 3 notified and 2
// queued reads as sent to 3 staff, but 2 queued for retry.
QString requestOutcomeMessage(std::optional<qint64> notified, qint64 queued, qint64 target)
{
    const auto noun = [](qint64 n) -> QString {
        return n == 1 ? QStringLiteral("staff member") : QStringLiteral("staff");
    };
    const auto retry = [&]() -> QString {
        return QStringLiteral(", but ") + QString::number(queued)
               + QStringLiteral(" couldn't be notified just now — queued for retry.");
    };
    if (!notified) {
        if (queued > 0)
            return QStringLiteral("Availability request recorded for ") + QString::number(target) + QLatin1Char(' ')
                   + noun(target) + retry();
        return QStringLiteral("Availability request sent to ") + QString::number(target) + QLatin1Char(' ')
               + noun(target) + QLatin1Char('.');
    }
    if (*notified == 0 && queued == 0)
        return QStringLiteral("Nobody was asked — none of the selected staff have Ostrail connected yet.");
    const QString sent = QStringLiteral("Availability request sent to ") + QString::number(*notified) + QLatin1Char(' ')
                         + noun(*notified);
    return queued > 0 ? QString(sent + retry()) : QString(sent + QLatin1Char('.'));
}

QString safeFileName(const QString &prefix, const QString &stem, const QString &suffix)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f\\x7f]"));
    QString safe = stem.trimmed();
    // Whitespace goes first because tabs and newlines also match the control-character range
    // below: here a run of them becomes one underscore, there each would get its own.
    safe.replace(space, QStringLiteral("_"));
    safe.replace(unsafe, QStringLiteral("_"));
    // Runs after the replacements, so "../x" has become ".._x" and ends as "_x".
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // The limit applies to the stem alone, so the suffix is never cut off.
    if (safe.size() > 80)
        safe.truncate(80);
    return prefix + safe + suffix;
}

// Counts only cells present in the map; a cell with no entry is in neither this count nor
// availableCount.
int unavailableCount(const AvailabilityMonth &cells)
{
    return int(std::count(cells.cbegin(), cells.cend(), false));
}

int availableCount(const AvailabilityMonth &cells)
{
    return int(std::count(cells.cbegin(), cells.cend(), true));
}

} // namespace availabilitylogic
