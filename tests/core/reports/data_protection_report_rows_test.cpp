// The printed rows of the data-protection, retention, contract, live-in and regulatory change registers,
// and the hand-written regulatory notices judged on a day.
#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/employee_model.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/services/core/compliance/regulatory_change_feed.h"
#include "app/services/core/reports/data_protection_report_rows.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Local time, since no zone is passed. Noon keeps clear of the day's edges when a test cares about
// the date alone.
QDateTime noonOn(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0));
}

// Shortens each title to its first two words so that an expected order fits on one line. Two words
// are needed because two of the titles begin with "The".
QStringList titles(const QList<RegulatoryNotice> &notices)
{
    QStringList out;
    for (const RegulatoryNotice &n : notices)
        out << n.title.section(u' ', 0, 1);
    return out;
}

// Walks the judging day across the start dates. For each day it checks the status of every notice
// and the order in which they are listed.
TEST(RegulatoryChangeFeed, StatusAndOrderByTheDayOfJudging)
{
    using S = RegulatoryNoticeStatus;
    // These must equal the first two words of the feed's titles, punctuation included, hence the
    // colon in the last one. Rewording the start of a title means changing them here.
    const QString leave = u"Annual leave"_s, fwa = u"The Fair"_s, rtw = u"The right-to-work"_s,
                  hours = u"Guaranteed hours:"_s;
    const struct
    {
        QDate day;
        std::vector<S> status; // leave records, Fair Work Agency, right to work, guaranteed hours
        // Notices still to come stand first, nearest date first, with the undated one after them.
        // Those in force follow, latest first. On 7 April 2026 that gives right to work,
        // guaranteed hours, Fair Work Agency, leave records.
        QStringList order;
    } cases[] = {
        {{2026, 3, 1}, {S::commencing, S::commencing, S::commencing, S::awaitingDetail}, {leave, fwa, rtw, hours}},
        {{2026, 4, 6}, {S::inForce, S::commencing, S::commencing, S::awaitingDetail}, {fwa, rtw, hours, leave}},
        {{2026, 4, 7}, {S::inForce, S::inForce, S::commencing, S::awaitingDetail}, {rtw, hours, fwa, leave}},
        {{2026, 9, 30}, {S::inForce, S::inForce, S::commencing, S::awaitingDetail}, {rtw, hours, fwa, leave}},
        {{2026, 10, 1}, {S::inForce, S::inForce, S::inForce, S::awaitingDetail}, {hours, rtw, fwa, leave}},
        {{2026, 12, 14}, {S::inForce, S::inForce, S::inForce, S::awaitingDetail}, {hours, rtw, fwa, leave}},
    };
    // The status column above is matched to this list by position, so the feed's own order matters
    // here as well as its contents.
    const QList<RegulatoryNotice> &notices = RegulatoryChangeFeed::notices();
    // Stops the test if the count changes, since the loops and the checks at the end index up to
    // 3.
    ASSERT_EQ(notices.size(), 4);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // The first and last minute of a day must give the same answer: a notice is in force from
        // midnight of its start day, not from some hour within it.
        for (const QTime at : {QTime(0, 0), QTime(23, 59)}) {
            const QDateTime asOf(c.day, at);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(notices[i].statusOn(asOf), c.status[size_t(i)]) << i;
            EXPECT_EQ(titles(RegulatoryChangeFeed::orderedFor(asOf)), c.order);
        }
    }
    // The guaranteed hours notice has no fixed start date, so it never comes into force by the
    // calendar alone, not even years later.
    EXPECT_TRUE(RegulatoryChangeFeed::stillToCome(notices[3], noonOn(2030, 1, 1)));
    // The start day itself already counts as in force, so the notice is no longer to come.
    EXPECT_FALSE(RegulatoryChangeFeed::stillToCome(notices[2], noonOn(2026, 10, 1)));
}

