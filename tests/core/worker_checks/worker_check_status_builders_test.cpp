/*
 * Checks how whole lists of staff, checks, sponsorships, overrides and server facts are turned
 * into one status per employee, and what those statuses then answer for a given day. Small builder
 * functions make records with fixed defaults, and the tests change only the fields that decide a
 * case, so a wrong pick shows up as a different date. Statuses come back in employee order, and
 * records for an id outside the employee list leave no trace. The order of checks and overrides
 * carries meaning: reordering those input lists changes the expected values.
 */
#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/sponsorship_statuses.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// The id doubles as the name. An empty employment type stands for a staff record without one, as
// e4 needs.
EmployeeModel buildersEmployee(const QString &id, std::optional<QString> employmentType)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = id;
    f.employmentType = std::move(employmentType);
    return EmployeeModel(f);
}

// Gives a passed check with an excuse, ending on 10 May 2026. A status holds no check id, so two
// checks for one person look the same in the result until a test changes a date on one of them.
RightToWorkCheckModel buildersCheck(const QString &id, const QString &staffId, bool withdrawn = false)
{
    RightToWorkCheckModel c;
    c.id = id;
    c.staffId = staffId;
    c.checkType = u"manual_document"_s;
    c.checkedOn = QDate(2025, 1, 6);
    c.permissionType = u"time_limited"_s;
    c.outcome = u"pass"_s;
    c.statutoryExcuseEstablished = true;
    c.permissionExpiresOn = QDate(2026, 5, 10);
    if (withdrawn)
        c.withdrawnAt = QDateTime(QDate(2025, 2, 1), QTime(9, 0));
    return c;
}

// Override records read from the wire, as the rota gets them.
RightToWorkOverrideRecord buildersOverride(const char *id, const char *staffId, const char *from, const char *to,
                                           bool revoked = false, const char *reason = "In-time extension")
{
    // The wire carries plain dates, and the tests expect them back as midnight: "2026-05-12"
    // becomes 12 May 2026 00:00.
    Json j{{"id", id}, {"staff_id", staffId}, {"reason", reason}, {"effective_from", from}, {"effective_to", to}};
    // A live override has no revoked_at key at all, rather than a null one.
    if (revoked)
        j["revoked_at"] = "2026-02-01T10:00:00Z";
    return RightToWorkOverrideRecord::fromJson(j);
}

// The id comes from the staff id alone, so the two sponsorships of e2 below share "sp-e2". Both of
// their windows are still expected, so the builder must not merge records by id.
SponsorshipModel buildersSponsorship(const QString &staffId, std::optional<QDate> expires,
                                     std::optional<QDate> ended = std::nullopt)
{
    SponsorshipModel s;
    s.id = u"sp-"_s + staffId;
    s.staffId = staffId;
    s.route = u"skilled_worker"_s;
    s.sponsorshipStartedOn = QDate(2024, 1, 1);
    s.visaExpiresOn = expires;
    s.sponsorshipEndedOn = ended;
    return s;
}

