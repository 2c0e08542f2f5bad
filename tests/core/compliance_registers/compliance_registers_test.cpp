// The statutory notification, duty-of-candour and compliance record registers as their screens read and
// print them: the board's buckets and day counts, the actions a status offers, the notices and print
// summaries, the UK days a person may pick, and the printed rows with their capitalised warnings.
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/statutory_notification_records.h"
#include "app/services/core/compliance_registers/compliance_register_display.h"
#include "app/services/core/compliance_registers/notification_register.h"
#include "app/services/core/org_signals.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/reports/compliance_register_rows.h"
#include "app/services/core/uk_wall_clock.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using notificationregister::Action;

/// Runs `body` under each zone the registers are checked in, the far side of the date line included.
template<typename F>
void inEveryZone(F body)
{
    // An unset TZ and an empty one both read as an empty array here, and the restore below treats
    // both as unset.
    const QByteArray before = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York", "Pacific/Auckland"}) {
        qputenv("TZ", zone);
        // Changing the variable is not enough by itself: tzset makes the C library take up the new
        // zone before the body works with dates.
        tzset();
        // Adds the zone's name to any failure reported in the body, which otherwise would look the
        // same for all four zones.
        SCOPED_TRACE(zone);
        body();
    }
    // An ASSERT that fails inside the body returns from the body alone, so this restore still runs
    // and later tests in the process get the zone they started with.
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

// Takes a UK wall reading, not an instant. The hour defaults to noon for tests where only the day
// matters.
UkWallClock wall(int y, int m, int d, int h = 12, int min = 0)
{
    return UkWallClock::at(QDate(y, m, d), QTime(h, min));
}

// Sets no deadline, filing or notice, so a test adds just the fields it is about. The tests that
// depend on row order give identifiedAt their own values.
RegulatoryNotification notification(const QString &id, const QString &status = u"due"_s)
{
    RegulatoryNotification n;
    n.id = id;
    n.label = u"Notification "_s + id;
    n.notificationType = u"reg18_serious_injury"_s;
    n.authority = u"cqc"_s;
    n.status = status;
    n.identifiedAt = wall(2026, 6, 1);
    return n;
}

// The day count may be left out, as for entries that have no deadline to count towards. The bucket
// is the server's word, passed on as it is.
NotificationDueEntry entry(const QString &id, const QString &bucket, std::optional<qint64> days = std::nullopt)
{
    return NotificationDueEntry{notification(id), days, bucket};
}

// Without an expiry the field stays empty, which can mean a missing date or a kind that needs
// none, depending on the catalogue. Dates become the start of the day in the machine's zone.
ComplianceRecordModel record(const QString &id, const QString &staffId, std::optional<QDate> expiry,
                             const QString &kind = u"dbs"_s)
{
    return ComplianceRecordModel(
        {.id = id,
         .staffId = staffId,
         .type = ComplianceRecordType::fromWire(kind),
         .name = u"Certificate "_s + id,
         .issueDate = QDate(2025, 1, 10).startOfDay(),
         .expiryDate = expiry ? std::optional<QDateTime>(expiry->startOfDay()) : std::nullopt});
}

const QDateTime noon = QDateTime(QDate(2026, 7, 1), QTime(11, 0), Qt::UTC); // 12:00 UK summer time

TEST(NotificationBoard, BucketsSplitOnlyTheOverdueAndLaterListsByTheServersBucket)
{
    NotificationDueBoard board;
    // The first entry moves out of the overdue list into the group without a date, while b stays.
    // In the later list, d moves to the group with no stated deadline, which is shown after the
    // later one.
    board.overdue = {entry(u"a"_s, u"immediate_no_event_date"_s), entry(u"b"_s, u"overdue"_s, -2)};
    board.dueToday = {entry(u"c"_s, u"due_today"_s, 0)};
    board.later = {entry(u"d"_s, u"no_deadline"_s), entry(u"e"_s, u"later"_s, 9)};
    const QList<notificationregister::Bucket> buckets = notificationregister::buckets(board);
    QStringList seen;
    for (const auto &b : buckets) {
        QStringList ids;
        for (const NotificationDueEntry &e : b.entries)
            ids << e.notification.id;
        // Title and ids are joined into one string, so a single comparison covers titles, order
        // and content. A bucket without entries is still returned, as "Due this week: " shows.
        seen << b.title + u": "_s + ids.join(u","_s);
    }
    EXPECT_EQ(seen, (QStringList{u"Without delay — add the date it happened: a"_s, u"Overdue: b"_s, u"Due today: c"_s,
                                 u"Due this week: "_s, u"Later: e"_s, u"No stated deadline: d"_s}));
}

