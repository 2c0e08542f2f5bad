// Rule priorities kept in step with the rule catalogue, against the local back end.
#include "tests/services/firestore_service/store_fixture.h"

#include "app/models/doc_value.h"
#include "app/models/priority_config.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "platform/cloud/document_query.h"

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using storetest::run;

class PriorityConfigsTest : public storetest::StoreFixture
{
protected:
    StorePath col() const { return m_service->orgCollection(u"priority_configs"_s); }
    // Expected keys are taken from the catalogue at run time, so adding a rule needs no change
    // here. Only always-on rules are left out; retired ones stay in the list.
    QStringList seedableKeys() const
    {
        QStringList keys;
        for (const SchedulingRule &r : SchedulingRuleCatalog::all())
            if (!r.alwaysOn)
                keys.append(r.key);
        return keys;
    }
    static QStringList keysOf(const QList<PriorityConfig> &configs)
    {
        QStringList out;
        for (const PriorityConfig &c : configs)
            out.append(c.ruleKey());
        return out;
    }
    // A level must equal its position in the list, which rules out gaps, duplicates and a start at
    // 1 in a single check.
    static void expectLevelsFromZero(const QList<PriorityConfig> &configs)
    {
        for (qsizetype i = 0; i < configs.size(); ++i)
            EXPECT_EQ(configs[i].level(), i) << configs[i].ruleKey().toStdString();
    }
    // The document id and the rule key are separate arguments, so a test can store a legacy
    // document that has an id but an empty key.
    void put(const QString &id, qint64 level, bool enabled, const QString &ruleKey)
    {
        run(m_store->setDocument(
            col().child(id),
            {{u"level"_s, DocValue(level)}, {u"isEnabled"_s, DocValue(enabled)}, {u"ruleKey"_s, DocValue(ruleKey)}}));
    }
    // Counts what is really stored, past the service, so leftovers that a fetch would filter out
    // still show.
    std::size_t storedCount() { return run(m_store->runQuery(DocumentQuery(col()))).size(); }
};

TEST_F(PriorityConfigsTest, NewOrganisationIsSeededInCatalogueOrder)
{
    // The first fetch on an empty collection does the seeding, so no separate set-up call is
    // needed.
    const QList<PriorityConfig> got = run(service().fetchPriorityConfigs());
    EXPECT_EQ(keysOf(got), seedableKeys());
    expectLevelsFromZero(got);
    for (const PriorityConfig &c : got) {
        const SchedulingRule *rule = SchedulingRuleCatalog::byKey(c.ruleKey());
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(c.isEnabled(), rule->defaultEnabled) << rule->key.toStdString();
        // The rule key doubles as the document id.
        EXPECT_EQ(c.id(), rule->key);
        EXPECT_EQ(c.category(), rule->title);
    }
}

TEST_F(PriorityConfigsTest, LegacyLevelSetIsReplacedCarryingSwitchedOffLevels)
{
    // Six documents without a rule key, at levels 1 to 6, of which only level 2 is switched off.
    for (int level = 1; level <= 6; ++level)
        put(u"legacy"_s + QString::number(level), level, level != 2, QString());
    const QList<PriorityConfig> got = run(service().fetchPriorityConfigs());
    EXPECT_EQ(keysOf(got), seedableKeys());
    EXPECT_EQ(storedCount(), std::size_t(got.size())); // no legacy document left
    // The switched-off level 2 carries over to these three rules. The levels stored as on do not
    // force anything on: the other rules take the catalogue's default, so one that is off by
    // default stays off.
    const QStringList off = {u"availability"_s, u"role_requirement"_s, u"preferred_staff"_s};
    for (const PriorityConfig &c : got) {
        const bool expected = SchedulingRuleCatalog::byKey(c.ruleKey())->defaultEnabled && !off.contains(c.ruleKey());
        EXPECT_EQ(c.isEnabled(), expected) << c.ruleKey().toStdString();
    }
}

