// The instant the clock starts from in tests that set it (ScopedAppClock), and the days around it.
#pragma once

#include "app/base/app_clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace testsupport {

/// A Wednesday at noon on the UK wall clock, so shifts a few hours either side stay on one day and nothing turns
/// on when the tests run. The clock runs on from there (ScopedAppClock), so a test reads "now" as this
/// plus the few seconds it has taken.
inline QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 7, 1), QTime(11, 0), Qt::UTC);
}

/// The UK date of `fixedNow()`, shifted by `days`.
inline QDate fixedToday(int days = 0)
{
    return QDate(2026, 7, 1).addDays(days);
}

/// `fixedToday(days)` as "yyyy-MM-dd".
inline QString fixedDay(int days = 0)
{
    return fixedToday(days).toString(Qt::ISODate);
}

} // namespace testsupport
