// Lists kept by key, read in place.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

/// The list kept under `key` in `lists`, or an empty one, without copying it. A range-for over the copy that
/// QHash::value() returns would detach it (the loop asks for non-const iterators) and so copy the whole list.
template<typename T>
const QList<T> &listUnder(const QHash<QString, QList<T>> &lists, const QString &key)
{
    static const QList<T> none;
    const auto it = lists.constFind(key);
    return it == lists.constEnd() ? none : it.value();
}