TEST_F(PriorityConfigsTest, KeyedSetIsCleanedAndCompleted)
{
    const QStringList keys = seedableKeys();
    const SchedulingRule *alwaysOn = nullptr;
    const SchedulingRule *retired = nullptr;
    // Takes the first rule of each kind. A retired rule may be absent from the catalogue, so its
    // pointer is checked before use, while an always-on rule is required by the assertion below.
    for (const SchedulingRule &r : SchedulingRuleCatalog::all()) {
        if (r.alwaysOn && !alwaysOn)
            alwaysOn = &r;
        if (r.retired && !r.alwaysOn && !retired)
            retired = &r;
    }
    ASSERT_NE(alwaysOn, nullptr);

    struct Case
    {
        const char *name;
        bool retiredOn;
    };
    for (const Case c : {Case{"retired stored on", true}, Case{"retired stored off", false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one store, so what the previous round left behind has to go before the
        // next set is written.
        for (const DocumentSnapshot &d : run(m_store->runQuery(DocumentQuery(col()))))
            run(m_store->deleteDocument(d.path));
        // Every seedable rule but the second one, stored in reverse catalogue order, an always-on rule,
        // and a key the catalogue does not know.
        qint64 level = 0;
        // Levels advance only when a document is written, so skipping index 1 leaves no gap. With
        // four keys k0 to k3, k3 gets level 0, k2 level 1 and k0 level 2, followed by the
        // always-on rule at 3 and "custom" at 4.
        for (qsizetype i = keys.size() - 1; i >= 0; --i)
            if (i != 1)
                put(keys[i], level++, retired && keys[i] == retired->key ? c.retiredOn : true, keys[i]);
        put(alwaysOn->key, level++, true, alwaysOn->key);
        put(u"custom"_s, level++, true, u"custom"_s);

        // This one fetch must drop the always-on entry, insert the missing rule and renumber the
        // levels.
        const QList<PriorityConfig> got = run(service().fetchPriorityConfigs());
        expectLevelsFromZero(got);
        const QStringList order = keysOf(got);
        EXPECT_FALSE(order.contains(alwaysOn->key));
        EXPECT_TRUE(order.contains(u"custom"_s)); // unknown keys are kept
        // The missing rule goes just before the first stored rule that follows it in the catalogue: the
        // reversed order puts keys[2..] first, so that is keys.last().
        ASSERT_EQ(order.size(), keys.size() + 1);
        // With keys k0 to k3, the stored order k3, k2, k0, custom becomes k1, k3, k2, k0, custom:
        // five entries, one more than the seedable keys because of "custom".
        EXPECT_EQ(order.indexOf(keys[1]), 0);
        EXPECT_EQ(order.indexOf(keys.last()), 1);
        if (retired) {
            const auto it =
                std::find_if(got.cbegin(), got.cend(), [&](const auto &p) { return p.ruleKey() == retired->key; });
            ASSERT_NE(it, got.cend());
            // Off is expected in both rounds, so a retired rule that was stored as on has to be
            // switched off by the fetch.
            EXPECT_FALSE(it->isEnabled());
        }
    }
}

TEST_F(PriorityConfigsTest, SaveRuleOrderReplacesEachWholeDocument)
{
    QList<PriorityConfig> got = run(service().fetchPriorityConfigs());
    // Plants a field the model does not write. After the reversal below this document is the last
    // one, which is why the final check looks at got.last().
    run(m_store->mergeDocument(col().child(got[0].id()), {{u"extra"_s, DocValue(u"x"_s)}}));
    std::reverse(got.begin(), got.end());
    // The reversed entries still carry their old levels, so the levels counted from zero
    // afterwards show that list position decides and not the value in each entry.
    run(service().saveRuleOrder(got));
    const QList<PriorityConfig> after = run(service().fetchPriorityConfigs());
    EXPECT_EQ(keysOf(after), keysOf(got));
    expectLevelsFromZero(after);
    // A merge would have kept the planted field; its absence shows that the document was replaced
    // as a whole.
    EXPECT_FALSE(run(m_store->getDocument(col().child(got.last().id()))).data.contains(u"extra"_s));
}

} // namespace TAVRIN_UNIT
} // namespace
