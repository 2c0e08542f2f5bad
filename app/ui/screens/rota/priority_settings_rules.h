// What the priority settings screen works out from the stored rule configs, without widgets: the split
// into block and score lists, the weight each ladder place carries, the checks of a rest-period limit
// and the catalogue defaults that Reset writes.
#pragma once

#include "app/models/priority_config.h"

#include <QList>
#include <QString>

#include <optional>

namespace prioritysettings {

struct SplitConfigs
{
    QList<PriorityConfig> blocks; ///< switchable block rules, in stored order
    QList<PriorityConfig> scores; ///< score rules by level: the ladder
};

/// Splits by catalogue kind; configs of keys outside the catalogue (and always-on rules) are in neither.
SplitConfigs splitConfigs(const QList<PriorityConfig> &configs);

/// The points of the score rule at `position`: the ladder weight of the number of rules above it that are
/// switched on, 25 from the eleventh on. The same figure the rule priorities give the same stored order.
int weightAt(const QList<PriorityConfig> &scores, qsizetype position);

/// "+5000 pts", or "−5000 pts" (U+2212) for a rule that is never scored.
QString weightChipText(const QString &ruleKey, int weight);

/// A stored parameter as the screen shows it: a number cut to a whole number, else `fallback`.
int storedParam(const PriorityConfig &config, const QString &name, int fallback);

/// The bounds of a rest-period parameter, none for a parameter without bounds.
struct ParamLimits
{
    int minimum;
    int maximum;
};
std::optional<ParamLimits> restParamLimits(const QString &name);

/// The whole number typed for `name`, or the message that refuses it.
struct ParsedParam
{
    std::optional<int> value;
    QString refusal;
};
ParsedParam parseRestParam(const QString &name, const QString &text);

/// The text under the rest-period switch when the stored minimum rest is 10 hours or less; empty otherwise.
QString lowRestNote(int minRestHours);

/// The catalogue's 16 switchable rules as configs: block rules first, then the default ladder, each with
/// its level (0 to 15), title, description, default switch and default parameters.
QList<PriorityConfig> buildDefaultPriorityConfigs();

} // namespace prioritysettings