TEST(NotificationBoard, DayCountsReadAsPeopleSayThem)
{
    // A negative count means the deadline has passed, and the text drops the sign. One day is
    // singular on both sides, and zero has wording of its own.
    const QList<std::pair<qint64, QString>> cases{{-3, u"3 days past the deadline"_s},
                                                  {-1, u"1 day past the deadline"_s},
                                                  {0, u"Deadline today"_s},
                                                  {1, u"1 day left"_s},
                                                  {4, u"4 days left"_s}};
    for (const auto &[days, text] : cases)
        EXPECT_EQ(notificationregister::daysLabel(days), text) << days;
}

TEST(NotificationBoard, ActionsFollowTheStatusAndNeverChangeWhatWasFiled)
{
    // Marking as reportable is offered for a draft alone. Once a notification is submitted,
    // recording a filing and deciding against one are both gone, and acknowledging is the step
    // that remains. A status outside the usual words, server_own, gets the same actions as due.
    const QList<std::pair<QString, QList<Action>>> cases{
        {u"draft"_s, {Action::prepareForm, Action::markReportable, Action::recordFiling, Action::notReportable}},
        {u"due"_s, {Action::prepareForm, Action::recordFiling, Action::notReportable}},
        {u"not_reportable"_s, {Action::prepareForm, Action::recordFiling, Action::notReportable}},
        {u"server_own"_s, {Action::prepareForm, Action::recordFiling, Action::notReportable}},
        {u"submitted"_s, {Action::prepareForm, Action::acknowledged}},
        {u"acknowledged"_s, {Action::prepareForm}}};
    for (const auto &[status, actions] : cases)
        EXPECT_EQ(notificationregister::actionsFor(status), actions) << status.toStdString();
    EXPECT_FALSE(notificationregister::isSettled(u"due"_s));
    // server_own counts as settled although it offers the same actions as due, so whether a
    // notification is settled cannot be worked out from its actions.
    EXPECT_TRUE(notificationregister::isSettled(u"server_own"_s));
}

TEST(NotificationBoard, FilingNoticeFallsBackToTheFirstNotificationsThenTheBuiltInText)
{
    RegulatoryNotification quiet = notification(u"a"_s);
    RegulatoryNotification noted = notification(u"b"_s);
    noted.filingNotice = u"From the notification."_s;
    NotificationDueBoard board;
    // The board has no notice yet and the first notification has none either, so the search must
    // go on to the second.
    EXPECT_EQ(notificationregister::filingNotice(board, {quiet, noted}), u"From the notification."_s);
    board.filingNotice = u"From the board."_s;
    // Once the board carries a notice, it wins over the notification's own.
    EXPECT_EQ(notificationregister::filingNotice(board, {quiet, noted}), u"From the board."_s);
    // With neither a board nor a notice the built-in text is used. Only its opening sentence is
    // checked, so the rest may change.
    EXPECT_TRUE(notificationregister::filingNotice(std::nullopt, {quiet})
                    .startsWith(u"Tavrin does not submit notifications to any authority."_s));
}

TEST(NotificationBoard, PrintSummaryCountsPastDeadlinesByTheInstantNotTheMachinesClock)
{
    RegulatoryNotification missed = notification(u"a"_s);
    missed.deadlineAt = wall(2026, 7, 1, 11, 30); // 10:30 UTC, before noon UK
    RegulatoryNotification stillDue = notification(u"b"_s);
    stillDue.deadlineAt = wall(2026, 7, 1, 12, 30);
    RegulatoryNotification decided = notification(u"c"_s, u"not_reportable"_s);
    // This deadline is a month old, but a notification decided as not reportable is left out of
    // the past-deadline count.
    decided.deadlineAt = wall(2026, 6, 1);
    RegulatoryNotification missedToo = notification(u"d"_s);
    missedToo.deadlineAt = wall(2026, 6, 20);
    // The zone matters here: if 11:30 were read as New York time it would be 15:30 UTC, after the
    // reading, and the first notification would wrongly look still due.
    inEveryZone([&] {
        // The deadlines on 20 June and at 11:30 have passed, and the one at 12:30 is half an hour
        // ahead, hence 2 of 3.
        EXPECT_EQ(notificationregister::printSummary({missed, stillDue, missedToo}, 1, noon),
                  u"3 notifications · 2 past deadline and not filed · 1 duty-of-candour record"_s);
        // Parts with a zero count are left out of the line, except the number of notifications,
        // which is printed even when it is 0.
        EXPECT_EQ(notificationregister::printSummary({decided}, 0, noon), u"1 notification"_s);
        EXPECT_EQ(notificationregister::printSummary({}, 2, noon), u"0 notifications · 2 duty-of-candour records"_s);
    });
}

