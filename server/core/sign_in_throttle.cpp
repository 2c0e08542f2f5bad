#include "server/core/sign_in_throttle.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>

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

qint64 SignInThrottle::remaining(const QHash<QString, Count> &counts, const QString &key, qint64 nowMs)
{
    const auto it = counts.constFind(key);
    if (it == counts.constEnd() || it->lockedUntilMs <= nowMs)
        return 0;
    return it->lockedUntilMs - nowMs;
}

qint64 SignInThrottle::refusedForMs(const QString &account, const QString &peer) const
{
    const qint64 nowMs = now();
    QMutexLocker lock(&m_mutex);
    return std::max(remaining(m_accounts, throttleKey(account), nowMs), remaining(m_peers, throttleKey(peer), nowMs));
}

void SignInThrottle::count(QHash<QString, Count> &counts, const QString &key, int limit, qint64 nowMs)
{
    if (!counts.contains(key) && counts.size() >= m_limits.maxKeys)
        prune(counts, nowMs);
    Count &c = counts[key];
    if (c.lockedUntilMs > nowMs)
        return; // refused meanwhile: the lock is not lengthened
    // A lock that ran out, or a window that passed, starts the count afresh.
    if (c.lockedUntilMs != 0 || c.failures == 0 || nowMs - c.firstMs > m_limits.windowMs)
        c = Count{0, nowMs, 0};
    if (++c.failures >= limit)
        c.lockedUntilMs = nowMs + m_limits.lockMs;
}

void SignInThrottle::prune(QHash<QString, Count> &counts, qint64 nowMs)
{
    for (auto it = counts.begin(); it != counts.end();) {
        const bool stale = it->lockedUntilMs <= nowMs && nowMs - it->firstMs > m_limits.windowMs;
        it = stale ? counts.erase(it) : std::next(it);
    }
    // Still full of recent keys: forget those not refused, so memory stays bounded; refused keys stay.
    if (counts.size() >= m_limits.maxKeys) {
        for (auto it = counts.begin(); it != counts.end();)
            it = it->lockedUntilMs <= nowMs ? counts.erase(it) : std::next(it);
    }
}

void SignInThrottle::recordFailure(const QString &account, const QString &peer)
{
    const qint64 nowMs = now();
    QMutexLocker lock(&m_mutex);
    count(m_accounts, throttleKey(account), m_limits.failuresPerAccount, nowMs);
    count(m_peers, throttleKey(peer), m_limits.failuresPerPeer, nowMs);
}

void SignInThrottle::recordSuccess(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    m_accounts.remove(throttleKey(account));
}

} // namespace backend
