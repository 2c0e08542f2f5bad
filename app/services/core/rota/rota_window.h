// The rota planner's window of days: how many a page shows, which are shown, and how paging, week moves
// and jumps change the anchor and the page. Pure functions of their arguments.
#pragma once

#include "app/services/core/rota/shift_length.h"

#include <QDate>
#include <QList>

#include <optional>

namespace RotaScreenWindowLogic {

/// The window-width class of the planner (the layout's compact, medium and expanded).
enum class Width { compact, medium, expanded };

/// Where the window stands: its anchor, the optional custom range and the first day of the page.
struct Window
{
    QDate weekStart;
    std::optional<RotaRulesEngine::DateRange> customRange;
    int dayOffset = 0;

    QList<QDate> visibleDates() const { return RotaRulesEngine::getVisibleDates(customRange, weekStart); }
    bool operator==(const Window &other) const
    {
        return weekStart == other.weekStart && dayOffset == other.dayOffset
               && customRange.has_value() == other.customRange.has_value()
               && (!customRange
                   || (customRange->start == other.customRange->start && customRange->end == other.customRange->end));
    }
};

/// The result of a step: the new window and whether the data must be loaded again.
struct Step
{
    Window window;
    bool reload = false;
};

/// The Monday of the week holding `day`.
QDate mondayOf(const QDate &day);

/// expanded 7; compact 1; medium 6 divided by the number of patterns (at least 1 counted), at least 1.
int daysPerPage(Width width, int patternCount);

/// The dates the grid shows: all visible dates on expanded, else one page from the offset (kept in range).
QList<QDate> windowedDates(const Window &window, Width width, int patternCount);

/// A move by whole days: the range dropped, the anchor moved, the page at 0.
Step shiftWeek(const Window &window, int days);
/// The week of `today`, from its Monday.
Step jumpToToday(const QDate &today);
/// The page that starts on `day`: a reload only when its Monday is not the anchor.
Step jumpToDay(const Window &window, const QDate &day);
/// One page back (-1) or forward (+1), rolling into the previous or next week at the edges.
Step shiftWindow(const Window &window, int direction, Width width, int patternCount);
/// A chosen range: the anchor at its start (not moved to a Monday), the page at 0.
Step chooseRange(const RotaRulesEngine::DateRange &range);

} // namespace RotaScreenWindowLogic
