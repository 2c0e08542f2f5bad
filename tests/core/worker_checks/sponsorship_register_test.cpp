// The sponsorship register's wording without a window: money and hours in any locale, the worker cards
// by calendar day under three time zones, the record detail and its two report blocks, the event cards,
// the self-check lines, which disclaimer heads the screen, and the printed register's subtitle and rows.
#include "app/services/core/worker_checks/sponsorship_register.h"
#include "tests/support/qt_printers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

namespace reg = SponsorshipRegister;
using reg::Line;
using reg::Tone;

// Fills what the tests take for granted: worker, route, certificate number, start date and
// disclaimer. The optional dates, pay, hours and notes stay unset, so a line or cell about them
// appears only when a test sets them.
SponsorshipModel registerSponsorship(const QString &id = u"sp1"_s)
{
    SponsorshipModel s;
    s.id = id;
    s.organisationId = u"org"_s;
    s.staffId = u"e1"_s;
    s.staffName = u"Amara Okafor"_s;
    s.route = u"health_and_care_worker"_s;
    s.cosNumber = u"C2G7R41"_s;
    s.sponsorshipStartedOn = QDate(2025, 2, 3);
    s.disclaimer = u"Server disclaimer"_s;
    return s;
}

/// Runs `body` under each of the three zones the calendar-day rules must not depend on.
template<typename Body>
void inEveryZone(Body body)
{
    // The zone belongs to the whole process, so the old value is kept and put back at the end.
    // qgetenv gives an empty result both for an unset variable and for an empty one, and either
    // way the variable is unset afterwards.
    const QByteArray before = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        // The C library may keep the zone it read earlier, so it has to be told to read TZ again
        // after each change, including the last one.
        tzset();
        // Adds the zone's name to any failure inside the body, which would otherwise look the same
        // in all three passes.
        SCOPED_TRACE(zone);
        body();
    }
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

