/*
 * Reads the stored rule priorities and repairs them against SchedulingRuleCatalog on the way, so a
 * plain fetch may write. Each repair is committed before the next check; after all but the
 * always-on removal the whole fetch runs again, so later checks work on what the store now holds.
 * New levels are zero-based places in the list, whether they come from seeding, renumbering or
 * saveRuleOrder.
 */
#include "app/services/firestore_service/priority_configs_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/priority_config.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/write_batch.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Callers store the result under rule.key, so the document id and "ruleKey" agree; priorityDocId
// relies on that.
DocMap priorityRuleDoc(const SchedulingRule &rule, qint64 level, bool enabled)
{
    DocMap params;
    for (auto p = rule.defaultParams.cbegin(); p != rule.defaultParams.cend(); ++p)
        params.set(p.key(), DocValue(p.value()));
    return DocMap{{u"level"_s, DocValue(level)},
                  {u"category"_s, DocValue(rule.title)},
                  {u"description"_s, DocValue(rule.description)},
                  {u"isEnabled"_s, DocValue(enabled)},
                  {u"ruleKey"_s, DocValue(rule.key)},
                  {u"params"_s, DocValue(params)}};
}

// Falls back to the config's own id for a document that has no rule key.
QString priorityDocId(const PriorityConfig &c)
{
    return c.ruleKey().isEmpty() ? c.id() : c.ruleKey();
}

} // namespace

QCoro::Task<void> PriorityConfigsMixin::seedRuleCatalog(QSet<QString> disabledKeys)
{
    const StorePath col = orgCollection(u"priority_configs"_s);
    WriteBatch batch;
    // Advances only for rules that are stored, so levels have no gaps: with A, always-on B and C
    // in the catalogue, A gets 0 and C gets 1.
    qint64 level = 0;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all()) {
        if (rule.alwaysOn)
            continue;
        // disabledKeys can only switch a rule off; a rule that is off by default stays off.
        batch.set(col.child(rule.key),
                  priorityRuleDoc(rule, level++, rule.defaultEnabled && !disabledKeys.contains(rule.key)));
    }
    co_await store().commit(batch, readTimeoutMs);
}

QCoro::Task<QList<PriorityConfig>> PriorityConfigsMixin::readPriorityConfigs()
{
    DocumentQuery query(orgCollection(u"priority_configs"_s));
    query.orderBy(u"level"_s);
    const auto docs = co_await store().runQuery(query, readTimeoutMs);
    QList<PriorityConfig> out;
    for (const DocumentSnapshot &d : docs)
        out.append(PriorityConfig::fromSnapshot(d.data, d.path.toString()));
    co_return out;
}

