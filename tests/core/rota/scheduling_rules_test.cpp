#include "app/models/priority_config.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace TAVRIN_UNIT {

// A stored config that tries to switch `key` off at the given ladder level.
PriorityConfig switchedOff(const QString &key, qint64 level)
{
    PriorityConfig::Fields f;
    f.id = key;
    f.ruleKey = key;
    f.level = level;
    f.isEnabled = false;
    return PriorityConfig(std::move(f));
}

// What an organisation can and cannot change: every rule marked always-on stays on whatever is stored,
// a retired rule is off unless someone stored it on, and every other rule follows what is stored.
TEST(SchedulingRuleCatalog, StoredSwitchesMoveOnlyTheRulesThatMayBeSwitched)
{
    QList<PriorityConfig> allOff;
    qint64 level = 0;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all())
        allOff << switchedOff(rule.key, level++);
    const RulePriorities stored = RulePriorities::fromConfigs(allOff);
    const RulePriorities fresh;

    for (const SchedulingRule &rule : SchedulingRuleCatalog::all()) {
        SCOPED_TRACE(rule.key.toStdString());
        EXPECT_EQ(stored.isEnabled(rule.key), rule.alwaysOn);
        EXPECT_EQ(fresh.isEnabled(rule.key), rule.alwaysOn || rule.defaultEnabled);
        if (rule.alwaysOn) {
            EXPECT_EQ(rule.kind, RuleKind::block) << "an always-on rule is a hard block, never a preference";
        }
        if (rule.retired) {
            EXPECT_FALSE(fresh.isEnabled(rule.key)) << "a retired rule is off for an organisation that stored nothing";
        }
        if (rule.kind == RuleKind::block) {
            EXPECT_EQ(fresh.magnitude(rule.key), 0) << "block rules carry no ladder points";
        }
    }

    // The checks a worker must pass to be put on a shift at all are among the always-on ones.
    for (const QString &key : {u"double_booking"_s, u"holiday"_s, u"right_to_work"_s, u"sponsorship"_s,
                               u"reasonable_adjustments"_s, u"young_worker"_s})
        EXPECT_TRUE(stored.isEnabled(key)) << key.toStdString();
}

// The default ladder is the score rules in catalogue order, and it gives the weights from the top: the
// first enabled score rule of a fresh organisation carries the most points, each next one fewer.
TEST(SchedulingRuleCatalog, DefaultLadderOrdersTheScoreRulesByWeight)
{
    QStringList scoreRules;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all())
        if (rule.kind == RuleKind::score)
            scoreRules << rule.key;
    QStringList ladder;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::defaultLadder())
        ladder << rule.key;
    EXPECT_EQ(ladder, scoreRules);
    EXPECT_EQ(ladder.value(0), u"max_hours"_s);

    const RulePriorities fresh;
    int previous = std::numeric_limits<int>::max();
    for (const QString &key : ladder) {
        if (!fresh.isEnabled(key)) {
            EXPECT_EQ(fresh.magnitude(key), 0) << key.toStdString();
            continue;
        }
        EXPECT_LT(fresh.magnitude(key), previous) << key.toStdString();
        previous = fresh.magnitude(key);
    }
}

// The rest rule's parameters are what a fresh organisation's rest checks use.
TEST(SchedulingRuleCatalog, RestRuleDefaultsAreTheRestChecksDefaults)
{
    const SchedulingRule *rest = SchedulingRuleCatalog::byKey(u"rest_period"_s);
    ASSERT_NE(rest, nullptr);
    const RulePriorities fresh;
    EXPECT_EQ(fresh.minRestHours(), rest->defaultParams.value(u"minRestHours"_s));
    EXPECT_EQ(fresh.maxConsecutiveDays(), rest->defaultParams.value(u"maxConsecutiveDays"_s));
    EXPECT_EQ(fresh.minRestHours(), 11);
    EXPECT_EQ(fresh.maxConsecutiveDays(), 6);
}

// Stored configs name rules by key, so every key finds its own rule and nothing else does.
TEST(SchedulingRuleCatalog, KeysFindTheirRuleExactly)
{
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all()) {
        SCOPED_TRACE(rule.key.toStdString());
        const SchedulingRule *found = SchedulingRuleCatalog::byKey(rule.key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, &SchedulingRuleCatalog::all()[SchedulingRuleCatalog::indexOf(rule.key)]);
        EXPECT_EQ(found, &rule) << "two rules share a key";
        EXPECT_FALSE(rule.title.isEmpty());
        EXPECT_FALSE(rule.description.isEmpty());
        EXPECT_EQ(SchedulingRuleCatalog::byKey(rule.key.toUpper()), nullptr);
        EXPECT_EQ(SchedulingRuleCatalog::byKey(u" "_s + rule.key), nullptr);
    }
    EXPECT_EQ(SchedulingRuleCatalog::byKey(QString()), nullptr);
    EXPECT_EQ(SchedulingRuleCatalog::indexOf(u"not_a_rule"_s), -1);
    EXPECT_EQ(SchedulingRuleCatalog::byKey(u"site_match"_s)->title, u"Same site (branch)"_s);
    EXPECT_TRUE(SchedulingRuleCatalog::byKey(u"sponsorship"_s)->description.contains(u"worker\u2019s"_s));
    EXPECT_EQ(ruleKindText(RuleKind::score), u"RuleKind.score"_s);
    EXPECT_EQ(ruleKindText(RuleKind::block), u"RuleKind.block"_s);
}

TEST(SchedulingRuleCatalog, ClientGroupCategoriesMatchOnlyAsWritten)
{
    const QStringList &categories = SchedulingRuleCatalog::clientGroupCategories();
    EXPECT_EQ(categories.size(), 7);
    for (const QString &name : categories) {
        EXPECT_TRUE(SchedulingRuleCatalog::isClientGroupCategory(name)) << name.toStdString();
        EXPECT_FALSE(SchedulingRuleCatalog::isClientGroupCategory(name.toLower() + u" "_s)) << name.toStdString();
    }
    EXPECT_TRUE(SchedulingRuleCatalog::isClientGroupCategory(u"Night Shift"_s));
    EXPECT_FALSE(SchedulingRuleCatalog::isClientGroupCategory(u"night shift"_s));
    EXPECT_FALSE(SchedulingRuleCatalog::isClientGroupCategory(u" General"_s));
}

} // namespace TAVRIN_UNIT
