/*
 * Checks how stored rule configs turn into the switches, weights and parameters used for
 * scheduling, and how a candidate's factors add up to a score. Configs from rulePrioConfig go
 * through RulePriorities::fromConfigs, and the tests then ask the result for isEnabled, magnitude
 * or a parameter. A config names its rule by key or, in the legacy form with an empty key, acts
 * through its level number alone. rulePrioLadder flattens the weights into one list so that a
 * whole ladder is compared at once. The tests share no state and can run in any order.
 */
#include "app/models/priority_config.h"
#include "app/models/record_error.h"
#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/rota/rule_priorities.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// An empty key makes a legacy config, which is matched by its level instead of by a rule name.
PriorityConfig rulePrioConfig(const QString &key, qint64 level, bool enabled = true, DocMap params = {})
{
    PriorityConfig::Fields f;
    // Keyless configs take their id from the level, such as level5, so two of them at different
    // levels in one list still have different ids.
    f.id = key.isEmpty() ? u"level"_s + QString::number(level) : key;
    f.ruleKey = key;
    f.level = level;
    f.isEnabled = enabled;
    f.params = std::move(params);
    return PriorityConfig(std::move(f));
}

// The score ladder's weights in default ladder order.
std::vector<int> rulePrioLadder(const RulePriorities &p)
{
    std::vector<int> weights;
    // The position of a key here fixes its column in the expected lists below, so reordering the
    // keys means rewriting every row.
    for (const char16_t *key : {u"max_hours", u"team_leader", u"preferred_staff", u"min_hours", u"key_worker",
                                u"continuity", u"group_match", u"location_match", u"contract_target", u"site_match"})
        weights.push_back(p.magnitude(QString::fromUtf16(key)));
    return weights;
}

// Reading is lenient about absent fields but strict about wrongly typed ones, and a config written
// to a map must read back equal.
TEST(PriorityConfig, ReadsDefaultsWritesInOrderAndCopies)
{
    // With an empty map the id still comes from the argument, and a missing switch counts as on,
    // so a sparse document does not turn its rule off.
    const PriorityConfig empty = PriorityConfig::fromMap(DocMap{}, u"doc1"_s);
    EXPECT_EQ(empty.id(), u"doc1"_s);
    EXPECT_EQ(empty.level(), 0);
    EXPECT_TRUE(empty.isEnabled());
    EXPECT_TRUE(empty.ruleKey().isEmpty());
    EXPECT_TRUE(empty.params().isEmpty());

    // The level is stored as the double 3.0 and must read as the integer 3, while the null
    // description must read as an empty string.
    const DocMap stored{{u"ruleKey"_s, DocValue(u"rest_period"_s)},
                        {u"level"_s, DocValue(3.0)},
                        {u"isEnabled"_s, DocValue(false)},
                        {u"category"_s, DocValue(u"Rest periods (WTR)"_s)},
                        {u"description"_s, DocValue()},
                        {u"params"_s, DocValue(DocMap{{u"minRestHours"_s, DocValue(12)}})}};
    const PriorityConfig c = PriorityConfig::fromMap(stored, u"rest_period"_s);
    EXPECT_EQ(c.level(), 3);
    EXPECT_FALSE(c.isEnabled());
    EXPECT_EQ(c.description(), QString());
    // The keys are compared as a list, so their order counts as well as their presence.
    EXPECT_EQ(c.toMap().keys(),
              (QStringList{u"level"_s, u"category"_s, u"description"_s, u"isEnabled"_s, u"ruleKey"_s, u"params"_s}));
    EXPECT_EQ(PriorityConfig::fromMap(c.toMap(), c.id()), c);
    // The snapshot form is given a whole document path rather than a bare id and must still
    // produce an equal config.
    EXPECT_EQ(PriorityConfig::fromSnapshot(stored, u"organizations/o1/priority_configs/rest_period"_s), c);

    // A nullopt params means keep what is there, not clear it, so switching a rule on must not
    // lose its stored parameters.
    const PriorityConfig on = c.copyWith({.isEnabled = true, .params = std::nullopt});
    EXPECT_TRUE(on.isEnabled());
    EXPECT_EQ(on.params(), c.params());
    EXPECT_EQ(on.level(), c.level());

    // Values are not coerced: the text 2 is no level and the number 1 is no switch. The error has
    // to carry the offending key.
    for (const auto &[key, bad] : {std::pair{u"level"_s, DocValue(u"2"_s)}, std::pair{u"isEnabled"_s, DocValue(1)},
                                   std::pair{u"params"_s, DocValue(u"x"_s)}}) {
        try {
            PriorityConfig::fromMap(DocMap{{key, bad}}, u"d"_s);
            // Without this line a call that throws nothing would let the test pass.
            ADD_FAILURE() << "no error for " << key.toStdString();
        } catch (const RecordTypeError &e) {
            EXPECT_EQ(e.key(), key);
        }
    }
}

