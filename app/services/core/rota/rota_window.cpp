/*
 * Computes new window values for paging, week moves and jumps, and leaves the given window
 * unchanged. Each move returns the window with a reload flag, set when the anchor or range is
 * replaced and not when only the page offset moves. Paging and display share the same page size
 * and last start, so a page is never cut short while enough dates exist.
 */
#include "app/services/core/rota/rota_window.h"

#include <algorithm>

namespace RotaScreenWindowLogic {

QDate mondayOf(const QDate &day)
{
    // Qt numbers Monday 1 to Sunday 7, so a Wednesday moves back 2 days and a Monday stays.
    return RotaRulesEngine::addCalendarDays(day, 1 - day.dayOfWeek());
}

int daysPerPage(Width width, int patternCount)
{
    switch (width) {
    case Width::expanded:
        return 7;
    case Width::compact:
        return 1;
    case Width::medium:
        break;
    }
    // Three patterns give 2 days, no patterns give 6, and seven patterns would give 0 but are
    // raised to 1.
    return std::max(1, 6 / std::max(1, patternCount));
}

namespace {
int rotaWindowLastStart(int dates, int page)
{
    return std::clamp(dates - page, 0, dates);
}
} // namespace

QList<QDate> windowedDates(const Window &window, Width width, int patternCount)
{
    const QList<QDate> dates = window.visibleDates();
    if (width == Width::expanded)
        return dates;
    const int n = int(dates.size());
    const int page = daysPerPage(width, patternCount);
    // An offset set under another width or pattern count may lie past the last full page, so it is
    // pulled back here: 7 dates with 3 per page start at 4 at the latest.
    const int start = std::clamp(window.dayOffset, 0, rotaWindowLastStart(n, page));
    return dates.mid(start, std::min(page, n - start));
}

Step shiftWeek(const Window &window, int days)
{
    return {Window{RotaRulesEngine::addCalendarDays(window.weekStart, days), std::nullopt, 0}, true};
}

Step jumpToToday(const QDate &today)
{
    return {Window{mondayOf(today), std::nullopt, 0}, true};
}

Step jumpToDay(const Window &window, const QDate &day)
{
    const QDate monday = mondayOf(day);
    Step step{window, false};
    if (monday != window.weekStart) {
        step.window.customRange.reset();
        step.window.weekStart = monday;
        step.reload = true;
    }
    step.window.dayOffset = int(RotaRulesEngine::calendarDaysBetween(monday, day));
    return step;
}

Step shiftWindow(const Window &window, int direction, Width width, int patternCount)
{
    const int page = daysPerPage(width, patternCount);
    const int n = int(window.visibleDates().size());
    const int last = rotaWindowLastStart(n, page);
    int step = page;
    // The last page may overlap the one before it, so going back from it returns to the regular
    // page starts. With 7 dates and 3 per page the starts are 0, 3 and 4, and the step back from 4
    // is 4 % 3 = 1. A remainder of 0 means no overlap and takes a full page.
    if (direction < 0 && window.dayOffset == last) {
        step = last % page;
        if (step == 0)
            step = page;
    }
    const int target = window.dayOffset + direction * step;
    if (target < 0) {
        Step moved = shiftWeek(window, -7);
        // Going back past the first day lands on the last full page of the previous week, for
        // example offset 4 with 3 days per page.
        moved.window.dayOffset = std::clamp(7 - page, 0, 7);
        return moved;
    }
    if (target + page > n) {
        // A forward move that would overrun first stops at the last full page, and only from there
        // does the next move roll into the following week.
        if (window.dayOffset < last) {
            Window w = window;
            w.dayOffset = last;
            return {w, false};
        }
        return shiftWeek(window, 7);
    }
    Window w = window;
    w.dayOffset = target;
    return {w, false};
}

Step chooseRange(const RotaRulesEngine::DateRange &range)
{
    return {Window{range.start, range, 0}, true};
}

} // namespace RotaScreenWindowLogic
