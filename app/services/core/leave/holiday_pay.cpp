/*
 * Works out the pay for a leave request from past pay records and from contracted hours times the
 * hourly rate, then picks one figure by method. The main function walks back from the day before
 * the leave in 7-day weeks, gives each week its share of the records overlapping it, classes the
 * week, and stops at enough paid weeks or at the look-back limit. Totals over the paid weeks give
 * averages, which are multiplied by the leave's length in weeks. Both figures are attempted
 * whichever method applies, and one whose inputs are missing stays empty.
 */
#include "app/services/core/leave/holiday_pay.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// floor(a * b / c) for c > 0, exact in whole numbers.
qint64 holidayPayFloorShare(qint64 a, qint64 b, qint64 c)
{
    // The product itself has to fit in qint64, since it is formed before dividing.
    const qint64 product = a * b;
    qint64 q = product / c;
    // C++ division truncates towards zero, so an inexact negative quotient is lowered by one: -10
    // * 1 / 3 gives -3 and becomes -4.
    if ((product % c != 0) && ((product < 0) != (c < 0)))
        --q;
    return q;
}

struct HolidayPayShare
{
    qint64 pence = 0;
    qint64 minutes = 0;
    double days = 0;
};

// The part of a record that falls on the days from..to: its days' share, by cumulative whole amounts so the
// parts of all its weeks add up to the record's totals.
HolidayPayShare holidayPayShareOf(const HolidayPayPayRecord &r, const QDate &from, const QDate &to)
{
    const qint64 span = r.periodStart.daysTo(r.periodEnd) + 1;
    const QDate first = std::max(from, r.periodStart);
    const QDate last = std::min(to, r.periodEnd);
    // Also keeps a record with reversed dates from reaching the divisions by the span.
    if (span <= 0 || first > last)
        return {};
    // Counts the record's days before this slice and up to its last day; the slice is the
    // difference of the two floored running totals. 1000 pence over 14 days cut into 3, 7 and 4
    // days has running totals 214, 714 and 1000, so the parts are 214, 500 and 286 and no penny is
    // lost.
    const qint64 before = r.periodStart.daysTo(first);
    const qint64 upTo = r.periodStart.daysTo(last) + 1;
    HolidayPayShare s;
    const qint64 pence = r.grossPence.value_or(0);
    s.pence = holidayPayFloorShare(pence, upTo, span) - holidayPayFloorShare(pence, before, span);
    s.minutes = holidayPayFloorShare(r.minutes, upTo, span) - holidayPayFloorShare(r.minutes, before, span);
    s.days = r.days * double(upTo - before) / double(span);
    return s;
}

} // namespace

qint64 holidayPayRoundPence(double pence)
{
    return qint64(std::llround(pence)); // llround rounds halves away from zero
}

// Ignores case and surrounding blanks; an empty or unlisted type falls to contracted pay.
QString holidayPayMethodFor(const QString &employmentType)
{
    static const QSet<QString> irregular = {QStringLiteral("zero_hours"), QStringLiteral("low_hours"),
                                            QStringLiteral("agency"), QStringLiteral("bank"), QStringLiteral("casual")};
    return irregular.contains(employmentType.trimmed().toLower()) ? QStringLiteral("averaged_52_week")
                                                                  : QStringLiteral("contracted");
}