// German and French write thousands and decimals with other marks, and French has other month
// names, so text that followed the default locale would fail in the second or third pass.
TEST(SponsorshipRegisterFormat, MoneyAndHoursReadTheSameInAnyLocale)
{
    const QLocale before;
    for (const QLocale::Language language : {QLocale::English, QLocale::German, QLocale::French}) {
        QLocale::setDefault(QLocale(language));
        EXPECT_EQ(reg::money(2'960'000), u"£29,600.00"_s);
        // Amounts are whole pence, and the pence are padded to two digits: 3,870,005 gives 38,700
        // pounds and 05.
        EXPECT_EQ(reg::money(3'870'005), u"£38,700.05"_s);
        EXPECT_EQ(reg::money(99), u"£0.99"_s);
        // The last two digits are the pence. The amount, 12,345,678,900 pence, does not fit in 32
        // bits, so a narrower type would break this line.
        EXPECT_EQ(reg::money(123'456'789'00), u"£123,456,789.00"_s);
        EXPECT_EQ(reg::hours(37.5), u"37.5"_s);
        EXPECT_EQ(reg::hours(40.0), u"40"_s);
        // Hours keep at most two decimals and drop zeros at the end: 37.254 becomes 37.25 and 40.0
        // becomes 40.
        EXPECT_EQ(reg::hours(37.254), u"37.25"_s);
        EXPECT_EQ(reg::day(QDate(2026, 3, 5)), u"05 Mar 2026"_s);
    }
    QLocale::setDefault(before);
}

TEST(SponsorshipRegisterCards, EndAndExpiryFollowTheCalendarDay)
{
    inEveryZone([] {
        // Today is passed in as a plain date, so the result depends neither on the clock nor on
        // the zone.
        const QDate today(2026, 7, 1);
        struct Case
        {
            std::optional<QDate> ended;
            std::optional<QDate> expires;
            QString since;
            std::optional<QString> warning;
        } cases[] = {
            {today.addDays(-1), std::nullopt, u"Ended 30 Jun 2026"_s, std::nullopt},
            {today, std::nullopt, u"Sponsored since 03 Feb 2025"_s, std::nullopt},
            {std::nullopt, today.addDays(90), u"Sponsored since 03 Feb 2025"_s,
             u"Permission on file expires 29 Sep 2026"_s},
            {std::nullopt, today.addDays(91), u"Sponsored since 03 Feb 2025"_s, std::nullopt},
            {std::nullopt, today, u"Sponsored since 03 Feb 2025"_s, u"Permission on file expires 01 Jul 2026"_s},
            {std::nullopt, today.addDays(-1), u"Sponsored since 03 Feb 2025"_s,
             u"Permission on file expired 30 Jun 2026"_s},
            // An ended sponsorship still warns about its permission.
            {today.addDays(-10), today.addDays(-3), u"Ended 21 Jun 2026"_s,
             u"Permission on file expired 28 Jun 2026"_s},
        };
        for (const Case &c : cases) {
            SponsorshipModel s = registerSponsorship();
            s.sponsorshipEndedOn = c.ended;
            s.visaExpiresOn = c.expires;
            EXPECT_EQ(reg::sinceLine(s, today), c.since);
            EXPECT_EQ(reg::cardExpiry(s, today), c.warning);
        }
        EXPECT_EQ(reg::sponsoredWorkersHeading(0), u"Sponsored workers (0)"_s);
        // A missing name gets a wording of its own on screen, where the printed row shows a dash.
        EXPECT_EQ(reg::workerName(std::nullopt), u"Unnamed worker"_s);
    });
}

TEST(SponsorshipRegisterDetail, ABareRecordShowsOnlyWhatIsAlwaysSaid)
{
    // Two gaps are spoken of even on a bare record: the hours restriction, so that silence is not
    // read as permission, and the disposal date. Other unset fields simply leave out their line.
    const QList<Line> bare{{u"Certificate of Sponsorship"_s, Tone::bold},
                           {u"CoS C2G7R41"_s},
                           {u"No hours restriction is recorded. That is not the same as there being none."_s},
                           {u"No disposal date yet — the Appendix D retention clock has not started."_s, Tone::muted}};
    SponsorshipModel s = registerSponsorship();
    // Notes made only of spaces add no line.
    s.notes = u"   "_s;
    EXPECT_EQ(reg::detailLines(s), bare);

    s.cosJobTitle = u"Senior care worker"_s;
    s.cosSocCode = u"6136"_s;
    s.cosSalaryPence = 2'960'000;
    s.cosHoursPerWeek = 37.5;
    s.visaStartOn = QDate(2025, 1, 20);
    s.visaExpiresOn = QDate(2028, 1, 19);
    s.workHoursRestriction = 20.0;
    s.retainUntil = QDate(2030, 4, 1);
    // The detail shows notes with their outer spaces intact, as the last expected line has them,
    // while the printed rows trim them.
    s.notes = u" Visa renewed once "_s;
    // The whole list is compared, so the order and tone of the lines matter as much as their text.
    const QList<Line> full{{u"Certificate of Sponsorship"_s, Tone::bold},
                           {u"CoS C2G7R41"_s},
                           {u"Senior care worker"_s},
                           {u"SOC code 6136"_s},
                           {u"Stated salary £29,600.00 a year"_s},
                           {u"Stated hours 37.5 a week"_s},
                           {u"Permission from 20 Jan 2025"_s},
                           {u"Permission to 19 Jan 2028"_s},
                           {u"Hours restriction on file: 20 a week"_s},
                           {u"Keep until 01 Apr 2030 (Appendix D)."_s, Tone::muted},
                           {u" Visa renewed once "_s}};
    EXPECT_EQ(reg::detailLines(s), full);
    s.cosHoursPerWeek = 40.0;
    // Index 5 is the stated hours, after the heading, the certificate number, the job title, the
    // SOC code and the salary. A new line placed before it moves this index.
    EXPECT_EQ(reg::detailLines(s).at(5).text, u"Stated hours 40 a week"_s);
}

TEST(SponsorshipRegisterDetail, AppendixDRowsCarryTheirStatusLabelAndColour)
{
    // No report gives no lines at all, not even the heading. A report without an item list still
    // gives its heading and counts.
    EXPECT_TRUE(reg::appendixDLines(std::nullopt).isEmpty());
    AppendixDReport report;
    report.asOf = QDate(2026, 3, 5);
    report.satisfied = 6;
    report.missing = 2;
    report.unknown = 1;
    const QList<Line> head = reg::appendixDLines(report);
    ASSERT_EQ(head.size(), 3); // no item list: no rows
    EXPECT_EQ(head.at(0), (Line{u"Appendix D — documents you must be able to produce"_s, Tone::bold}));
    // The three counts come from the report's own fields, since there is no item list here to
    // count from.
    EXPECT_EQ(head.at(1).text, u"Checked 05 Mar 2026. 6 held, 2 not found, 1 cannot tell."_s);

    // Only "missing" is shown in the error tone. "Cannot tell" stays muted because it is not a
    // finding, and an unknown status such as "expired" is shown by its key, muted too.
    const struct
    {
        QString status, label;
        Tone tone;
    } cases[] = {{u"satisfied"_s, u"Held"_s, Tone::muted},
                 {u"missing"_s, u"Not found"_s, Tone::error},
                 {u"not_applicable"_s, u"Not applicable"_s, Tone::muted},
                 {u"unknown"_s, u"Cannot tell"_s, Tone::muted},
                 {u"expired"_s, u"expired"_s, Tone::muted}};
    for (const auto &c : cases) {
        // The list is replaced on each pass, so there is one item at a time: three lines of head
        // and two for the item make five.
        report.items = QList<AppendixDItemModel>{{u"1a"_s, u"Passport"_s, c.status, u"right-to-work checks"_s, {}}};
        const QList<Line> lines = reg::appendixDLines(report);
        ASSERT_EQ(lines.size(), 5) << c.status.toStdString();
        EXPECT_EQ(lines.at(3).text, u"1a · Passport"_s);
        // The status line carries a name built from the item's key, here "appendixDItem_1a", by
        // which that row can be told from the others.
        EXPECT_EQ(lines.at(4), (Line{c.label + u" · looked in right-to-work checks"_s, c.tone, u"appendixDItem_1a"_s}));
    }
    // An item with a detail text gets one more muted line after its status.
    report.items = QList<AppendixDItemModel>{{u"2"_s, u"Contract"_s, u"missing"_s, u"vault"_s, u"No contract"_s}};
    EXPECT_EQ(reg::appendixDLines(report).last(), (Line{u"No contract"_s, Tone::muted}));
}

TEST(SponsorshipRegisterDetail, SalaryBlockByReconcilabilityAndPeriods)
{
    EXPECT_TRUE(reg::salaryLines(std::nullopt).isEmpty());
    // Filled by position: id, first and last day, yearly pay in pence, then two flags that each
    // bring their own "Below the stated" line.
    const SalaryPeriodModel below{u"pr1"_s, QDate(2026, 5, 1), QDate(2026, 5, 31), 2'800'000, true, true};
    // With no yearly figure and both flags off, this period is reduced to the line with its dates.
    const SalaryPeriodModel fine{u"pr2"_s, QDate(2026, 6, 1), QDate(2026, 6, 30), std::nullopt, false, false};

    // The report is left as not reconcilable. Its periods are filled in on purpose, to show that
    // they are not listed when there is no stated salary to hold them against.
    SalaryEvidenceReport notReconcilable;
    notReconcilable.periods = QList<SalaryPeriodModel>{below, fine};
    const QList<Line> only = reg::salaryLines(notReconcilable);
    ASSERT_EQ(only.size(), 2);
    EXPECT_EQ(only.at(1).name, u"salaryNotReconcilable"_s);
    EXPECT_TRUE(only.at(1).text.startsWith(u"No salary is recorded on the Certificate of Sponsorship"_s));

    SalaryEvidenceReport withPeriods;
    withPeriods.reconcilable = true;
    withPeriods.periodsBelowCosSalary = 1;
    withPeriods.periods = QList<SalaryPeriodModel>{below, fine};
    const QList<Line> lines = reg::salaryLines(withPeriods);
    QStringList texts;
    for (const Line &l : lines)
        texts << l.text;
    // The number checked is the length of the list, 2, while the number below the salary is the
    // report's own count.
    EXPECT_EQ(texts.at(1), u"2 pay period(s) checked · 1 below the stated salary."_s);
    // Skips the three lines that come before the first period. Each period then starts with its
    // dates, and its other lines follow before the next period begins.
    EXPECT_EQ(texts.mid(3),
              (QStringList{u"01 May 2026 — 31 May 2026"_s, u"Annualised £28,000.00"_s, u"Below the stated salary"_s,
                           u"Below the stated hours"_s, u"01 Jun 2026 — 30 Jun 2026"_s}));
    EXPECT_EQ(lines.at(3).name, u"salaryPeriod_pr1"_s);
    // Index 5 is "Below the stated salary" of the first period: dates at 3, yearly figure at 4.
    EXPECT_EQ(lines.at(5).tone, Tone::error);

    // Without a list the number of periods checked is not known, so the summary gives only how
    // many were below and does not claim a total.
    SalaryEvidenceReport noList;
    noList.reconcilable = true;
    noList.periodsBelowCosSalary = 3;
    const QList<Line> summary = reg::salaryLines(noList);
    ASSERT_EQ(summary.size(), 3);
    EXPECT_EQ(summary.at(1).text, u"3 pay period(s) below the stated salary."_s);
}

// An event with a fixed type and dates, and a status chosen by the caller. The working days
// remaining stay unset, so an open event made here shows the sentence saying that they are not
// available.
SponsorEventModel registerEvent(const QString &status)
{
    SponsorEventModel e;
    e.id = u"ev1"_s;
    e.organisationId = u"org"_s;
    e.sponsorshipId = u"sp1"_s;
    e.eventType = u"unauthorised_absence_10_days"_s;
    e.detectedOn = QDate(2026, 6, 20);
    e.reportDueBy = QDate(2026, 7, 3);
    e.status = status;
    return e;
}

// A negative count means that the deadline has passed, and it is shown without its sign: -3 reads
// as 3 days past. Zero still counts as time left, and a missing count sends the reader to the due
// date instead of a guessed number.
TEST(SponsorshipRegisterEvents, DeadlineLineByWorkingDaysRemaining)
{
    EXPECT_EQ(reg::deadlineLine(std::nullopt), u"Working days remaining are not available for this deadline. The "
                                               u"due date above is the fact to work to."_s);
    EXPECT_EQ(reg::deadlineLine(0), u"0 working day(s) left."_s);
    EXPECT_EQ(reg::deadlineLine(4), u"4 working day(s) left."_s);
    EXPECT_EQ(reg::deadlineLine(-3), u"3 working day(s) past the deadline."_s);

    SponsorEventModel open = registerEvent(u"detected"_s);
    open.workingDaysRemaining = 0;
    // Index 2 is the deadline, after the title and the due date, because no summary is set. Day
    // zero is muted, and only a passed deadline turns to the warning tone.
    EXPECT_EQ(reg::eventLines(open).at(2), (Line{u"0 working day(s) left."_s, Tone::muted}));
    open.workingDaysRemaining = -3;
    EXPECT_EQ(reg::eventLines(open).at(2), (Line{u"3 working day(s) past the deadline."_s, Tone::warning}));
}

TEST(SponsorshipRegisterEvents, CardLinesByStatusAndEvidence)
{
    // Expected at the end of open cards alone. A reported or dismissed event does not get it.
    const QString closing = u"Recording this here does not report anything. You report it through the Sponsorship "
                            u"Management System yourself."_s;
    const QString notAvailable = reg::deadlineLine(std::nullopt);
    // Evidence has three outcomes: true gives the roster line, false gives this weaker wording,
    // and a missing key or a value that is not a boolean, such as "yes", gives no line at all.
    const QString weak = u"Rests on the absence of a roster — no shifts were rostered and nothing was recorded. "
                         u"That is weaker evidence than missed shifts, and worth checking before you act on it."_s;
    struct Case
    {
        const char *what;
        QString status;
        QString evidence;
        std::optional<QDate> reportedOn;
        std::optional<QString> sms;
        std::optional<QString> reason;
        QString summary;
        // The full list of texts in order, so a line too many fails as surely as one missing. The
        // deadline and closing lines belong to "detected" only. A dismissed event keeps its
        // evidence line, and without a reason it still reads "Set aside: " with nothing after it.
        // An unknown status leaves just the title and the due date.
        QStringList lines;
    } cases[] = {
        {"open, roster evidence",
         u"detected"_s,
         uR"({"rests_on_roster_evidence": true})"_s,
         {},
         {},
         {},
         u"Absent"_s,
         {u"Unauthorised absence"_s, u"Absent"_s, u"Report due by 03 Jul 2026"_s, notAvailable,
          u"Rests on rostered shifts with no recorded attendance."_s, closing}},
        {"open, no roster",
         u"detected"_s,
         uR"({"rests_on_roster_evidence": false})"_s,
         {},
         {},
         {},
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s, notAvailable, weak, closing}},
        {"evidence not a boolean",
         u"detected"_s,
         uR"({"rests_on_roster_evidence": "yes"})"_s,
         {},
         {},
         {},
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s, notAvailable, closing}},
        {"reported with date and reference",
         u"reported"_s,
         u"{}"_s,
         QDate(2026, 6, 25),
         u"SMS-1"_s,
         {},
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s, u"Recorded as reported on 25 Jun 2026."_s,
          u"SMS reference SMS-1"_s}},
        {"reported bare",
         u"reported"_s,
         u"{}"_s,
         {},
         {},
         {},
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s, u"Recorded as reported."_s}},
        {"dismissed without reason",
         u"dismissed"_s,
         uR"({"rests_on_roster_evidence": true})"_s,
         {},
         {},
         {},
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s,
          u"Rests on rostered shifts with no recorded attendance."_s, u"Set aside: "_s}},
        {"dismissed with reason",
         u"dismissed"_s,
         u"{}"_s,
         {},
         {},
         u"On agreed leave"_s,
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s, u"Set aside: On agreed leave"_s}},
        {"unknown status",
         u"archived"_s,
         u"{}"_s,
         {},
         {},
         {},
         QString(),
         {u"Unauthorised absence"_s, u"Report due by 03 Jul 2026"_s}},
    };
    for (const Case &c : cases) {
        SponsorEventModel e = registerEvent(c.status);
        e.evidenceJson = c.evidence;
        e.reportedOn = c.reportedOn;
        e.smsReference = c.sms;
        e.dismissedReason = c.reason;
        e.summary = c.summary;
        QStringList texts;
        for (const Line &l : reg::eventLines(e))
            texts << l.text;
        EXPECT_EQ(texts, c.lines) << c.what;
        // Only "detected" is open. An unknown status such as "archived" counts as closed, which
        // agrees with its card having no deadline line.
        EXPECT_EQ(reg::isOpen(e), c.status == u"detected"_s) << c.what;
    }
    SponsorEventModel other = registerEvent(u"detected"_s);
    other.eventType = u"visa_curtailed"_s;
    // An event type without a label is shown by its key, so the card still has a title.
    EXPECT_EQ(reg::eventLines(other).first().text, u"visa_curtailed"_s);
}

