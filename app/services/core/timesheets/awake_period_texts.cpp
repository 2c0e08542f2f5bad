/*
 * Turns the times the office types into UTC instants, and turns stored awake periods and their
 * summary into text. For typed times, readTimes has parseTimeOnto place each text on a UK calendar
 * day and then puts the pair in order. The line, banner and subtitle functions take the summary's
 * totals and flags as given and do not add up periods themselves. Whether the summary is complete
 * decides throughout if a total may be shown, because an open period leaves only a minimum.
 */
#include "app/services/core/timesheets/awake_period_texts.h"

#include "app/models/attendance/awake_period_records.h"
#include "app/services/core/uk_wall_clock.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace awake_texts {

namespace {

QLocale awakeUk()
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

QDateTime awakeAt(const QDate &day, const QTime &time)
{
    return ukWallClockToUtc(UkWallClock::at(day, time));
}

} // namespace

QString formatMinutes(qint64 minutes)
{
    // 95 minutes split into 1 and 35 and read "1h 35min"; 120 leave no rest and read "2h"; 0 falls
    // into the first case as "0 min".
    const qint64 h = minutes / 60, m = minutes % 60;
    if (h == 0)
        return QString::number(m) + u" min"_s;
    if (m == 0)
        return QString::number(h) + u"h"_s;
    return QString::number(h) + u"h "_s + QString::number(m) + u"min"_s;
}

// The counterpart of parseTimeOnto: both split the day at noon, so the boundary has to stay the
// same in the two. A sleep-in start at 01:30 on 6 March belongs to the night of 5 March, one at
// 22:30 on 5 March keeps its date, and call-outs always keep theirs.
QDate nightOf(const QDateTime &start, bool callOuts)
{
    const UkWallClock wall = ukWallClockOf(start);
    // An unreadable start gives an invalid date, which parseTimeOnto in turn refuses.
    if (!wall.isValid())
        return {};
    return !callOuts && wall.hour < 12 ? wall.date().addDays(-1) : wall.date();
}

