// The organisation's rule switches, ladder weights and rest parameters, built from its stored rule configs.
#pragma once

#include "app/models/doc_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class PriorityConfig;

/// Immutable answers to "is this rule on", "how many ladder points does it carry" and "what are the rest
/// parameters", built afresh by each caller from the stored configs. A default value is what an
/// organisation with no stored configs gets.
class RulePriorities
{
public:
    /// Points of the enabled score rules from the top of the ladder; every enabled rule after the tenth
    /// gets the last entry.
    static constexpr std::array<int, 10> ladderWeights{5000, 1000, 800, 500, 400, 300, 200, 100, 50, 25};

    RulePriorities();

    /// Builds from the stored configs, in any order. A set in which no config has a rule key (including the
    /// empty set) is read as the older level-keyed form.
    static RulePriorities fromConfigs(const QList<PriorityConfig> &configs);

    /// The rule keys a level of the older level-keyed set stood for; empty for any other level.
    static QStringList legacyLevelRuleKeys(qint64 level);

    /// Always-on rules are on whatever is stored; then the stored switch, the catalogue default, or on for a
    /// key known to neither.
    bool isEnabled(const QString &ruleKey) const;
    /// Ladder points of an enabled score rule; 0 for a rule that is off, a block rule or an unknown key.
    int magnitude(const QString &ruleKey) const;
    /// A parameter of the rest-period rule (whatever rule asks): a stored whole number as it is, any other
    /// stored number cut toward zero; otherwise the catalogue default for the name, else `fallback`.
    int paramInt(const QString &name, int fallback) const;
    int minRestHours() const { return paramInt(QStringLiteral("minRestHours"), 11); }
    int maxConsecutiveDays() const { return paramInt(QStringLiteral("maxConsecutiveDays"), 6); }

    const QHash<QString, bool> &enabled() const { return m_enabled; }
    const QHash<QString, int> &weights() const { return m_weights; }
    const QHash<QString, DocMap> &params() const { return m_params; }

private:
    QHash<QString, bool> m_enabled;
    QHash<QString, int> m_weights;
    QHash<QString, DocMap> m_params;
};