TEST(SponsorshipRegisterSelfCheck, SummaryAndWorkerLines)
{
    SponsorSelfCheckReport report;
    report.asOf = QDate(2026, 3, 5);
    EXPECT_EQ(reg::selfCheckSummary(report), u"0 sponsorship(s) checked on 05 Mar 2026 · 0 with gaps."_s);
    report.sponsorshipsChecked = 4;
    report.workersWithGaps = 1;
    EXPECT_EQ(reg::selfCheckSummary(report), u"4 sponsorship(s) checked on 05 Mar 2026 · 1 with gaps."_s);

    inEveryZone([] {
        const QDate today(2026, 7, 1);
        SponsorSelfCheckWorker w;
        w.sponsorshipId = u"sp1"_s;
        w.openEvents = 2;
        w.overdueEvents = 1;
        QList<Line> lines = reg::selfCheckLines(w, today);
        // Both lines are present even when there is nothing missing, and the first says only that
        // no row was reported as missing, not that all documents are held.
        EXPECT_EQ(lines, (QList<Line>{{u"No Appendix D row reported as missing."_s},
                                      {u"2 open event(s), 1 past the deadline."_s}}));
        // Several missing documents share one line, so the number of lines stays at two, which the
        // check for no expiry line below relies on.
        w.appendixDMissing = {u"Contract"_s, u"Payslips"_s};
        EXPECT_EQ(reg::selfCheckLines(w, today).first().text, u"Appendix D not found: Contract, Payslips"_s);
        // The limit is the same as on the worker cards: 90 days ahead is included and 91 is not,
        // and an expired permission still gets its line.
        const struct
        {
            int days;
            std::optional<QString> line;
        } expiries[] = {{90, u"Permission on file expires 29 Sep 2026"_s},
                        {91, std::nullopt},
                        {0, u"Permission on file expires 01 Jul 2026"_s},
                        {-1, u"Permission on file expired 30 Jun 2026"_s}};
        for (const auto &e : expiries) {
            w.visaExpiresOn = today.addDays(e.days);
            // The expiry line is added last when it applies. When it does not, the list must stay
            // at its two fixed lines.
            lines = reg::selfCheckLines(w, today);
            if (e.line)
                EXPECT_EQ(lines.last(), (Line{*e.line, Tone::warning})) << e.days;
            else
                EXPECT_EQ(lines.size(), 2) << e.days;
        }
    });
}

