// What publishing a client's working copy over a range does to its published rota, worked out before
// anything is written: which published shift each copy shift stands for, which copy shifts go out new,
// and which published shifts the publish takes off. The publish carries the plan out and the notice
// check reports it, so what the check shows beforehand is what the publish then does.
#pragma once

#include "server/rota/rota/rota_shift_store.h"

#include <QList>
#include <QString>

namespace backend::rota {

struct PublishPlan
{
    /// A copy shift that stands for a published shift: the published shift keeps its id and publication
    /// time and takes the copy's details.
    struct Match
    {
        RotaShift copy;
        RotaShift published;
        bool relink = false; ///< the copy did not name this published shift and must be linked to it
        bool filled = false; ///< the published shift had nobody and goes to the copy's worker (a new offer)
    };

    QList<Match> matched;
    QList<RotaShift> fresh;    ///< copy shifts that stand for no published shift: published new and offered
    QList<RotaShift> takenOff; ///< published shifts with a worker, not started, that no copy stands for
    QList<RotaShift> staying;  ///< published shifts with a worker that no copy stands for but that have started
    QList<RotaShift> open;     ///< published shifts with nobody that no copy stands for: they stay to be covered
};

/// Matches a client's copy shifts to its live published shifts on the same days. A copy shift keeps the
/// published shift it names when that shift is live and has the same worker or nobody; otherwise it takes
/// the unclaimed published shift of its day, pattern and worker, else fills one of its day and pattern that
/// has nobody, else goes out new. A published shift left over is taken off only when it has a worker and
/// has not started by `nowText` (a UTC instant text, compared as text). Pure: reads and writes nothing.
PublishPlan planPublish(const QList<RotaShift> &copies, const QList<RotaShift> &published, const QString &nowText);

} // namespace backend::rota