TEST(DataProtectionReportRows, RegulatoryNoticesPrintTheirStatusWords)
{
    // The same moment goes to the ordering and to the printing. With two different moments a row
    // could stand among those to come while its status says "In force".
    const QList<ReportRow> rows = reportrows::buildRegulatoryNoticeReportRows(
        RegulatoryChangeFeed::orderedFor(noonOn(2026, 9, 30)), noonOn(2026, 9, 30));
    ASSERT_EQ(rows.size(), 4);
    // The long last cell is compared with itself, which leaves it out of this check. The next line
    // tests its ending instead.
    EXPECT_EQ(rows[0], (ReportRow{u"The right-to-work duty reaches more workers"_s, u"Date fixed"_s,
                                  u"Applies from 1 October 2026"_s,
                                  u"Immigration, Asylum and Nationality Act 2006, s.15"_s, rows[0][4]}));
    EXPECT_TRUE(rows[0][4].endsWith(u"separates \"never checked\" from \"newly in scope\"."_s));
    // The notice without a date prints different status words from one whose date is fixed, and
    // its date cell gives a period instead of "Applies from".
    EXPECT_EQ(rows[1][1], u"Expected — details not settled"_s);
    EXPECT_EQ(rows[1][2], u"Expected during 2027 — date not yet fixed"_s);
    EXPECT_EQ(rows[3][1], u"In force"_s);
}

// Input order a, b, c comes back as c, a, b, with the last count falling 3, 1, 0.
TEST(DataProtectionReportRows, RetentionRulesMostDueFirstWithTheirBasis)
{
    // The third value is a code for the legal basis. "statute" and "practice" have wording of
    // their own, while "contract_term" comes out as "Contract term". The blank name of the second
    // rule prints as "-".
    const QList<RetentionRuleSummary> rules = {
        {u"a"_s, u"Pay records"_s, u"statute"_s, 4, 1},
        {u"b"_s, u"  "_s, u"contract_term"_s, 1, 0},
        {u"c"_s, u"Rotas"_s, u"practice"_s, 9, 3},
    };
    EXPECT_EQ(reportrows::buildRetentionScheduleRows(rules),
              (QList<ReportRow>{{u"Rotas"_s, u"Our own policy — not a legal requirement"_s, u"9"_s, u"3"_s},
                                {u"Pay records"_s, u"Required by law"_s, u"4"_s, u"1"_s},
                                {u"-"_s, u"Contract term"_s, u"1"_s, u"0"_s}}));
    EXPECT_TRUE(reportrows::buildRetentionScheduleRows({}).isEmpty());
}

// The sort goes by the day of disposal, not by the day the record was dated. An entry without a
// disposal time cannot be placed, so it goes to the end even though it is first in the input.
TEST(DataProtectionReportRows, DisposalsNewestFirstAndUndatedLast)
{
    CareRecordDisposal undated{u"duty_of_candour_record"_s, u"d-9"_s,    std::nullopt, std::nullopt,
                               u"organisation_deleted"_s,   std::nullopt};
    // The first date belongs to the record and the second to its disposal. The printed row swaps
    // them: disposal first, record date third.
    CareRecordDisposal older{u"handover_note"_s,     u"n-1"_s,
                             QDate(2026, 1, 5),      QDateTime(QDate(2026, 2, 1), QTime(9, 0)),
                             u"retention_expired"_s, u"Shredded"_s};
    // Copying keeps the kind, reason and note the same, so the two rows differ just in id and
    // dates. Clearing the record date shows that it prints "-" without affecting the sort.
    CareRecordDisposal newer = older;
    newer.recordId = u"n-2"_s;
    newer.recordDated.reset();
    newer.disposedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    EXPECT_EQ(
        reportrows::buildCareRecordDisposalRows({undated, older, newer}, u"d MMM yyyy"_s),
        (QList<ReportRow>{
            {u"1 Mar 2026"_s, u"Handover note"_s, u"-"_s, u"Retention expired"_s, u"Shredded"_s, u"n-2"_s},
            {u"1 Feb 2026"_s, u"Handover note"_s, u"5 Jan 2026"_s, u"Retention expired"_s, u"Shredded"_s, u"n-1"_s},
            {u"-"_s, u"Duty of candour record"_s, u"-"_s, u"Organisation deleted"_s, u"-"_s, u"d-9"_s}}));
}

