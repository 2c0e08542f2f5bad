// The printed rows of the workplace adjustments register, its constraints and the workforce data set
// completeness list: order, dashes, the day count past the target, and no confidential field printed.
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/core/reports/worker_check_adjustment_rows.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The rows are passed in with the older request first, so the expected order can come only from
// the sort inside the builder.
TEST(WorkerCheckAdjustmentRows, AdjustmentsNewestFirstWithTheDayCountAndNoHealthInformation)
{
    WorkplaceAdjustment older;
    older.id = u"a1"_s;
    older.staffName = u"Ada Lovelace"_s;
    older.summary = u"Later start on Mondays"_s;
    older.requestedOn = QDate(2026, 1, 5);
    older.requestedBy = u"staff"_s;
    older.status = u"under_review"_s;
    // The day count gains its suffix from the flag and the label together: 40 days, past target,
    // label "28 days" prints as "40 — past 28 days". The newer record leaves the flag unset and
    // prints a bare "3".
    older.daysSinceRequested = 40;
    older.pastResponseTarget = true;
    older.responseTargetLabel = u"28 days"_s;
    // This field and the next three are filled purely so that a leak would show up in the joined
    // row below.
    older.detail = u"Confidential background"_s;
    older.decisionReason = u"Secret reason"_s;
    older.accessToWorkReference = u"ATW-1"_s;
    older.accessToWorkAwardPence = 123456;
    WorkplaceAdjustment newer;
    // The staff name, summary and requester stay unset here, so their columns must fall back to a
    // dash instead of printing blank.
    newer.id = u"a2"_s;
    newer.requestedOn = QDate(2026, 2, 1);
    newer.status = u"agreed"_s;
    newer.decisionOn = QDate(2026, 2, 3);
    newer.reviewDueOn = QDate(2027, 2, 3);
    newer.daysSinceRequested = 3;

    const QList<ReportRow> rows = reportrows::buildWorkplaceAdjustmentRows({older, newer}, u"dd MMM yyyy"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (ReportRow{u"-"_s, u"-"_s, u"01 Feb 2026"_s, u"-"_s, u"Agreed"_s, u"03 Feb 2026"_s,
                                  u"03 Feb 2027"_s, u"3"_s, u"-"_s}));
    EXPECT_EQ(rows[1], (ReportRow{u"Ada Lovelace"_s, u"Later start on Mondays"_s, u"05 Jan 2026"_s, u"staff"_s,
                                  u"Under review"_s, u"-"_s, u"-"_s, u"40 \u2014 past 28 days"_s, u"-"_s}));
    const QString printed = rows[1].join(u'|');
    // The fragment 1234 matches the award both as raw pence, 123456, and as pounds, 1234.56.
    for (const QString &secret : {u"Confidential"_s, u"Secret"_s, u"ATW-1"_s, u"1234"_s})
        EXPECT_FALSE(printed.contains(secret)) << secret.toStdString();
}

TEST(WorkerCheckAdjustmentRows, ConstraintsPrintTheirValueAndWhatTheyApplyTo)
{
    AdjustmentConstraint::Fields weekly;
    weekly.id = u"c1"_s;
    weekly.staffName = u"Ada Lovelace"_s;
    weekly.constraintType = u"max_weekly_hours"_s;
    // Values print with two fixed decimals, so 37.5 becomes 37.50.
    weekly.numericValue = 37.5;
    weekly.summary = u"Part-time hours"_s;
    AdjustmentConstraint::Fields sites;
    sites.id = u"c2"_s;
    sites.constraintType = u"permitted_sites_only"_s;
    // Site ids and shift pattern ids share one column, with the sites first, giving "site-1,
    // site-2, p-9".
    sites.siteIds = QStringList{u"site-1"_s, u"site-2"_s};
    sites.shiftPatternIds = QStringList{u"p-9"_s};
    // With neither list set, the constraint is shown as applying everywhere instead of as a dash.
    AdjustmentConstraint::Fields open;
    open.id = u"c3"_s;
    open.constraintType = u"no_night_shifts"_s;

    const QList<ReportRow> rows = reportrows::buildAdjustmentConstraintRows(
        {AdjustmentConstraint(weekly), AdjustmentConstraint(sites), AdjustmentConstraint(open)});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (ReportRow{u"Ada Lovelace"_s, u"Max weekly hours"_s, u"37.50"_s, u"All sites and shifts"_s,
                                  u"Part-time hours"_s}));
    EXPECT_EQ(rows[1], (ReportRow{u"-"_s, u"Permitted sites only"_s, u"-"_s, u"site-1, site-2, p-9"_s, u"-"_s}));
    EXPECT_EQ(rows[2][3], u"All sites and shifts"_s);
}

TEST(WorkerCheckAdjustmentRows, CompletenessListsMissingFieldsFirstAndWarningsAloneAsComplete)
{
    // The workers are listed in exactly the reverse of the expected output. Those with missing
    // fields come first and names order each group, with the unnamed worker ahead of Mary Clark.
    const QList<AscWdsWorkerCompleteness> workers{
        {u"s1"_s, u"Zoe Adams"_s, {}, {}},
        {u"s2"_s, u"Yusuf Brown"_s, {}, {u"Year of entry is before the year of birth"_s}},
        {u"s3"_s, u"Mary Clark"_s, {u"main_job_role_code"_s, u"ethnicity_code"_s}, {}},
        {u"s4"_s,
         QString(),
         {u"nationality_code"_s, u"new_field"_s},
         {u"Check the visa answer"_s, u"Second warning"_s}},
    };
    const QList<ReportRow> rows = reportrows::buildAscWdsCompletenessRows(workers);
    ASSERT_EQ(rows.size(), 4);
    // Several entries in one cell are separated by line breaks. A field code without its own
    // label, such as new_field, is still listed, as readable text.
    EXPECT_EQ(rows[0],
              (ReportRow{u"-"_s, u"No"_s, u"Nationality\nNew field"_s, u"Check the visa answer\nSecond warning"_s}));
    EXPECT_EQ(rows[1], (ReportRow{u"Mary Clark"_s, u"No"_s, u"ASC-WDS main job role\nEthnicity"_s, u"-"_s}));
    // A warning does not make a record incomplete: the answer stays Yes while the warning is
    // printed beside it.
    EXPECT_EQ(rows[2], (ReportRow{u"Yusuf Brown"_s, u"Yes"_s, u"-"_s, u"Year of entry is before the year of birth"_s}));
    EXPECT_EQ(rows[3], (ReportRow{u"Zoe Adams"_s, u"Yes"_s, u"-"_s, u"-"_s}));
}

} // namespace TAVRIN_UNIT
} // namespace
