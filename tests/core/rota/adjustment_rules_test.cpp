/*
 * Checks how agreed working constraints are read from JSON, labelled, filtered by worker and day,
 * and applied to a proposed shift. Small builders make a constraint and the facts of a slot, and
 * evaluation then turns each finding into a block or a warning. Minutes are counted from midnight
 * of the shift's day, so an overnight shift ends past 1440. The rest and run limits take a
 * separate path, because evaluation reports nothing for them. The last test goes through the rota
 * engine, which gathers the slot facts from a client, a pattern list and a time window.
 */
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/record_error.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/adjustment_rules.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// A missing value stays unset instead of becoming zero, which lets the tests cover a maximum that
// was recorded without a number.
AdjustmentConstraint adjConstraint(QStringView type, bool hard = true, std::optional<double> value = {},
                                   const QString &id = u"c1"_s)
{
    AdjustmentConstraint::Fields f;
    f.id = id;
    f.staffId = u"w1"_s;
    f.adjustmentId = u"a1"_s;
    f.constraintType = type.toString();
    f.numericValue = value;
    f.isHardBlock = hard;
    return AdjustmentConstraint(std::move(f));
}

// An unset list and an empty list are kept apart here. The hard block flag is left at its default,
// and the last test relies on that default being a hard block, since it expects the site finding
// among the block reasons.
AdjustmentConstraint adjWithLists(QStringView type, std::optional<QStringList> sites,
                                  std::optional<QStringList> patterns)
{
    AdjustmentConstraint::Fields f;
    f.id = u"c1"_s;
    f.staffId = u"w1"_s;
    f.adjustmentId = u"a1"_s;
    f.constraintType = type.toString();
    f.siteIds = std::move(sites);
    f.shiftPatternIds = std::move(patterns);
    return AdjustmentConstraint(std::move(f));
}

// Weekly hours, client site and staffing number stay unset, so the rules that need them find
// nothing until a test fills them in.
AdjustmentSlotFacts adjFacts(double start, double end)
{
    AdjustmentSlotFacts f;
    f.shiftPatternId = u"day"_s;
    f.startMinute = start;
    f.endMinute = end;
    return f;
}

// Hours above 23 are allowed and mean the next day: 20:30 gives 1230, and hour 32 gives 1920,
// which is 08:00 the following morning.
double adjHm(int h, int m = 0)
{
    return h * 60.0 + m;
}