TEST(NotificationBoard, APickedDayIsAUkDayWhateverTheMachinesZone)
{
    // 23:30 UTC on 30 June is already 1 July in Auckland and still 30 June in New York; the UK says 1 July.
    const QDateTime lateEvening(QDate(2026, 6, 30), QTime(23, 30), Qt::UTC);
    inEveryZone([&] {
        const notificationregister::DaySpan span = notificationregister::pickableDays(lateEvening);
        EXPECT_EQ(span.first, QDate(2024, 1, 1));
        // The last day offered is today in the UK: 23:30 UTC on 30 June is 00:30 on 1 July in
        // summer time.
        EXPECT_EQ(span.last, QDate(2026, 7, 1));
        // Picking today gives the present instant itself. UK noon, which earlier days get, would
        // still lie in the future at this hour.
        EXPECT_EQ(notificationregister::pickedDayInstant(QDate(2026, 7, 1), lateEvening), lateEvening);
        const QDateTime earlier = notificationregister::pickedDayInstant(QDate(2026, 6, 12), lateEvening);
        EXPECT_EQ(earlier, QDateTime(QDate(2026, 6, 12), QTime(11, 0), Qt::UTC)); // 12:00 UK summer time
        EXPECT_EQ(ukWallClockOf(earlier).date(), QDate(2026, 6, 12));
        // January is outside summer time, so UK noon is 12:00 UTC here and not 11:00 as in June.
        EXPECT_EQ(notificationregister::pickedDayInstant(QDate(2026, 1, 12), lateEvening),
                  QDateTime(QDate(2026, 1, 12), QTime(12, 0), Qt::UTC));
    });
}

TEST(NotificationRows, DeadlinesAndFilingsSpellOutWhatWentWrong)
{
    RegulatoryNotification immediate = notification(u"a"_s);
    immediate.dueImmediately = true;
    immediate.identifiedAt = wall(2026, 6, 3, 9, 15);
    RegulatoryNotification missed = notification(u"b"_s);
    missed.deadlineAt = wall(2026, 6, 20, 17, 0);
    missed.identifiedAt = wall(2026, 6, 2);
    // Copied with its passed deadline, so the two rows show that the same deadline prints MISSED
    // while undecided and plain once it is decided as not reportable.
    RegulatoryNotification decided = missed;
    decided.id = u"c"_s;
    decided.status = u"not_reportable"_s;
    decided.decisionReason = u"No injury"_s;
    decided.identifiedAt = wall(2026, 6, 4);
    RegulatoryNotification late = notification(u"d"_s, u"submitted"_s);
    late.deadlineAt = wall(2026, 6, 10, 12, 0);
    // Filed twenty and a half hours after the deadline. The warning goes into the filing column,
    // and the deadline column stays plain.
    late.submittedAt = wall(2026, 6, 11, 8, 30);
    late.submissionChannel = u"portal"_s;
    // This is a date without a time, but it is printed with the same pattern as the rest, hence
    // the 00:00 at the end of its row.
    late.retainUntil = QDate(2034, 6, 11);
    late.identifiedAt = wall(2026, 6, 1);
    RegulatoryNotification unrecorded = notification(u"e"_s);
    // Midnight on 1 January 1970 is taken as no reading at all. Treated as a real date it would
    // sort first instead of last.
    unrecorded.identifiedAt = UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0));
    inEveryZone([&] {
        // The notification without a reading is passed first, so the order has to come from
        // sorting: d, b, a and c were identified on 1, 2, 3 and 4 June. The reading time is passed
        // in too, so MISSED does not depend on the day the test runs.
        const QList<ReportRow> rows = reportrows::buildRegulatoryNotificationRows(
            {unrecorded, immediate, missed, decided, late}, u"dd MMM yyyy HH:mm"_s, noon);
        ASSERT_EQ(rows.size(), 5);
        // Earliest identified first; the one without a reading last, printed "-".
        EXPECT_EQ(rows[0], (ReportRow{u"Reg18 serious injury"_s, u"Cqc"_s, u"-"_s, u"01 Jun 2026 12:00"_s,
                                      u"10 Jun 2026 12:00"_s, u"Submitted"_s, u"11 Jun 2026 08:30 — AFTER DEADLINE"_s,
                                      u"portal"_s, u"-"_s, u"-"_s, u"11 Jun 2034 00:00"_s}));
        // Column 4 holds the deadline, column 3 the time it was identified and column 9 the reason
        // for the decision.
        EXPECT_EQ(rows[1][4], u"20 Jun 2026 17:00 — MISSED"_s);
        // A notification due immediately has no date to print, so words take its place. The last
        // row has neither a deadline nor that flag and gets a dash.
        EXPECT_EQ(rows[2][4], u"Without delay"_s);
        EXPECT_EQ(rows[3][4], u"20 Jun 2026 17:00"_s);
        EXPECT_EQ(rows[3][9], u"No injury"_s);
        EXPECT_EQ(rows[4][3], u"-"_s);
        EXPECT_EQ(rows[4][4], u"-"_s);
    });
}

