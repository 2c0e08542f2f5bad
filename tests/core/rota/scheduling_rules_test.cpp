#include "app/services/core/rota/scheduling_rules.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList schedulingRulesKeysWhere(bool (*test)(const SchedulingRule &))
{
    QStringList keys;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all())
        if (test(rule))
            keys << rule.key;
    return keys;
}

} // namespace

TEST(SchedulingRuleCatalog, HoldsTheFixedRulesWithTheirFlags)
{
    const QList<SchedulingRule> &all = SchedulingRuleCatalog::all();
    ASSERT_EQ(all.size(), 22);
    EXPECT_EQ(schedulingRulesKeysWhere([](const SchedulingRule &r) { return r.kind == RuleKind::block; }).size(), 12);

    EXPECT_EQ(schedulingRulesKeysWhere([](const SchedulingRule &r) { return r.alwaysOn; }),
              (QStringList{u"double_booking"_s, u"holiday"_s, u"right_to_work"_s, u"sponsorship"_s,
                           u"reasonable_adjustments"_s, u"young_worker"_s}));
    for (const SchedulingRule &rule : all) {
        if (rule.alwaysOn) {
            EXPECT_EQ(rule.kind, RuleKind::block) << rule.key.toStdString();
        }
    }
    EXPECT_EQ(schedulingRulesKeysWhere([](const SchedulingRule &r) { return !r.defaultParams.isEmpty(); }),
              QStringList{u"rest_period"_s});
    EXPECT_EQ(schedulingRulesKeysWhere([](const SchedulingRule &r) { return r.retired; }),
              QStringList{u"location_match"_s});
    EXPECT_EQ(schedulingRulesKeysWhere([](const SchedulingRule &r) { return r.neverScored; }),
              QStringList{u"max_hours"_s});
    EXPECT_EQ(schedulingRulesKeysWhere([](const SchedulingRule &r) { return !r.defaultEnabled; }),
              (QStringList{u"compliance_check"_s, u"key_worker"_s, u"location_match"_s}));

    const SchedulingRule *rest = SchedulingRuleCatalog::byKey(u"rest_period"_s);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->defaultParams.value(u"minRestHours"_s), 11);
    EXPECT_EQ(rest->defaultParams.value(u"maxConsecutiveDays"_s), 6);

    QStringList keys;
    for (const SchedulingRule &rule : all) {
        EXPECT_FALSE(rule.title.isEmpty()) << rule.key.toStdString();
        EXPECT_FALSE(rule.description.isEmpty()) << rule.key.toStdString();
        keys << rule.key;
    }
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 22);
    EXPECT_TRUE(SchedulingRuleCatalog::byKey(u"sponsorship"_s)->description.contains(u"worker\u2019s"_s));
    EXPECT_EQ(ruleKindText(RuleKind::score), u"RuleKind.score"_s);
}

TEST(SchedulingRuleCatalog, DefaultLadderIsTheScoreRulesInCatalogueOrder)
{
    QStringList ladder;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::defaultLadder()) {
        EXPECT_EQ(rule.kind, RuleKind::score);
        ladder << rule.key;
    }
    EXPECT_EQ(ladder, (QStringList{u"max_hours"_s, u"team_leader"_s, u"preferred_staff"_s, u"min_hours"_s,
                                   u"key_worker"_s, u"continuity"_s, u"group_match"_s, u"location_match"_s,
                                   u"contract_target"_s, u"site_match"_s}));
}

TEST(SchedulingRuleCatalog, LooksUpKeysAndGroupsExactly)
{
    EXPECT_EQ(SchedulingRuleCatalog::byKey(QString()), nullptr);
    EXPECT_EQ(SchedulingRuleCatalog::byKey(u"Rest_Period"_s), nullptr);
    EXPECT_EQ(SchedulingRuleCatalog::byKey(u"site_match"_s), &SchedulingRuleCatalog::all()[21]);
    EXPECT_EQ(SchedulingRuleCatalog::byKey(u"site_match"_s)->title, u"Same site (branch)"_s);

    EXPECT_TRUE(SchedulingRuleCatalog::isClientGroupCategory(u"Night Shift"_s));
    EXPECT_FALSE(SchedulingRuleCatalog::isClientGroupCategory(u"night shift"_s));
    EXPECT_FALSE(SchedulingRuleCatalog::isClientGroupCategory(u" General"_s));
    EXPECT_EQ(SchedulingRuleCatalog::clientGroupCategories().size(), 7);
}
