/*
 * Checks the rules that decide from which date the right-to-work duty reaches a worker, whether a
 * worker is in scope on a given day, and which gap to report for them. The start date comes from
 * the contract basis when there is one and from the employment type otherwise, and the scope,
 * expansion and gap checks expect answers that agree with it. A key without a rule must raise an
 * error instead of taking a default date. The contract basis options with their labels, and the
 * form and expiry of share codes, are checked as well.
 */
#include "app/services/core/worker_checks/right_to_work_scope.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds a local-time moment, midnight unless a time is given, so an engagement can be placed just
// before or exactly on the day a duty starts.
QDateTime scopeAt(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// A basis decides alone and the type is read only without one. "contract_of_employment" pulls an
// agency worker back to 2008, and "online_matching_service" moves a permanent one to 2026.
TEST(RightToWorkScope, DutyStartByBasisThenType)
{
    const std::optional<QString> none;
    const struct
    {
        std::optional<QString> basis;
        std::optional<QString> type;
        // No date means that the duty does not reach this basis at all, which differs from an
        // unknown key, since that throws. The last case also shows that a missing type does no
        // harm once a basis is given.
        std::optional<QDate> start;
    } cases[] = {
        {none, u"permanent"_s, QDate(2008, 2, 29)},
        {none, u"low_hours"_s, QDate(2008, 2, 29)},
        {none, u"agency"_s, QDate(2026, 10, 1)},
        {none, u"self_employed"_s, QDate(2026, 10, 1)},
        {u"contract_of_employment"_s, u"agency"_s, QDate(2008, 2, 29)},
        {u"online_matching_service"_s, u"permanent"_s, QDate(2026, 10, 1)},
        {u"own_account"_s, u"permanent"_s, std::nullopt},
        {u"supplied_by_employment_business"_s, none, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RightToWorkScope::dutyStartFrom(c.basis, c.type), c.start)
            << c.basis.value_or(u"-"_s).toStdString() << " " << c.type.value_or(u"-"_s).toStdString();
    EXPECT_EQ(RightToWorkScope::always, kIana2006CommencementOn);
    EXPECT_EQ(RightToWorkScope::scopeStartFor(u"bank"_s), kRightToWorkScopeExpansionOn);
}

TEST(RightToWorkScope, KeysWithoutARuleRaiseWithTheKeyQuoted)
{
    // The message is compared word for word, so the error is caught by hand instead of with
    // EXPECT_THROW. ADD_FAILURE is reached only when nothing was thrown. The type "permanent" has
    // a rule, yet it must not be used to rescue an unknown basis.
    try {
        RightToWorkScope::dutyStartFrom(u"freelance"_s, u"permanent"_s);
        ADD_FAILURE() << "no error";
    } catch (const UnknownContractBasisError &e) {
        EXPECT_EQ(e.message(), u"\"freelance\" is not one of the Code's contract bases. Add it to "
                               u"RightToWorkScope.inScopeFromBasis with the date it comes into scope — or null if the "
                               u"Scheme does not reach it — rather than defaulting it."_s);
    }
    try {
        // With neither key the error is about the employment type, which is quoted as an empty
        // string.
        RightToWorkScope::dutyStartFrom(std::nullopt, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const UnknownEmploymentTypeError &e) {
        EXPECT_EQ(e.message(), u"\"\" has no right-to-work scope rule. Add it to RightToWorkScope.inScopeFrom with "
                               u"the date it came into scope, rather than defaulting it."_s);
    }
    EXPECT_THROW(RightToWorkScope::scopeStartFor(u"volunteer"_s), UnknownEmploymentTypeError);
    // The scope check lets the error out instead of answering false, and callers can catch it as
    // std::invalid_argument.
    EXPECT_THROW(RightToWorkScope::workerInScope(u"volunteer"_s, QDate(2030, 1, 1), std::nullopt, std::nullopt),
                 std::invalid_argument);
    EXPECT_THROW(RightToWorkScope::cameInAtTheExpansion(u"permanent"_s, u"freelance"_s), UnknownContractBasisError);
}

// Two dates must both reach the start of the duty: the day asked about and, when it is known, the
// engagement. An agency worker asked about on 1 June 2027 is past 1 October 2026, but an
// engagement on 15 September 2026 keeps them out of scope.
TEST(RightToWorkScope, WorkerInScope)
{
    const struct
    {
        const char *name;
        std::optional<QString> type;
        QDate day;
        std::optional<QString> basis;
        // Without an engagement date only the day is compared, so a casual worker is in scope on 1
        // October 2026 itself.
        std::optional<QDateTime> engaged;
        bool inScope;
    } cases[] = {
        {"EngagedTheDayBeforeTheDuty", u"permanent"_s, QDate(2020, 1, 1), {}, scopeAt(2008, 2, 28, 23, 59), false},
        {"EngagedOnTheDutyStart", u"permanent"_s, QDate(2008, 2, 29), {}, scopeAt(2008, 2, 29), true},
        {"BeforeTheDuty", u"permanent"_s, QDate(2008, 2, 28), {}, {}, false},
        {"NoEngagementStart", u"casual"_s, QDate(2026, 10, 1), {}, {}, true},
        {"AgencyEveOfExpansion", u"agency"_s, QDate(2026, 9, 30), {}, scopeAt(2026, 10, 1), false},
        {"AgencyEngagedBeforeExpansion", u"agency"_s, QDate(2027, 6, 1), {}, scopeAt(2026, 9, 15), false},
        {"BasisReachesEarlier", u"agency"_s, QDate(2010, 1, 1), u"contract_of_employment"_s, {}, true},
        {"OwnAccountNever", u"permanent"_s, QDate(2030, 1, 1), u"own_account"_s, {}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RightToWorkScope::workerInScope(c.type, c.day, c.basis, c.engaged), c.inScope) << c.name;

    // True when the start date that applies is that of the expansion. A contract of employment
    // gives an agency worker the 2008 date, and a basis with no date has nothing to match, so both
    // of those are false.
    EXPECT_TRUE(RightToWorkScope::cameInAtTheExpansion(u"bank"_s, std::nullopt));
    EXPECT_TRUE(RightToWorkScope::cameInAtTheExpansion(u"permanent"_s, u"workers_contract"_s));
    EXPECT_FALSE(RightToWorkScope::cameInAtTheExpansion(u"agency"_s, u"contract_of_employment"_s));
    EXPECT_FALSE(RightToWorkScope::cameInAtTheExpansion(u"agency"_s, u"supplied_by_employment_business"_s));
}

TEST(RightToWorkScope, GapReasonFirstRuleWins)
{
    using Facts = RightToWorkScope::GapFacts;
    // A complete check with no end or follow-up date. The facts below are copies that each spoil
    // one thing, so a reported gap can be traced to that change.
    const Facts checked{.employmentType = u"permanent"_s, .hasCurrentCheck = true, .statutoryExcuseEstablished = true};
    Facts ended = checked;
    ended.permissionEndsOn = QDate(2026, 5, 10);
    Facts followUp = checked;
    followUp.followUpDueOn = QDate(2026, 5, 10);
    // Breaks two rules at once. The missing excuse must be reported although the permission has
    // ended too, which fixes the order of those rules.
    Facts noExcuseAndEnded = ended;
    noExcuseAndEnded.statutoryExcuseEstablished = false;
    const struct
    {
        const char *name;
        Facts facts;
        QDate day;
        // No value means no gap, whether the check holds or the worker is not in scope yet.
        // Without a check the reason depends on the start of the duty: "never_checked" for
        // permanent staff, "newly_in_scope" where type or basis came in with the expansion.
        std::optional<QString> gap;
    } cases[] = {
        {"NeverChecked", {.employmentType = u"permanent"_s}, QDate(2020, 1, 1), u"never_checked"_s},
        {"NewlyInScope", {.employmentType = u"bank"_s}, QDate(2026, 10, 1), u"newly_in_scope"_s},
        {"NewlyInScopeByBasis",
         {.contractBasis = u"workers_contract"_s, .employmentType = u"permanent"_s},
         QDate(2026, 10, 1),
         u"newly_in_scope"_s},
        {"OutOfScope", {.employmentType = u"bank"_s}, QDate(2026, 9, 30), std::nullopt},
        {"Valid", checked, QDate(2026, 5, 10), std::nullopt},
        {"PermissionEndsThatDay", ended, QDate(2026, 5, 10), u"expired_permission"_s},
        {"PermissionEndsNextDay", ended, QDate(2026, 5, 9), std::nullopt},
        {"FollowUpDueThatDay", followUp, QDate(2026, 5, 10), u"follow_up_overdue"_s},
        {"FollowUpDueLater", followUp, QDate(2026, 5, 9), std::nullopt},
        {"NoExcuseBeforeEnded", noExcuseAndEnded, QDate(2026, 6, 1), u"no_statutory_excuse"_s},
    };
    // Both dates count on the day itself: permission ending on 10 May 2026 is a gap on the 10th
    // but not on the 9th, and a follow-up due that day behaves the same.
    for (const auto &c : cases)
        EXPECT_EQ(RightToWorkScope::gapReason(c.day, c.facts), c.gap) << c.name;
}

TEST(RtwContractBasis, OptionsAndLabels)
{
    QStringList values;
    for (const RtwContractBasisOption &o : rtwContractBasisOptions())
        values << o.value;
    // The order is compared as well as the values, so moving an option fails here.
    EXPECT_EQ(values,
              (QStringList{u"contract_of_employment"_s, u"workers_contract"_s, u"individual_sub_contractor"_s,
                           u"online_matching_service"_s, u"own_account"_s, u"supplied_by_employment_business"_s}));
    // A missing basis stays missing instead of getting a label, while an unknown one is shown by
    // its key.
    EXPECT_EQ(rtwContractBasisLabel(std::nullopt), std::nullopt);
    EXPECT_EQ(rtwContractBasisLabel(u"workers_contract"_s), u"Worker's contract"_s);
    EXPECT_EQ(rtwContractBasisLabel(u"freelance"_s), u"freelance"_s);
}

// Normalising removes spaces and hyphens and raises the case, but the check for form accepts only
// the spaces. Besides the hyphens, a wrong first letter or eight characters in place of nine also
// fail, and a missing code normalises to an empty string.
TEST(RightToWorkScope, ShareCodes)
{
    const struct
    {
        std::optional<QString> typed;
        const char *normalised;
        bool wellFormed;
    } cases[] = {
        {u"w12 345 678"_s, "W12345678", true},
        {u"W12-345-678"_s, "W12345678", false}, // nine once normalised, but typed with hyphens
        {u"X12345678"_s, "X12345678", false},
        {u"W1234567"_s, "W1234567", false},
        {QString(), "", false},
        {std::nullopt, "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RightToWorkScope::normaliseShareCode(c.typed), QString::fromLatin1(c.normalised)) << c.normalised;
        EXPECT_EQ(RightToWorkScope::shareCodeIsWellFormed(c.typed), c.wellFormed)
            << c.typed.value_or(u"(none)"_s).toStdString();
    }
    EXPECT_EQ(RightToWorkScope::shareCodeExpiresOn(QDate(2025, 12, 1)), QDate(2026, 3, 1));
    // The code lasts 90 days, not three months. From 31 January 2026 there are 28 days to the end
    // of February, 59 to the end of March and 89 to the end of April, so day 90 is 1 May. The line
    // above would fit either rule.
    EXPECT_EQ(RightToWorkScope::shareCodeExpiresOn(QDate(2026, 1, 31)), QDate(2026, 5, 1));
}

} // namespace TAVRIN_UNIT
} // namespace
