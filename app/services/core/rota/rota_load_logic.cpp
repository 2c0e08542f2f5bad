#include "app/services/core/rota/rota_load_logic.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/rota/weekly_hours.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace RotaLoadLogic {

namespace {
QDate rotaLoadDatePiece(const QStringList &parts)
{
    return parts.size() >= 3 ? QDate::fromString(parts[1], u"yyyy-MM-dd"_s) : QDate();
}
} // namespace

SplitRota splitLoadedRota(const RotaAssignments &loaded, const QDate &first, const QDate &last)
{
    SplitRota out;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        const QDate day = rotaLoadDatePiece(it.key().split(u'_'));
        if (day.isValid() && (day < first || day > last))
            out.context.insert(it.key(), it.value());
        else
            out.window.insert(it.key(), it.value());
    }
    return out;
}

QStringList availabilityMonthKeys(const QList<QDate> &visibleDates, int reachDays)
{
    QStringList keys;
    if (visibleDates.isEmpty())
        return keys;
    const QDate from = RotaRulesEngine::addCalendarDays(visibleDates.first(), -reachDays);
    const QDate to = RotaRulesEngine::addCalendarDays(visibleDates.last(), reachDays + 1);
    for (QDate month(from.year(), from.month(), 1); month <= to; month = month.addMonths(1))
        keys << month.toString(u"yyyy-MM"_s);
    return keys;
}

QHash<QString, QString> savedShiftTypeOverrides(const QHash<QString, QString> &savedTypes,
                                                const QList<ShiftPattern> &shiftPatterns)
{
    QHash<QString, QString> patternTypes;
    for (const ShiftPattern &p : shiftPatterns)
        if (!patternTypes.contains(p.id()))
            patternTypes.insert(p.id(), p.shiftType());
    QHash<QString, QString> out;
    for (auto it = savedTypes.cbegin(); it != savedTypes.cend(); ++it) {
        const QStringList parts = it.key().split(u'_');
        if (parts.size() < 3)
            continue;
        const QString patternType = patternTypes.value(parts[2], u"standard"_s);
        if (it.value().trimmed().compare(patternType.trimmed(), Qt::CaseInsensitive) != 0)
            out.insert(it.key(), it.value());
    }
    return out;
}

std::optional<QString> shiftSlotKeyByDays(const QString &slotId)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() <= 2)
        return std::nullopt;
    const QDate day = QDate::fromString(parts[1], u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return std::nullopt;
    return parts[0] + u'_' + RotaRulesEngine::addCalendarDays(day, 7).toString(u"yyyy-MM-dd"_s) + u'_'
           + parts.mid(2).join(u'_');
}

double weeklyHoursAfterTaking(const QMap<QString, int> &breakMinutesByPattern, const QStringList &workerSlotIds,
                              const std::optional<QString> &slotHolderId, const QString &staffId,
                              const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart)
{
    const double slotHours = AutoScheduler::calculateSlotHours(slotId, shiftPatterns, breakMinutesByPattern);
    const QStringList parts = slotId.split(u'_');
    const QDate day = parts.size() >= 2 ? QDate::fromString(parts[1], u"yyyy-MM-dd"_s) : QDate();
    qint64 weekIndex = 0;
    if (day.isValid())
        weekIndex = qint64(std::floor(double(RotaRulesEngine::calendarDaysBetween(weekStart, day)) / 7.0));
    const QDate blockStart = RotaRulesEngine::addCalendarDays(weekStart, 7 * weekIndex);
    const double week =
        RotaRulesEngine::weeklyHoursOfSlots(breakMinutesByPattern, workerSlotIds, shiftPatterns, blockStart);
    return slotHolderId == staffId ? week : week + slotHours;
}

double weeklyHoursAfterTaking(const QMap<QString, int> &breakMinutesByPattern, const RotaAssignments &context,
                              const QString &staffId, const RotaAssignments &assignments,
                              const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart)
{
    const RotaAssignments merged = RotaRulesEngine::mergeAssignments(context, assignments);
    QStringList own;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        if (it.value() && it.value()->id() == staffId)
            own << it.key();
    std::optional<QString> holder;
    if (const auto it = assignments.constFind(slotId); it != assignments.cend() && it.value())
        holder = it.value()->id();
    return weeklyHoursAfterTaking(breakMinutesByPattern, own, holder, staffId, shiftPatterns, slotId, weekStart);
}

} // namespace RotaLoadLogic