// The versions go in as 2, 1 and come out as 1, 2.
TEST(DataProtectionReportRows, PolicyHistoryLowestVersionFirstAndTheCurrentOneSaysSo)
{
    PolicyDocument first;
    first.version = 1;
    first.templateVersion = 3;
    first.adoptedAt = QDateTime(QDate(2026, 1, 10), QTime(10, 0));
    first.adoptedByName = u"Ann Lee"_s;
    // A role of spaces counts as none, so the name is printed without empty brackets after it.
    first.adoptedByRole = u"  "_s;
    first.reviewDueOn = QDate(2027, 1, 10);
    first.supersededAt = QDateTime(QDate(2026, 6, 2), QTime(8, 0));
    first.contentSha256 = u"abc"_s;
    // The copy shares the adoption date with the first version, so the date cannot settle the
    // order and the version number has to.
    PolicyDocument second = first;
    second.version = 2;
    second.adoptedByRole = u"Registered manager"_s;
    // A missing superseded date is what marks the current version. The builder prints "CURRENT" in
    // that column instead of a date.
    second.supersededAt.reset();
    // An empty hash stays an empty cell and is not replaced by "-".
    second.contentSha256.clear();
    EXPECT_EQ(reportrows::buildPolicyHistoryRows({second, first}, u"d MMM yyyy"_s),
              (QList<ReportRow>{
                  {u"v1 (template v3)"_s, u"10 Jan 2026"_s, u"Ann Lee"_s, u"10 Jan 2027"_s, u"2 Jun 2026"_s, u"abc"_s},
                  {u"v2 (template v3)"_s, u"10 Jan 2026"_s, u"Ann Lee (Registered manager)"_s, u"10 Jan 2027"_s,
                   u"CURRENT"_s, QString()}}));
}

// Each row is a label and a value in a fixed order. Missing values are not treated alike: some
// rows are left out, some print "-" and some print a sentence.
TEST(DataProtectionReportRows, ContractParticularsRowByRow)
{
    // The builder takes money formatting as a callback, so the currency sign and the two decimals
    // are the caller's choice.
    const auto money = [](double pounds) -> QString { return u"£"_s + QString::number(pounds, 'f', 2); };
    EmployeeModel::Changes full;
    // Codes are worded differently by field: this one becomes "Zero Hours" with two capitals,
    // while "part_year" further down becomes "Part year".
    full.employmentType = u"zero_hours"_s;
    full.contractStatus = u"Notice Period"_s;
    full.minHours = 10;
    full.maxHours = 40;
    full.startDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    full.serviceEndDate = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    full.hourlyRate = 12.5;
    full.overtimeThresholdHours = 40;
    // No overtime rate is set here, so the multiplier is what gets printed, as "x1.5".
    full.overtimeMultiplier = 1.5;
    full.annualLeaveEntitlement = 28;
    full.placeOfService = u"North"_s;
    full.workerLeaveType = u"part_year"_s;
    const EmployeeModel e = EmployeeModel(u"e1"_s, u"Jo O'Neil"_s, u"Carer"_s, 37.5).copyWith(full);
    EXPECT_EQ(reportrows::buildContractParticularsRows(e, u"d MMM yyyy"_s, money),
              (QList<ReportRow>{{u"Name"_s, u"Jo O'Neil"_s},
                                {u"Role"_s, u"Carer"_s},
                                {u"Employment type"_s, u"Zero Hours"_s},
                                {u"Contract status"_s, u"Notice Period"_s},
                                {u"Contracted hours"_s, u"37.50h per week"_s},
                                {u"Minimum hours"_s, u"10.00h per week"_s},
                                {u"Maximum hours"_s, u"40.00h per week"_s},
                                {u"Start date"_s, u"1 May 2024"_s},
                                {u"End date"_s, u"31 Dec 2026"_s},
                                {u"Base hourly rate"_s, u"£12.50"_s},
                                {u"Overtime"_s, u"After 40.00h per week at x1.5"_s},
                                {u"Annual leave entitlement"_s, u"28.00 days"_s},
                                {u"Place of service"_s, u"North"_s},
                                {u"Worker leave type"_s, u"Part year"_s}}));

    // No start date, no end date, no rate; a threshold with neither rate nor multiplier; a rate wins over
    // a multiplier.
    EmployeeModel::Changes bare;
    bare.overtimeThresholdHours = 45;
    const EmployeeModel plain = EmployeeModel(u"e2"_s, u"Sam"_s, QString(), 20).copyWith(bare);
    const QList<ReportRow> rows = reportrows::buildContractParticularsRows(plain, u"d MMM yyyy"_s, money);
    // Collects the labels alone, since a row that was left out can be noticed only by its missing
    // label.
    QStringList items;
    for (const ReportRow &r : rows)
        items << r[0];
    EXPECT_FALSE(items.contains(u"Start date"_s));
    EXPECT_FALSE(items.contains(u"Worker leave type"_s));
    // A missing end date is spelled out, because it has a meaning of its own: the person is
    // treated as still employed.
    EXPECT_TRUE(rows.contains(ReportRow{u"End date"_s, u"None recorded — treated as currently employed"_s}));
    EXPECT_TRUE(rows.contains(ReportRow{u"Base hourly rate"_s, u"-"_s}));
    EXPECT_TRUE(rows.contains(ReportRow{u"Overtime"_s, u"After 45.00h per week"_s}));
    EXPECT_TRUE(rows.contains(ReportRow{u"Role"_s, u"-"_s}));
    // The threshold of 45 is not set here. It has to survive copyWith from the earlier model, and
    // the expected text shows that it does.
    EmployeeModel::Changes rated;
    rated.overtimeRate = 18;
    rated.overtimeMultiplier = 2;
    const QList<ReportRow> ratedRows =
        reportrows::buildContractParticularsRows(plain.copyWith(rated), u"d MMM yyyy"_s, money);
    EXPECT_TRUE(ratedRows.contains(ReportRow{u"Overtime"_s, u"After 45.00h per week at £18.00"_s}));
    // The entitlement carries the organisation's holiday unit.
    const QList<ReportRow> inHours = reportrows::buildContractParticularsRows(e, u"d MMM yyyy"_s, money, u"hours"_s);
    EXPECT_TRUE(inHours.contains(ReportRow{u"Annual leave entitlement"_s, u"28.00 hours"_s}));
    // The unit is matched with its exact case. "Hours" is not recognised and falls back to days,
    // the same as when no unit is passed.
    EXPECT_TRUE(reportrows::buildContractParticularsRows(e, u"d MMM yyyy"_s, money, u"Hours"_s)
                    .contains(ReportRow{u"Annual leave entitlement"_s, u"28.00 days"_s}));
    // Without a threshold there is no point from which overtime could start, so the row says so
    // instead of printing "-".
    EXPECT_TRUE(reportrows::buildContractParticularsRows(EmployeeModel(u"e3"_s, QString(), QString(), 0),
                                                         u"d MMM yyyy"_s, money)
                    .contains(ReportRow{u"Overtime"_s, u"No threshold recorded"_s}));
}

