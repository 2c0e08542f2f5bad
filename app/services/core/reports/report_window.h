// The first and last day of a report period counted back from today.
#pragma once

#include <QDateTime>

/// A report period: both ends local midnights.
struct ReportWindow
{
    QDateTime start;
    QDateTime end;

    bool operator==(const ReportWindow &) const = default;
};

/// `end` is the local calendar date of `now` at midnight; `start` is `days` - 1 calendar days earlier
/// when `inclusiveOfToday` (the window holds `days` days ending today), `days` earlier otherwise.
/// Calendar-day arithmetic: both stay at midnight across a change of summer time.
ReportWindow reportWindow(const QDateTime &now, int days, bool inclusiveOfToday = true);
