// The fixed catalogue of scheduling rules the rules engine, the scheduler and the priority settings know.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

enum class RuleKind { block, score };

/// "RuleKind.block" or "RuleKind.score".
QString ruleKindText(RuleKind kind);

/// One entry of the catalogue. The organisation's own order, switch and parameters of a rule live in its
/// stored PriorityConfig; everything else about the rule is fixed here.
struct SchedulingRule
{
    QString key;         ///< unique; the stored config's document id and "ruleKey"
    QString title;       ///< stored as "category" when a config is seeded
    QString description; ///< stored as "description" when a config is seeded
    RuleKind kind = RuleKind::block;
    bool alwaysOn = false;      ///< can never be switched off
    bool neverScored = false;   ///< holds a ladder place, but the scheduler removes its candidates instead
    bool defaultEnabled = true; ///< switch state wherever no stored config says otherwise
    QMap<QString, int> defaultParams;
    bool retired = false; ///< kept so stored data stays readable; forced off and shown locked
};

/// The catalogue: 22 rules (12 block, 10 score), the default ladder and the client group categories.
class SchedulingRuleCatalog
{
public:
    /// Every rule, in catalogue order.
    static const QList<SchedulingRule> &all();
    /// The 10 score rules in default ladder order (their catalogue order).
    static const QList<SchedulingRule> &defaultLadder();
    /// The rule whose key equals `key` exactly (case-sensitive), or nullptr. The pointer stays valid for the
    /// life of the program.
    static const SchedulingRule *byKey(const QString &key);
    /// Position of the rule in `all()`, or -1 for a key outside the catalogue.
    static int indexOf(const QString &key);

    /// The seven client group categories, in their fixed order.
    static const QStringList &clientGroupCategories();
    /// True when `name` equals a category exactly (no trimming: the caller trims).
    static bool isClientGroupCategory(const QString &name);
};