TEST(NotificationRows, CandourRecordsPrintEveryStepOrADash)
{
    DutyOfCandourRecord open;
    open.id = u"r1"_s;
    open.notifiableSafetyIncident = true;
    open.identifiedAt = wall(2026, 6, 5, 10, 0);
    open.relevantPerson = u"Ann Lee"_s;
    open.notificationMethod = u"in_person"_s;
    open.notifiedAt = wall(2026, 6, 5, 15, 45);
    // Passed second but identified four days before the other, so it must be printed first.
    DutyOfCandourRecord bare;
    bare.id = u"r2"_s;
    bare.identifiedAt = wall(2026, 6, 1, 8, 0);
    bare.enquiriesOffered = true;
    const QList<ReportRow> rows = reportrows::buildDutyOfCandourRows({open, bare}, u"dd MMM yyyy HH:mm"_s);
    ASSERT_EQ(rows.size(), 2);
    // Flags print Yes or No, so an unset one reads No, while absent texts and times print a dash.
    EXPECT_EQ(rows[0], (ReportRow{u"No"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"-"_s, u"Yes"_s,
                                  u"01 Jun 2026 08:00"_s, u"-"_s}));
    // The stored word in_person is printed as readable text, with a space and a capital.
    EXPECT_EQ(rows[1], (ReportRow{u"Yes"_s, u"Ann Lee"_s, u"-"_s, u"In person"_s, u"05 Jun 2026 15:45"_s, u"-"_s,
                                  u"-"_s, u"-"_s, u"No"_s, u"05 Jun 2026 10:00"_s, u"-"_s}));
}

TEST(ComplianceRows, ByStaffNameThenEarliestExpiryWithUndatedLast)
{
    // ghost has no entry in the names, so a dash is printed for it, and that row sorts ahead of
    // Amy. The undated record is passed before the dated one of the same person, so the sort has
    // to swap them.
    const QList<ComplianceRecordModel> records{
        record(u"1"_s, u"s2"_s, std::nullopt), record(u"2"_s, u"s2"_s, QDate(2027, 3, 1)),
        record(u"3"_s, u"s1"_s, QDate(2026, 9, 1)), record(u"4"_s, u"ghost"_s, QDate(2026, 8, 1))};
    const QHash<QString, QString> names{{u"s1"_s, u"Amy Hart"_s}, {u"s2"_s, u"Ben Cole"_s}};
    // The status and the kind's label come from functions the caller passes. Fixed answers keep
    // this test free of the catalogue and of today's date.
    const QList<ReportRow> rows = reportrows::buildComplianceRecordRows(
        records, u"dd MMM yyyy"_s, names, [](const ComplianceRecordModel &) { return u"Valid"_s; },
        [](const ComplianceRecordModel &) { return u"DBS Check"_s; });
    QStringList order;
    // Columns 0 and 5 are the staff name and the expiry date, the two keys of the sort.
    for (const ReportRow &r : rows)
        order << r[0] + u"/"_s + r[5];
    EXPECT_EQ(order,
              (QStringList{u"-/01 Aug 2026"_s, u"Amy Hart/01 Sep 2026"_s, u"Ben Cole/01 Mar 2027"_s, u"Ben Cole/-"_s}));
    EXPECT_EQ(rows[1], (ReportRow{u"Amy Hart"_s, u"DBS Check"_s, u"Certificate 3"_s, u"-"_s, u"10 Jan 2025"_s,
                                  u"01 Sep 2026"_s, u"Valid"_s, u"-"_s}));
}

// Both holders are shared by the whole process. Each test gets new instances and the teardown
// drops them, so kinds served in one test cannot change the levels or offered kinds in the next.
class ComplianceRegisterDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CredentialCatalogue::holder().install(std::make_unique<CredentialCatalogue>());
        ProfilePackService::holder().install(std::make_unique<ProfilePackService>());
    }
    void TearDown() override
    {
        CredentialCatalogue::holder().reset();
        ProfilePackService::holder().reset();
    }
};

