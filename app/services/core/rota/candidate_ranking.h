// The automatic scheduler's ranking of the candidates for a slot: the order in which they are preferred, and the
// ranked lists it keeps for the slots of one day and pattern so that the best of a list is found by merging the
// heads of its profiles instead of scoring everybody on it.
#pragma once

#include "app/services/core/rota/candidate_score.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace AutoScheduler::CandidateRanking {

using Points = RotaRulesEngine::CandidateScorer::Points;

/// The order of candidates for one slot: the highest total first, then the fewest hours before the slot, then
/// the earliest in staff order. True when candidate a comes after candidate b.
inline bool ranksBelow(int totalA, double beforeA, int staffA, int totalB, double beforeB, int staffB)
{
    if (totalA != totalB)
        return totalA < totalB;
    if (beforeA != beforeB)
        return beforeA > beforeB;
    return staffA > staffB;
}

/// A staff member's place among those of one profile in one of the scheduler's candidate lists: the points of
/// their hours on the list's slots, then their hours before them, then their position.
struct RankEntry
{
    RankEntry() = default;
    RankEntry(int points, double hoursBefore, int position) : hoursPoints(points), staff(position), before(hoursBefore)
    {
    }

    // The two whole numbers side by side: 16 bytes an entry, not 24, in lists the size of the staff.
    int hoursPoints = 0;
    int staff = -1;
    double before = 0;
};

inline bool ranksAhead(const RankEntry &a, const RankEntry &b)
{
    return ranksBelow(b.hoursPoints, b.before, b.staff, a.hoursPoints, a.before, a.staff);
}

/// The staff of one profile (staff who read the same to the fixed points) in a list, best first; those refused
/// for their hours are left out until their hours go down.
struct RankedProfile
{
    int profile = -1;
    std::vector<RankEntry> entries;
};

/// One of the candidate lists, ranked. Its slots share their day and pattern, so their week and hours: a staff
/// member's points on any of them are the fixed points of their profile on the slot's shift and points of hours
/// that follow their own hours alone, unless the shift names them (a nominated worker, team leader, regular or
/// key worker). The best of a list for a slot is then found by merging the heads of its profiles, not by
/// scoring everybody on it.
/// An entry of a ranked list whose place or presence may have changed since the list was last read: the
/// staff position, their membership's index among theirs, their profile's index in the list and the entry's
/// key where it stands (or would stand) in the list now.
struct StaleEntry
{
    int position = -1;
    int membership = -1;
    int profile = -1;
    RankEntry before;
};

struct RankedList
{
    bool built = false;
    int bucket = 0;
    double hours = 0;
    int ruleKey = -1;
    std::vector<RankedProfile> profiles;
    std::vector<int> irregular; ///< staff with live-in minutes, whose hours follow the slot: read one by one
    /// Entries to put in their places before the list is next read, each once however often it changed:
    /// a list of another day may see many changes of a worker's hours before it is read again.
    std::vector<StaleEntry> stale;
};

/// A staff position's place in a ranked list: the list's key and its profile's index there (-1 when they are
/// among its irregular staff), and whether the list holds a stale entry of theirs.
struct RankedMembership
{
    int key = -1;
    int profile = -1;
    bool stale = false;
};

/// One candidate of a merge: a profile's head (`points` its fixed points) or a staff member read alone
/// (`profile` -1, `points` all of them).
struct MergeHead
{
    int total = 0;
    double before = 0;
    int staff = -1;
    int profile = -1;
    size_t next = 0; ///< the head's index among its profile's entries
    Points points;
};

/// Puts every profile of a freshly built list in rank order.
void sortProfiles(RankedList &list);

/// Moves a staff member's entry in a profile's `entries` (in rank order) from where `before` put it (if it is
/// there) to where `now` puts it, or out when `now` is none. Nothing moves when the entry stays as it was.
void replaceEntry(std::vector<RankEntry> &entries, const RankEntry &before, const std::optional<RankEntry> &now);

/// The merge's order of heads: true when head a comes after head b (a max-heap keeps the best on top).
inline bool mergeRanksLower(const MergeHead &a, const MergeHead &b)
{
    return ranksBelow(a.total, a.before, a.staff, b.total, b.before, b.staff);
}

} // namespace AutoScheduler::CandidateRanking
