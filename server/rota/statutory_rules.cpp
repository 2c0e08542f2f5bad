/*
 * Answers dated questions from two fixed tables: which statutory figure applied on a day, and
 * which days are bank holidays in a UK nation. Rule lookups choose the latest row that has started
 * by the day asked about, and the minimum wage lookup first turns an age into one of three row
 * keys. Working-day sums step through the calendar one day at a time and ask the holiday table
 * about the weekdays they meet. Nothing here changes after start-up, so calls may come in any
 * order, but the holiday search needs its table sorted by date.
 */
#include "server/rota/statutory_rules.h"

#include <algorithm>
#include <cmath>

namespace backend::rota {

namespace {

using K = StatutoryRuleKey;

// One text for each April's rates, shared by the rows of all three age bands, so a year's bands
// cite the same words.
constexpr const char *kNmw2024 = "National Minimum Wage (Amendment) Regulations 2024: the rates from 1 April 2024";
constexpr const char *kNmw2025 = "National Minimum Wage (Amendment) Regulations 2025: the rates from 1 April 2025";
constexpr const char *kNmw2026 = "National Minimum Wage (Amendment) Regulations 2026: the rates from 1 April 2026";

// The unit of a value depends on its key: pence an hour, per cent, weeks, days or hours. The
// column is a double because of 12.07; the other values are whole. Lookups compare dates and don't
// rely on row order, but statutoryRules() hands the table out as it stands, so keep each key's
// rows oldest first.
constexpr StatutoryRule kRules[] = {
    {K::MinimumWage21Plus, {2024, 4, 1}, 1144, kNmw2024},
    {K::MinimumWage21Plus, {2025, 4, 1}, 1221, kNmw2025},
    {K::MinimumWage21Plus, {2026, 4, 1}, 1271, kNmw2026},
    {K::MinimumWage18To20, {2024, 4, 1}, 860, kNmw2024},
    {K::MinimumWage18To20, {2025, 4, 1}, 1000, kNmw2025},
    {K::MinimumWage18To20, {2026, 4, 1}, 1085, kNmw2026},
    {K::MinimumWageUnder18, {2024, 4, 1}, 640, kNmw2024},
    {K::MinimumWageUnder18, {2025, 4, 1}, 755, kNmw2025},
    {K::MinimumWageUnder18, {2026, 4, 1}, 800, kNmw2026},
    {K::HolidayAccrualPercent,
     {2024, 4, 1},
     12.07,
     "Working Time Regulations 1998 reg 15B: irregular-hours and part-year workers accrue 12.07% of the hours "
     "worked in a pay period, for leave years from 1 April 2024"},
    {K::HolidayPayReferenceWeeks,
     {2024, 4, 1},
     104,
     "Employment Rights Act 1996 s.224: the average over the last 52 paid weeks, looking back at most 104 weeks"},
    {K::SponsorAbsenceWorkingDays,
     {2024, 4, 1},
     10,
     "Sponsor guidance (workers and temporary workers), Appendix D and reporting duties: report a worker absent "
     "without permission for more than 10 consecutive working days"},
    {K::SponsorReportingWorkingDays,
     {2024, 4, 1},
     10,
     "Sponsor guidance (workers and temporary workers), reporting duties: report within 10 working days"},
    {K::RiddorReportDays,
     {2024, 4, 1},
     10,
     "Reporting of Injuries, Diseases and Dangerous Occurrences Regulations 2013, Schedule 1 paragraph 1: a "
     "report within 10 days of the incident"},
    {K::RiddorOverSevenDayReportDays,
     {2024, 4, 1},
     15,
     "Reporting of Injuries, Diseases and Dangerous Occurrences Regulations 2013 reg 4(2) and Schedule 1: a report "
     "within 15 days of the accident"},
    {K::WorkingTimeLimitHours, {2024, 4, 1}, 48, "Working Time Regulations 1998 reg 4(1): 48 hours a week on average"},
    {K::IdentityCheckMaximumHours,
     {2024, 4, 1},
     24,
     "Draft code of practice on preventing illegal working: periodic re-verification at most every 24 hours"},
};

// gov.uk's list of UK bank holidays, 2024 to 2027, with the substitute days it names.
constexpr BankHoliday kHolidays[] = {
    {{2024, 1, 1}, "New Year's Day", true, true, true},
    {{2024, 1, 2}, "2nd January", false, true, false},
    {{2024, 3, 18}, "St Patrick's Day (substitute day)", false, false, true},
    {{2024, 3, 29}, "Good Friday", true, true, true},
    {{2024, 4, 1}, "Easter Monday", true, false, true},
    {{2024, 5, 6}, "Early May bank holiday", true, true, true},
    {{2024, 5, 27}, "Spring bank holiday", true, true, true},
    {{2024, 7, 12}, "Battle of the Boyne (Orangemen's Day)", false, false, true},
    {{2024, 8, 5}, "Summer bank holiday", false, true, false},
    {{2024, 8, 26}, "Summer bank holiday", true, false, true},
    {{2024, 12, 2}, "St Andrew's Day (substitute day)", false, true, false},
    {{2024, 12, 25}, "Christmas Day", true, true, true},
    {{2024, 12, 26}, "Boxing Day", true, true, true},
    {{2025, 1, 1}, "New Year's Day", true, true, true},
    {{2025, 1, 2}, "2nd January", false, true, false},
    {{2025, 3, 17}, "St Patrick's Day", false, false, true},
    {{2025, 4, 18}, "Good Friday", true, true, true},
    {{2025, 4, 21}, "Easter Monday", true, false, true},
    {{2025, 5, 5}, "Early May bank holiday", true, true, true},
    {{2025, 5, 26}, "Spring bank holiday", true, true, true},
    {{2025, 7, 14}, "Battle of the Boyne (Orangemen's Day) (substitute day)", false, false, true},
    {{2025, 8, 4}, "Summer bank holiday", false, true, false},
    {{2025, 8, 25}, "Summer bank holiday", true, false, true},
    {{2025, 12, 1}, "St Andrew's Day (substitute day)", false, true, false},
    {{2025, 12, 25}, "Christmas Day", true, true, true},
    {{2025, 12, 26}, "Boxing Day", true, true, true},
    {{2026, 1, 1}, "New Year's Day", true, true, true},
    {{2026, 1, 2}, "2nd January", false, true, false},
    {{2026, 3, 17}, "St Patrick's Day", false, false, true},
    {{2026, 4, 3}, "Good Friday", true, true, true},
    {{2026, 4, 6}, "Easter Monday", true, false, true},
    {{2026, 5, 4}, "Early May bank holiday", true, true, true},
    {{2026, 5, 25}, "Spring bank holiday", true, true, true},
    {{2026, 7, 13}, "Battle of the Boyne (Orangemen's Day) (substitute day)", false, false, true},
    {{2026, 8, 3}, "Summer bank holiday", false, true, false},
    {{2026, 8, 31}, "Summer bank holiday", true, false, true},
    {{2026, 11, 30}, "St Andrew's Day", false, true, false},
    {{2026, 12, 25}, "Christmas Day", true, true, true},
    {{2026, 12, 28}, "Boxing Day (substitute day)", true, true, true},
    {{2027, 1, 1}, "New Year's Day", true, true, true},
    {{2027, 1, 4}, "2nd January (substitute day)", false, true, false},
    {{2027, 3, 17}, "St Patrick's Day", false, false, true},
    {{2027, 3, 26}, "Good Friday", true, true, true},
    {{2027, 3, 29}, "Easter Monday", true, false, true},
    {{2027, 5, 3}, "Early May bank holiday", true, true, true},
    {{2027, 5, 31}, "Spring bank holiday", true, true, true},
    {{2027, 7, 12}, "Battle of the Boyne (Orangemen's Day)", false, false, true},
    {{2027, 8, 2}, "Summer bank holiday", false, true, false},
    {{2027, 8, 30}, "Summer bank holiday", true, false, true},
    {{2027, 11, 30}, "St Andrew's Day", false, true, false},
    {{2027, 12, 27}, "Christmas Day (substitute day)", true, true, true},
    {{2027, 12, 28}, "Boxing Day (substitute day)", true, true, true},
};

// The comparison includes the first day itself: a row from 1 April 2025 applies on 1 April and not
// on 31 March.
bool inForceBy(const RuleDay &a, const QDate &b)
{
    return QDate(a.year, a.month, a.day) <= b;
}

// Picks the one flag of a row that belongs to the nation. A row being in the table isn't enough:
// 26 August 2024 is listed, but its Scotland flag is false.
bool holidayIn(const BankHoliday &h, BankHolidayNation nation)
{
    switch (nation) {
    case BankHolidayNation::Scotland:
        return h.scotland;
    case BankHolidayNation::NorthernIreland:
        return h.northernIreland;
    // England and Wales leaves the switch and shares the final return, so a value outside the
    // three named ones gets that calendar too.
    case BankHolidayNation::EnglandAndWales:
        break;
    }
    return h.englandAndWales;
}

} // namespace

// The span points into the static table, so it and pointers to its rows stay valid for the life of
// the program.
std::span<const StatutoryRule> statutoryRules()
{
    return kRules;
}

// Returns null when the key has no row that has started by the day; callers must test for it
// before reading the value.
const StatutoryRule *statutoryRuleOn(StatutoryRuleKey key, const QDate &day)
{
    const StatutoryRule *found = nullptr;
    // Goes through the whole table and keeps the latest row that has started. For the 21-plus
    // wage, 31 March 2025 gives 1144 and 1 April 2025 gives 1221. The strict comparison means that
    // of two rows with the same key and date the first would win.
    for (const StatutoryRule &rule : kRules)
        if (rule.key == key && inForceBy(rule.from, day) && (!found || found->from.date() < rule.from.date()))
            found = &rule;
    return found;
}

// Unlike statutoryRuleOn, this still answers for days before a key's first row; the fallback comes
// back only for a key with no row at all.
qint64 statutoryWhole(StatutoryRuleKey key, const QDate &day, qint64 fallback)
{
    // Before the first row the earliest one stands: the limits below have not changed since.
    const StatutoryRule *rule = statutoryRuleOn(key, day);
    // Looks for the key's earliest row, this time ignoring the day. The working time limit asked
    // for in 2020 thus gives 48, from the row dated 1 April 2024.
    if (!rule)
        for (const StatutoryRule &r : kRules)
            if (r.key == key && (!rule || r.from.date() < rule->from.date()))
                rule = &r;
    // Rounds to the nearest whole number, so the accrual rate of 12.07 would come back as 12. Read
    // that one from the row itself.
    return rule ? static_cast<qint64>(std::llround(rule->value)) : fallback;
}

// Goes negative when the day lies before the birth date, as nothing here stops at zero.
int ageOn(const QDate &birth, const QDate &day)
{
    // Starts from the difference in years and takes one off if the birthday is still to come.
    // Someone born on 29 February 2004 is 25 - 4 - 1 = 20 on 28 February 2025 and 21 on 1 March.
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

// Goes through statutoryRuleOn and not statutoryWhole, so a day before 1 April 2024 gives no wage
// instead of borrowing the earliest rate. A worker of 19 gets 860 pence on 31 March 2025 and 1000
// the day after.
std::optional<MinimumWage> minimumWageOn(const QDate &day, std::optional<int> age)
{
    // An unknown age counts as 21, which selects the highest of the three rates and the band text
    // "21 and over".
    const int years = age.value_or(21);
    const StatutoryRuleKey key = years >= 21   ? K::MinimumWage21Plus
                                 : years >= 18 ? K::MinimumWage18To20
                                               : K::MinimumWageUnder18;
    const StatutoryRule *row = statutoryRuleOn(key, day);
    if (!row)
        return std::nullopt;
    MinimumWage wage;
    wage.pencePerHour = static_cast<qint64>(std::llround(row->value));
    // Points into the static table, so the caller can quote the row's source and start date
    // without owning anything.
    wage.row = row;
    // Repeats the age limits used to choose the key above; change both together, or the band text
    // will no longer match the rate.
    wage.band = years >= 21 ? "21 and over" : years >= 18 ? "18 to 20" : "under 18";
    return wage;
}

std::span<const BankHoliday> bankHolidays()
{
    return kHolidays;
}

const char *bankHolidaySource()
{
    return "UK bank holidays as gov.uk lists them for England and Wales, Scotland and Northern Ireland, 2024 to 2027";
}

// Relies on date order: the first and last rows give the years covered. Outside them isBankHoliday
// finds nothing, so a weekday there counts as a working day.
int bankHolidayFirstYear()
{
    return kHolidays[0].day.year;
}

int bankHolidayLastYear()
{
    return kHolidays[std::size(kHolidays) - 1].day.year;
}

// The match is exact, including case, so "RQIA" in capitals would fall through to England and
// Wales.
BankHolidayNation bankHolidayNation(const QString &careRegulatorKey)
{
    if (careRegulatorKey == QLatin1String("care_inspectorate"))
        return BankHolidayNation::Scotland;
    if (careRegulatorKey == QLatin1String("rqia"))
        return BankHolidayNation::NorthernIreland;
    return BankHolidayNation::EnglandAndWales;
}

QString bankHolidayNationName(BankHolidayNation nation)
{
    switch (nation) {
    case BankHolidayNation::Scotland:
        return QStringLiteral("Scotland");
    case BankHolidayNation::NorthernIreland:
        return QStringLiteral("Northern Ireland");
    case BankHolidayNation::EnglandAndWales:
        break;
    }
    return QStringLiteral("England and Wales");
}

bool isBankHoliday(const QDate &day, BankHolidayNation nation)
{
    // Binary search for the first row on or after the day. A new holiday must go in at its place
    // by date, or the search can miss it and other rows.
    const auto at = std::lower_bound(std::begin(kHolidays), std::end(kHolidays), day,
                                     [](const BankHoliday &h, const QDate &d) { return h.day.date() < d; });
    // Checks each row with this date, not just the first, so nations may have separate rows for
    // the same day. For 26 August 2024 the row is found, but the answer is true for England and
    // Wales and false for Scotland.
    for (auto it = at; it != std::end(kHolidays) && it->day.date() == day; ++it)
        if (holidayIn(*it, nation))
            return true;
    return false;
}

bool isWorkingDay(const QDate &day, BankHolidayNation nation)
{
    // Qt numbers the days from Monday as 1 to Sunday as 7, so up to 5 means Monday to Friday.
    return day.dayOfWeek() <= 5 && !isBankHoliday(day, nation);
}

// A negative count walks backwards under the same rules. With a count of 0 the day comes back
// unchanged, even if it is a weekend or a holiday.
QDate addWorkingDays(const QDate &day, int count, BankHolidayNation nation)
{
    QDate d = day;
    const int step = count < 0 ? -1 : 1;
    // Only a working day lowers the count, so the result is a working day whenever the count isn't
    // 0. One day on from Thursday 28 March 2024 is Tuesday 2 April in England and Wales, past Good
    // Friday, the weekend and Easter Monday; in Scotland it is Monday 1 April.
    for (int left = std::abs(count); left > 0;) {
        d = d.addDays(step);
        if (isWorkingDay(d, nation))
            --left;
    }
    return d;
}

int workingDaysBetween(const QDate &from, const QDate &to, BankHolidayNation nation)
{
    // Swaps the ends and negates, which recurses once at most. Either way the later day can count
    // and the earlier one doesn't: 2 April back to 28 March 2024 gives -1 for England and Wales.
    if (to < from)
        return -workingDaysBetween(to, from, nation);
    int count = 0;
    // Starting the day after makes equal dates give 0 and keeps the count in step with
    // addWorkingDays: 28 March to 2 April 2024 is 1 for England and Wales. The cost grows with the
    // number of days between the dates.
    for (QDate d = from.addDays(1); d <= to; d = d.addDays(1))
        count += isWorkingDay(d, nation) ? 1 : 0;
    return count;
}

} // namespace backend::rota
