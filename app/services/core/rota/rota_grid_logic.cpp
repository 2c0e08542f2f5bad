/*
 * Turns slot ids into grid positions and readable labels, and sizes the grid around them. A slot
 * id is client, day and pattern joined by underscores, with a further number for positions after
 * the first. The highest position found per base id feeds the slot count, so assigned slots beyond
 * the required number still get a place, up to a cap. The functions keep no state.
 */
#include "app/services/core/rota/rota_grid_logic.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace RotaGridLogic {

namespace {
/// The canonical decimal form of a whole number 0 or more: none for any other text.
std::optional<qint64> rotaGridCanonicalNumber(QStringView text)
{
    // Eighteen digits always fit a qint64, so the conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // A leading zero is refused because slotIdFor never writes one: "2" is a position, "02" is
    // not.
    if (text.size() > 1 && text.front() == u'0')
        return std::nullopt;
    return text.toLongLong();
}
} // namespace

QHash<QString, qint64> highestAssignedSlotIndexByBase(const QStringList &keys)
{
    QHash<QString, qint64> out;
    for (const QString &key : keys) {
        QString base = key;
        qint64 position = 0;
        const qsizetype cut = key.lastIndexOf(u'_');
        // A base id already holds two underscores, so only a third can introduce a position.
        // "c1_DAY_p1_2" gives base "c1_DAY_p1" and position 2, while "c1_DAY_p1" stays whole at
        // position 0, even if its pattern id is a number.
        if (cut >= 1 && key.count(u'_') >= 3) {
            if (const auto n = rotaGridCanonicalNumber(QStringView(key).mid(cut + 1))) {
                base = key.left(cut);
                position = *n;
            }
        }
        auto it = out.find(base);
        if (it == out.end())
            out.insert(base, position);
        else
            *it = std::max(*it, position);
    }
    return out;
}

QHash<QString, qint64> highestAssignedSlotIndexByBase(const RotaAssignments &assignments)
{
    return highestAssignedSlotIndexByBase(assignments.keys());
}

int visibleSlotCount(const QString &baseId, const QHash<QString, qint64> &highest, int need)
{
    int fromAssignments = 0;
    // Positions count from 0, so a highest position of 2 means three slots; with a need of 1 the
    // result is 3. The clamp comes before the narrowing to int and does not limit the need.
    if (const auto it = highest.constFind(baseId); it != highest.cend())
        fromAssignments = int(std::clamp<qint64>(*it + 1, 0, maxVisiblePositions));
    return std::max(fromAssignments, need);
}

QString slotIdFor(const QString &baseId, int position)
{
    return position == 0 ? baseId : baseId + u'_' + QString::number(position);
}

QString slotLabel(const QString &slotId, const QList<ServiceUserModel> &clients,
                  const QList<ShiftPattern> &shiftPatterns)
{
    const QStringList parts = slotId.split(u'_');
    QString client = parts.value(0);
    for (const ServiceUserModel &c : clients) {
        if (c.id() == parts.value(0)) {
            client = c.name();
            break;
        }
    }
    QString day = u"?"_s;
    if (parts.size() >= 2) {
        const QDate date = QDate::fromString(parts[1], u"yyyy-MM-dd"_s);
        // The C locale keeps day and month names in English whatever the user's settings. A day
        // that cannot be parsed is shown as it stands, and a missing part as "?". A position
        // number is left out, so all positions of one base share a label.
        day = date.isValid() ? QLocale::c().toString(date, u"ddd dd MMM"_s) : parts[1];
    }
    QString shift = u"?"_s;
    if (parts.size() >= 3) {
        shift = parts[2];
        for (const ShiftPattern &p : shiftPatterns) {
            if (p.id() == parts[2]) {
                shift = p.name();
                break;
            }
        }
    }
    return client + u" · "_s + day + u" · "_s + shift;
}

std::optional<QString> savedTimesLabel(const std::optional<std::pair<QString, QString>> &saved,
                                       const ShiftPattern &pattern)
{
    if (!saved)
        return std::nullopt;
    // The times are compared as text, so "7:00" and "07:00" count as different.
    if (saved->first == pattern.startTime() && saved->second == pattern.endTime())
        return std::nullopt;
    return saved->first + u'-' + saved->second;
}

qint64 dayColumnIndex(const QList<QDate> &visibleDates, const QDate &date)
{
    if (visibleDates.isEmpty())
        return -1;
    // Negative for a date before the first one and not limited at the far end; slotColumnIndex
    // checks both. The visible dates must be consecutive for the result to match their list index.
    return RotaRulesEngine::calendarDaysBetween(visibleDates.first(), date);
}

std::optional<int> slotColumnIndex(const QDate &date, int patternCount, int patternIndex,
                                   const QList<QDate> &visibleDates)
{
    const qint64 day = dayColumnIndex(visibleDates, date);
    if (day < 0 || day >= visibleDates.size() || patternIndex < 0)
        return std::nullopt;
    // Columns run through all patterns of one day before the next: with 3 patterns, pattern 1 on
    // day 2 is column 7. patternIndex must be below patternCount, or the column falls in a later
    // day.
    return patternIndex + patternCount * int(day);
}

double staffStripActualHeight(double h)
{
    if (!std::isfinite(h) || !(h > 0))
        return 124;
    // The scale shrinks but never enlarges: 100 stays 100 and 200 becomes 124. Above 2480 the 0.05
    // floor takes over, so 4000 gives 200.
    return h * std::clamp(124.0 / h, 0.05, 1.0);
}

QList<ServiceUserModel> orphanedStaffingClients(const QList<ServiceUserModel> &clients,
                                                const QList<ShiftPattern> &patterns)
{
    QList<ServiceUserModel> out;
    // Without patterns there is nothing to compare against, so no client is reported.
    if (patterns.isEmpty())
        return out;
    for (const ServiceUserModel &c : clients)
        if (c.hasOrphanedStaffingRequirements(patterns))
            out.append(c);
    return out;
}

QString orphanedStaffingText(const QList<ServiceUserModel> &orphaned)
{
    QStringList names;
    // Names at most three clients: five give "A, B, C and 2 more have". The list should hold at
    // least one, or the sentence has no subject.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, orphaned.size()); ++i)
        names << orphaned[i].name();
    QString text = names.join(u", "_s);
    if (orphaned.size() > 3)
        text += u" and "_s + QString::number(orphaned.size() - 3) + u" more"_s;
    text += orphaned.size() == 1 ? u" has"_s : u" have"_s;
    text += u" shift requirements set against shift patterns that no longer exist, so no slots can be shown for "
            u"them. Re-assign their shifts in Shift Settings."_s;
    return text;
}

} // namespace RotaGridLogic
