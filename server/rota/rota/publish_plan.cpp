#include "server/rota/rota/publish_plan.h"

#include <QHash>

#include <optional>
#include <vector>

namespace backend::rota {

namespace {

QString publishPlanSlot(const RotaShift &s)
{
    return s.date + QLatin1Char('|') + s.shiftPatternId;
}

QString publishPlanKey(const RotaShift &s)
{
    return publishPlanSlot(s) + QLatin1Char('|') + s.staffId;
}

} // namespace

PublishPlan planPublish(const QList<RotaShift> &copies, const QList<RotaShift> &published, const QString &nowText)
{
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < published.size(); ++i)
        byId.insert(published[i].id, i);
    std::vector<bool> claimed(static_cast<size_t>(published.size()), false);
    // Per copy shift, the index of the published shift it stands for.
    std::vector<std::optional<qsizetype>> standsFor(static_cast<size_t>(copies.size()));
    std::vector<bool> relink(static_cast<size_t>(copies.size()), false);

    const auto claim = [&](qsizetype copyIndex, qsizetype publishedIndex, bool linked) {
        claimed[static_cast<size_t>(publishedIndex)] = true;
        standsFor[static_cast<size_t>(copyIndex)] = publishedIndex;
        relink[static_cast<size_t>(copyIndex)] = !linked;
    };

    // 1. The live link, while the published shift is that worker's or nobody's (a link to someone else's
    //    shift would hand it over silently).
    for (qsizetype c = 0; c < copies.size(); ++c) {
        const RotaShift &copy = copies[c];
        if (!copy.publishedId)
            continue;
        const auto it = byId.constFind(*copy.publishedId);
        if (it == byId.cend() || claimed[static_cast<size_t>(*it)])
            continue;
        const RotaShift &p = published[*it];
        if (p.date != copy.date || (!p.staffId.isEmpty() && p.staffId != copy.staffId))
            continue;
        claim(c, *it, true);
    }
    // 2. The same day, pattern and worker; 3. the same day and pattern with nobody on it. All exact
    //    matches go first, so that filling an open shift never takes the one a worker already has.
    for (const bool fill : {false, true}) {
        QHash<QString, QList<qsizetype>> free;
        for (qsizetype i = 0; i < published.size(); ++i) {
            if (claimed[static_cast<size_t>(i)])
                continue;
            const RotaShift &p = published[i];
            if (!fill)
                free[publishPlanKey(p)].append(i);
            else if (p.staffId.isEmpty())
                free[publishPlanSlot(p)].append(i);
        }
        for (qsizetype c = 0; c < copies.size(); ++c) {
            if (standsFor[static_cast<size_t>(c)])
                continue;
            const RotaShift &copy = copies[c];
            if (fill && copy.staffId.isEmpty())
                continue; // the exact pass already matched nobody's copy to nobody's shift
            auto it = free.find(fill ? publishPlanSlot(copy) : publishPlanKey(copy));
            if (it == free.end() || it->isEmpty())
                continue;
            claim(c, it->takeFirst(), false);
        }
    }

    PublishPlan plan;
    for (qsizetype c = 0; c < copies.size(); ++c) {
        const auto index = standsFor[static_cast<size_t>(c)];
        if (!index) {
            plan.fresh << copies[c];
            continue;
        }
        const RotaShift &p = published[*index];
        plan.matched << PublishPlan::Match{copies[c], p, relink[static_cast<size_t>(c)],
                                           p.staffId.isEmpty() && !copies[c].staffId.isEmpty()};
    }
    for (qsizetype i = 0; i < published.size(); ++i) {
        if (claimed[static_cast<size_t>(i)])
            continue;
        const RotaShift &p = published[i];
        if (p.staffId.isEmpty())
            plan.open << p;
        else if (p.startsAt <= nowText)
            plan.staying << p;
        else
            plan.takenOff << p;
    }
    return plan;
}

} // namespace backend::rota
