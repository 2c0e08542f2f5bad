// The stored rule priorities: one config per scheduling rule, kept in step with the rule catalogue.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QList>
#include <QSet>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class PriorityConfig;

class PriorityConfigsMixin : public virtual FirestoreServiceBase
{
public:
    /// The configs ordered by level, after seeding an empty set, converting the older level-keyed set,
    /// dropping always-on rules, switching retired rules off and inserting rules the set lacks. Every read
    /// and commit waits at most 10 s; the first failure reaches the caller.
    QCoro::Task<QList<PriorityConfig>> fetchPriorityConfigs();
    /// Replaces each config's document with its place in the list as "level"; others are left alone.
    QCoro::Task<void> saveRuleOrder(QList<PriorityConfig> configs);

private:
    QCoro::Task<void> seedRuleCatalog(QSet<QString> disabledKeys);
    QCoro::Task<QList<PriorityConfig>> readPriorityConfigs();
};
