/*
 * Splits a person's minutes into standard and overtime and turns the split into pence.
 * splitOvertime comes first, and its result goes to grossPayPence, whose gross basicPayPence can
 * then divide. Rates are held as whole numbers in 1/10000 pence, so rounding to pence happens
 * once, at the end.
 */
#include "server/rota/timesheets/timesheet_pricing.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace backend::rota {

namespace {

// Multipliers are kept to four decimals, so 1.5 and 1.3333 price exactly in whole numbers.
constexpr qint64 kMultiplierScale = 10'000;

qint64 pricingScaledMultiplier(double multiplier)
{
    return static_cast<qint64>(std::llround(multiplier * static_cast<double>(kMultiplierScale)));
}

// The overtime rate in 1/10000 pence per hour.
std::optional<qint64> pricingScaledOvertimeRate(const PayTerms &terms)
{
    if (!terms.hasOvertime())
        return std::nullopt;
    // An explicit overtime rate wins over the multiplier. Otherwise 1250 pence at 1.5 gives 1250 x
    // 15000 = 18,750,000, which is 1875 pence.
    if (terms.overtimeRatePence)
        return *terms.overtimeRatePence * kMultiplierScale;
    if (!terms.hourlyRatePence)
        return std::nullopt;
    return *terms.hourlyRatePence * pricingScaledMultiplier(*terms.overtimeMultiplier);
}

} // namespace

bool PayTerms::hasOvertime() const
{
    return overtimeThresholdHours.has_value() && (overtimeMultiplier.has_value() || overtimeRatePence.has_value());
}

QString ukWeekMonday(const QString &ukDate)
{
    const QDate day = QDate::fromString(ukDate, Qt::ISODate);
    if (!day.isValid())
        return ukDate;
    // Sunday is day 7, so 2024-03-10 moves back six days to 2024-03-04.
    return day.addDays(1 - day.dayOfWeek()).toString(Qt::ISODate);
}

OvertimeSplit splitOvertime(const QList<PricedShift> &shifts, const PayTerms &terms)
{
    OvertimeSplit split;
    if (!terms.hasOvertime()) {
        for (const PricedShift &s : shifts)
            if (s.own)
                split.standardMinutes += s.payableMinutes;
        return split;
    }
    const qint64 threshold = std::llround(*terms.overtimeThresholdHours * 60.0);
    QList<PricedShift> ordered = shifts;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PricedShift &a, const PricedShift &b) { return a.startsAt < b.startsAt; });
    QHash<QString, qint64> weekMinutes;
    QHash<QString, bool> weekOwn, weekOthersUnapproved;
    for (const PricedShift &s : ordered) {
        const QString week = ukWeekMonday(s.ukDate);
        qint64 &sofar = weekMinutes[week];
        const qint64 before = sofar;
        sofar += std::max<qint64>(0, s.payableMinutes);
        // Other timesheets' shifts use up the week's threshold but add no minutes to this split.
        if (!s.own) {
            if (s.othersUnapproved)
                weekOthersUnapproved[week] = true;
            continue;
        }
        weekOwn[week] = true;
        // With a threshold of 2400 minutes and 2280 already worked, a 480-minute shift reaches
        // 2760: 360 minutes are overtime and 120 standard. Once past the threshold, a whole shift
        // is overtime.
        const qint64 over = std::max<qint64>(0, sofar - std::max(before, threshold));
        split.overtimeMinutes += over;
        split.standardMinutes += s.payableMinutes - over;
    }
    // Settled after the walk, since an unapproved shift may come before or after the own ones in
    // its week.
    for (auto it = weekOwn.cbegin(); it != weekOwn.cend(); ++it)
        if (weekOthersUnapproved.value(it.key()))
            split.provisional = true;
    return split;
}

std::optional<qint64> overtimeHourlyRatePence(const PayTerms &terms)
{
    const auto scaled = pricingScaledOvertimeRate(terms);
    if (!scaled)
        return std::nullopt;
    return roundHalfAwayFromZero(*scaled, kMultiplierScale);
}

std::optional<qint64> grossPayPence(const OvertimeSplit &split, const PayTerms &terms)
{
    if (!terms.hourlyRatePence)
        return std::nullopt;
    // For 120 standard and 360 overtime minutes at 1250 and 1875 pence, the sum is 8,250,000,000;
    // divided by 600,000 it gives 13,750 pence.
    qint64 numerator = split.standardMinutes * *terms.hourlyRatePence * kMultiplierScale;
    if (split.overtimeMinutes > 0) {
        // Overtime terms exist whenever there are overtime minutes; the rate falls back to the plain one.
        const qint64 rate = pricingScaledOvertimeRate(terms).value_or(*terms.hourlyRatePence * kMultiplierScale);
        numerator += split.overtimeMinutes * rate;
    }
    return roundHalfAwayFromZero(numerator, 60 * kMultiplierScale);
}

qint64 roundHalfAwayFromZero(qint64 numerator, qint64 denominator)
{
    // Rounding the magnitude and restoring the sign makes -5 / 2 give -3, just as 5 / 2 gives 3.
    const qint64 magnitude = numerator < 0 ? -numerator : numerator;
    const qint64 rounded = (magnitude + denominator / 2) / denominator;
    return numerator < 0 ? -rounded : rounded;
}

std::optional<qint64> basicPayPence(std::optional<qint64> grossPence, std::optional<qint64> hourlyRatePence,
                                    qint64 standardMinutes, qint64 overtimeMinutes)
{
    if (!grossPence || !hourlyRatePence || overtimeMinutes <= 0)
        return grossPence;
    // In that example, 480 minutes at 1250 give 10,000 pence basic. The minimum matters when the
    // overtime rate is below the hourly one.
    return std::min(*grossPence, roundHalfAwayFromZero(*hourlyRatePence * (standardMinutes + overtimeMinutes), 60));
}

} // namespace backend::rota
