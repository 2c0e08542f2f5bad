/*
 * Formats timesheets, pay records and single shift entries as rows of text. Timesheets keep the
 * order given, pay records are grouped under their pay period, and shift entries are sorted by
 * start time. Shift entries print minutes through entryMinutes and allowances through an
 * EntryMoneyFormat the caller has made with forCurrency, while the other two builders use
 * TimesheetFormat. Grouping and sorting work on pointers into the caller's lists, which are not
 * kept after the call.
 */
#include "app/services/core/reports/time_pay_report_rows.h"

#include "app/models/attendance/timesheet_records.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_format.h"
#include "app/services/core/timesheets/timesheet_format.h"

#include <QLocale>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

EntryMoneyFormat EntryMoneyFormat::forCurrency(const QString &currency)
{
    // Case and outer spaces do not matter: " gbp " gives "£" and "eur" gives "EUR ". A blank
    // currency is treated as pounds.
    const QString code = currency.trimmed().toUpper();
    if (code.isEmpty() || code == "GBP"_L1)
        return {u"£"_s};
    return {code + u' '};
}

QString EntryMoneyFormat::format(qint64 pence) const
{
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    // Division truncates towards zero, so -5 pence gives whole 0 and rest -5. The sign therefore
    // has to come from pence itself, and the parts are printed as absolute values: "-£0.05".
    // 123456 pence gives "£1,234.56".
    const qint64 whole = pence / 100;
    const qint64 rest = pence % 100;
    const QString sign = pence < 0 ? u"-"_s : QString();
    return sign + prefix + uk.toString(qAbs(whole)) + u'.' + QString::number(qAbs(rest)).rightJustified(2, u'0');
}

QString entryMinutes(std::optional<qint64> minutes)
{
    if (!minutes)
        return u"-"_s;
    const qint64 value = *minutes;
    const qint64 hours = value / 60;
    const qint64 rest = value % 60;
    // Tested before the check for full hours, so that zero minutes print "0m" and not "0h".
    if (hours == 0)
        return QString::number(rest) + u'm';
    if (rest == 0)
        return QString::number(hours) + u'h';
    // For a negative value both parts are negative, and only the hours keep the sign: -90 gives -1
    // and -30, printed "-1h 30m".
    return QString::number(hours) + u"h "_s + QString::number(qAbs(rest)) + u'm';
}

QList<ReportRow> buildTimesheetReportRows(const QList<TimesheetPeriod> &periods)
{
    QList<ReportRow> rows;
    rows.reserve(periods.size());
    for (const TimesheetPeriod &p : periods) {
        // The cells must stay in the order of the headers, as nothing else ties a value to its
        // column. An attention count below 1 prints a dash.
        rows.append({p.staffName.value_or(u"Unknown staff member"_s),
                     reportfmt::formatDateRangeLabel(p.periodStart, p.periodEnd), timesheet_status::label(p.status),
                     TimesheetFormat::duration(p.scheduledMinutes), TimesheetFormat::duration(p.payableMinutes),
                     TimesheetFormat::signedDuration(p.varianceMinutes),
                     p.entriesNeedingAttention < 1 ? u"-"_s : QString::number(p.entriesNeedingAttention)});
    }
    return rows;
}

QList<PdfReportSection> buildPayRecordSections(const QList<PayRecord> &records)
{
    // QMap orders the keys as texts: start date, then end date, earliest first.
    QMap<QString, QList<const PayRecord *>> groups;
    // Year, month and day in this padded form sort as text in date order, so
    // "2026-03-05|2026-03-11" comes before "2026-03-12|2026-03-18".
    for (const PayRecord &r : records)
        groups[r.periodStart.toString(u"yyyy-MM-dd"_s) + u'|' + r.periodEnd.toString(u"yyyy-MM-dd"_s)].append(&r);
    QList<PdfReportSection> sections;
    sections.reserve(groups.size());
    for (const QList<const PayRecord *> &group : std::as_const(groups)) {
        // A group exists only because a record was appended to it, so front() is valid. Its dates
        // stand for the whole group, since the dates are the key.
        const PayRecord &first = *group.front();
        PdfReportSection section{DateText::format(first.periodStart, DateText::DayPadded) + u" - "_s
                                     + DateText::format(first.periodEnd, DateText::DayPadded),
                                 {}};
        section.rows.reserve(group.size());
        for (const PayRecord *r : group) {
            section.rows.append(
                {r->staffName.value_or(u"Unknown staff member"_s), TimesheetFormat::duration(r->standardMinutes),
                 TimesheetFormat::duration(r->overtimeMinutes),
                 r->grossPayPence ? TimesheetFormat::money(r->grossPayPence, r->currency) : u"No pay rate set"_s,
                 r->allowancePence < 1 ? u"—"_s : TimesheetFormat::money(r->allowancePence, r->currency)});
        }
        sections.append(std::move(section));
    }
    return sections;
}

QList<ReportRow> buildTimesheetEntryRows(const QList<TimesheetEntry> &entries, const QString &dateFormat,
                                         const EntryMoneyFormat &money)
{
    QList<const TimesheetEntry *> ordered;
    ordered.reserve(entries.size());
    for (const TimesheetEntry &e : entries)
        ordered.append(&e);
    // The stable sort keeps entries with the same start in the order given.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TimesheetEntry *a, const TimesheetEntry *b) {
        return a->shiftStartsAt < b->shiftStartsAt;
    });
    // A fixed locale, so day and month names do not follow the language of the machine.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    QList<ReportRow> rows;
    rows.reserve(ordered.size());
    for (const TimesheetEntry *e : ordered) {
        QString adjusted = u"-"_s;
        // The adjustment date is shown only next to adjusted minutes, never alone.
        if (e->adjustedMinutes) {
            adjusted = entryMinutes(e->adjustedMinutes);
            if (e->adjustedAt)
                adjusted += u" ("_s + english.toString(*e->adjustedAt, dateFormat) + u')';
        }
        QString variance = u"-"_s;
        if (e->varianceMinutes) {
            const qint64 v = *e->varianceMinutes;
            // 30 gives "+30m", -45 gives "45m short" and 0 gives "0m". The absolute value goes to
            // entryMinutes so that a shortfall does not carry a minus sign as well as the word.
            variance = (v >= 1 ? u"+"_s : QString()) + entryMinutes(qAbs(v)) + (v < 0 ? u" short"_s : QString());
        }
        // The adjustment reason wins when both are present, because the row has one cell for
        // either.
        const std::optional<QString> reason = e->adjustmentReason ? e->adjustmentReason : e->unavailableReason;
        rows.append({english.toString(e->shiftStartsAt, dateFormat), reportfmt::orDash(e->siteName),
                     reportfmt::humaniseEnum(e->shiftType), entryMinutes(e->scheduledMinutes),
                     entryMinutes(e->breakMinutes), entryMinutes(e->actualMinutes),
                     entryMinutes(e->computedPayableMinutes), adjusted, entryMinutes(e->payableMinutes), variance,
                     e->allowancePence == 0 ? u"-"_s : money.format(e->allowancePence), reportfmt::orDash(reason)});
    }
    return rows;
}
