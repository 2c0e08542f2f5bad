/*
 * Turns sponsorship records, their events and the related reports into the text shown on screen
 * and printed. The functions for details, reports, events and self-checks each return an ordered
 * list of Line values, a text with an optional tone and key, and leave out a line when its
 * optional value is absent or say in words that it is missing. Printing takes another path, with
 * headers and rows of plain strings matched by position. Nothing is stored between calls, and
 * functions that depend on the current day or time take it as an argument. Dates and money go
 * through the shared day and money helpers so that both paths format them alike.
 */
#include "app/services/core/worker_checks/sponsorship_register.h"

#include "app/services/core/date_text.h"
#include "app/services/core/money.h"
#include "app/services/core/reports/report_format.h"

#include <QHash>
#include <QTime>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Absent, empty and whitespace-only text all count as blank, so callers may dereference the
// optional once this has returned false.
bool registerBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// An invalid date prints "-" just like an absent one. A plain QDate can be passed too, as it
// converts to a filled optional.
QString registerDayOrDash(const std::optional<QDate> &date)
{
    return date && date->isValid() ? SponsorshipRegister::day(*date) : u"-"_s;
}

QString registerOneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

namespace SponsorshipRegister {

QString day(const QDate &date)
{
    return DateText::format(date, DateText::DayPadded);
}

QString money(qint64 pence)
{
    return Money::format(pence, u"GBP"_s, {.thousands = true});
}

// Rounds to two decimals, then trims what carries no information: 37.5 goes from "37.50" to
// "37.5", and 40 from "40.00" through "40." to "40".
QString hours(double value)
{
    QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    // The fixed two decimals guarantee a point in the text of a finite number, and that point
    // stops the loop before it can eat the zeros of a whole number such as 100.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative value such as -0.001 rounds to negative zero, whose sign would otherwise be
    // printed.
    return text == u"-0"_s ? u"0"_s : text;
}

bool expiryWorthShowing(const std::optional<QDate> &date, const QDate &today)
{
    // The ninetieth day is included and there is no lower limit, so permission that has already
    // run out is shown too. expiryLine then chooses the wording for past or coming dates.
    return date && date->isValid() && *date <= today.addDays(90);
}

QString expiryLine(const QDate &expires, const QDate &today)
{
    // Permission ending today still reads "expires"; the wording changes to "expired" on the day
    // after.
    return (expires < today ? u"Permission on file expired "_s : u"Permission on file expires "_s) + day(expires);
}

QString workerName(const std::optional<QString> &staffName)
{
    return staffName ? *staffName : u"Unnamed worker"_s;
}

QString sinceLine(const SponsorshipModel &sponsorship, const QDate &today)
{
    // The end date is dereferenced without a test of its own, so this depends on hasEndedOn
    // returning true only when sponsorshipEndedOn is set.
    if (sponsorship.hasEndedOn(today))
        return u"Ended "_s + day(*sponsorship.sponsorshipEndedOn);
    return u"Sponsored since "_s + day(sponsorship.sponsorshipStartedOn);
}

std::optional<QString> cardExpiry(const SponsorshipModel &sponsorship, const QDate &today)
{
    if (!expiryWorthShowing(sponsorship.visaExpiresOn, today))
        return std::nullopt;
    return expiryLine(*sponsorship.visaExpiresOn, today);
}

QString sponsoredWorkersHeading(qsizetype count)
{
    return u"Sponsored workers ("_s + QString::number(count) + u')';
}

// The heading, the certificate number, the hours restriction and the retention line appear for
// every record. The other lines appear only when their value is present, so the number of lines
// varies and callers should not find a line by its index.
QList<Line> detailLines(const SponsorshipModel &s)
{
    QList<Line> lines{{u"Certificate of Sponsorship"_s, Tone::bold}, {u"CoS "_s + s.cosNumber}};
    if (s.cosJobTitle)
        lines << Line{*s.cosJobTitle};
    if (s.cosSocCode)
        lines << Line{u"SOC code "_s + *s.cosSocCode};
    if (s.cosSalaryPence)
        lines << Line{u"Stated salary "_s + money(*s.cosSalaryPence) + u" a year"_s};
    if (s.cosHoursPerWeek)
        lines << Line{u"Stated hours "_s + hours(*s.cosHoursPerWeek) + u" a week"_s};
    if (s.visaStartOn)
        lines << Line{u"Permission from "_s + day(*s.visaStartOn)};
    if (s.visaExpiresOn)
        lines << Line{u"Permission to "_s + day(*s.visaExpiresOn)};
    // An absent restriction is spelled out rather than skipped, because silence could be read as
    // the worker being free to work any hours. The QString wrapper gives both branches of the
    // conditional the same type.
    lines << Line{s.workHoursRestriction
                      ? QString(u"Hours restriction on file: "_s + hours(*s.workHoursRestriction) + u" a week"_s)
                      : u"No hours restriction is recorded. That is not the same as there being none."_s};
    lines << Line{s.retainUntil ? QString(u"Keep until "_s + day(*s.retainUntil) + u" (Appendix D)."_s)
                                : u"No disposal date yet — the Appendix D retention clock has not started."_s,
                  Tone::muted};
    if (!s.notes.trimmed().isEmpty())
        lines << Line{s.notes};
    return lines;
}

QString appendixDStatusLabel(const QString &status)
{
    static const QHash<QString, QString> labels{{u"satisfied"_s, u"Held"_s},
                                                {u"missing"_s, u"Not found"_s},
                                                {u"not_applicable"_s, u"Not applicable"_s},
                                                {u"unknown"_s, u"Cannot tell"_s}};
    // A status without a label is shown as its raw key, so a new one from the data stays visible
    // instead of becoming blank.
    return labels.value(status, status);
}

QList<Line> appendixDLines(const std::optional<AppendixDReport> &report)
{
    if (!report)
        return {};
    QList<Line> lines{
        {u"Appendix D — documents you must be able to produce"_s, Tone::bold},
        {u"Checked "_s + day(report->asOf) + u". "_s + QString::number(report->satisfied) + u" held, "_s
         + QString::number(report->missing) + u" not found, "_s + QString::number(report->unknown)
         + u" cannot tell."_s},
        {u"This covers the Appendix D sections this app holds evidence for. It is not the complete Appendix D, "
         u"and it does not say your organisation is compliant. The Home Office guidance is the definitive list."_s,
         Tone::muted}};
    // An absent item list is treated like an empty one, which leaves the heading, the counts and
    // the caveat. Each item adds two lines, or three when it has a detail.
    for (const AppendixDItemModel &item : report->items.value_or(QList<AppendixDItemModel>{})) {
        lines << Line{item.section + u" · "_s + item.label};
        // Only "missing" gets the error tone; "unknown" stays muted because not being able to tell
        // is not a finding. The key is built from the section, so two items sharing a section
        // would share a key.
        lines << Line{appendixDStatusLabel(item.status) + u" · looked in "_s + item.source,
                      item.status == u"missing"_s ? Tone::error : Tone::muted, u"appendixDItem_"_s + item.section};
        if (item.detail)
            lines << Line{*item.detail, Tone::muted};
    }
    return lines;
}

QList<Line> salaryLines(const std::optional<SalaryEvidenceReport> &report)
{
    if (!report)
        return {};
    QList<Line> lines{{u"Pay against the Certificate of Sponsorship"_s, Tone::bold}};
    // Without a stated salary there is nothing to compare with, so the function stops here. Going
    // on would print a count of periods below the salary that could be mistaken for a clean
    // result.
    if (!report->reconcilable) {
        lines << Line{u"No salary is recorded on the Certificate of Sponsorship, so actual pay cannot be reconciled "
                      u"against it. This is not the same as no divergence."_s,
                      Tone::muted, u"salaryNotReconcilable"_s};
        return lines;
    }
    const QString below = QString::number(report->periodsBelowCosSalary);
    // The number of periods checked comes from the list itself, so an absent list drops that part
    // of the sentence, while an empty list prints "0 pay period(s) checked".
    lines << Line{report->periods ? QString(QString::number(report->periods->size()) + u" pay period(s) checked · "_s
                                            + below + u" below the stated salary."_s)
                                  : QString(below + u" pay period(s) below the stated salary."_s)};
    lines << Line{u"A period below the stated salary is flagged for you to look at. It is not called a breach — a "
                  u"part-period start, unpaid leave or a salary change you have already reported all look the same "
                  u"from here."_s,
                  Tone::muted};
    for (const SalaryPeriodModel &period : report->periods.value_or(QList<SalaryPeriodModel>{})) {
        lines << Line{day(period.periodStart) + u" — "_s + day(period.periodEnd), Tone::plain,
                      u"salaryPeriod_"_s + period.payRecordId};
        if (period.annualisedPence)
            lines << Line{u"Annualised "_s + money(*period.annualisedPence)};
        // The two flags are independent and come from the report as they are, so a period can show
        // both lines, one or neither; nothing is recalculated from the annualised figure.
        if (period.belowCosSalary)
            lines << Line{u"Below the stated salary"_s, Tone::error};
        if (period.hoursBelowCosHours)
            lines << Line{u"Below the stated hours"_s, Tone::error};
    }
    return lines;
}

// Status "detected" is what makes an event open. In eventLines this decides whether the countdown
// and the reminder to report are shown.
bool isOpen(const SponsorEventModel &event)
{
    return event.status == u"detected"_s;
}

// Has three answers: true, false, or none when the evidence does not say. Callers must test for
// presence before reading the value.
std::optional<bool> restsOnRosterEvidence(const SponsorEventModel &event)
{
    // The last argument turns exceptions off, so malformed text yields a discarded value, which is
    // not an object and ends in none at the next test.
    const nlohmann::json evidence = nlohmann::json::parse(event.evidenceJson.toStdString(), nullptr, false);
    if (!evidence.is_object())
        return std::nullopt;
    const auto it = evidence.find("rests_on_roster_evidence");
    // The type is checked first because get<bool> throws on a value that is not a boolean, such as
    // the string "true".
    if (it == evidence.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

QString deadlineLine(const std::optional<qint64> &remaining)
{
    if (!remaining)
        return u"Working days remaining are not available for this deadline. The due date above is the fact to work "
               u"to."_s;
    // Zero counts as time left, so the due day reads "0 working day(s) left."; -3 reads "3 working
    // day(s) past the deadline."
    if (*remaining >= 0)
        return QString::number(*remaining) + u" working day(s) left."_s;
    return QString::number(-*remaining) + u" working day(s) past the deadline."_s;
}

QList<Line> eventLines(const SponsorEventModel &event)
{
    const bool open = isOpen(event);
    QList<Line> lines{{sponsorEventTypeLabel(event.eventType)}};
    if (!event.summary.isEmpty())
        lines << Line{event.summary};
    lines << Line{u"Report due by "_s + day(event.reportDueBy)};
    if (open) {
        // Unknown remaining days are not treated as past, so that line stays muted; the warning
        // tone needs a known negative number.
        const bool past = event.workingDaysRemaining && *event.workingDaysRemaining < 0;
        lines << Line{deadlineLine(event.workingDaysRemaining), past ? Tone::warning : Tone::muted};
    }
    // The condition tests whether there is an answer, not whether it is true. An answer of false
    // still enters and prints the text about weaker evidence.
    if (const auto roster = restsOnRosterEvidence(event))
        lines << Line{*roster
                          ? u"Rests on rostered shifts with no recorded attendance."_s
                          : u"Rests on the absence of a roster — no shifts were rostered and nothing was recorded. "
                            u"That is weaker evidence than missed shifts, and worth checking before you act on it."_s,
                      Tone::muted};
    if (event.status == u"reported"_s) {
        lines << Line{event.reportedOn ? QString(u"Recorded as reported on "_s + day(*event.reportedOn) + u'.')
                                       : u"Recorded as reported."_s};
        if (event.smsReference)
            lines << Line{u"SMS reference "_s + *event.smsReference};
    } else if (event.status == u"dismissed"_s) {
        lines << Line{u"Set aside: "_s + event.dismissedReason.value_or(QString())};
    }
    // Comes last and only for open events, so that nobody takes an entry here for the report
    // itself.
    if (open)
        lines << Line{u"Recording this here does not report anything. You report it through the Sponsorship "
                      u"Management System yourself."_s,
                      Tone::muted};
    return lines;
}

QString selfCheckSummary(const SponsorSelfCheckReport &report)
{
    return QString::number(report.sponsorshipsChecked) + u" sponsorship(s) checked on "_s + day(report.asOf) + u" · "_s
           + QString::number(report.workersWithGaps) + u" with gaps."_s;
}

QList<Line> selfCheckLines(const SponsorSelfCheckWorker &worker, const QDate &today)
{
    // Two lines are always present, the missing documents and the event counts. The expiry warning
    // is added only when expiryWorthShowing accepts the date, which also makes the dereference
    // below valid.
    QList<Line> lines{{worker.appendixDMissing.isEmpty()
                           ? u"No Appendix D row reported as missing."_s
                           : QString(u"Appendix D not found: "_s + worker.appendixDMissing.join(u", "_s))},
                      {QString::number(worker.openEvents) + u" open event(s), "_s
                       + QString::number(worker.overdueEvents) + u" past the deadline."_s}};
    if (expiryWorthShowing(worker.visaExpiresOn, today))
        lines << Line{expiryLine(*worker.visaExpiresOn, today), Tone::warning};
    return lines;
}

// The first source that has data supplies the text, in the order sponsorships, events, self-check
// report, with the built-in wording as the last resort. Only the first element of a list is read,
// so differing texts further down are not noticed.
QString disclaimer(const QList<SponsorshipModel> &sponsorships, const QList<SponsorEventModel> &events,
                   const std::optional<SponsorSelfCheckReport> &report)
{
    if (!sponsorships.isEmpty())
        return sponsorships.first().disclaimer;
    if (!events.isEmpty())
        return events.first().disclaimer;
    if (report)
        return report->disclaimer;
    return SponsorshipReading::defaultDisclaimer();
}

qsizetype expiringWithin90Days(const QList<SponsorshipModel> &sponsorships, const QDateTime &now)
{
    // The limit is 90 days of 86,400 seconds from this moment, not a calendar date.
    const QDateTime limit = now.addSecs(7'776'000);
    qsizetype count = 0;
    // A permission counts from midnight at the start of its expiry date, and a record with any end
    // date is left out. With now at 10:00 on 1 June the limit is 10:00 on 30 August, so an expiry
    // on 30 August counts and one on 31 August does not.
    for (const SponsorshipModel &s : sponsorships)
        if (s.visaExpiresOn && !s.sponsorshipEndedOn && QDateTime(*s.visaExpiresOn, QTime(0, 0)) < limit)
            ++count;
    return count;
}

QString printSubtitle(const QList<SponsorshipModel> &sponsorships, const QDateTime &now)
{
    const qsizetype n = sponsorships.size();
    QString subtitle = QString::number(n) + u" record"_s + (n == 1 ? QString() : u"s"_s);
    // The part about expiring permission is dropped at zero, so one record with nothing expiring
    // gives just "1 record".
    if (const qsizetype expiring = expiringWithin90Days(sponsorships, now); expiring > 0)
        subtitle += u" · "_s + QString::number(expiring) + u" with permission expiring within 90 days"_s;
    return subtitle;
}

// The order and number of these headers must match the cells built in buildSponsorshipRows, as
// nothing but position ties them together. Adding or moving a column means changing both.
QStringList printHeaders()
{
    return {u"Staff"_s,
            u"Route"_s,
            u"CoS number"_s,
            u"CoS assigned"_s,
            u"Job title / SOC"_s,
            u"CoS salary"_s,
            u"CoS hours/week"_s,
            u"Visa start"_s,
            u"Visa expires"_s,
            u"Hours restriction"_s,
            u"Sponsorship started"_s,
            u"Sponsorship ended"_s,
            u"Compliance officer"_s,
            u"Retain until"_s,
            u"Notes"_s};
}

QList<QStringList> buildSponsorshipRows(const QList<SponsorshipModel> &sponsorships)
{
    QList<QStringList> rows;
    rows.reserve(sponsorships.size());
    for (const SponsorshipModel &s : sponsorships) {
        QStringList job;
        // Blank parts are skipped before joining, so no stray separator appears: "Care worker"
        // with code "6135" gives "Care worker / 6135", and the code alone gives "6135".
        for (const std::optional<QString> &part : {s.cosJobTitle, s.cosSocCode})
            if (!registerBlank(part))
                job << part->trimmed();
        QString officer = u"-"_s;
        // The approval date is shown only beside a name. A named officer without a date prints the
        // name followed by "(-)", while a blank name gives a single "-".
        if (!registerBlank(s.complianceOfficerName))
            officer =
                s.complianceOfficerName->trimmed() + u" ("_s + registerDayOrDash(s.complianceOfficerApprovedOn) + u')';
        // One cell per entry of printHeaders, in the same order, with absent values printed as
        // "-". Hours keep one decimal here, so 40 prints as "40.0h" where detailLines would show
        // "40".
        rows << QStringList{reportfmt::orDash(s.staffName),
                            reportfmt::humaniseEnum(s.route),
                            reportfmt::orDash(s.cosNumber),
                            registerDayOrDash(s.cosAssignedOn),
                            job.isEmpty() ? u"-"_s : job.join(u" / "_s),
                            s.cosSalaryPence ? money(*s.cosSalaryPence) : u"-"_s,
                            s.cosHoursPerWeek ? QString(registerOneDecimal(*s.cosHoursPerWeek) + u'h') : u"-"_s,
                            registerDayOrDash(s.visaStartOn),
                            registerDayOrDash(s.visaExpiresOn),
                            s.workHoursRestriction ? QString(registerOneDecimal(*s.workHoursRestriction) + u"h/week"_s)
                                                   : u"-"_s,
                            registerDayOrDash(s.sponsorshipStartedOn),
                            registerDayOrDash(s.sponsorshipEndedOn),
                            officer,
                            registerDayOrDash(s.retainUntil),
                            reportfmt::orDash(s.notes)};
    }
    return rows;
}

} // namespace SponsorshipRegister
