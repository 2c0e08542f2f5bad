// The one reading of the time for the application and its local back end. Everything that asks "now" or
// "today" reads it here, so a test can start it at an instant of its choosing.
#pragma once

#include <QDate>
#include <QDateTime>

class AppClock
{
public:
    /// Now, as a UTC instant.
    static QDateTime nowUtc();
    /// Now in the machine's own time zone (what QDateTime::currentDateTime() gives on the real clock).
    static QDateTime now();
    /// Today's date on the machine's own calendar (what QDate::currentDate() gives on the real clock).
    static QDate today();
};

/// Sets the clock to an instant for as long as it lives (tests only); it runs on from there, so times read one
/// after another still come in order. `set` moves it again. Not nestable: the real clock is back when the scope
/// ends. Safe to read from any thread.
class ScopedAppClock
{
public:
    explicit ScopedAppClock(const QDateTime &instant);
    ~ScopedAppClock();
    ScopedAppClock(const ScopedAppClock &) = delete;
    ScopedAppClock &operator=(const ScopedAppClock &) = delete;

    void set(const QDateTime &instant);
};