TEST(AdjustmentConstraint, ReadsTheServerRecordLeniently)
{
    // The three ids alone make a valid record. A numeric id is turned into text, a missing start
    // date becomes 1 January 1970 so the constraint counts as long in force, and a missing block
    // flag means a hard block.
    const AdjustmentConstraint minimal =
        AdjustmentConstraint::fromJson(Json::parse(R"({"id": 42, "staff_id": "s1", "adjustment_id": "a9"})"));
    EXPECT_EQ(minimal.id(), u"42"_s);
    EXPECT_EQ(minimal.constraintType(), QString());
    EXPECT_EQ(minimal.effectiveFrom(), QDate(1970, 1, 1));
    EXPECT_EQ(minimal.effectiveTo(), std::nullopt);
    EXPECT_EQ(minimal.numericValue(), std::nullopt);
    EXPECT_EQ(minimal.siteIds(), std::nullopt);
    EXPECT_TRUE(minimal.isHardBlock());

    // Covers the tolerated forms together: a number sent as padded text, a numeric entry inside a
    // list, and a timestamp where a date is expected. The time 23:30 UTC would already be 4 March
    // in a zone ahead of UTC, so a local conversion would show up here.
    const AdjustmentConstraint full = AdjustmentConstraint::fromJson(Json::parse(R"({
        "id": "c1", "staff_id": "s1", "staff_name": "Ann", "adjustment_id": "a1", "summary": null,
        "constraint_type": "max_shift_hours", "numeric_value": " 7.5 ", "site_ids": ["b1", 7],
        "shift_pattern_ids": "p1", "effective_from": "2025-03-03T23:30:00Z", "effective_to": "2025-03-05",
        "is_hard_block": false, "organisation_id": "o1"})"));
    EXPECT_EQ(full.staffName(), u"Ann"_s);
    EXPECT_EQ(full.summary(), std::nullopt);
    EXPECT_EQ(full.numericValue(), 7.5);
    EXPECT_EQ(full.siteIds(), (QStringList{u"b1"_s, u"7"_s}));
    EXPECT_EQ(full.shiftPatternIds(), std::nullopt);    // a single text is not a list
    EXPECT_EQ(full.effectiveFrom(), QDate(2025, 3, 3)); // the UTC date whatever the machine's zone
    EXPECT_EQ(full.effectiveTo(), QDate(2025, 3, 5));
    EXPECT_FALSE(full.isHardBlock());

    // Unreadable optional values fall back instead of throwing. Zero, the text "false" and null
    // leave the block hard, so a badly typed flag cannot soften a constraint. In the last row
    // 00:30 at +02:00 is 22:30 UTC the evening before, hence 31 May.
    const struct
    {
        const char *json;
        std::optional<double> value;
        bool hard;
        QDate from;
    } lenient[] = {
        {R"({"numeric_value": 8, "is_hard_block": 0, "effective_from": "soon"})", 8.0, true, QDate(1970, 1, 1)},
        {R"({"numeric_value": "eight", "is_hard_block": "false"})", std::nullopt, true, QDate(1970, 1, 1)},
        {R"({"numeric_value": null, "is_hard_block": null, "effective_from": "2025-06-01T00:30:00+02:00"})",
         std::nullopt, true, QDate(2025, 5, 31)},
    };
    for (const auto &c : lenient) {
        SCOPED_TRACE(c.json);
        Json j = Json::parse(c.json);
        // The required ids are added here so that the rows above hold just the values under test;
        // without them reading would throw.
        j["id"] = "c";
        j["staff_id"] = "s";
        j["adjustment_id"] = "a";
        const AdjustmentConstraint got = AdjustmentConstraint::fromJson(j);
        EXPECT_EQ(got.numericValue(), c.value);
        EXPECT_EQ(got.isHardBlock(), c.hard);
        EXPECT_EQ(got.effectiveFrom(), c.from);
    }

    // The limits of the leniency: a required id that is missing or null, and an optional text
    // holding a number or a list, reject the record.
    for (const char *bad :
         {R"({"staff_id": "s", "adjustment_id": "a"})", R"({"id": "c", "staff_id": null, "adjustment_id": "a"})",
          R"({"id": "c", "staff_id": "s", "adjustment_id": "a", "staff_name": 3})",
          R"({"id": "c", "staff_id": "s", "adjustment_id": "a", "summary": ["x"]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AdjustmentConstraint::fromJson(Json::parse(bad)), RecordTypeError);
    }
    EXPECT_THROW(AdjustmentConstraint::fromJson(Json::array()), RecordTypeError);
}

TEST(AdjustmentConstraint, TypeLabels)
{
    // Types without a fixed label are made readable from the code: underscores separate words,
    // empty pieces are dropped and the first letter is raised. A code of underscores alone leaves
    // no words and is returned unchanged, while an empty one reads "Not recorded".
    const struct
    {
        QString type;
        QString label;
    } cases[] = {
        {u"no_night_shifts"_s, u"No night shifts"_s},
        {u"excluded_shift_patterns"_s, u"Shift patterns to avoid"_s},
        {u"break_frequency_minutes"_s, u"Break frequency"_s},
        {u"shift_swap_limit"_s, u"Shift swap limit"_s},
        {u"_awaiting__evidence_check"_s, u"Awaiting evidence check"_s},
        {u"___"_s, u"___"_s},
        {QString(), u"Not recorded"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AdjustmentConstraintType::label(c.type), c.label) << c.type.toStdString();
    // Adding a constraint type means changing this count. The loop after it fails for a listed
    // type whose label is just its raw code.
    EXPECT_EQ(AdjustmentConstraintType::values().size(), 10);
    for (const QString &type : AdjustmentConstraintType::values())
        EXPECT_NE(AdjustmentConstraintType::label(type), type);
}

TEST(AdjustmentRules, LiveForTakesTheWorkersConstraintsInForceThatDay)
{
    AdjustmentConstraint::Fields f;
    f.id = u"april"_s;
    f.staffId = u"w1"_s;
    f.adjustmentId = u"a"_s;
    f.effectiveFrom = QDate(2025, 4, 1);
    f.effectiveTo = QDate(2025, 4, 30);
    const AdjustmentConstraint april(f);
    // The same fields object is changed step by step, and each constraint is built from its state
    // at that moment. The open one therefore keeps the 1 April start, and the other worker's is
    // open-ended too, so only the staff id can exclude it.
    f.id = u"open"_s;
    f.effectiveTo.reset();
    const AdjustmentConstraint open(f);
    f.id = u"other"_s;
    f.staffId = u"w2"_s;
    const AdjustmentConstraint otherWorker(f);
    const QList<AdjustmentConstraint> all{april, open, otherWorker};

    const auto ids = [&](const QDate &day) {
        QStringList out;
        for (const AdjustmentConstraint &c : AdjustmentRules::liveFor(day, all, u"w1"_s))
            out << c.id();
        return out;
    };
    // Both end dates are inclusive: nothing applies on 31 March, while 1 April and 30 April both
    // count. From 1 May just the constraint without an end date remains.
    EXPECT_EQ(ids(QDate(2025, 3, 31)), QStringList());
    EXPECT_EQ(ids(QDate(2025, 4, 1)), (QStringList{u"april"_s, u"open"_s}));
    EXPECT_EQ(ids(QDate(2025, 4, 30)), (QStringList{u"april"_s, u"open"_s}));
    EXPECT_EQ(ids(QDate(2025, 5, 1)), QStringList{u"open"_s});
    EXPECT_EQ(ids(QDate(2031, 1, 1)), QStringList{u"open"_s});
}

TEST(AdjustmentRules, EachConstraintTypeFindsWhatItShould)
{
    namespace T = AdjustmentConstraintType;
    const QString night = u"no night shifts (this one runs into 23:00–06:00)"_s;
    AdjustmentSlotFacts weekly = adjFacts(adjHm(9), adjHm(17));
    // Weekly totals are compared in whole minutes. 20.004 hours is 1200.24 minutes, which rounds
    // to the same 1200 as the limit of 20 hours, so a tiny remainder from adding up shifts does
    // not count as over.
    weekly.weeklyHours = 20.004;
    AdjustmentSlotFacts weeklyOver = weekly;
    weeklyOver.weeklyHours = 37.75;
    AdjustmentSlotFacts atSite = adjFacts(adjHm(9), adjHm(17));
    atSite.clientBranchId = u"b2"_s;
    AdjustmentSlotFacts pairShift = adjFacts(adjHm(9), adjHm(17));
    pairShift.staffRequired = 2;
    AdjustmentSlotFacts loneShift = pairShift;
    loneShift.staffRequired = 1;
    // Start and end stay unset, which stands for a shift whose times are unknown.
    AdjustmentSlotFacts noWindow;
    noWindow.shiftPatternId = u"day"_s;

    // An unset reason means that no finding is expected. The night rows probe both edges of 23:00
    // to 06:00: ending at 23:00 or starting at 06:00 is clear, while a 05:00 start falls in the
    // night that began the day before. An empty site list restricts nothing, and missing facts
    // give no finding.
    const struct
    {
        const char *name;
        AdjustmentConstraint constraint;
        AdjustmentSlotFacts facts;
        std::optional<QString> reason;
    } cases[] = {
        {"evening up to 23:00 is not night", adjConstraint(T::noNightShifts), adjFacts(adjHm(18), adjHm(23)), {}},
        {"one minute past 23:00 is", adjConstraint(T::noNightShifts), adjFacts(adjHm(18), adjHm(23, 1)), night},
        {"early start meets the night before", adjConstraint(T::noNightShifts), adjFacts(adjHm(5), adjHm(13)), night},
        {"06:00 start is clear", adjConstraint(T::noNightShifts), adjFacts(adjHm(6), adjHm(14)), {}},
        {"overnight", adjConstraint(T::noNightShifts), adjFacts(adjHm(20), adjHm(32)), night},
        {"no window, no finding", adjConstraint(T::noNightShifts), noWindow, {}},
        {"12 hours within a maximum of 12",
         adjConstraint(T::maxShiftHours, true, 12),
         adjFacts(adjHm(8), adjHm(20)),
         {}},
        {"12.5 hours over 12", adjConstraint(T::maxShiftHours, true, 12), adjFacts(adjHm(8), adjHm(20, 30)),
         u"shift is 12.5 hours, longer than the agreed maximum of 12"_s},
        {"fractional maximum", adjConstraint(T::maxShiftHours, true, 7.75), adjFacts(adjHm(9), adjHm(17)),
         u"shift is 8 hours, longer than the agreed maximum of 7.75"_s},
        {"maximum without a value", adjConstraint(T::maxShiftHours), adjFacts(adjHm(8), adjHm(20, 30)), {}},
        {"weekly 20.004 against 20 is equal in whole minutes", adjConstraint(T::maxWeeklyHours, true, 20), weekly, {}},
        {"weekly over", adjConstraint(T::maxWeeklyHours, true, 30), weeklyOver,
         u"would reach 37.75 hours this week, past the agreed weekly maximum of 30"_s},
        {"weekly without hours", adjConstraint(T::maxWeeklyHours, true, 1), adjFacts(adjHm(9), adjHm(17)), {}},
        {"site outside the agreed ones", adjWithLists(T::permittedSitesOnly, QStringList{u"b1"_s}, {}), atSite,
         u"this site is not one of the agreed sites"_s},
        {"agreed site", adjWithLists(T::permittedSitesOnly, QStringList{u"b1"_s, u"b2"_s}, {}), atSite, {}},
        {"empty site list", adjWithLists(T::permittedSitesOnly, QStringList{}, {}), atSite, {}},
        {"no client site",
         adjWithLists(T::permittedSitesOnly, QStringList{u"b1"_s}, {}),
         adjFacts(adjHm(9), adjHm(17)),
         {}},
        {"excluded pattern", adjWithLists(T::excludedShiftPatterns, {}, QStringList{u"night"_s, u"day"_s}),
         adjFacts(adjHm(9), adjHm(17)), u"this shift pattern is one they must not work"_s},
        {"other pattern",
         adjWithLists(T::excludedShiftPatterns, {}, QStringList{u"night"_s}),
         adjFacts(adjHm(9), adjHm(17)),
         {}},
        {"rostered for two", adjConstraint(T::noLoneWorking), pairShift, {}},
        {"rostered for one", adjConstraint(T::noLoneWorking), loneShift,
         u"no lone working, and this shift is rostered for one person"_s},
        {"no client", adjConstraint(T::noLoneWorking), adjFacts(adjHm(9), adjHm(17)), {}},
        {"fixed pattern always", adjConstraint(T::fixedPattern), noWindow,
         u"this worker has an agreed fixed working pattern"_s},
        {"min rest finds nothing here", adjConstraint(T::minRestHours, true, 14), adjFacts(adjHm(9), adjHm(17)), {}},
        {"max run finds nothing here",
         adjConstraint(T::maxConsecutiveDays, true, 1),
         adjFacts(adjHm(9), adjHm(17)),
         {}},
        {"break frequency never evaluated",
         adjConstraint(T::breakFrequencyMinutes, true, 30),
         adjFacts(adjHm(9), adjHm(17)),
         {}},
        {"unknown type ignored", adjConstraint(u"shift_swap_limit"_s, true, 1), adjFacts(adjHm(9), adjHm(17)), {}},
        {"type compared exactly", adjConstraint(u"No_Night_Shifts"_s), adjFacts(adjHm(20), adjHm(32)), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AdjustmentOutcome hard = AdjustmentRules::evaluate({c.constraint}, c.facts);
        // Blocks and warnings are joined because this table checks which rule fires and not how
        // severe it is. A fixed pattern, for instance, gives a warning even when marked as a hard
        // block.
        QStringList found = hard.blockReasons() + hard.warnings;
        EXPECT_EQ(found.isEmpty() ? std::nullopt : std::optional<QString>(found.front()), c.reason);
        EXPECT_LE(found.size(), 1);
    }
}

TEST(AdjustmentRules, HardFindingsBlockWarningOnlyAndSoftOnesWarn)
{
    namespace T = AdjustmentConstraintType;
    const AdjustmentSlotFacts overnight = adjFacts(adjHm(20), adjHm(32));
    // Four constraints meet a shift of 12 hours from 20:00. The fixed pattern warns although it is
    // hard, the soft night rule warns, and the other two block. Both result lists keep the order
    // of the input, so the first block is the length rule.
    const AdjustmentOutcome outcome = AdjustmentRules::evaluate(
        {adjConstraint(T::fixedPattern, true), adjConstraint(T::noNightShifts, false, {}, u"soft"_s),
         adjConstraint(T::maxShiftHours, true, 10, u"long"_s), adjConstraint(T::noNightShifts, true, {}, u"hard"_s)},
        overnight);
    EXPECT_TRUE(outcome.isBlocked());
    ASSERT_EQ(outcome.blocks.size(), 2);
    EXPECT_EQ(outcome.blocks[0].constraint.id(), u"long"_s);
    // The single reason is the first of the blocks; with no blocks it is unset, as the end of this
    // test checks.
    EXPECT_EQ(outcome.blockReason(), u"shift is 12 hours, longer than the agreed maximum of 10"_s);
    EXPECT_EQ(outcome.blockReasons(), (QStringList{u"shift is 12 hours, longer than the agreed maximum of 10"_s,
                                                   u"no night shifts (this one runs into 23:00–06:00)"_s}));
    EXPECT_EQ(outcome.warnings, (QStringList{u"this worker has an agreed fixed working pattern"_s,
                                             u"no night shifts (this one runs into 23:00–06:00)"_s}));

    const AdjustmentOutcome clear = AdjustmentRules::evaluate({}, overnight);
    EXPECT_FALSE(clear.isBlocked());
    EXPECT_EQ(clear.blockReason(), std::nullopt);
}

TEST(AdjustmentRules, RestAndRunConstraintsOnlyEverTighten)
{
    namespace T = AdjustmentConstraintType;
    // Soft constraints count here as well, and the strictest value wins. 12.2 hours is rounded up
    // to 13 so that the agreed rest is never cut short, while the entries of 9, no value and -3
    // cannot lower the rule's own figure.
    const QList<AdjustmentConstraint> rest{adjConstraint(T::minRestHours, false, 12.2),
                                           adjConstraint(T::minRestHours, true, 9), adjConstraint(T::minRestHours),
                                           adjConstraint(T::minRestHours, true, -3)};
    EXPECT_EQ(AdjustmentRules::effectiveMinRestHours(11, rest), 13);
    // A rule already stricter than the adjustments is kept: 14 stays above the 13 they ask for.
    EXPECT_EQ(AdjustmentRules::effectiveMinRestHours(14, rest), 14);
    EXPECT_EQ(AdjustmentRules::effectiveMinRestHours(0, {}), 0);

    // Run limits round down, the stricter direction, so 4.9 allows 4 days. 0.5 would become 0 and
    // forbid work altogether, so it is ignored and the rule's 6 stands, as it does against the
    // looser 8.
    const struct
    {
        std::optional<double> value;
        int limit;
    } runs[] = {{0.5, 6}, {4.9, 4}, {1, 1}, {8, 6}, {std::nullopt, 6}};
    for (const auto &c : runs) {
        // The -1 is just a trace label for the row without a value.
        SCOPED_TRACE(c.value ? c.value.value() : -1);
        EXPECT_EQ(
            AdjustmentRules::effectiveMaxConsecutiveDays(6, {adjConstraint(T::maxConsecutiveDays, false, c.value)}),
            c.limit);
    }
    // Hours show at most two decimals with trailing zeros removed. 19.999 rounds to 20.00 first
    // and then prints as 20.
    EXPECT_EQ(AdjustmentRules::formatHours(10), u"10"_s);
    EXPECT_EQ(AdjustmentRules::formatHours(12.5), u"12.5"_s);
    EXPECT_EQ(AdjustmentRules::formatHours(37.75), u"37.75"_s);
    EXPECT_EQ(AdjustmentRules::formatHours(8.3333333), u"8.33"_s);
    EXPECT_EQ(AdjustmentRules::formatHours(19.999), u"20"_s);
}

TEST(AdjustmentRules, OutcomeForASlotGathersTheClientsFacts)
{
    namespace T = AdjustmentConstraintType;
    const QList<ShiftPattern> patterns{rotaTestPattern(u"day"_s, u"09:00"_s, u"17:00"_s)};
    ServiceUserModel::Fields cf;
    cf.id = u"client1"_s;
    // One person is required on the day pattern and zero on the late one, so the two calls below
    // differ in staffing number alone.
    cf.shiftStaffingRequirements = {{u"day"_s, 1}, {u"late"_s, 0}};
    const ServiceUserModel client(cf);
    const QList<AdjustmentConstraint> lone{adjConstraint(T::noLoneWorking)};
    // The window is in minutes from midnight: 540 is 09:00 and 1020 is 17:00, a shift of 8 hours.
    const RotaRulesEngine::ShiftWindow window{540, 1020};

    EXPECT_TRUE(RotaRulesEngine::adjustmentOutcomeFor(&client, {}, lone, {}, u"day"_s, patterns, window).isBlocked());
    // A pattern the client has no number for (or 0) is not known to be lone working.
    EXPECT_FALSE(RotaRulesEngine::adjustmentOutcomeFor(&client, {}, lone, {}, u"late"_s, patterns, window).isBlocked());
    // Without a client there is no staffing number to read, so the lone working rule has nothing
    // to judge and the missing client is no error.
    EXPECT_FALSE(RotaRulesEngine::adjustmentOutcomeFor(nullptr, {}, lone, {}, u"day"_s, patterns, window).isBlocked());

    const QList<AdjustmentConstraint> mixed{adjWithLists(T::permittedSitesOnly, QStringList{u"b1"_s}, {}),
                                            adjConstraint(T::maxWeeklyHours, true, 30),
                                            adjConstraint(T::maxShiftHours, true, 4)};
    // Each constraint is broken on purpose: site b9 is not the agreed b1, 31 hours exceed 30, and
    // 8 hours exceed 4. The reasons must come back in the order of the constraints.
    const AdjustmentOutcome o =
        RotaRulesEngine::adjustmentOutcomeFor(&client, u"b9"_s, mixed, 31.0, u"day"_s, patterns, window);
    EXPECT_EQ(o.blockReasons(), (QStringList{u"this site is not one of the agreed sites"_s,
                                             u"would reach 31 hours this week, past the agreed weekly maximum of 30"_s,
                                             u"shift is 8 hours, longer than the agreed maximum of 4"_s}));
    // Without a window the shift-length test has nothing to measure.
    EXPECT_EQ(RotaRulesEngine::adjustmentOutcomeFor(&client, u"b1"_s, mixed, 10.0, u"day"_s, patterns, std::nullopt)
                  .blocks.size(),
              0);
}

} // namespace TAVRIN_UNIT
} // namespace