TEST(RightToWorkStatusesFor, OneStatusPerEmployeeFromChecksFactsAndOverrides)
{
    const QList<EmployeeModel> employees{buildersEmployee(u"e1"_s, u"permanent"_s),
                                         buildersEmployee(u"e2"_s, u"permanent"_s),
                                         buildersEmployee(u"e3"_s, u"permanent"_s),
                                         buildersEmployee(u"e4"_s, std::nullopt), buildersEmployee(u"e5"_s, u"bank"_s)};
    // The checks a builder must pass over differ from the current ones, so that picking them shows.
    RightToWorkCheckModel withdrawn = buildersCheck(u"c1"_s, u"e1"_s, /*withdrawn=*/true);
    withdrawn.permissionExpiresOn = QDate(2025, 1, 1);
    RightToWorkCheckModel second = buildersCheck(u"c4"_s, u"e2"_s);
    // c3 stands before c4 in the list, so e2 must end up with 10 May 2026. Preferring the latest
    // end date would give 1 January 2027.
    second.permissionExpiresOn = QDate(2027, 1, 1);
    const QList<RightToWorkCheckModel> checks{withdrawn, buildersCheck(u"c2"_s, u"e1"_s),
                                              buildersCheck(u"c3"_s, u"e2"_s), second,
                                              buildersCheck(u"c9"_s, u"nobody"_s)};
    RightToWorkCheckModel noExcuse = buildersCheck(u"c5"_s, u"e3"_s);
    noExcuse.statutoryExcuseEstablished = false;
    // With no permission end, e3 can only get its date from the follow-up, which shows that the
    // two dates travel to the status separately.
    noExcuse.permissionExpiresOn.reset();
    noExcuse.followUpDueOn = QDate(2026, 8, 1);
    const QList<RightToWorkCheckModel> allChecks = checks + QList<RightToWorkCheckModel>{noExcuse};
    const QList<RightToWorkOverrideRecord> overrides{
        buildersOverride("o1", "e1", "2026-05-01", "2026-05-03", /*revoked=*/true),
        buildersOverride("o2", "e1", "2026-05-10", "2026-05-12"),
        buildersOverride("o3", "e1", "2026-06-01", "2026-06-30")};
    // Each entry holds contract basis, employment type and engagement start, in that order. e1 and
    // e5 have no entry and keep the staff record's type, and the all-empty entry of e3 must give
    // the same result.
    const QHash<QString, RightToWorkScopeFacts> facts{
        {u"e2"_s,
         RightToWorkScopeFacts{u"contract_of_employment"_s, u"agency"_s, QDateTime(QDate(2020, 4, 1), QTime(8, 0))}},
        {u"e3"_s, RightToWorkScopeFacts{std::nullopt, std::nullopt, std::nullopt}},
        {u"e4"_s, RightToWorkScopeFacts{std::nullopt, u"casual"_s, std::nullopt}},
    };

    const QList<RightToWorkStatus> statuses = rightToWorkStatusesFor(allChecks, employees, overrides, facts);
    // Five statuses for five employees also proves that c9, recorded for "nobody", adds none. The
    // assertion has to stop the test here, as the lines below index the list.
    ASSERT_EQ(statuses.size(), 5);
    const RightToWorkOverride liveOverride{u"In-time extension"_s, QDateTime(QDate(2026, 5, 10), QTime(0, 0)),
                                           QDateTime(QDate(2026, 5, 12), QTime(0, 0))};
    // The rows are filled by position. After the contract basis come three flags: types disagree,
    // has a current check, excuse established. Then follow the permission end, the follow-up date
    // and the override, so a new field in the middle would shift these values.
    const RightToWorkStatus expected[] = {
        // The withdrawn first check gives way to the second; the first override that is not revoked counts.
        {u"e1"_s, u"permanent"_s, std::nullopt, std::nullopt, false, true, true, QDate(2026, 5, 10), std::nullopt,
         liveOverride},
        // Two current checks: the first in list order; the server's type wins and disagrees.
        {u"e2"_s, u"agency"_s, QDateTime(QDate(2020, 4, 1), QTime(8, 0)), u"contract_of_employment"_s, true, true, true,
         QDate(2026, 5, 10), std::nullopt, std::nullopt},
        // Facts without a type: the staff record's type, no disagreement.
        {u"e3"_s, u"permanent"_s, std::nullopt, std::nullopt, false, true, false, std::nullopt, QDate(2026, 8, 1),
         std::nullopt},
        // The staff record has no type at all: a server type still disagrees.
        {u"e4"_s, u"casual"_s, std::nullopt, std::nullopt, true, false, false, std::nullopt, std::nullopt,
         std::nullopt},
        {u"e5"_s, u"bank"_s, std::nullopt, std::nullopt, false, false, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(statuses[i], expected[i]) << expected[i].employeeId.toStdString();

    // What the rota reads from them.
    EXPECT_EQ(statuses[0].blockReasonOn(QDate(2026, 5, 11)), std::nullopt); // ended, but overridden
    EXPECT_EQ(statuses[0].gapReasonOn(QDate(2026, 5, 11)), u"expired_permission"_s);
    // o3 covers 2 June, but the status carries only o2, which ended on 12 May.
    EXPECT_EQ(statuses[0].blockReasonOn(QDate(2026, 6, 2)), u"expired_permission"_s); // only the first live one
    EXPECT_EQ(statuses[3].blockReasonOn(QDate(2027, 1, 1)), std::nullopt);            // disagreeing types, unchecked
    // e5 has neither a check nor an engagement start, and a bank worker still comes into scope on
    // 1 October 2026.
    EXPECT_EQ(statuses[4].blockReasonOn(QDate(2026, 10, 1)), u"newly_in_scope"_s);
    EXPECT_TRUE(rightToWorkStatusesFor({}, {}, overrides, facts).isEmpty());
}

// The choice takes no day into account: the first override that is not revoked wins, even where a
// later one would cover the day being asked about.
TEST(LiveRightToWorkOverride, FirstNotRevoked)
{
    const auto revoked = buildersOverride("o1", "e1", "2026-05-01", "2026-05-03", true);
    const auto live = buildersOverride("o2", "e1", "2026-05-10", "2026-05-12");
    const auto later = buildersOverride("o3", "e1", "2026-06-01", "2026-06-30");
    EXPECT_EQ(liveRightToWorkOverride({revoked, live, later}), live);
    EXPECT_EQ(liveRightToWorkOverride({revoked}), std::nullopt);
    EXPECT_EQ(liveRightToWorkOverride({}), std::nullopt);
}

TEST(SponsorshipStatusesFor, WindowsAndTheFirstLiveOverridePerEmployee)
{
    const QList<EmployeeModel> employees{buildersEmployee(u"e1"_s, u"permanent"_s),
                                         buildersEmployee(u"e2"_s, u"permanent"_s),
                                         buildersEmployee(u"e3"_s, u"permanent"_s)};
    // Each sponsorship becomes a window of visa expiry and sponsorship end, in list order.
    const QList<SponsorshipModel> sponsorships{
        buildersSponsorship(u"e1"_s, QDate(2026, 2, 28)),
        buildersSponsorship(u"srv-99"_s, QDate(2020, 1, 1)), // an id the bridge did not know
        buildersSponsorship(u"e2"_s, QDate(2026, 1, 15), QDate(2026, 1, 31)),
        buildersSponsorship(u"e2"_s, QDate(2026, 9, 1)),
    };
    // o1 would cover 1 to 20 March if it were not revoked, so the blocks expected on 4 and 9 March
    // also show that it is passed over.
    const QList<RightToWorkOverrideRecord> overrides{
        buildersOverride("o1", "e1", "2026-03-01", "2026-03-20", true),
        buildersOverride("o2", "e1", "2026-03-01", "2026-03-03"),
        buildersOverride("o3", "e1", "2026-03-08", "2026-03-12"),
        buildersOverride("o4", "srv-99", "2020-01-01", "2030-01-01"),
    };
    const QList<SponsorshipStatus> statuses = sponsorshipStatusesFor(employees, overrides, sponsorships);
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_EQ(statuses[0].employeeId, u"e1"_s);
    EXPECT_EQ(statuses[0].windows, (QList<SponsorshipWindow>{{QDate(2026, 2, 28), std::nullopt}}));
    // Must stop the test when empty, because the next line dereferences the override.
    ASSERT_TRUE(statuses[0].override_);
    EXPECT_EQ(statuses[0].override_->effectiveTo, QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    EXPECT_EQ(statuses[1].windows,
              (QList<SponsorshipWindow>{{QDate(2026, 1, 15), QDate(2026, 1, 31)}, {QDate(2026, 9, 1), std::nullopt}}));
    EXPECT_EQ(statuses[1].override_, std::nullopt);
    EXPECT_EQ(statuses[2], (SponsorshipStatus{u"e3"_s, {}, std::nullopt}));

    // The whole sentence is compared, so any change to the wording or date format has to be made
    // here too.
    const QString expiredText = u"sponsored permission to work expired on 28 Feb 2026. If a statutory excuse is held "
                                u"— an in-time extension, or a positive verification from the Employer Checking "
                                u"Service — record a right-to-work override."_s;
    // The status column is an index into the employee order above: 0 is e1, 1 is e2, 2 is e3. On
    // 28 February e1 is still free to work, as the expiry date is the last good day. On 20 January
    // the first window of e2 has expired but runs until 31 January, while the second lasts to 1
    // September.
    const struct
    {
        int status;
        QDate day;
        std::optional<QString> block;
    } days[] = {
        {0, QDate(2026, 2, 28), std::nullopt},
        {0, QDate(2026, 3, 2), std::nullopt}, // the first live override
        {0, QDate(2026, 3, 4), expiredText},
        {0, QDate(2026, 3, 9), expiredText},   // a later live override does not count
        {1, QDate(2026, 1, 20), std::nullopt}, // the running later expiry wins
        {2, QDate(2030, 1, 1), std::nullopt},
    };
    for (const auto &c : days)
        EXPECT_EQ(statuses[c.status].blockReasonOn(c.day), c.block)
            << c.status << " " << c.day.toString().toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
