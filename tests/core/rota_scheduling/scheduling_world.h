// Inputs of candidate scoring and of the scheduler, with small builders, shared by the scheduling tests.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "tests/core/rota_validation/validation_world.h"

#include <QDate>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup and prints score components readably when a
// comparison fails; "not floor" is added when countsTowardFloor is false.
inline void PrintTo(const ScoreComponent &c, std::ostream *os)
{
    *os << '{' << c.label.toStdString() << ", " << c.points << (c.countsTowardFloor ? "" : ", not floor") << '}';
}

/// The configs that switch every score rule off, so that a test sees only the penalties it sets up.
inline QList<PriorityConfig> schedulingNoLadder()
{
    QList<PriorityConfig> configs;
    // A score rule whose key is missing from this list gets no off entry, here or in
    // schedulingLadder(), which starts from the same list.
    for (const char *key : {"max_hours", "team_leader", "preferred_staff", "min_hours", "key_worker", "continuity",
                            "group_match", "location_match", "contract_target", "site_match"})
        configs << validationSwitch(QString::fromLatin1(key), false);
    return configs;
}

/// Score rules switched on in this order, every other score rule off.
inline QList<PriorityConfig> schedulingLadder(const QStringList &onInOrder)
{
    QList<PriorityConfig> configs;
    // Skipping the chosen keys keeps a rule from being listed both off and on. For {"min_hours",
    // "continuity"} eight of the ten off entries are kept, then min_hours follows with level 0 and
    // continuity with level 1.
    for (const PriorityConfig &off : schedulingNoLadder())
        if (!onInOrder.contains(off.ruleKey()))
            configs << off;
    qint64 level = 0;
    for (const QString &key : onInOrder) {
        PriorityConfig::Fields f;
        f.id = key;
        f.ruleKey = key;
        f.isEnabled = true;
        f.level = level++;
        configs << PriorityConfig(std::move(f));
    }
    return configs;
}

struct ScoreWorld : ValidationWorld
{
    std::optional<QString> workerBranch;
    double hours = 8;
    std::optional<double> defaultOvertime;
    QString workerWord = QStringLiteral("Care Worker");

    ScoreWorld()
    {
        client = validationClient(QStringLiteral("client1"));
        configs = schedulingNoLadder();
    }

    // The client and the split slot id are both dereferenced without a check, so client must be
    // set and slotId must split into its parts.
    CandidateScore score(const EmployeeModel &worker, const QString &slotId) const
    {
        const std::optional<RotaRulesEngine::SlotKeyParts> parts = RotaRulesEngine::SlotKeyParts::split(slotId);
        return RotaRulesEngine::calculateCandidateScoreDetailed(
            constraints, trainings, breaks, worker, workerBranch, hours, *client, branchId, records, context, current,
            defaultOvertime, configs, rightToWork, parts->shiftPatternId, patterns,
            RotaRulesEngine::slotDayFor(parts->dayText, weekStart), sponsorship, slotId, leaders, workerWord);
    }
};

// Returned as Fields, not as a model, so that a test can still change the worker before building
// the EmployeeModel.
inline EmployeeModel::Fields schedulingWorker(const QString &id = QStringLiteral("w1"))
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = id;
    f.role = QStringLiteral("Carer");
    return f;
}