// The three agreements sit one day either side of a boundary, so an off-by-one in the date
// comparison would change a status word.
TEST(DataProtectionReportRows, LiveInAgreementsByDayOfJudging)
{
    const QDateTime asOf = noonOn(2026, 12, 14);
    // The third value is the day the agreement was made, set three days before it starts. It is
    // the first printed column: a start on 1 January 2026 prints 29 December 2025 there.
    const auto agreement = [](QString id, qint64 minutes, QDate from, std::optional<QDate> to,
                              std::optional<QString> notes = std::nullopt) {
        return LiveInAgreement{id, minutes, from.addDays(-3), from, to, notes};
    };
    // The end day is included, so the agreement ending on 14 December is still in force on that
    // day, while the one that ended on the 13th is superseded.
    const QList<LiveInAgreement> agreements = {
        agreement(u"tomorrow"_s, 450, QDate(2026, 12, 15), std::nullopt, u"Kept in the office safe"_s),
        agreement(u"endsToday"_s, 600, QDate(2026, 6, 1), QDate(2026, 12, 14)),
        agreement(u"endedYesterday"_s, 479, QDate(2026, 1, 1), QDate(2026, 12, 13)),
    };
    // The rows are sorted by start day, earliest first, which reverses the input. Minutes are
    // shown as hours to two decimals with the exact count beside them: 479 / 60 = 7.983, printed
    // as "7.98h (479 minutes)". A missing end day prints "Still in force" in the end column,
    // separately from the status.
    EXPECT_EQ(
        reportrows::buildLiveInAgreementRows(agreements, u"dd MMM yyyy"_s, asOf),
        (QList<ReportRow>{
            {u"29 Dec 2025"_s, u"01 Jan 2026"_s, u"13 Dec 2026"_s, u"7.98h (479 minutes)"_s, u"-"_s, u"Superseded"_s},
            {u"29 May 2026"_s, u"01 Jun 2026"_s, u"14 Dec 2026"_s, u"10.00h (600 minutes)"_s, u"-"_s, u"In force"_s},
            {u"12 Dec 2026"_s, u"15 Dec 2026"_s, u"Still in force"_s, u"7.50h (450 minutes)"_s,
             u"Kept in the office safe"_s, u"Not yet in force"_s}}));
}

} // namespace TAVRIN_UNIT
} // namespace
