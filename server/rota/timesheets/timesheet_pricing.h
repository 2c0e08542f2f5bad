// How an approved timesheet is priced: the hourly rate and overtime terms that apply (the person's, else
// the organisation's defaults), overtime per Monday-to-Sunday UK week, and gross pay in whole pence,
// rounded once with halves away from zero. Pure arithmetic over values; the pay routes gather the inputs.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace backend::rota {

/// The terms one person is paid on. Rates in pence per hour; the multiplier is kept to four decimals.
struct PayTerms
{
    std::optional<qint64> hourlyRatePence;
    QString rateSource = QStringLiteral("unset"); ///< "staff", "organisation" or "unset"
    std::optional<double> overtimeThresholdHours;
    std::optional<double> overtimeMultiplier;
    std::optional<qint64> overtimeRatePence;

    /// Overtime is worked out only with a threshold and either a multiplier or an overtime rate.
    bool hasOvertime() const;
};

/// One shift's payable minutes in the week walk: its start (UTC text, so text order is time order), its
/// UK day ("yyyy-MM-dd") and whether it belongs to the timesheet being priced.
struct PricedShift
{
    QString startsAt;
    QString ukDate;
    qint64 payableMinutes = 0;
    bool own = true;
    bool othersUnapproved = false; ///< another shift only: its timesheet is not approved yet
};

struct OvertimeSplit
{
    qint64 standardMinutes = 0;
    qint64 overtimeMinutes = 0;
    bool provisional = false; ///< a week it touches holds another timesheet of the person not approved yet
};

/// The Monday of the UK week that holds `ukDate` ("yyyy-MM-dd").
QString ukWeekMonday(const QString &ukDate);

/// Walks each Monday-to-Sunday week in start order: the minutes beyond the threshold that fall on the
/// timesheet's own shifts are its overtime. Without overtime terms everything is standard.
OvertimeSplit splitOvertime(const QList<PricedShift> &shifts, const PayTerms &terms);

/// The overtime rate in pence per hour: the explicit one, else the rate times the multiplier (rounded to
/// whole pence, for showing); none without a rate or overtime terms.
std::optional<qint64> overtimeHourlyRatePence(const PayTerms &terms);

/// (standard x rate + overtime x overtime rate) / 60, rounded once to whole pence with halves away from
/// zero; none without a rate.
std::optional<qint64> grossPayPence(const OvertimeSplit &split, const PayTerms &terms);

/// The basic pay within a priced gross: the gross less the premium part of overtime (overtime minutes paid
/// at the basic rate only), never more than the gross; none without a gross. Without a rate or overtime the
/// gross is all basic.
std::optional<qint64> basicPayPence(std::optional<qint64> grossPence, std::optional<qint64> hourlyRatePence,
                                    qint64 standardMinutes, qint64 overtimeMinutes);

/// numerator / denominator rounded to the nearest whole number, halves away from zero (denominator > 0).
qint64 roundHalfAwayFromZero(qint64 numerator, qint64 denominator);

} // namespace backend::rota