// Weights belong to steps of the ladder, not to rules: 5000, 1000, 800, 500, 400, 300, 200, 100,
// 50, 25. Enabled score rules take the steps in order and a disabled one takes 0 without using up
// a step. With nothing stored, key_worker and location_match are off, so the other eight rules
// share 5000 down to 100. Once team_leader is off too, preferred_staff moves from 800 to 1000 and
// site_match from 100 to 200.
TEST(RulePriorities, LadderCompactsAroundSwitchedOffRules)
{
    using W = std::vector<int>;
    const struct
    {
        const char *name;
        QList<PriorityConfig> configs;
        // Expected weights in the key order of rulePrioLadder, not sorted by rank. In the row that
        // stores site_match at 0 and continuity at 1, the last column is 5000, the sixth is 1000,
        // and max_hours follows with 800.
        W ladder;
    } cases[] = {
        {"no configs: catalogue defaults", {}, W{5000, 1000, 800, 500, 0, 400, 300, 0, 200, 100}},
        {"only block rules stored: default ladder with stored switches",
         {rulePrioConfig(u"training"_s, 0), rulePrioConfig(u"rest_period"_s, 1, false)},
         W{5000, 1000, 800, 500, 0, 400, 300, 0, 200, 100}},
        {"team_leader off moves every rule below it up",
         {rulePrioConfig(u"team_leader"_s, 0, false)},
         W{5000, 0, 1000, 800, 0, 500, 400, 0, 300, 200}},
        {"stored order first, missing rules after in default order",
         {rulePrioConfig(u"site_match"_s, 0), rulePrioConfig(u"continuity"_s, 1)},
         W{800, 500, 400, 300, 0, 1000, 200, 0, 100, 5000}},
        {"levels sort the stored order (stable on ties)",
         {rulePrioConfig(u"continuity"_s, 5), rulePrioConfig(u"min_hours"_s, 2), rulePrioConfig(u"group_match"_s, 2)},
         W{500, 400, 300, 5000, 0, 800, 1000, 0, 200, 100}},
        {"location_match switched on takes a step like any other",
         {rulePrioConfig(u"location_match"_s, 0, true)},
         W{1000, 800, 500, 400, 0, 300, 200, 5000, 100, 50}},
        {"every score rule on: the tenth gets 25",
         {rulePrioConfig(u"key_worker"_s, 0), rulePrioConfig(u"location_match"_s, 1)},
         W{800, 500, 400, 300, 5000, 200, 100, 1000, 50, 25}},
        {"legacy: level 5 off turns max_hours off",
         {rulePrioConfig(QString(), 5, false), rulePrioConfig(QString(), 3, true)},
         W{0, 5000, 1000, 800, 0, 500, 400, 0, 300, 200}},
        {"legacy: level 3 off, level 9 off changes nothing more",
         {rulePrioConfig(QString(), 3, false), rulePrioConfig(QString(), 9, false)},
         W{5000, 0, 1000, 800, 0, 500, 0, 0, 400, 300}},
    };
    for (const auto &c : cases) {
        // The name tells which row failed, since the expectation below is the same line for each.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rulePrioLadder(RulePriorities::fromConfigs(c.configs)), c.ladder);
    }
    // A default-constructed object must act like one built from an empty list, so code without
    // stored configs gets the catalogue ladder.
    EXPECT_EQ(rulePrioLadder(RulePriorities()), rulePrioLadder(RulePriorities::fromConfigs({})));
}