QCoro::Task<QList<PriorityConfig>> PriorityConfigsMixin::fetchPriorityConfigs()
{
    const StorePath col = orgCollection(u"priority_configs"_s);
    QList<PriorityConfig> configs = co_await readPriorityConfigs();
    if (configs.isEmpty()) {
        co_await seedRuleCatalog({});
        // Seeded documents carry rule keys, so the repeated fetch goes past the conversion below.
        co_return co_await fetchPriorityConfigs();
    }

    const bool keyed =
        std::any_of(configs.cbegin(), configs.cend(), [](const PriorityConfig &c) { return !c.ruleKey().isEmpty(); });
    // One keyed config is enough to skip the conversion. Otherwise every old document is removed
    // and the catalogue seeded afresh: switched-off levels carry over as rule keys, but the old
    // order does not.
    if (!keyed) {
        QSet<QString> disabled;
        WriteBatch removal;
        for (const PriorityConfig &c : configs) {
            if (!c.isEnabled())
                for (const QString &key : RulePriorities::legacyLevelRuleKeys(c.level()))
                    disabled.insert(key);
            removal.remove(col.child(c.id()));
        }
        co_await store().commit(removal, readTimeoutMs);
        co_await seedRuleCatalog(disabled);
        co_return co_await fetchPriorityConfigs();
    }

    WriteBatch alwaysOn;
    QList<PriorityConfig> kept;
    for (const PriorityConfig &c : configs) {
        const SchedulingRule *rule = SchedulingRuleCatalog::byKey(c.ruleKey());
        // A config whose key the catalogue does not know gives a null rule and is kept.
        if (rule && rule->alwaysOn)
            alwaysOn.remove(col.child(c.id()));
        else
            kept.append(c);
    }
    if (!alwaysOn.isEmpty()) {
        co_await store().commit(alwaysOn, readTimeoutMs);
        // Continues with the filtered list without another read. Gaps left in the levels do not
        // disturb the order.
        configs = kept;
    }

    WriteBatch retired;
    for (const PriorityConfig &c : configs) {
        const SchedulingRule *rule = SchedulingRuleCatalog::byKey(c.ruleKey());
        // Testing isEnabled() keeps the batch empty once the rules are off, which ends the
        // repetition below.
        if (rule && rule->retired && c.isEnabled())
            retired.update(col.child(priorityDocId(c)), {{u"isEnabled"_s, DocValue(false)}});
    }
    if (!retired.isEmpty()) {
        co_await store().commit(retired, readTimeoutMs);
        configs = co_await fetchPriorityConfigs();
    }

    QStringList order;
    QSet<QString> present;
    for (const PriorityConfig &c : configs) {
        order.append(c.ruleKey());
        present.insert(c.ruleKey());
    }
    QStringList missing;
    for (const SchedulingRule &rule : SchedulingRuleCatalog::all())
        if (!rule.alwaysOn && !present.contains(rule.key))
            missing.append(rule.key);
    if (missing.isEmpty())
        co_return configs;

    // Puts each missing rule before the first entry that comes later in the catalogue, leaving the
    // user's own order otherwise intact. With catalogue A, B, C, D and stored order C, A, D, the
    // missing B (position 1) goes before C (position 2), giving B, C, A, D. Entries unknown to the
    // catalogue are passed over, and with no later entry the rule goes last.
    for (const QString &key : missing) {
        const int position = SchedulingRuleCatalog::indexOf(key);
        qsizetype at = order.size();
        for (qsizetype i = 0; i < order.size(); ++i) {
            const int other = SchedulingRuleCatalog::indexOf(order[i]);
            if (other >= 0 && other > position) {
                at = i;
                break;
            }
        }
        order.insert(at, key);
    }

    WriteBatch renumber;
    for (qsizetype k = 0; k < order.size(); ++k) {
        const auto existing = std::find_if(configs.cbegin(), configs.cend(),
                                           [&](const PriorityConfig &c) { return c.ruleKey() == order[k]; });
        // Only keys from the missing list have no config here, and those came from the catalogue,
        // so byKey finds them.
        if (existing == configs.cend()) {
            const SchedulingRule *rule = SchedulingRuleCatalog::byKey(order[k]);
            renumber.set(col.child(rule->key), priorityRuleDoc(*rule, k, rule->defaultEnabled));
        } else if (existing->level() != k) {
            renumber.update(col.child(priorityDocId(*existing)), {{u"level"_s, DocValue(qint64(k))}});
        }
    }
    co_await store().commit(renumber, readTimeoutMs);
    co_return co_await fetchPriorityConfigs();
}

QCoro::Task<void> PriorityConfigsMixin::saveRuleOrder(QList<PriorityConfig> configs)
{
    const StorePath col = orgCollection(u"priority_configs"_s);
    WriteBatch batch;
    // The level each config carries is ignored: X with level 5 followed by Y with level 2 is
    // stored as X 0, Y 1.
    for (qsizetype i = 0; i < configs.size(); ++i) {
        const PriorityConfig &c = configs[i];
        batch.set(col.child(priorityDocId(c)),
                  PriorityConfig(PriorityConfig::Fields{c.id(), qint64(i), c.category(), c.description(), c.isEnabled(),
                                                        c.ruleKey(), c.params()})
                      .toMap());
    }
    co_await store().commit(batch, readTimeoutMs);
}
