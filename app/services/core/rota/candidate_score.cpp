#include "app/services/core/rota/candidate_score.h"

#include <QStringList>

using namespace Qt::StringLiterals;

int CandidateScore::total() const
{
    int sum = 0;
    for (const ScoreComponent &c : components)
        sum += c.points;
    return sum;
}

int CandidateScore::floorTotal() const
{
    int sum = 0;
    for (const ScoreComponent &c : components)
        if (c.countsTowardFloor)
            sum += c.points;
    return sum;
}

QString CandidateScore::summary() const
{
    if (components.isEmpty())
        return u"No scoring factors applied"_s;
    QStringList parts;
    for (const ScoreComponent &c : components)
        parts << c.label + u' ' + (c.points >= 0 ? u"+"_s : QString()) + QString::number(c.points);
    return parts.join(u" · "_s);
}