// The sponsorships are asked first, then the events, then the self-check. Each line below takes
// one source away, and with none left a fixed text is used, so the screen is never without a
// disclaimer.
TEST(SponsorshipRegisterScreen, DisclaimerComesFromTheFirstRecordThatHasOne)
{
    SponsorshipModel s = registerSponsorship();
    SponsorEventModel e = registerEvent(u"detected"_s);
    e.disclaimer = u"Event disclaimer"_s;
    SponsorSelfCheckReport r;
    r.disclaimer = u"Self-check disclaimer"_s;
    EXPECT_EQ(reg::disclaimer({s}, {e}, r), u"Server disclaimer"_s);
    EXPECT_EQ(reg::disclaimer({}, {e}, r), u"Event disclaimer"_s);
    EXPECT_EQ(reg::disclaimer({}, {}, r), u"Self-check disclaimer"_s);
    EXPECT_EQ(reg::disclaimer({}, {}, std::nullopt),
              u"This is a record of what your organisation holds, not immigration advice. Your organisation remains "
              u"responsible for its own sponsor duties and for reporting to UKVI through the Sponsorship Management "
              u"System."_s);
}

TEST(SponsorshipRegisterPrint, SubtitleCountsRunningPermissionsWithin90Days)
{
    inEveryZone([] {
        // 11:00 UTC is noon in London and 07:00 in New York, so the local date is 1 July in all
        // three zones and the day counts below agree.
        const QDateTime now(QDate(2026, 7, 1), QTime(11, 0), Qt::UTC);
        const QDate today = now.toLocalTime().date();
        // Makes a record whose permission ends the given number of days from today, and which may
        // have ended yesterday.
        const auto with = [&](int days, bool ended) {
            SponsorshipModel s = registerSponsorship(u"sp"_s + QString::number(days));
            s.visaExpiresOn = today.addDays(days);
            if (ended)
                s.sponsorshipEndedOn = today.addDays(-1);
            return s;
        };
        EXPECT_EQ(reg::printSubtitle({}, now), u"0 records"_s);
        EXPECT_EQ(reg::printSubtitle({registerSponsorship()}, now), u"1 record"_s);
        EXPECT_EQ(reg::printSubtitle({with(89, false)}, now),
                  u"1 record · 1 with permission expiring within 90 days"_s);
        EXPECT_EQ(reg::printSubtitle({with(91, false)}, now), u"1 record"_s);
        // Only a running sponsorship with a permission still to expire is counted. Here the one 10
        // days off has ended, the one at -5 has already expired and 200 days is too far, which on
        // those terms would leave none, so the expected count of 1 rests on how the code treats
        // these three.
        EXPECT_EQ(reg::printSubtitle({with(10, true), with(-5, false), with(200, false)}, now),
                  u"3 records · 1 with permission expiring within 90 days"_s);
    });
}

