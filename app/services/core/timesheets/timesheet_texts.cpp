/*
 * Turns timesheet and pay records into the sentences, row lines, print subtitles and keys that get
 * shown, and checks the hours typed for a shift. Apart from regular expressions built once, the
 * functions keep no state: each works from its arguments, and the caller supplies the current
 * time. Dates pass through two small formatters, and rangeLabel joins two full dates for the print
 * subtitles and the discard text. Most summaries begin with a part that is always present and
 * append others only when a count or note calls for them. checkAdjustment is the one function that
 * can refuse its input, and it returns either an answer or an error text.
 */
#include "app/services/core/timesheets/timesheet_texts.h"

#include "app/models/attendance/timesheet_records.h"
#include "app/services/core/timesheets/timesheet_format.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace timesheet_texts {

namespace {

QString textsDay(const QDate &date)
{
    // The locale is fixed, so month names stay English whatever language the machine uses. The
    // year is left out here; textsFullDay is the form that carries it.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(date, u"d MMM"_s);
}

QString textsFullDay(const QDate &date)
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(date, u"d MMM yyyy"_s);
}

// A whole number of zero or more written in plain digits; an empty text counts as 0.
std::optional<qint64> textsWhole(const QString &text)
{
    // A single blank box means 0, so "7" hours with no minutes is accepted. The caller must refuse
    // two blank boxes itself before it gets here.
    if (text.isEmpty())
        return 0;
    // Signs, decimal points and inner blanks all fail the pattern. The six-digit limit also keeps
    // the later sum far inside qint64: 999999 * 60 + 999999 is 60,999,939.
    static const QRegularExpression digits(u"^[0-9]{1,6}$"_s);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

DateRange lastCompleteWeekFor(const QDateTime &now)
{
    // The conversion to local time comes before the date is taken, because an instant late in the
    // UTC evening can already belong to the next local day.
    const QDate today = now.toLocalTime().date();
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so this lands on the Monday of the previous
    // week. Wednesday 13 Mar 2024 steps back 3 + 6 = 9 days to 4 Mar. Sunday 17 Mar steps back 13
    // days to the same Monday, since its own week is not counted as complete.
    const QDate start = today.addDays(-today.dayOfWeek() - 6);
    return {start, start.addDays(6)};
}

QString generatedText(const TimesheetGenerateResult &result)
{
    // The created count is shown even when it is 0, so the sentence is never empty: with nothing
    // to report it reads "Timesheets: 0 created." The other counts appear only above zero.
    QStringList parts{QString::number(result.created) + u" created"_s};
    if (result.regenerated > 0)
        parts << QString::number(result.regenerated) + u" rebuilt"_s;
    if (result.skippedApproved > 0)
        parts << QString::number(result.skippedApproved) + u" already approved (left alone)"_s;
    if (result.skippedPaid > 0)
        parts << QString::number(result.skippedPaid) + u" already paid (delete the pay record to rebuild)"_s;
    if (result.skippedNotEnded > 0)
        parts << QString::number(result.skippedNotEnded) + (result.skippedNotEnded == 1 ? u" shift"_s : u" shifts"_s)
                     + u" not yet ended (left out until worked)"_s;
    return u"Timesheets: "_s + parts.join(u", "_s) + u'.';
}

QString payGeneratedText(const PayRecordGenerateResult &result)
{
    // Built like generatedText: the created count stays at 0 too, while the other two parts drop
    // out when they have nothing to tell.
    QStringList parts{QString::number(result.created) + u" created"_s};
    if (result.skippedExisting > 0)
        parts << QString::number(result.skippedExisting) + u" already done"_s;
    if (result.missingRate > 0)
        parts << QString::number(result.missingRate) + u" with no pay rate set"_s;
    return u"Pay records: "_s + parts.join(u", "_s) + u'.';
}

QStringList periodRowLines(const TimesheetPeriod &period)
{
    // The list has two entries in a fixed order, the dates first and the totals second. Only the
    // variance goes through signedDuration, as it can fall on either side of zero.
    return {textsDay(period.periodStart) + u" – "_s + textsDay(period.periodEnd),
            u"Scheduled "_s + TimesheetFormat::duration(period.scheduledMinutes) + u" · Payable "_s
                + TimesheetFormat::duration(period.payableMinutes) + u" · Variance "_s
                + TimesheetFormat::signedDuration(period.varianceMinutes)};
}

QString needsHoursLine(const TimesheetPeriod &period)
{
    if (period.entriesNeedingAttention <= 0)
        return {};
    return QString::number(period.entriesNeedingAttention) + u" shift(s) need hours"_s;
}

QString staffNameOr(const std::optional<QString> &name)
{
    // Blanks are trimmed only for the test. A name with any visible text is returned exactly as
    // stored, outer blanks included.
    if (!name || name->trimmed().isEmpty())
        return u"Unknown staff member"_s;
    return *name;
}

QString rangeLabel(const QDate &start, const QDate &end, const QString &separator)
{
    return textsFullDay(start) + separator + textsFullDay(end);
}

QString shiftTypeLabel(const QString &shiftType)
{
    if (shiftType == "sleep_in"_L1)
        return u"Sleep-in"_s;
    if (shiftType == "on_call"_L1)
        return u"On call"_s;
    if (shiftType == "live_in_day"_L1)
        return u"Live-in day"_s;
    // An unlisted type keeps its letter case and only loses its underscores: "waking_night"
    // becomes "waking night".
    QString out = shiftType;
    return out.replace(u'_', u' ');
}

QString manualEntryText(const TimesheetEntry &entry, const QString &worker)
{
    // The entry's own reason takes precedence over the general sentence. Only a blank is put
    // between it and the request for hours, so any full stop has to come with the reason.
    if (entry.unavailableReason && !entry.unavailableReason->isEmpty())
        return *entry.unavailableReason + u" Enter the hours worked."_s;
    // The word for a worker stands in the middle of a sentence here, hence the lower case.
    return u"No hours recorded — the "_s + worker.toLower() + u" did not check out. Enter the hours worked."_s;
}

std::variant<AdjustAnswer, QString> checkAdjustment(const QString &hours, const QString &minutes, const QString &reason)
{
    const QString h = hours.trimmed(), m = minutes.trimmed();
    // This test must come before the parsing. textsWhole reads an empty text as 0, so two blank
    // boxes would otherwise pass as a shift of zero hours.
    if (h.isEmpty() && m.isEmpty())
        return u"Enter the hours worked. If this shift genuinely was not worked, type 0 in one of the boxes."_s;
    const auto wholeHours = textsWhole(h), wholeMinutes = textsWhole(m);
    if (!wholeHours || !wholeMinutes)
        return u"Enter whole hours and minutes."_s;
    // Minutes are not held to 59: 1 hour and 90 minutes gives 150. Only the sum is limited, so 24
    // hours and 0 minutes (1440) passes while 24 hours and 1 minute (1441) is refused.
    const qint64 total = *wholeHours * 60 + *wholeMinutes;
    if (total > 1440)
        return u"That is more than 24 hours."_s;
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return u"A reason is required — it is what explains the difference later."_s;
    // A total of 0 is a valid answer, but it sets the flag that makes the dialog ask for
    // confirmation first.
    return AdjustAnswer{total, why, total == 0};
}

QString timesheetFileName(const std::optional<QString> &staffName, const QDate &periodStart)
{
    // A whole run of other characters becomes one hyphen, so "Night team A/B" gives
    // "Night-team-A-B". Only unaccented letters and digits are kept, which leaves no path
    // separators in the name.
    static const QRegularExpression others(u"[^A-Za-z0-9]+"_s);
    // replace() changes the string it is called on, so it works on a copy of the caller's name.
    const QString name = staffName ? QString(*staffName).replace(others, u"-"_s) : u"staff"_s;
    return u"timesheet-"_s + name + u'-' + periodStart.toString(Qt::ISODate) + u".pdf"_s;
}

QString timesheetPrintSubtitle(const TimesheetPeriod &period)
{
    // The range and the status are always printed; the decision date, the open entries and the
    // note follow only when they exist.
    QStringList parts{rangeLabel(period.periodStart, period.periodEnd, u" - "_s),
                      timesheet_status::label(period.status)};
    if (period.decidedAt)
        parts << u"decided "_s + textsFullDay(period.decidedAt->date());
    if (period.entriesNeedingAttention > 0)
        parts << QString::number(period.entriesNeedingAttention) + u" entr"_s
                     + (period.entriesNeedingAttention == 1 ? u"y"_s : u"ies"_s) + u" STILL NEEDING HOURS"_s;
    if (period.decisionNote && !period.decisionNote->trimmed().isEmpty())
        parts << u"Note: "_s + period.decisionNote->trimmed();
    return parts.join(u" · "_s);
}

namespace {
QString textsTruncationSuffix(bool truncated)
{
    // The 1000 is fixed wording and is not taken from the list, so it has to agree with the limit
    // at which the caller cuts the list.
    return truncated ? u" — FIRST 1000 ONLY; narrow the dates to see the rest"_s : QString();
}
} // namespace

QString timesheetsPrintSubtitle(const QDate &start, const QDate &end, const QList<TimesheetPeriod> &periods,
                                bool truncated)
{
    QString out = rangeLabel(start, end, u" - "_s) + u" · "_s + QString::number(periods.size()) + u" timesheet"_s
                  + (periods.size() == 1 ? QString() : u"s"_s);
    // This counts timesheets and not shifts: one with three entries needing attention adds 1.
    qsizetype needing = 0;
    for (const TimesheetPeriod &p : periods)
        needing += p.entriesNeedingAttention > 0 ? 1 : 0;
    if (needing > 0)
        out += u", "_s + QString::number(needing) + u" still needing hours"_s;
    return out + textsTruncationSuffix(truncated);
}

QString payRecordsPrintSubtitle(const QDate &start, const QDate &end, qsizetype records, bool truncated)
{
    return rangeLabel(start, end, u" - "_s) + u" · "_s + QString::number(records) + u" record"_s
           + (records == 1 ? QString() : u"s"_s) + textsTruncationSuffix(truncated);
}

QString periodKey(const QDate &start, const QDate &end)
{
    // ISO dates never contain '|', so the two halves cannot run together, and the key does not
    // depend on the machine's language.
    return start.toString(Qt::ISODate) + u'|' + end.toString(Qt::ISODate);
}

QStringList discardParagraphs(const PayRecord &record, ExportCheck check)
{
    // A missing name and a blank one both end up empty here, and the text then says "this staff
    // member".
    const QString name = record.staffName ? record.staffName->trimmed() : QString();
    QStringList out{
        u"The computed figure for "_s + (name.isEmpty() ? u"this staff member"_s : name) + u", "_s
            + rangeLabel(record.periodStart, record.periodEnd, u" – "_s)
            + u", is deleted permanently. Unlike a withdrawn holiday-pay figure, nothing is kept — there is no "
              u"record that it was ever calculated."_s,
        u"The approved timesheet it was computed from is not touched. Generating pay records again recomputes "
        u"this period from those same hours."_s};
    // A period known not to be exported adds nothing and leaves two paragraphs. The unverified
    // case gets its own warning so that a failed check is not read as "not exported".
    if (check == ExportCheck::exported)
        out << u"This period has already been exported to your accounting system. That journal is not recalled "
               u"— you will need to correct it there yourself."_s;
    else if (check == ExportCheck::unverified)
        out << u"We could not check whether this period has already been exported to your accounting system. If "
               u"it has, that journal is not recalled and you will need to correct it there yourself."_s;
    return out;
}

} // namespace timesheet_texts
