// The dated statutory rules the rota server computes with, each row with the day it takes effect and its
// source in plain words: the national minimum wage by age band, the working-day and day-count limits of
// statutory reporting, the holiday accrual rate, and the UK bank holidays by nation (a working day is a
// weekday that is not one). A new rate from next April is one more row here; nothing else changes.
#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <span>

namespace backend::rota {

/// A calendar day as a table can hold it.
struct RuleDay
{
    int year = 0;
    int month = 0;
    int day = 0;

    QDate date() const { return QDate(year, month, day); }
};

/// The rules a row can carry. Minimum wage rates are whole pence an hour.
enum class StatutoryRuleKey {
    MinimumWage21Plus,
    MinimumWage18To20,
    MinimumWageUnder18,
    HolidayAccrualPercent,        ///< share of hours worked that irregular-hours leave accrues
    HolidayPayReferenceWeeks,     ///< the weeks of pay records a holiday pay average may look back over
    SponsorAbsenceWorkingDays,    ///< consecutive working days of unauthorised absence a sponsor reports
    SponsorReportingWorkingDays,  ///< working days a sponsor has to report a change
    RiddorReportDays,             ///< days to send the report of a death, specified injury or dangerous occurrence
    RiddorOverSevenDayReportDays, ///< days to send the report of an over-seven-day injury
    WorkingTimeLimitHours,        ///< the average weekly limit
    IdentityCheckMaximumHours,    ///< the longest interval between periodic identity re-checks
};

struct StatutoryRule
{
    StatutoryRuleKey key;
    RuleDay from;
    double value;
    const char *source;
};

/// Every dated rule, oldest row of each key first.
std::span<const StatutoryRule> statutoryRules();
/// The row of `key` in force on `day`: the latest one from that day or before; none before the first.
const StatutoryRule *statutoryRuleOn(StatutoryRuleKey key, const QDate &day);
/// The row's value as a whole number (the tables hold whole numbers except the accrual percentage).
qint64 statutoryWhole(StatutoryRuleKey key, const QDate &day, qint64 fallback);

/// The minimum wage in force on a day for a worker of an age (none before the first row). No apprentice
/// rate: the records say nothing of apprenticeships.
struct MinimumWage
{
    qint64 pencePerHour = 0;
    const StatutoryRule *row = nullptr;
    const char *band = ""; ///< "21 and over", "18 to 20" or "under 18"
};
std::optional<MinimumWage> minimumWageOn(const QDate &day, std::optional<int> age);
/// Whole years of age on `day` (a 29 February birthday counts from 1 March in other years).
int ageOn(const QDate &birth, const QDate &day);

/// The three bank holiday calendars of the UK.
enum class BankHolidayNation { EnglandAndWales, Scotland, NorthernIreland };

struct BankHoliday
{
    RuleDay day;
    const char *name;
    bool englandAndWales;
    bool scotland;
    bool northernIreland;
};

/// Every listed bank holiday, in date order.
std::span<const BankHoliday> bankHolidays();
/// Where the bank holidays come from, in plain words.
const char *bankHolidaySource();
/// The first and last year the list covers.
int bankHolidayFirstYear();
int bankHolidayLastYear();
/// The calendar of the care regulator's nation ("care_inspectorate" Scotland, "rqia" Northern Ireland),
/// England and Wales for any other key or none.
BankHolidayNation bankHolidayNation(const QString &careRegulatorKey);
QString bankHolidayNationName(BankHolidayNation nation);
bool isBankHoliday(const QDate &day, BankHolidayNation nation);
/// A weekday that is not a bank holiday of the nation.
bool isWorkingDay(const QDate &day, BankHolidayNation nation);
/// The `count`-th working day after `day` (`day` itself not counted; 0 gives `day`).
QDate addWorkingDays(const QDate &day, int count, BankHolidayNation nation);
/// Working days after `from` up to and including `to` (negative when `to` is before `from`).
int workingDaysBetween(const QDate &from, const QDate &to, BankHolidayNation nation);

} // namespace backend::rota