// A switch is settled in order: always-on rules ignore the stored value, then the stored value
// counts, then the catalogue default, and an unknown key counts as on.
TEST(RulePriorities, SwitchesHonourAlwaysOnAndDefaults)
{
    const RulePriorities p = RulePriorities::fromConfigs(
        {rulePrioConfig(u"holiday"_s, 0, false), rulePrioConfig(u"training"_s, 1, false),
         rulePrioConfig(u"compliance_check"_s, 2, true), rulePrioConfig(u"team_leader"_s, 3, false)});
    EXPECT_TRUE(p.isEnabled(u"holiday"_s));          // always on, whatever is stored
    EXPECT_FALSE(p.isEnabled(u"training"_s));        // stored switch
    EXPECT_TRUE(p.isEnabled(u"compliance_check"_s)); // stored over its default
    EXPECT_FALSE(p.isEnabled(u"key_worker"_s));      // catalogue default
    EXPECT_TRUE(p.isEnabled(u"not_a_rule"_s));       // neither stored nor in the catalogue
    // Switching a score rule off takes its weight away as well, so a caller that reads only the
    // magnitude still adds nothing for it.
    EXPECT_EQ(p.magnitude(u"team_leader"_s), 0);
    EXPECT_EQ(p.magnitude(u"training"_s), 0); // block rules carry no weight
    EXPECT_EQ(p.magnitude(u"not_a_rule"_s), 0);

    // One legacy level can cover a block rule and a score rule together: level 2 off leaves both
    // availability and preferred_staff off, while holiday stays on.
    const RulePriorities legacy = RulePriorities::fromConfigs({rulePrioConfig(QString(), 2, false)});
    EXPECT_TRUE(legacy.isEnabled(u"holiday"_s));
    EXPECT_FALSE(legacy.isEnabled(u"availability"_s));
    EXPECT_FALSE(legacy.isEnabled(u"preferred_staff"_s));
    EXPECT_TRUE(legacy.params().isEmpty());
}

// Parameters fall back one by one to the catalogue values, 11 hours of rest and 6 days in a row,
// when they are absent or not numbers.
TEST(RulePriorities, ParamIntReadsTheRestRuleParameters)
{
    // Stores a single parameter on the rest rule, so maxConsecutiveDays stays unset and has to
    // come from the catalogue in these rows.
    const auto restWith = [](const DocValue &value) {
        return RulePriorities::fromConfigs(
            {rulePrioConfig(u"rest_period"_s, 0, true, DocMap{{u"minRestHours"_s, value}})});
    };
    const struct
    {
        const char *name;
        RulePriorities priorities;
        // Cutting toward zero differs from rounding and from flooring: 9.7 gives 9 rather than 10,
        // and -2.5 gives -2 rather than -3.
        int minRest;
    } cases[] = {
        {"whole number", restWith(DocValue(13)), 13},
        {"fraction cut toward zero", restWith(DocValue(9.7)), 9},
        {"negative fraction cut toward zero", restWith(DocValue(-2.5)), -2},
        {"text falls back to the catalogue", restWith(DocValue(u"8"_s)), 11},
        {"null falls back to the catalogue", restWith(DocValue()), 11},
        {"no rest config", RulePriorities::fromConfigs({rulePrioConfig(u"training"_s, 0)}), 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.priorities.minRestHours(), c.minRest);
        EXPECT_EQ(c.priorities.maxConsecutiveDays(), 6);
    }
    // Whatever rule asks, the rest rule's parameters answer; names outside the defaults take the fallback.
    const RulePriorities other = RulePriorities::fromConfigs(
        {rulePrioConfig(u"training"_s, 0, true, DocMap{{u"maxConsecutiveDays"_s, DocValue(3)}})});
    // The 3 is stored on the training rule, so it must not leak into the rest rule's limit.
    EXPECT_EQ(other.maxConsecutiveDays(), 6);
    EXPECT_EQ(other.paramInt(u"unknown"_s, 42), 42);
    // A number too large for an int is held at the int maximum instead of wrapping round to some
    // small or negative rest time.
    EXPECT_EQ(restWith(DocValue(1e12)).minRestHours(), std::numeric_limits<int>::max());
}

// The floor total is not the total clamped at zero: 5000 and -200 total 4800, yet the floor total
// stays 5000 because the penalty is left out. With only a penalty of -1000 it is 0.
TEST(CandidateScore, TotalsFloorAndSummary)
{
    CandidateScore none;
    EXPECT_EQ(none.total(), 0);
    // An empty score gives a fixed sentence, so a reader is not shown a blank summary.
    EXPECT_EQ(none.summary(), u"No scoring factors applied"_s);

    CandidateScore overContract{{{u"Above contracted hours"_s, -1000, false}}};
    EXPECT_EQ(overContract.total(), -1000);
    EXPECT_EQ(overContract.floorTotal(), 0);
    EXPECT_EQ(overContract.summary(), u"Above contracted hours -1000"_s);

    CandidateScore mixed{{{u"Team Leader for this slot"_s, 5000, true},
                          {u"Zero"_s, 0, true},
                          {u"Above contracted hours"_s, -200, false}}};
    EXPECT_EQ(mixed.total(), 4800);
    EXPECT_EQ(mixed.floorTotal(), 5000);
    // Factors appear in the order they were given, zero ones included, and zero or positive points
    // carry an explicit plus sign.
    EXPECT_EQ(mixed.summary(), u"Team Leader for this slot +5000 · Zero +0 · Above contracted hours -200"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
