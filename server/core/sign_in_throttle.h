// Failed sign-ins counted per key (an account, or the bucket of names that match no account): after a few
// failures in a row every further attempt on that key waits a little longer than the one before, up to a
// ceiling, and an attempt that comes too soon is refused without any password being checked. Keys never
// hold each other back, so a flood against one account (or against names nobody has) never keeps another
// account from signing in. Thread-safe: one object serves concurrent request handlers.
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
        int freeFailures = 5;                  ///< failures in a row that cost no wait
        qint64 firstDelayMs = 1000;            ///< the wait after the first failure past the free ones
        qint64 maxDelayMs = 5 * 60 * 1000;     ///< the wait doubles with each further failure, up to this
        qint64 forgetAfterMs = 60 * 60 * 1000; ///< a key without a failure for this long starts afresh
        int maxKeys = 10000;                   ///< keys kept; stale ones are dropped first
    };
    using Clock = std::function<qint64()>; ///< milliseconds since the epoch

    /// The default limits on the system clock.
    SignInThrottle();
    /// Without a clock the system clock is used.
    explicit SignInThrottle(Limits limits, Clock clock = {});

    /// 0 when an attempt on `key` may be checked now: the attempt is then counted as a failure at once
    /// (so attempts running side by side cannot slip past the wait) until recordSuccess() clears it.
    /// Otherwise how many milliseconds remain until one may; a refused attempt is not counted. `key` is
    /// compared as given (callers normalise it).
    qint64 admit(const QString &key);
    /// How long an attempt on `key` would wait now, without counting anything.
    qint64 waitMs(const QString &key) const;
    /// A successful sign-in clears the key's count.
    void recordSuccess(const QString &key);

    /// "8 seconds", "1 minute", "5 minutes": a wait as a sign-in refusal names it (rounded up).
    static QString describeWait(qint64 waitMs);

private:
    struct Count
    {
        int failures = 0;
        qint64 lastMs = 0;
    };

    qint64 now() const;
    qint64 delayAfter(int failures) const;
    qint64 remaining(const Count &count, qint64 nowMs) const;
    void prune(qint64 nowMs);

    Limits m_limits;
    Clock m_clock;
    mutable QMutex m_mutex;
    QHash<QString, Count> m_counts;
};

} // namespace backend