std::optional<QDateTime> parseTimeOnto(const QString &text, const QDate &night, bool callOuts)
{
    static const QRegularExpression pattern(u"^\\s*(\\d{1,2}):(\\d{2})\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || !night.isValid())
        return std::nullopt;
    const int hour = match.captured(1).toInt(), minute = match.captured(2).toInt();
    if (hour > 23 || minute > 59)
        return std::nullopt;
    // For the sleep-in night of 5 March, "01:05" lands on 6 March and "22:30" on 5 March. For
    // call-outs both stay on 5 March.
    const QDate day = !callOuts && hour < 12 ? night.addDays(1) : night;
    const QDateTime at = awakeAt(day, QTime(hour, minute));
    // Hour and minute are in range by now, so this catches a UK reading that could not be turned
    // into an instant.
    if (!at.isValid())
        return std::nullopt;
    return at;
}

AwakeTimesResult readTimes(const QString &startText, const QString &endText, const QDate &night, bool callOuts)
{
    // The start is read first, so when both texts are bad only the start's message is returned.
    const auto start = parseTimeOnto(startText, night, callOuts);
    if (!start)
        return {std::nullopt, u"Enter the start as a 24-hour time, e.g. 01:05."_s};
    auto end = parseTimeOnto(endText, night, callOuts);
    if (!end)
        return {std::nullopt, u"Enter the end as a 24-hour time, e.g. 01:40. An admin cannot leave a period open — "
                              u"only the person awake can say they still are."_s};
    // Mostly a matter for call-outs, where both times are first put on the same date: 23:30 to
    // 00:20 has its end moved to the next day and lasts 50 minutes. A sleep-in period across
    // midnight is already in order, thanks to the noon rule.
    if (*end < *start) {
        // The next morning at the same reading of the UK clock (not 24 hours on, which a clock change moves).
        const UkWallClock wall = ukWallClockOf(*end);
        end = awakeAt(wall.date().addDays(1), wall.time());
    }
    // Equal times end here, because the move above applies only to an end strictly before the
    // start; they are not read as a full day.
    if (!(*end > *start))
        return {std::nullopt, u"The end must be after the start."_s};
    return {AwakeTimes{*start, *end}, QString()};
}

QString countableLine(const AwakeSummary &s)
{
    return u"Countable awake time: "_s + (s.isComplete ? formatMinutes(s.awakeMinutes) : u"Not recorded"_s);
}

QString openLine(const AwakeSummary &s)
{
    // isComplete decides whether there is a line at all; the number of open periods only chooses
    // its wording.
    if (s.isComplete)
        return {};
    if (s.openPeriods == 1)
        return u"One period is still open, so the night has no total yet — only a minimum. Close it below, or "
               u"delete it if it was recorded in error."_s;
    return QString::number(s.openPeriods)
           + u" periods are still open, so the night has no total yet — only a minimum. Close them below, or "
             u"delete any recorded in error."_s;
}

QString excludedLine(const AwakeSummary &s)
{
    if (s.excludedNonWorking <= 0)
        return {};
    if (s.excludedNonWorking == 1)
        return u"1 period was awake but not working, so it is not counted."_s;
    return QString::number(s.excludedNonWorking) + u" periods were awake but not working, so they are not counted."_s;
}

QString payBanner(const AwakeSummary &s, bool *drift)
{
    // Cleared before the early return, so the caller's flag is set to false even when the banner
    // is empty.
    if (drift)
        *drift = false;
    if (!s.pay || !s.pay->isSettled)
        return {};
    const AwakePayState &pay = *s.pay;
    // Paid 60 minutes against a complete record of 95, the text says paid at "1h" while the record
    // now says "1h 35min". With a period still open there is no total to quote, so the record's
    // side becomes "something else".
    if (pay.differsFromRecord) {
        if (drift)
            *drift = true;
        return u"This night has already been paid at "_s
               + (pay.paidMinutes ? formatMinutes(*pay.paidMinutes) : u"a different figure"_s)
               + u", and the record above now says "_s
               + (s.isComplete ? formatMinutes(s.awakeMinutes) : u"something else"_s)
               + u". The payslip will not change on its own. To pay the difference, delete the pay record for this "
                 u"period and generate the timesheet again."_s;
    }
    // The paid figure and the record agree here, so `drift` stays false and the text only warns
    // about later changes.
    return u"This night has already been paid"_s
           + (pay.paidMinutes ? u" at "_s + formatMinutes(*pay.paidMinutes) : QString())
           + u". Changing a period here will not change the payslip — the pay record has to be deleted and the "
             u"timesheet generated again."_s;
}

QString periodTitle(const AwakePeriod &p)
{
    const QLocale uk = awakeUk();
    const QString start = uk.toString(p.startedAt.toLocalTime(), u"d MMM, HH:mm"_s);
    if (!p.endedAt)
        return start + u" — still open"_s;
    // The end is written without a date, so a period that crosses midnight shows only the day it
    // began.
    return start + u" to "_s + uk.toString(p.endedAt->toLocalTime(), u"HH:mm"_s);
}

QString periodLine(const AwakePeriod &p)
{
    QStringList parts{p.isAdminEntered() ? u"Recorded by the office"_s : u"Recorded by the carer"_s};
    if (!p.isWorking)
        parts << u"Awake but not working — not counted"_s;
    if (!p.reason.isEmpty())
        parts << p.reason;
    return parts.join(u" · "_s);
}

QString printSubtitle(const QString &title, const AwakeSummary &s)
{
    QStringList parts{title};
    // An incomplete night prints the number of open periods in place of a total, so that the
    // minimum cannot be taken for the final figure on paper.
    if (s.isComplete)
        parts << u"Countable: "_s + formatMinutes(s.awakeMinutes);
    else
        parts << u"Countable: NOT RECORDED — "_s + QString::number(s.openPeriods) + u" period"_s
                     + (s.openPeriods == 1 ? QString() : u"s"_s) + u" still open"_s;
    if (s.excludedNonWorking > 0)
        parts << QString::number(s.excludedNonWorking) + u" awake but not working, not counted"_s;
    // Both `pay` and its paid minutes may be missing: without `pay` nothing is added, and without
    // the minutes the wording does without a figure.
    if (s.pay && s.pay->isSettled) {
        if (s.pay->differsFromRecord)
            parts << u"ALREADY PAID at "_s
                         + (s.pay->paidMinutes ? formatMinutes(*s.pay->paidMinutes) : u"a different figure"_s)
                         + u" — the payslip and this record DISAGREE"_s;
        else
            parts << u"Already paid"_s
                         + (s.pay->paidMinutes ? u" at "_s + formatMinutes(*s.pay->paidMinutes) : QString());
    }
    return parts.join(u" · "_s);
}

QList<QStringList> buildAwakePeriodRows(const QList<AwakePeriod> &periods, const QString &format)
{
    // A copy is sorted, which leaves the caller's list as it was. The stable sort keeps periods
    // with the same start in the order they came in.
    QList<AwakePeriod> sorted = periods;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AwakePeriod &a, const AwakePeriod &b) { return a.startedAt < b.startedAt; });
    const QLocale uk = awakeUk();
    QList<QStringList> rows;
    // The minutes drop any part of a minute, so 35 min 50 s prints 35. An open period has no
    // length and prints "-", and a reason made only of blanks counts as none.
    for (const AwakePeriod &p : sorted)
        rows.append({uk.toString(p.startedAt.toLocalTime(), format),
                     p.endedAt ? uk.toString(p.endedAt->toLocalTime(), format) : u"STILL OPEN"_s,
                     p.endedAt ? QString::number(p.startedAt.secsTo(*p.endedAt) / 60) : u"-"_s,
                     p.isWorking ? u"Yes"_s : u"No — not counted"_s, p.reason.trimmed().isEmpty() ? u"-"_s : p.reason,
                     p.isAdminEntered() ? u"Office"_s : u"Carer"_s});
    return rows;
}

} // namespace awake_texts
