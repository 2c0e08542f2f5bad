/*
 * Counts a report period back from today's local date in whole calendar days: 7 days including
 * today start 6 days earlier.
 */
#include "app/services/core/reports/report_window.h"

#include "app/services/core/rota/shift_length.h"

ReportWindow reportWindow(const QDateTime &now, int days, bool inclusiveOfToday)
{
    const QDate today = now.toLocalTime().date();
    const QDate first = RotaRulesEngine::addCalendarDays(today, inclusiveOfToday ? 1 - qint64(days) : -qint64(days));
    return {first.startOfDay(), today.startOfDay()};
}
