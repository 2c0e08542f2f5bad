#include "app/base/app_clock.h"

#include <atomic>
#include <limits>

namespace {

// How far a test has set the clock from the real one, in milliseconds; the lowest value stands for "the real
// clock". The local back end answers on a thread of its own, so the reading is atomic.
constexpr qint64 realClock = std::numeric_limits<qint64>::min();
std::atomic<qint64> clockOffsetMs{realClock};

} // namespace

QDateTime AppClock::nowUtc()
{
    const qint64 offset = clockOffsetMs.load(std::memory_order_acquire);
    const QDateTime real = QDateTime::currentDateTimeUtc();
    return offset == realClock ? real : real.addMSecs(offset);
}

QDateTime AppClock::now()
{
    const qint64 offset = clockOffsetMs.load(std::memory_order_acquire);
    return offset == realClock ? QDateTime::currentDateTime() : nowUtc().toLocalTime();
}

QDate AppClock::today()
{
    const qint64 offset = clockOffsetMs.load(std::memory_order_acquire);
    return offset == realClock ? QDate::currentDate() : nowUtc().toLocalTime().date();
}

ScopedAppClock::ScopedAppClock(const QDateTime &instant)
{
    set(instant);
}

ScopedAppClock::~ScopedAppClock()
{
    clockOffsetMs.store(realClock, std::memory_order_release);
}

void ScopedAppClock::set(const QDateTime &instant)
{
    clockOffsetMs.store(instant.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch(), std::memory_order_release);
}
