/*
 * Holds the rules behind the priority settings: which rules can be edited, what a scoring rule's
 * place in the list is worth, and which rest values may be saved. Everything hangs on the rule
 * catalogue, which supplies the defaults and tells blocking rules from scoring ones. The functions
 * keep no state; weightAt expects the scores list in the order splitConfigs gives it.
 */
#include "app/ui/screens/rota/priority_settings_rules.h"

#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/scheduling_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace prioritysettings {

// Drops configs whose key the catalogue doesn't know and rules that are always on. Blocks keep
// their incoming order, while scores are sorted by level, with equal levels left in incoming
// order.
SplitConfigs splitConfigs(const QList<PriorityConfig> &configs)
{
    SplitConfigs out;
    for (const PriorityConfig &config : configs) {
        const SchedulingRule *rule = SchedulingRuleCatalog::byKey(config.ruleKey());
        if (!rule || rule->alwaysOn)
            continue;
        (rule->kind == RuleKind::block ? out.blocks : out.scores).append(config);
    }
    std::stable_sort(out.scores.begin(), out.scores.end(),
                     [](const PriorityConfig &a, const PriorityConfig &b) { return a.level() < b.level(); });
    return out;
}

// Disabled rules use up no rung. With scores on, off, on, position 2 has one enabled rule above it
// and gets ladder[1]. Past the end of the ladder, the last weight repeats.
int weightAt(const QList<PriorityConfig> &scores, qsizetype position)
{
    qsizetype above = 0;
    for (qsizetype i = 0; i < position && i < scores.size(); ++i)
        if (scores[i].isEnabled())
            ++above;
    const auto &ladder = RulePriorities::ladderWeights;
    return above < qsizetype(ladder.size()) ? ladder[size_t(above)] : ladder.back();
}

QString weightChipText(const QString &ruleKey, int weight)
{
    const SchedulingRule *rule = SchedulingRuleCatalog::byKey(ruleKey);
    // The sign comes from the catalogue and not from the weight; an unknown key gets a plus.
    const QString sign = rule && rule->neverScored ? u"\u2212"_s : u"+"_s;
    return sign + QString::number(weight) + u" pts"_s;
}

int storedParam(const PriorityConfig &config, const QString &name, int fallback)
{
    const std::optional<qint64> value = config.wholeParam(name);
    return value ? int(*value) : fallback;
}

std::optional<ParamLimits> restParamLimits(const QString &name)
{
    if (name == u"minRestHours"_s)
        return ParamLimits{1, 168};
    if (name == u"maxConsecutiveDays"_s)
        return ParamLimits{1, 31};
    return std::nullopt;
}

// The limits are inclusive: for minRestHours "168" is accepted and "169" refused. Text such as
// "11.5" fails toInt and is refused too. A result without a value carries the message to show.
ParsedParam parseRestParam(const QString &name, const QString &text)
{
    const std::optional<ParamLimits> limits = restParamLimits(name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    const bool inRange = ok && value >= 1 && (!limits || (value >= limits->minimum && value <= limits->maximum));
    if (inRange)
        return {value, {}};
    if (!limits)
        return {std::nullopt, u"That is not a whole number, so it was not saved."_s};
    return {std::nullopt, u"Enter a whole number between "_s + QString::number(limits->minimum) + u" and "_s
                              + QString::number(limits->maximum) + u". Nothing was saved."_s};
}

QString lowRestNote(int minRestHours)
{
    // 10 gives the note, 11 gives empty text.
    if (minRestHours > 10)
        return {};
    return QString::number(minRestHours)
           + u" hours is below the 11 consecutive hours of daily rest the Working Time Regulations set as the "
             "default. Keep it only if a derogation and compensatory rest genuinely apply."_s;
}

QList<PriorityConfig> buildDefaultPriorityConfigs()
{
    QList<PriorityConfig> out;
    qint64 level = 0;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all()) {
        if (rule.alwaysOn)
            continue;
        PriorityConfig::Fields f;
        f.id = rule.key;
        f.ruleKey = rule.key;
        // Counts only the rules kept, so levels run from 0 without gaps, across blocks and scores
        // alike.
        f.level = level++;
        f.category = rule.title;
        f.description = rule.description;
        f.isEnabled = rule.defaultEnabled;
        PriorityConfig config(f);
        for (auto p = rule.defaultParams.cbegin(); p != rule.defaultParams.cend(); ++p)
            config = config.withWholeParam(p.key(), p.value());
        out.append(config);
    }
    return out;
}

} // namespace prioritysettings
