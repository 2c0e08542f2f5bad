/*
 * Turns an organisation's stored rule configs into a switch per rule, points for the score rules
 * and the rest limits. fromConfigs first fills the switches and parameters, then orders the score
 * rules and hands both order and switches to the compacting helper, so the switches must be
 * complete before the weights are worked out. The queries read those results and fall back on the
 * catalogue where nothing is stored.
 */
#include "app/services/core/rota/rule_priorities.h"

#include "app/models/priority_config.h"
#include "app/services/core/rota/scheduling_rules.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString rulePrioritiesRestKey = u"rest_period"_s;

bool rulePrioritiesSwitch(const QHash<QString, bool> &enabled, const QString &key)
{
    const auto stored = enabled.constFind(key);
    if (stored != enabled.constEnd())
        return *stored;
    if (const SchedulingRule *rule = SchedulingRuleCatalog::byKey(key))
        return rule->defaultEnabled;
    return true;
}

// Enabled rules take the ladder weights from the top in order; a rule that is off takes 0 and no step, so
// switching one off moves every enabled rule below it one step up.
QHash<QString, int> rulePrioritiesCompact(const QStringList &ladder, const QHash<QString, bool> &enabled)
{
    // With nothing stored, max_hours takes 5000, team_leader 1000, preferred_staff 800 and
    // min_hours 500; key_worker is off by default and takes 0, so continuity gets the next step,
    // 400.
    QHash<QString, int> weights;
    std::size_t counter = 0;
    for (const QString &key : ladder) {
        if (rulePrioritiesSwitch(enabled, key)) {
            weights.insert(key, counter < RulePriorities::ladderWeights.size() ? RulePriorities::ladderWeights[counter]
                                                                               : RulePriorities::ladderWeights.back());
            ++counter;
        } else {
            weights.insert(key, 0);
        }
    }
    return weights;
}

QStringList rulePrioritiesDefaultLadderKeys()
{
    QStringList keys;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::defaultLadder())
        keys << rule.key;
    return keys;
}

} // namespace

RulePriorities::RulePriorities() : m_weights(rulePrioritiesCompact(rulePrioritiesDefaultLadderKeys(), {})) {}

QStringList RulePriorities::legacyLevelRuleKeys(qint64 level)
{
    switch (level) {
    case 1:
        return {u"contract_compliance"_s, u"training"_s};
    case 2:
        return {u"holiday"_s, u"availability"_s, u"role_requirement"_s, u"preferred_staff"_s};
    case 3:
        return {u"team_leader"_s, u"group_match"_s};
    case 4:
        return {u"min_hours"_s};
    case 5:
        return {u"max_hours"_s};
    case 6:
        return {u"contract_target"_s};
    default:
        return {};
    }
}

RulePriorities RulePriorities::fromConfigs(const QList<PriorityConfig> &configs)
{
    RulePriorities result;
    // One config with a rule key makes the whole set keyed; configs without a key are then
    // skipped.
    const bool keyed =
        std::any_of(configs.cbegin(), configs.cend(), [](const PriorityConfig &c) { return !c.ruleKey().isEmpty(); });
    if (!keyed) {
        // Only switched-off levels leave a mark: an enabled level stores nothing, so its rules
        // keep their catalogue defaults. The level numbers do not reorder the ladder here.
        for (const PriorityConfig &config : configs)
            if (!config.isEnabled())
                for (const QString &key : legacyLevelRuleKeys(config.level()))
                    result.m_enabled.insert(key, false);
        result.m_weights = rulePrioritiesCompact(rulePrioritiesDefaultLadderKeys(), result.m_enabled);
        return result;
    }

    QList<PriorityConfig> byLevel;
    for (const PriorityConfig &config : configs) {
        if (config.ruleKey().isEmpty())
            continue;
        // A later config with the same key overwrites the switch, but its parameters replace
        // earlier ones only when they are not empty.
        result.m_enabled.insert(config.ruleKey(), config.isEnabled());
        if (!config.params().isEmpty())
            result.m_params.insert(config.ruleKey(), config.params());
        byLevel << config;
    }
    // Stable, so configs sharing a level keep the order in which they were passed in.
    std::stable_sort(byLevel.begin(), byLevel.end(),
                     [](const PriorityConfig &a, const PriorityConfig &b) { return a.level() < b.level(); });

    QStringList ladder;
    for (const PriorityConfig &config : byLevel) {
        const SchedulingRule *rule = SchedulingRuleCatalog::byKey(config.ruleKey());
        // Block rules and unknown keys take no ladder place, and a repeated key keeps its first,
        // lowest-level one.
        if (rule && rule->kind == RuleKind::score && !ladder.contains(rule->key))
            ladder << rule->key;
    }
    // Score rules with no config go to the bottom in catalogue order, so m_weights holds an entry
    // for each score rule.
    for (const QString &key : rulePrioritiesDefaultLadderKeys())
        if (!ladder.contains(key))
            ladder << key;
    result.m_weights = rulePrioritiesCompact(ladder, result.m_enabled);
    return result;
}

bool RulePriorities::isEnabled(const QString &ruleKey) const
{
    // Checked before the switch, so a stored false for an always-on rule has no effect on the
    // answer.
    if (const SchedulingRule *rule = SchedulingRuleCatalog::byKey(ruleKey); rule && rule->alwaysOn)
        return true;
    return rulePrioritiesSwitch(m_enabled, ruleKey);
}

int RulePriorities::magnitude(const QString &ruleKey) const
{
    return isEnabled(ruleKey) ? m_weights.value(ruleKey, 0) : 0;
}

int RulePriorities::paramInt(const QString &name, int fallback) const
{
    const auto restParams = m_params.constFind(rulePrioritiesRestKey);
    if (restParams != m_params.constEnd()) {
        const DocValue value = restParams->value(name);
        if (value.isNumber()) {
            // Cut toward zero, held inside the range of an int so that a wild stored value cannot overflow.
            const double cut = value.isInteger() ? double(value.toInteger()) : std::trunc(value.toDouble());
            // NaN and infinity skip the clamp and the cast, and fall through to the catalogue
            // default.
            if (std::isfinite(cut))
                return int(
                    std::clamp(cut, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
        }
    }
    if (const SchedulingRule *rest = SchedulingRuleCatalog::byKey(rulePrioritiesRestKey)) {
        const auto def = rest->defaultParams.constFind(name);
        if (def != rest->defaultParams.constEnd())
            return *def;
    }
    return fallback;
}
