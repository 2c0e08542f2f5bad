/*
 * Tests whether a 16 or 17 year old may take a slot. The worker's age on the slot day decides
 * whether any limit applies; then the night hours, the daily total, the weekly total and the rest
 * and run of days are tested in that order, and the first breach is returned as text. The totals
 * add the slot's own net hours to those of the other shifts in the worker's index, counting only
 * days before the eighteenth birthday.
 */
#include "app/services/core/rota/young_worker_limits.h"

#include "app/models/employee_model.h"
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/shift_length.h"

#include <QLocale>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int youngMaxDailyHours = 8;
constexpr int youngMaxWeeklyHours = 40;
constexpr int youngMinRestHours = 12;
constexpr int youngMaxConsecutiveDays = 5;
// Both bounds count minutes from the midnight that opens the day on which the night begins, so the
// end passes 1440 and the night stays one unbroken range.
constexpr double youngNightStart = 1380; // 23:00
constexpr double youngNightEnd = 1800;   // 06:00 the next morning

const QString youngPrefix = u"under 18 — "_s;

} // namespace

namespace RotaRulesEngine {

std::optional<int> ageOn(const std::optional<QDate> &dateOfBirth, const QDate &day)
{
    if (!dateOfBirth || !dateOfBirth->isValid() || !day.isValid())
        return std::nullopt;
    const QDate &birth = *dateOfBirth;
    // The difference in years is one too many until the birthday is reached: born 10 September
    // 2008, on 9 September 2025, gives 17 - 1 = 16.
    int age = day.year() - birth.year();
    if (birth.month() > day.month() || (birth.month() == day.month() && birth.day() > day.day()))
        --age;
    return age;
}

QDate youngWorkerWeekStart(const QDate &day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Monday stays put and a Sunday goes
    // back six days.
    return day.addDays(-(day.dayOfWeek() - 1));
}

std::optional<QString> youngWorkerBlockReason(const QMap<QString, int> &breakMinutesByPattern,
                                              const EmployeeModel &worker, const QDate &slotDay,
                                              const WorkerShiftIndex &shifts, const ShiftPattern *slotPattern,
                                              const QString &slotId, std::optional<double> *slotHours)
{
    std::optional<QDate> birth;
    if (worker.dateOfBirth())
        birth = worker.dateOfBirth()->date();
    // Sixteen years are more than 16 x 365 days and eighteen at most 18 x 366: outside that span the worker
    // is not 16 or 17, and the calendar need not be read.
    if (!birth || !slotDay.isValid() || !birth->isValid())
        return std::nullopt;
    if (const qint64 days = birth->daysTo(slotDay); days < 16 * 365 || days > 18 * 366)
        return std::nullopt;
    const std::optional<int> age = ageOn(birth, slotDay);
    if (!age || *age < 16 || *age > 17 || !slotPattern)
        return std::nullopt;

    const auto breakFor = [&](const QString &patternId) { return breakMinutesByPattern.value(patternId, 0); };
    // Under 18 on every day before the eighteenth birthday (1 March for a birthday on 29 February).
    const QDate eighteenth = QDate(birth->year() + 18, birth->month(), 1).addDays(birth->day() - 1);
    // The birthday itself is no longer young. If the worker turns 18 on Thursday, a slot on
    // Tuesday is totalled with that week's other shifts up to Wednesday only.
    const auto isYoungOn = [eighteenth](const QDate &day) { return day.isValid() && day < eighteenth; };
    // Hours of the worker's other shifts on the days from `first` to `last` while they are under 18.
    const auto committedOn = [&](const QDate &first, const QDate &last) {
        double hours = 0;
        const auto [from, to] = shifts.rangeBetween(first, last);
        for (auto it = from; it != to; ++it) {
            const WorkerShift &s = *it;
            // The slot under test is skipped because its hours are added separately; if the worker
            // already holds it, it would otherwise count twice.
            if (!s.pattern || !isYoungOn(s.day) || s.slotId == slotId)
                continue;
            const int breakMinutes = breakFor(s.shiftPatternId);
            const double span = s.spanHours;
            // A span of 8 hours with a 30-minute break gives 7.5. A break as long as the shift
            // adds nothing rather than lowering the total.
            const double net = breakMinutes > 0 ? span - breakMinutes / 60.0 : span;
            hours += net > 0 ? countableSpanHours(std::nullopt, *s.pattern, net) : 0;
        }
        return hours;
    };

    if (const std::optional<ShiftWindow> w = slotWindowMinutes(slotDay, *slotPattern)) {
        // Three nights are tried: the one begun the evening before (-60 to 360), the slot day's
        // own (1380 to 1800) and the next. A shift from 05:00 to 13:00 is 300 to 780 and overlaps
        // the first. Ending exactly at 23:00 or starting exactly at 06:00 is allowed.
        for (int i = -1; i <= 1; ++i) {
            if (w->start < i * 1440 + youngNightEnd && w->end > i * 1440 + youngNightStart)
                return youngPrefix + u"no work between 11pm and 6am ("_s + slotPattern->name() + u" runs into it)"_s;
        }
    }

    std::optional<double> ownHours;
    // Refers to the caller's value when one is given, so the result stays there. A value already
    // present is used unchecked, so it must belong to the same pattern, day and breaks.
    std::optional<double> &known = slotHours ? *slotHours : ownHours;
    if (!known)
        known = netShiftHours(*slotPattern, breakFor(slotPattern->id()), slotDay);
    const double shiftHours = *known;
    const double dayTotal = shiftHours + committedOn(slotDay, slotDay);
    // Both sides are turned into whole minutes before comparing, and only a larger total fails: 5
    // + 3 hours passes, 5 + 4 does not.
    if (wholeMinutes(dayTotal) > wholeMinutes(youngMaxDailyHours))
        return youngPrefix + QString::number(dayTotal, 'f', 1) + u"h in one day exceeds the "_s
               + QString::number(youngMaxDailyHours) + u"-hour daily limit"_s;

    // For Wednesday 8 January 2025 the week starts on the 6th. `weekEnd` is the next Monday, the
    // 13th, so one day is taken off to make the range end on Sunday.
    const QDate weekStart = youngWorkerWeekStart(slotDay);
    const QDate weekEnd = weekStart.addDays(7);
    const double weekTotal = shiftHours + committedOn(weekStart, weekEnd.addDays(-1));
    if (wholeMinutes(weekTotal) > wholeMinutes(youngMaxWeeklyHours))
        return youngPrefix + QString::number(weekTotal, 'f', 1) + u"h in the week of "_s
               + QLocale::c().toString(weekStart, u"d MMM"_s) + u" exceeds the "_s
               + QString::number(youngMaxWeeklyHours) + u"-hour weekly limit"_s;

    const RestCheckHooks hooks{isYoungOn, isYoungOn};
    if (std::optional<QString> reason = restPeriodBlockReason(shifts, slotDay, youngMaxConsecutiveDays,
                                                              youngMinRestHours, slotPattern, slotId, hooks))
        return youngPrefix + *reason;
    return std::nullopt;
}

std::optional<QString> youngWorkerBlockReason(const QMap<QString, int> &breakMinutesByPattern,
                                              const EmployeeModel &worker, const QDate &slotDay,
                                              const RotaAssignments &assignments,
                                              const QList<ShiftPattern> &shiftPatterns, const ShiftPattern *slotPattern,
                                              const QString &slotId)
{
    // Each call walks the whole map to build a temporary index. When many slots are tested for one
    // worker, building the index once and calling the other overload avoids that.
    return youngWorkerBlockReason(breakMinutesByPattern, worker, slotDay,
                                  WorkerShiftIndex::build(assignments, worker.id(), shiftPatterns), slotPattern,
                                  slotId);
}

} // namespace RotaRulesEngine
