/*
 * Paces attempts with one record per key, kept under a mutex: the failure count, the turn last
 * taken and the earliest next turn. admit() books a turn in that record and tells how long to wait
 * for it, and recordSuccess() erases the record. An attempt counts as failed from the moment it is
 * admitted, so a success that is not reported still weighs on the key.
 */
#include "server/core/sign_in_throttle.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace backend {

namespace {

// Keys come from outside: a long one is kept as its hash, so the table's memory stays bounded.
QString throttleKey(const QString &key)
{
    if (key.size() <= 128)
        return key;
    return QStringLiteral("#")
           + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

SignInThrottle::SignInThrottle() : SignInThrottle(Limits{}) {}

SignInThrottle::SignInThrottle(Limits limits, Clock clock) : m_limits(limits), m_clock(std::move(clock)) {}

qint64 SignInThrottle::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

SignInThrottle::Admission SignInThrottle::admit(const QString &rawKey)
{
    const QString key = throttleKey(rawKey);
    const qint64 nowMs = now();
    QMutexLocker lock(&m_mutex);
    auto it = m_counts.find(key);
    if (it == m_counts.end()) {
        // Only a new key can grow the table, so room is made just before the insertion. insert()
        // then supplies a fresh iterator, as pruning may have erased entries.
        if (m_counts.size() >= m_limits.maxKeys)
            prune(nowMs);
        it = m_counts.insert(key, Count{});
    } else if (nowMs - it->lastMs >= m_limits.forgetAfterMs) {
        *it = Count{};
    }
    Admission out;
    // With the default limits and attempts all at time 0, the first five run at once and the fifth
    // sets the next turn to 1000. The sixth to eighth are held 1000, 2000 and 3000 ms; the ninth
    // would need 4000, so it is refused with refusedMs 1000.
    const qint64 turn = std::max(nowMs, it->nextTurnMs);
    out.paced = it->failures >= m_limits.freeFailures;
    if (out.paced && turn - nowMs > m_limits.maxHoldMs) {
        out.refusedMs = turn - nowMs - m_limits.maxHoldMs;
        return out;
    }
    out.holdMs = turn - nowMs;
    ++it->failures;
    // Stores the turn, not the present time, so the forgetting period runs from the moment the
    // held attempt is checked.
    it->lastMs = turn;
    it->nextTurnMs = it->failures >= m_limits.freeFailures ? turn + m_limits.checkGapMs : turn;
    out.nextCheckMs = it->nextTurnMs - turn;
    return out;
}

SignInThrottle::Admission SignInThrottle::admitAndHold(const QString &key)
{
    const Admission admission = admit(key);
    // admit() has released the mutex by now, so the sleep blocks only this thread and other keys
    // go on.
    if (admission.admitted() && admission.holdMs > 0)
        QThread::msleep(static_cast<unsigned long>(admission.holdMs));
    return admission;
}

qint64 SignInThrottle::waitMs(const QString &key) const
{
    const qint64 nowMs = now();
    QMutexLocker lock(&m_mutex);
    const auto it = m_counts.constFind(throttleKey(key));
    // A key past the forgetting period counts as absent although its record may still be in the
    // table; admit() resets it or prune() drops it.
    if (it == m_counts.constEnd() || nowMs - it->lastMs >= m_limits.forgetAfterMs)
        return 0;
    return std::max<qint64>(0, it->nextTurnMs - nowMs);
}

void SignInThrottle::prune(qint64 nowMs)
{
    for (auto it = m_counts.begin(); it != m_counts.end();)
        it = nowMs - it->lastMs >= m_limits.forgetAfterMs ? m_counts.erase(it) : std::next(it);
    // Still full of recent keys: forget those that hold no turn ahead, so memory stays bounded; paced keys
    // stay.
    if (m_counts.size() >= m_limits.maxKeys) {
        for (auto it = m_counts.begin(); it != m_counts.end();)
            it = it->nextTurnMs <= nowMs ? m_counts.erase(it) : std::next(it);
    }
}

void SignInThrottle::recordSuccess(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_counts.remove(throttleKey(key));
}

QString SignInThrottle::describeWait(qint64 waitMs)
{
    // Rounds up at both steps, so the named wait is never too short: 1 ms gives "1 second", 59001
    // ms gives "1 minute" and 61 seconds give "2 minutes".
    const qint64 seconds = std::max<qint64>(1, (waitMs + 999) / 1000);
    if (seconds < 60)
        return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
    const qint64 minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

} // namespace backend
