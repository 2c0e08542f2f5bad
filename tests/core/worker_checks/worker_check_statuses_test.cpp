/*
 * Pins down the day-by-day rules of single statuses, set up by hand without the list builders:
 * when a record counts as expired, when a right-to-work gap exists, and when that gap or an
 * expired sponsorship blocks work. Most tests are tables of a status, a day and the expected
 * answer, with rows on both sides of a boundary date. A gap is worked out first and an override
 * can then lift the block, but the gap itself stays visible. Times of day are given in places only
 * to show that whole calendar days decide.
 */
#include "app/models/compliance/compliance_record_model.h"
#include "app/services/core/compliance_status.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/sponsorship_statuses.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

QDateTime checksAt(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Only the date part counts. An expiry at 23:59 on 3 March has expired on 4 March, while one at
// 00:01 on 4 March is still expiring soon for that whole day. The soon range includes day 30, 3
// April, and ends before day 31.
TEST(ComplianceStatus, ComputeStatusByCalendarDay)
{
    const QDate day(2025, 3, 4);
    const struct
    {
        std::optional<QDateTime> expiry;
        bool typeExpires;
        ComplianceStatus::Value status;
    } cases[] = {
        {std::nullopt, true, ComplianceStatus::missingExpiry},
        {std::nullopt, false, ComplianceStatus::noExpiry},
        {checksAt(2025, 3, 3, 23, 59), true, ComplianceStatus::expired},
        {checksAt(2025, 3, 4, 0, 1), true, ComplianceStatus::expiringSoon},
        {checksAt(2025, 4, 3), true, ComplianceStatus::expiringSoon}, // 30 days on
        {checksAt(2025, 4, 4), true, ComplianceStatus::valid},        // 31 days on
    };
    for (const auto &c : cases) {
        ComplianceRecordModel::Fields f;
        f.expiryDate = c.expiry;
        EXPECT_EQ(ComplianceStatus::computeStatus(day, ComplianceRecordModel(f), c.typeExpires), c.status)
            << (c.expiry ? c.expiry->toString(Qt::ISODate).toStdString() : "none");
    }
}

TEST(RightToWorkOverride, AppliesWithinItsWindowWithAReason)
{
    // Starts at 15:00 and ends at 09:00, yet must cover 3, 4 and 5 May in full, since both end
    // days count whatever their times.
    const RightToWorkOverride closed{u"ECS"_s, checksAt(2026, 5, 3, 15), checksAt(2026, 5, 5, 9)};
    const RightToWorkOverride open{u"ECS"_s, checksAt(2026, 5, 3), std::nullopt};
    // A reason of spaces alone makes the override invalid, so it applies on no day even though its
    // window is open.
    const RightToWorkOverride blank{u"   "_s, checksAt(2026, 5, 3), std::nullopt};
    EXPECT_FALSE(closed.appliesOn(QDate(2026, 5, 2)));
    for (int d : {3, 4, 5})
        EXPECT_TRUE(closed.appliesOn(QDate(2026, 5, d))) << d;
    EXPECT_FALSE(closed.appliesOn(QDate(2026, 5, 6)));
    EXPECT_TRUE(open.appliesOn(QDate(2030, 1, 1)));
    EXPECT_FALSE(blank.isValid());
    EXPECT_FALSE(blank.appliesOn(QDate(2026, 5, 4)));
}

TEST(RightToWorkStatus, GapReasonOn)
{
    struct Case
    {
        const char *name;
        RightToWorkStatus status;
        QDate day;
        std::optional<QString> gap;
    };
    // Starts from a worker without a check. The optional basis outranks the type when both are
    // given.
    auto st = [](std::optional<QString> type, std::optional<QString> basis = std::nullopt) {
        RightToWorkStatus s;
        s.employeeId = u"w1"_s;
        s.employmentType = std::move(type);
        s.contractBasis = std::move(basis);
        return s;
    };
    // 28 and 29 February 2008 lie on either side of the duty's start. Someone engaged the day
    // before has no gap even when never checked, and someone engaged on the day has one at once.
    RightToWorkStatus engagedEarly = st(u"permanent"_s);
    engagedEarly.engagementStart = checksAt(2008, 2, 28);
    RightToWorkStatus engagedOnTime = st(u"permanent"_s);
    engagedOnTime.engagementStart = checksAt(2008, 2, 29);
    // Agency staff come into scope on 1 October 2026. This worker is engaged on that day, so there
    // is no gap on 30 September and a newly_in_scope gap the day after.
    RightToWorkStatus agency = st(u"agency"_s);
    agency.engagementStart = checksAt(2026, 10, 1);
    // Engaged two weeks before the expansion, so this worker stays out of scope afterwards as
    // well.
    RightToWorkStatus agencyBefore = st(u"agency"_s);
    agencyBefore.engagementStart = checksAt(2026, 9, 15);
    RightToWorkStatus checked = st(u"permanent"_s);
    checked.hasCurrentCheck = true;
    checked.statutoryExcuseEstablished = true;
    checked.permissionEndsOn = QDate(2026, 5, 10);
    // The permission end must be cleared, or the copied 10 May date would give expired_permission
    // on the same day and hide the follow-up.
    RightToWorkStatus followUp = checked;
    followUp.permissionEndsOn.reset();
    followUp.followUpDueOn = QDate(2026, 5, 10);
    // Keeps the ended permission on purpose: on 1 June both reasons hold, and the missing excuse
    // must be the one reported.
    RightToWorkStatus noExcuse = checked;
    noExcuse.statutoryExcuseEstablished = false;
    // Disagreeing types silence the gap for a worker without a check, but not one found in a
    // recorded check, as the next status shows.
    RightToWorkStatus disagreeUnchecked = st(u"agency"_s);
    disagreeUnchecked.employmentTypesDisagree = true;
    RightToWorkStatus disagreeNoExcuse = noExcuse;
    disagreeNoExcuse.employmentTypesDisagree = true;

    // The permission end date is already a gap day: a permission ending on 10 May is fine on the
    // 9th and expired on the 10th. A sponsorship differs, as its expiry date is still a good day.
    // An unknown or empty type or an unknown basis gives no gap.
    const Case cases[] = {
        {"EngagedBeforeTheDutyNeverInScope", engagedEarly, QDate(2020, 1, 1), std::nullopt},
        {"EngagedOnTheDutyStart", engagedOnTime, QDate(2008, 2, 29), u"never_checked"_s},
        {"AgencyBeforeTheExpansion", agency, QDate(2026, 9, 30), std::nullopt},
        {"AgencyOnTheExpansion", agency, QDate(2026, 10, 1), u"newly_in_scope"_s},
        {"AgencyEngagedBeforeTheExpansion", agencyBefore, QDate(2027, 1, 1), std::nullopt},
        {"BasisWinsOverType", st(u"agency"_s, u"contract_of_employment"_s), QDate(2020, 1, 1), u"never_checked"_s},
        {"OwnAccountNeverInScope", st(u"permanent"_s, u"own_account"_s), QDate(2030, 1, 1), std::nullopt},
        {"SuppliedByBusinessNeverInScope", st(u"permanent"_s, u"supplied_by_employment_business"_s), QDate(2030, 1, 1),
         std::nullopt},
        {"UnknownBasis", st(u"permanent"_s, u"freelance"_s), QDate(2030, 1, 1), std::nullopt},
        {"EmptyType", st(QString()), QDate(2030, 1, 1), std::nullopt},
        {"NoType", st(std::nullopt), QDate(2030, 1, 1), std::nullopt},
        {"UnknownType", st(u"volunteer"_s), QDate(2030, 1, 1), std::nullopt},
        {"PermissionEndsThatDay", checked, QDate(2026, 5, 10), u"expired_permission"_s},
        {"PermissionEndsNextDay", checked, QDate(2026, 5, 9), std::nullopt},
        {"FollowUpDueThatDay", followUp, QDate(2026, 5, 10), u"follow_up_overdue"_s},
        {"NoExcuseBeforeEndedPermission", noExcuse, QDate(2026, 6, 1), u"no_statutory_excuse"_s},
        {"DisagreeingTypesWithoutACheck", disagreeUnchecked, QDate(2027, 1, 1), std::nullopt},
        {"DisagreeingTypesWithoutExcuse", disagreeNoExcuse, QDate(2026, 6, 1), u"no_statutory_excuse"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status.gapReasonOn(c.day), c.gap) << c.name;
}

// On 4 May the override lifts the block while the gap still reads never_checked. It ends on 5 May,
// so on the 6th the same reason blocks again.
TEST(RightToWorkStatus, OverrideLiftsTheBlockButNotTheGap)
{
    RightToWorkStatus s;
    s.employmentType = u"permanent"_s;
    s.override_ = RightToWorkOverride{u"Extension"_s, checksAt(2026, 5, 3), checksAt(2026, 5, 5)};
    EXPECT_EQ(s.gapReasonOn(QDate(2026, 5, 4)), u"never_checked"_s);
    EXPECT_EQ(s.blockReasonOn(QDate(2026, 5, 4)), std::nullopt);
    EXPECT_EQ(s.blockReasonOn(QDate(2026, 5, 6)), u"never_checked"_s);
}

TEST(RightToWorkGapLabels, KnownAndUnknownKeys)
{
    EXPECT_EQ(rightToWorkGapReasonLabel(u"expired_permission"_s), u"Permission to work has ended"_s);
    EXPECT_EQ(rightToWorkGapReasonLabel(u"newly_in_scope"_s),
              u"In scope from 1 October 2026 — no check recorded yet"_s);
    // A key without a label falls back to its own text with underscores turned into spaces, so a
    // new reason still reads sensibly.
    EXPECT_EQ(rightToWorkGapReasonLabel(u"some_new_key"_s), u"some new key"_s);
}

TEST(SponsorshipStatus, BlockReasonOn)
{
    const QString advice = u". If a statutory excuse is held — an in-time extension, or a positive verification "
                           u"from the Employer Checking Service — record a right-to-work override."_s;
    // Builds the full message around a date without a leading zero, such as "5 Mar 2026".
    const auto expired = [&](const QString &date) {
        return std::optional<QString>(u"sponsored permission to work expired on "_s + date + advice);
    };
    using W = SponsorshipWindow;
    // Covers 6 to 10 March with both ends included, so the block returns on the 11th.
    const RightToWorkOverride marchOverride{u"In-time extension"_s, checksAt(2026, 3, 6), checksAt(2026, 3, 10)};
    // A window holds the visa expiry, then the sponsorship end, and counts as running through its
    // end day: one ended on 31 January still blocks that day and no longer on 1 February. Among
    // running windows the latest expiry decides, so 1 March and 1 June block only from 2 June, and
    // the message names 1 June. A running window without an expiry means no block at all.
    const struct
    {
        const char *name;
        SponsorshipStatus status;
        QDate day;
        std::optional<QString> block;
    } cases[] = {
        {"NotSponsored", {u"w1"_s, {}, std::nullopt}, QDate(2026, 3, 6), std::nullopt},
        {"LastDayOfPermission", {u"w1"_s, {W{QDate(2026, 3, 5), {}}}, std::nullopt}, QDate(2026, 3, 5), std::nullopt},
        {"DayAfterPermission",
         {u"w1"_s, {W{QDate(2026, 3, 5), {}}}, std::nullopt},
         QDate(2026, 3, 6),
         expired(u"5 Mar 2026"_s)},
        {"EndedSponsorshipOnItsEndDay",
         {u"w1"_s, {W{QDate(2026, 1, 15), QDate(2026, 1, 31)}}, std::nullopt},
         QDate(2026, 1, 31),
         expired(u"15 Jan 2026"_s)},
        {"AfterTheSponsorshipEnded",
         {u"w1"_s, {W{QDate(2026, 1, 15), QDate(2026, 1, 31)}}, std::nullopt},
         QDate(2026, 2, 1),
         std::nullopt},
        {"LatestExpiryOfRunningWindows",
         {u"w1"_s, {W{QDate(2026, 3, 1), {}}, W{QDate(2026, 6, 1), {}}}, std::nullopt},
         QDate(2026, 6, 2),
         expired(u"1 Jun 2026"_s)},
        {"LaterExpiryStillRunning",
         {u"w1"_s, {W{QDate(2026, 3, 1), {}}, W{QDate(2026, 6, 1), {}}}, std::nullopt},
         QDate(2026, 4, 10),
         std::nullopt},
        {"RunningWindowWithoutExpiry",
         {u"w1"_s, {W{QDate(2026, 3, 1), {}}, W{std::nullopt, {}}}, std::nullopt},
         QDate(2026, 4, 10),
         std::nullopt},
        {"OnlyRunningWindowsCount",
         {u"w1"_s, {W{QDate(2026, 1, 1), QDate(2026, 2, 1)}, W{QDate(2026, 9, 1), {}}}, std::nullopt},
         QDate(2026, 4, 10),
         std::nullopt},
        {"OverrideLifts", {u"w1"_s, {W{QDate(2026, 3, 5), {}}}, marchOverride}, QDate(2026, 3, 10), std::nullopt},
        {"OverrideOver",
         {u"w1"_s, {W{QDate(2026, 3, 5), {}}}, marchOverride},
         QDate(2026, 3, 11),
         expired(u"5 Mar 2026"_s)},
        {"BlankOverrideLiftsNothing",
         {u"w1"_s, {W{QDate(2026, 3, 5), {}}}, RightToWorkOverride{u" "_s, checksAt(2026, 3, 6), std::nullopt}},
         QDate(2026, 3, 7),
         expired(u"5 Mar 2026"_s)},
    };
    // The row name goes into the failure text, and the loop carries on so that one run shows every
    // failing row.
    for (const auto &c : cases)
        EXPECT_EQ(c.status.blockReasonOn(c.day), c.block) << c.name;
}

} // namespace TAVRIN_UNIT
} // namespace
