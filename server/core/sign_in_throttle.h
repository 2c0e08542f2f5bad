// Failed sign-ins counted per account and per peer: after too many in a while the account (or the peer)
// is refused for a time without any password being checked, so guessing is slow and a flood of wrong
// sign-ins costs no hashing. Thread-safe: one object serves concurrent request handlers.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

namespace backend {

class SignInThrottle
{
public:
    struct Limits
    {
        int failuresPerAccount = 5;
        int failuresPerPeer = 50;
        qint64 windowMs = 15 * 60 * 1000; ///< failures further apart than this are counted afresh
        qint64 lockMs = 15 * 60 * 1000;   ///< how long a key stays refused once it reached its limit
        int maxKeys = 10000;              ///< keys kept per kind; stale ones are dropped first
    };
    using Clock = std::function<qint64()>; ///< milliseconds since the epoch

    /// The default limits on the system clock.
    SignInThrottle();
    /// Without a clock the system clock is used.
    explicit SignInThrottle(Limits limits, Clock clock = {});

    /// 0 when a sign-in of `account` from `peer` may be checked now; otherwise how many milliseconds
    /// remain until it may. `account` is compared as given (callers normalise it).
    qint64 refusedForMs(const QString &account, const QString &peer) const;
    /// Counts a wrong password (or an unknown account) against both keys.
    void recordFailure(const QString &account, const QString &peer);
    /// A successful sign-in clears the account's count (not the peer's).
    void recordSuccess(const QString &account);

private:
    struct Count
    {
        int failures = 0;
        qint64 firstMs = 0;
        qint64 lockedUntilMs = 0;
    };

    qint64 now() const;
    static qint64 remaining(const QHash<QString, Count> &counts, const QString &key, qint64 nowMs);
    void count(QHash<QString, Count> &counts, const QString &key, int limit, qint64 nowMs);
    void prune(QHash<QString, Count> &counts, qint64 nowMs);

    Limits m_limits;
    Clock m_clock;
    mutable QMutex m_mutex;
    QHash<QString, Count> m_accounts;
    QHash<QString, Count> m_peers;
};

} // namespace backend
