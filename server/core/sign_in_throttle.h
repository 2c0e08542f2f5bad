// Failed sign-ins counted per key (an account, or the bucket of names that match no account). After a few
// failures in a row the key's passwords are checked at a bounded pace: each attempt takes the next turn,
// one turn per check gap, and is held until its turn comes; one whose turn lies further off than a short
// hold is refused without any password being checked (and without moving anything on). So a flood of
// guesses against one account gets one check per gap, while the holder's right password still takes a
// turn within a few gaps and signs in: another party's failures never lock the account. Keys never hold
// each other back. Thread-safe: one object serves concurrent request handlers.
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
        int freeFailures = 5;                  ///< failures in a row checked at once, without turns
        qint64 checkGapMs = 1000;              ///< past them, one check of the key's passwords per gap
        qint64 maxHoldMs = 3000;               ///< the longest an attempt is held for its turn
        qint64 forgetAfterMs = 60 * 60 * 1000; ///< a key without a failure for this long starts afresh
        int maxKeys = 10000;                   ///< keys kept; stale ones are dropped first
    };
    using Clock = std::function<qint64()>; ///< milliseconds since the epoch

    /// What admit() decided for one attempt.
    struct Admission
    {
        qint64 holdMs = 0;      ///< admitted: the password is checked once this long has passed
        qint64 refusedMs = 0;   ///< refused unchecked: how long until an attempt would be taken again
        bool paced = false;     ///< admitted past the free failures: a wrong password is answered as throttled
        qint64 nextCheckMs = 0; ///< paced: how long after this check the key's next one comes
        bool admitted() const { return refusedMs == 0; }
    };

    /// The default limits on the system clock.
    SignInThrottle();
    /// Without a clock the system clock is used.
    explicit SignInThrottle(Limits limits, Clock clock = {});

    /// Takes the next turn for an attempt on `key`, or refuses it. An admitted attempt is counted as a
    /// failure at once (so attempts running side by side cannot slip past the pace) until recordSuccess()
    /// clears it; a refused one changes nothing. `key` is compared as given (callers normalise it).
    Admission admit(const QString &key);
    /// admit(), then holds the calling thread until the attempt's turn (request handlers call this).
    Admission admitAndHold(const QString &key);
    /// How long until an attempt on `key` would be checked now, without counting anything.
    qint64 waitMs(const QString &key) const;
    /// A successful sign-in clears the key's count.
    void recordSuccess(const QString &key);

    /// "8 seconds", "1 minute", "5 minutes": a wait as a sign-in refusal names it (rounded up).
    static QString describeWait(qint64 waitMs);

private:
    struct Count
    {
        int failures = 0;
        qint64 lastMs = 0;     ///< the turn of the latest admitted attempt
        qint64 nextTurnMs = 0; ///< the earliest turn the next attempt may take
    };

    qint64 now() const;
    void prune(qint64 nowMs);

    Limits m_limits;
    Clock m_clock;
    mutable QMutex m_mutex;
    QHash<QString, Count> m_counts;
};

} // namespace backend