HolidayPayFigures computeHolidayPay(const HolidayPayInput &input)
{
    HolidayPayFigures out;
    out.windowEnd = input.leaveStart.addDays(-1);
    out.windowStart = input.leaveStart;
    qint64 total = 0;
    QSet<QString> used;
    for (int k = 0; k < kHolidayPayLookBackWeeks && out.weeksUsed < kHolidayPayReferenceWeeks; ++k) {
        HolidayPayWeek week;
        // Week 0 ends the day before the leave, and each later week ends the day before the
        // previous one starts. Leave from 15 June looks at 8 to 14 June, then 1 to 7 June.
        week.end = input.leaveStart.addDays(-7 * k - 1);
        week.start = week.end.addDays(-6);
        bool covered = false, unpriced = false;
        QStringList sources;
        for (const HolidayPayPayRecord &r : input.payRecords) {
            if (r.periodEnd < week.start || r.periodStart > week.end || r.periodStart > r.periodEnd)
                continue;
            covered = true;
            // A single unpriced record marks the whole week, even when other records in it carry
            // pay, because the week's total would be too low to average.
            if (!r.grossPence) {
                unpriced = true;
                continue;
            }
            const HolidayPayShare s = holidayPayShareOf(r, week.start, week.end);
            week.pence += s.pence;
            week.minutes += s.minutes;
            week.days += s.days;
            sources << r.id;
        }
        // The order decides the kind: a week holding only unpriced records also has zero pence, so
        // the unpriced test must come before the zero-pay one.
        if (!covered)
            week.kind = HolidayPayWeekKind::unknown;
        else if (unpriced)
            week.kind = HolidayPayWeekKind::noRate;
        else if (week.pence <= 0)
            week.kind = HolidayPayWeekKind::zeroPay;
        else
            week.kind = HolidayPayWeekKind::paid;
        switch (week.kind) {
        case HolidayPayWeekKind::paid:
            ++out.weeksUsed;
            total += week.pence;
            out.totalReferenceMinutes += week.minutes;
            // A record spanning several paid weeks is met once per week but listed once, at its
            // first appearance.
            for (const QString &id : std::as_const(sources))
                if (!used.contains(id)) {
                    used.insert(id);
                    out.sourcePayRecordIds << id;
                }
            break;
        case HolidayPayWeekKind::zeroPay:
            ++out.weeksZeroPay;
            break;
        case HolidayPayWeekKind::unknown:
            ++out.weeksUnknown;
            break;
        case HolidayPayWeekKind::noRate:
            ++out.weeksNoRate;
            break;
        }
        // Moves for uncounted weeks too, so it ends at the oldest week examined rather than the
        // oldest paid one.
        out.windowStart = week.start;
        out.weeks.append(week);
    }
    out.windowExhausted = out.weeksUsed < kHolidayPayReferenceWeeks;
    out.status = out.weeksUsed >= kHolidayPayReferenceWeeks ? QStringLiteral("complete")
                 : out.weeksUsed > 0                        ? QStringLiteral("partial")
                                                            : QStringLiteral("noData");

    // The length of the leave in weeks: its paid amount over one week in the organisation's unit.
    out.leaveAmount = input.paidAmount;
    // Stays empty when hours are used without positive contracted hours, which avoids dividing by
    // zero and leaves the leave's length unknown. A unit other than "hours" is treated as days.
    // With 37.5 contracted hours, 75 hours of leave make 2 weeks.
    std::optional<double> week;
    if (input.unit == QLatin1String("hours")) {
        if (input.contractedWeeklyHours && *input.contractedWeeklyHours > 0)
            week = *input.contractedWeeklyHours;
    } else {
        week = 5.0;
    }
    if (input.paidAmount && std::isfinite(*input.paidAmount) && *input.paidAmount >= 0 && week)
        out.leaveWeeks = *input.paidAmount / *week;

    if (out.weeksUsed > 0) {
        // The unrounded average feeds the holiday pay below. 100001 pence over 2 weeks averages
        // 50000.5, stored as 50001, yet 2 weeks of leave pay 100001 rather than 100002.
        const double average = double(total) / double(out.weeksUsed);
        out.totalReferencePayPence = total;
        out.averageWeeklyPayPence = holidayPayRoundPence(average);
        out.averageWeeklyMinutes = holidayPayRoundPence(double(out.totalReferenceMinutes) / double(out.weeksUsed));
        double days = 0;
        // Days were not summed in the walk, so the paid weeks are picked out again here; the other
        // kinds may hold days that must not count.
        for (const HolidayPayWeek &w : std::as_const(out.weeks))
            if (w.kind == HolidayPayWeekKind::paid)
                days += w.days;
        out.averageWeeklyDays = days / double(out.weeksUsed);
        if (out.leaveWeeks)
            out.averagedHolidayPayPence = holidayPayRoundPence(average * *out.leaveWeeks);
    }
    if (input.contractedWeeklyHours && input.hourlyRatePence && *input.contractedWeeklyHours >= 0) {
        const double weekly = *input.contractedWeeklyHours * double(*input.hourlyRatePence);
        out.contractedWeeklyPayPence = holidayPayRoundPence(weekly);
        if (out.leaveWeeks)
            out.contractedHolidayPayPence = holidayPayRoundPence(weekly * *out.leaveWeeks);
    }

    if (input.method) {
        out.method = *input.method;
        out.methodSource = QStringLiteral("requested");
    } else {
        out.method = holidayPayMethodFor(input.employmentType);
        out.methodSource = QStringLiteral("derived");
    }
    // A requested method is not checked against a list: text other than exactly "contracted"
    // selects the averaged figure.
    out.holidayPayPence =
        out.method == QLatin1String("contracted") ? out.contractedHolidayPayPence : out.averagedHolidayPayPence;
    return out;
}
