// The holiday pay of one leave request, worked out two ways from what is known of the worker: the
// average weekly pay of the last 52 paid weeks (a reference period of 7-day weeks counted back from the
// first day of leave, looking back at most 104 weeks) and the contracted weekly pay. Pure arithmetic over
// the approved pay records given; shared by the rota server, which stores the result, and its tests.
//
// A week is paid when the approved pay records falling in it carry pay above zero; zero-pay weeks are
// skipped (an earlier week counts instead), weeks no approved record covers are unknown, and weeks whose
// hours could not be priced (no rate) are no-rate; none of those count. A record spanning weeks is split
// between them by its days in whole pence, its total kept. The leave's length in weeks is its paid amount
// over one week in the organisation's unit (a week of contracted hours, or 5 days). Money is rounded to
// whole pence once, at the end, halves away from zero.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr int kHolidayPayReferenceWeeks = 52;
inline constexpr int kHolidayPayLookBackWeeks = 104;

/// One approved pay record of the worker, over the days periodStart..periodEnd (both included).
struct HolidayPayPayRecord
{
    QString id;
    QDate periodStart;
    QDate periodEnd;
    std::optional<qint64> grossPence; ///< none: the hours could not be priced (no rate)
    qint64 minutes = 0;
    double days = 0; ///< days worked
};

enum class HolidayPayWeekKind { paid, zeroPay, unknown, noRate };

/// One 7-day week of the reference period, newest first.
struct HolidayPayWeek
{
    QDate start;
    QDate end;
    HolidayPayWeekKind kind = HolidayPayWeekKind::unknown;
    qint64 pence = 0;
    qint64 minutes = 0;
    double days = 0;
};

struct HolidayPayInput
{
    QDate leaveStart;
    QDate leaveEnd;
    std::optional<double> paidAmount;      ///< in the organisation's unit
    QString unit = QStringLiteral("days"); ///< "days" or "hours"
    std::optional<double> contractedWeeklyHours;
    std::optional<qint64> hourlyRatePence;
    std::optional<QString> method; ///< "contracted" or "averaged_52_week"; none: from the employment type
    QString employmentType;
    QList<HolidayPayPayRecord> payRecords; ///< approved records only
};

struct HolidayPayFigures
{
    QDate windowStart; ///< first day of the oldest week looked at
    QDate windowEnd;   ///< the day before the leave
    int weeksTarget = kHolidayPayReferenceWeeks;
    int weeksUsed = 0;
    int weeksZeroPay = 0;
    int weeksUnknown = 0;
    int weeksNoRate = 0;
    bool windowExhausted = false; ///< all 104 weeks looked at without finding 52 paid ones
    QString status;               ///< "complete", "partial", "noData"
    QStringList sourcePayRecordIds;
    std::optional<qint64> totalReferencePayPence; ///< none without a paid week
    qint64 totalReferenceMinutes = 0;
    std::optional<qint64> averageWeeklyPayPence;
    std::optional<qint64> averageWeeklyMinutes;
    std::optional<double> averageWeeklyDays;
    std::optional<double> leaveAmount;
    std::optional<double> leaveWeeks;
    std::optional<qint64> averagedHolidayPayPence;
    std::optional<qint64> contractedWeeklyPayPence;
    std::optional<qint64> contractedHolidayPayPence;
    QString method;                        ///< "contracted" or "averaged_52_week"
    QString methodSource;                  ///< "requested" or "derived"
    std::optional<qint64> holidayPayPence; ///< the chosen method's figure; none when it cannot be worked out
    QList<HolidayPayWeek> weeks;           ///< the weeks looked at, newest first
};

HolidayPayFigures computeHolidayPay(const HolidayPayInput &input);

/// Whole pence, halves away from zero.
qint64 holidayPayRoundPence(double pence);
/// The method suggested for an employment type: the 52-week average for zero-hours, low-hours, agency,
/// bank and casual work, contracted pay otherwise.
QString holidayPayMethodFor(const QString &employmentType);
