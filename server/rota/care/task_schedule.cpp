/*
 * Works out the calendar dates on which a recurring template falls due, from its JSON record and
 * the dates passed in. A template has one open-ended current run plus closed runs in
 * "past_schedules"; listing due dates merges them all, while finding the next due date reads the
 * current run alone. On a schedule edit, taskRescheduled() closes the run in force and gives the
 * fields that start the next one.
 */
#include "server/rota/care/task_schedule.h"

#include "server/rota/rota_http.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backend::rota {

namespace {

constexpr size_t taskMaxPastSchedules = 100;

QDate taskDate(const RotaJson &record, const char *key)
{
    return QDate::fromString(textOf(record, key), Qt::ISODate);
}

// Counts each date from the anchor, not from the date before, so month ends do not drift: monthly
// from 2024-01-31 gives 2024-02-29, then 2024-03-31. No value means the schedule cannot be stepped
// or has run out, which ends the callers' loops.
std::optional<QDate> taskStep(const RotaJson &t, const QDate &anchor, qint64 k)
{
    const QString f = textOf(t, "frequency");
    // Bounds the callers' walks and keeps 3 * k within int for the month arithmetic below.
    if (k > 4000000)
        return std::nullopt;
    QDate d;
    if (f == QLatin1String("daily"))
        d = anchor.addDays(k);
    else if (f == QLatin1String("weekly"))
        d = anchor.addDays(7 * k);
    else if (f == QLatin1String("monthly"))
        d = anchor.addMonths(int(k));
    else if (f == QLatin1String("quarterly"))
        d = anchor.addMonths(int(3 * k));
    else if (f == QLatin1String("yearly"))
        d = anchor.addYears(int(k));
    else {
        const RotaJson &days = memberOr(t, "custom_interval_days");
        if (!days.is_number_integer() || days.get<qint64>() < 1)
            return std::nullopt;
        d = anchor.addDays(days.get<qint64>() * k);
    }
    if (!d.isValid() || d.year() > 9999)
        return std::nullopt;
    return d;
}

// The first step index whose date may be on or after `day` (a lower bound; callers walk on from it).
qint64 taskFirstStep(const RotaJson &t, const QDate &anchor, const QDate &day)
{
    if (day <= anchor)
        return 0;
    const qint64 span = anchor.daysTo(day);
    const QString f = textOf(t, "frequency");
    // Month-based steps take their longest possible length, so the division may start the walk
    // early but cannot skip a due date.
    qint64 stepDays = 1;
    if (f == QLatin1String("weekly"))
        stepDays = 7;
    else if (f == QLatin1String("monthly"))
        stepDays = 31;
    else if (f == QLatin1String("quarterly"))
        stepDays = 92;
    else if (f == QLatin1String("yearly"))
        stepDays = 366;
    else if (f == QLatin1String("custom") && memberOr(t, "custom_interval_days").is_number_integer())
        stepDays = std::max<qint64>(1, memberOr(t, "custom_interval_days").get<qint64>());
    // Weekly from 2024-01-01 for 2024-01-20: 19 / 7 - 1 = 1, so the walk starts at 01-08 and
    // reaches 01-22.
    return std::max<qint64>(0, span / stepDays - 1);
}

// One run of a schedule: from its anchor stepped by its frequency, up to (not including) `until`.
std::vector<QDate> taskRunDates(const RotaJson &schedule, const QDate &from, const QDate &to)
{
    std::vector<QDate> out;
    const QDate anchor = taskDate(schedule, "anchor_date");
    QDate last = to;
    // "until" is the first day of the following run, so this run ends the day before and that day
    // is not produced twice.
    if (const QDate until = taskDate(schedule, "until"); until.isValid())
        last = std::min(last, until.addDays(-1));
    if (!anchor.isValid() || !from.isValid() || !last.isValid() || last < from)
        return out;
    for (qint64 k = taskFirstStep(schedule, anchor, from);; ++k) {
        const auto d = taskStep(schedule, anchor, k);
        // Dates rise with k, so the first one past the end finishes the run.
        if (!d || *d > last)
            break;
        if (*d >= from)
            out.push_back(*d);
    }
    return out;
}

// The schedule in force now: the template's own frequency, restarted from "schedule_from" after an edit.
RotaJson taskCurrentRun(const RotaJson &t)
{
    RotaJson run{{"anchor_date", memberOr(t, "anchor_date")},
                 {"frequency", memberOr(t, "frequency")},
                 {"custom_interval_days", memberOr(t, "custom_interval_days")}};
    // After an edit the run counts from "schedule_from", and the template's "anchor_date" no
    // longer moves its dates.
    if (memberOr(t, "schedule_from").is_string())
        run["anchor_date"] = t["schedule_from"];
    return run;
}

} // namespace

std::vector<QDate> taskDueDates(const RotaJson &t, const QDate &from, const QDate &to)
{
    std::vector<QDate> out;
    if (const RotaJson &past = memberOr(t, "past_schedules"); past.is_array())
        for (const RotaJson &run : past)
            if (run.is_object())
                for (const QDate &d : taskRunDates(run, from, to))
                    out.push_back(d);
    for (const QDate &d : taskRunDates(taskCurrentRun(t), from, to))
        out.push_back(d);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A date falling on `day` itself counts, and a `day` before the anchor gives the anchor.
std::optional<QDate> taskNextDue(const RotaJson &t, const QDate &day)
{
    const RotaJson run = taskCurrentRun(t);
    const QDate anchor = taskDate(run, "anchor_date");
    if (!anchor.isValid())
        return std::nullopt;
    for (qint64 k = taskFirstStep(run, anchor, day);; ++k) {
        const auto d = taskStep(run, anchor, k);
        if (!d)
            return std::nullopt;
        if (*d >= day)
            return d;
    }
}

bool taskSameSchedule(const RotaJson &a, const RotaJson &b)
{
    static const char *const keys[] = {"anchor_date", "frequency", "custom_interval_days"};
    return std::all_of(std::begin(keys), std::end(keys),
                       [&](const char *key) { return memberOr(a, key) == memberOr(b, key); });
}

// Weekly from 2024-01-01, edited on 01-10: the next due date is 01-15, so the old run keeps 01-01
// and 01-08 and the new one starts on 01-15. Gives only the two fields to change, or an empty
// object when nothing more is due.
RotaJson taskRescheduled(const RotaJson &before, const QDate &today)
{
    // The occurrence already due stays where it is: the new schedule starts from it, and the dates before
    // it keep the old schedule so the occurrences already listed do not move either.
    const auto next = taskNextDue(before, today);
    if (!next)
        return RotaJson::object();
    RotaJson past = memberOr(before, "past_schedules").is_array() ? before["past_schedules"] : RotaJson::array();
    RotaJson run = taskCurrentRun(before);
    run["until"] = next->toString(Qt::ISODate).toStdString();
    past.push_back(std::move(run));
    // New runs go in at the back, so this drops the oldest, and their dates leave taskDueDates().
    if (past.size() > taskMaxPastSchedules)
        past.erase(past.begin(), past.begin() + std::ptrdiff_t(past.size() - taskMaxPastSchedules));
    return RotaJson{{"schedule_from", next->toString(Qt::ISODate).toStdString()}, {"past_schedules", past}};
}

} // namespace backend::rota