TEST_F(ComplianceRegisterDisplay, LevelsFollowTheServedCatalogueAndUkToday)
{
    const QDate today(2026, 7, 1);
    CredentialCatalogue::adopt({CredentialTypeOption{.key = u"firstAid"_s, .label = u"First aid"_s, .expires = false}});
    // Without an expiry date the catalogue decides. firstAid is served as a kind that does not
    // expire, so nothing is wanting; a kind the catalogue does not list is taken to need a date.
    EXPECT_EQ(complianceregister::levelOf(record(u"1"_s, u"s"_s, std::nullopt, u"firstAid"_s), today),
              ComplianceStatusLevel::noExpiry);
    EXPECT_EQ(complianceregister::levelOf(record(u"2"_s, u"s"_s, std::nullopt, u"unlisted"_s), today),
              ComplianceStatusLevel::missingExpiry);
    // The expiry day itself still counts as expiring, not as expired.
    EXPECT_EQ(complianceregister::levelOf(record(u"3"_s, u"s"_s, today), today), ComplianceStatusLevel::expiringSoon);
    // The first record has expired and the second runs out in 19 days. The two without a date,
    // whether allowed or missing, are not in the count of 2.
    EXPECT_EQ(complianceregister::printSubtitle(
                  {record(u"a"_s, u"s"_s, QDate(2026, 6, 1)), record(u"b"_s, u"s"_s, QDate(2026, 7, 20)),
                   record(u"c"_s, u"s"_s, std::nullopt, u"firstAid"_s), record(u"d"_s, u"s"_s, std::nullopt)},
                  today),
              u"4 records · 2 expired or expiring"_s);
    // When no record is expired or close to it, the second part of the line is left out.
    EXPECT_EQ(complianceregister::printSubtitle({record(u"a"_s, u"s"_s, QDate(2027, 6, 1))}, today), u"1 record"_s);
}

TEST_F(ComplianceRegisterDisplay, OfferedKindsDropEmptiesAndRepeatsAndKeepTheRecordsOwnLast)
{
    // The blank key and the second dbs are there to be dropped, and the first dbs keeps its place.
    CredentialCatalogue::adopt({CredentialTypeOption{.key = u"dbs"_s}, CredentialTypeOption{.key = u" "_s},
                                CredentialTypeOption{.key = u"firstAid"_s},
                                CredentialTypeOption{.key = u"dbs"_s, .label = u"Again"_s}});
    QStringList wires;
    // The kind passed in is not served, yet it is added at the end, so a record that already has
    // such a kind still finds it in the list.
    for (const ComplianceRecordType &k : complianceregister::offeredKinds(ComplianceRecordType::fromWire(u"old"_s)))
        wires << k.wire();
    EXPECT_EQ(wires, (QStringList{u"dbs"_s, u"firstAid"_s, u"old"_s}));
}

TEST_F(ComplianceRegisterDisplay, TheServedCatalogueGoesWithTheOrganisation)
{
    CredentialCatalogue::adopt({CredentialTypeOption{.key = u"firstAid"_s, .expires = false}});
    // Shows that the adoption worked; otherwise the empty catalogue after signing out would prove
    // nothing.
    ASSERT_TRUE(CredentialCatalogue::optionForKey(u"firstAid"_s).has_value());
    // No event loop runs between this and the checks, so the catalogue must be cleared before the
    // emit returns.
    Q_EMIT OrgSignals::instance().organisationSignedOut();
    EXPECT_FALSE(CredentialCatalogue::served().has_value());
    // With the served entry gone the answer falls back to false, so a kind is taken to expire
    // unless the catalogue says otherwise.
    EXPECT_FALSE(complianceregister::kindNeverExpires(ComplianceRecordType::fromWire(u"firstAid"_s)));
}

TEST(ComplianceRegisterDates, TrainingDatesReadAsADayOrARange)
{
    // A range within one year prints the year once, at its end.
    EXPECT_EQ(complianceregister::trainingDates(QDate(2025, 3, 28), QDate(2025, 4, 2)), u"28 Mar - 02 Apr 2025"_s);
    EXPECT_EQ(complianceregister::trainingDates(QDate(2025, 3, 28), std::nullopt), u"28 Mar 2025"_s);
    // The third argument switches to the full month name, March in place of Mar.
    EXPECT_EQ(complianceregister::trainingDates(QDate(2025, 3, 28), std::nullopt, true), u"28 March 2025"_s);
    // Zero takes the plural, and 1 alone is singular.
    EXPECT_EQ(complianceregister::trainingSubtitle(0), u"0 sessions"_s);
    EXPECT_EQ(complianceregister::trainingSubtitle(1), u"1 session"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
