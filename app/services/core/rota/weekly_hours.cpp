/*
 * Adds up the net hours of rota slots, either those one worker holds in an assignment map or those
 * in a given list of slot ids. Both sums go through the same per-slot helper, which reads the date
 * and pattern out of the slot id itself, drops slots outside the requested week and leaves the
 * length to netShiftHours. Nothing is kept between calls except one constant placeholder pattern,
 * which stands in when an id names an unknown pattern.
 */
#include "app/services/core/rota/weekly_hours.h"

#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/shift_length.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace RotaRulesEngine {

const ShiftPattern &placeholderShiftPattern()
{
    static const ShiftPattern placeholder(
        ShiftPattern::Fields{u"?"_s, u"?"_s, u"09:00"_s, u"16:00"_s, ShiftPattern::defaultColorValue, u"standard"_s});
    return placeholder;
}

namespace {

/// The day of a slot id's date part, read in place when it is plain "yyyy-MM-dd" (the slot ids the rota
/// writes); anything else is read by QDate as before.
QDate slotDate(QStringView text)
{
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int parts[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8};
        const int lengths[3] = {4, 2, 2};
        bool digits = true;
        for (int p = 0; p < 3 && digits; ++p)
            for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9') {
                    digits = false;
                    break;
                }
                parts[p] = parts[p] * 10 + (c - u'0');
            }
        // Year 0000 falls through to QDate::fromString; an impossible day such as the 30th of
        // February gives an invalid QDate here.
        if (digits && parts[0] > 0)
            return QDate(parts[0], parts[1], parts[2]);
    }
    return QDate::fromString(text.toString(), u"yyyy-MM-dd"_s);
}

double weeklyHoursOfSlot(const QMap<QString, int> &breakMinutesByPattern, const QString &slotId,
                         const QList<ShiftPattern> &shiftPatterns, const std::optional<QDate> &weekStart)
{
    // "<client>_<date>_<pattern>[_<position>…]": the second and third parts, without splitting the id.
    const qsizetype first = slotId.indexOf(u'_');
    // The client part must hold no underscore, or the date and pattern would be taken from the
    // wrong parts. An id with fewer than two underscores counts as 0 hours.
    const qsizetype second = first < 0 ? -1 : slotId.indexOf(u'_', first + 1);
    if (second < 0)
        return 0;
    qsizetype third = slotId.indexOf(u'_', second + 1);
    if (third < 0)
        third = slotId.size();
    const QStringView id(slotId);
    const QDate date = slotDate(id.sliced(first + 1, second - first - 1));
    // The week is half-open: one starting on the 4th counts the 4th to the 10th, not the 11th. A
    // slot whose date can't be read is not filtered out, so it counts in whichever week is asked
    // for.
    if (weekStart && date.isValid() && (date < *weekStart || date >= weekStart->addDays(7)))
        return 0;
    const QStringView patternId = id.sliced(second + 1, third - second - 1);
    const ShiftPattern *pattern = nullptr;
    for (const ShiftPattern &p : shiftPatterns)
        if (p.id() == patternId) {
            pattern = &p;
            break;
        }
    // An unknown pattern still counts, with the placeholder's 09:00 to 16:00 and any break stored
    // under the unknown id.
    const int breakMinutes = breakMinutesByPattern.value(pattern ? pattern->id() : patternId.toString(), 0);
    return netShiftHours(pattern ? *pattern : placeholderShiftPattern(), breakMinutes,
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

// Nobody's assignment is checked here, so the caller picks the slots; an id listed twice is
// counted twice.
double weeklyHoursOfSlots(const QMap<QString, int> &breakMinutesByPattern, const QStringList &slotIds,
                          const QList<ShiftPattern> &shiftPatterns, const std::optional<QDate> &weekStart)
{
    double total = 0;
    for (const QString &slotId : slotIds)
        total += weeklyHoursOfSlot(breakMinutesByPattern, slotId, shiftPatterns, weekStart);
    return total;
}

} // namespace RotaRulesEngine
