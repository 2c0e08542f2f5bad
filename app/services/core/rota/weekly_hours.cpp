#include "app/services/core/rota/weekly_hours.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/shift_length.h"

using namespace Qt::StringLiterals;

namespace RotaRulesEngine {

const ShiftPattern &placeholderShiftPattern()
{
    static const ShiftPattern placeholder(
        ShiftPattern::Fields{u"?"_s, u"?"_s, u"09:00"_s, u"16:00"_s, ShiftPattern::defaultColorValue, u"standard"_s});
    return placeholder;
}

namespace {

double weeklyHoursOfSlot(const QMap<QString, int> &breakMinutesByPattern, const QString &slotId,
                         const QList<ShiftPattern> &shiftPatterns, const std::optional<QDate> &weekStart)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() < 3)
        return 0;
    const QDate date = QDate::fromString(parts[1], u"yyyy-MM-dd"_s);
    if (weekStart && date.isValid() && (date < *weekStart || date >= weekStart->addDays(7)))
        return 0;
    const ShiftPattern *pattern = &placeholderShiftPattern();
    for (const ShiftPattern &p : shiftPatterns)
        if (p.id() == parts[2]) {
            pattern = &p;
            break;
        }
    return netShiftHours(*pattern, breakMinutesByPattern.value(parts[2], 0),
                         date.isValid() ? std::optional(date) : std::nullopt);
}

} // namespace

double calculateWeeklyHours(const QMap<QString, int> &breakMinutesByPattern, const QString &employeeId,
                            const RotaAssignments &assignments, const QList<ShiftPattern> &shiftPatterns,
                            const std::optional<QDate> &weekStart)
{
    double total = 0;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it)
        if (it.value() && it.value()->id() == employeeId)
            total += weeklyHoursOfSlot(breakMinutesByPattern, it.key(), shiftPatterns, weekStart);
    return total;
}

double weeklyHoursOfSlots(const QMap<QString, int> &breakMinutesByPattern, const QStringList &slotIds,
                          const QList<ShiftPattern> &shiftPatterns, const std::optional<QDate> &weekStart)
{
    double total = 0;
    for (const QString &slotId : slotIds)
        total += weeklyHoursOfSlot(breakMinutesByPattern, slotId, shiftPatterns, weekStart);
    return total;
}

} // namespace RotaRulesEngine