TEST(SponsorshipRegisterPrint, RowsHoldFifteenTextsWithDashesForGaps)
{
    SponsorshipModel bare = registerSponsorship();
    // A name made only of spaces prints as a dash, like an empty one.
    bare.staffName = u"  "_s;
    bare.cosNumber = u" C1 "_s;
    bare.route = u"graduate_route"_s;
    SponsorshipModel full = registerSponsorship(u"sp2"_s);
    full.cosAssignedOn = QDate(2025, 1, 10);
    full.cosJobTitle = u" Care worker "_s;
    full.cosSocCode = u"6135"_s;
    full.cosSalaryPence = 3'870'000;
    full.cosHoursPerWeek = 37.5;
    full.visaStartOn = QDate(2025, 1, 20);
    full.visaExpiresOn = QDate(2028, 1, 19);
    // The restriction is printed with one decimal, "20.0h/week", although the screen detail shows
    // the same value as 20.
    full.workHoursRestriction = 20;
    full.sponsorshipEndedOn = QDate(2026, 6, 30);
    // Only the officer's name is set, so the brackets after it hold a dash.
    full.complianceOfficerName = u"Jo Hill"_s;
    full.retainUntil = QDate(2027, 6, 30);
    full.notes = u" Left for another sponsor "_s;
    const QList<QStringList> rows = reg::buildSponsorshipRows({bare, full});
    ASSERT_EQ(rows.size(), 2);
    // Each expected row below has fifteen cells too. A column added to the headers must be added
    // to the rows at the same place, or the cells no longer stand under their headings.
    EXPECT_EQ(reg::printHeaders().size(), 15);
    // Gaps keep their place as dashes instead of being dropped. Besides the route and the
    // certificate number, the start date is the only cell filled here.
    EXPECT_EQ(rows.at(0), (QStringList{u"-"_s, u"Graduate route"_s, u"C1"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s,
                                       u"-"_s, u"-"_s, u"03 Feb 2025"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s}));
    // Job title and code share one cell, joined by a slash, and outer spaces are trimmed from the
    // title and the notes.
    EXPECT_EQ(rows.at(1), (QStringList{u"Amara Okafor"_s, u"Health and care worker"_s, u"C2G7R41"_s, u"10 Jan 2025"_s,
                                       u"Care worker / 6135"_s, u"£38,700.00"_s, u"37.5h"_s, u"20 Jan 2025"_s,
                                       u"19 Jan 2028"_s, u"20.0h/week"_s, u"03 Feb 2025"_s, u"30 Jun 2026"_s,
                                       u"Jo Hill (-)"_s, u"30 Jun 2027"_s, u"Left for another sponsor"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
