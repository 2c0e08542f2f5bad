#include "app/services/core/rota/candidate_ranking.h"

#include <algorithm>

namespace AutoScheduler::CandidateRanking {

void sortProfiles(RankedList &list)
{
    for (RankedProfile &profile : list.profiles)
        std::sort(profile.entries.begin(), profile.entries.end(), ranksAhead);
}

void replaceEntry(std::vector<RankEntry> &entries, const RankEntry &before, const std::optional<RankEntry> &now)
{
    // The entry's key before the change finds it: the change moved no other entry.
    const auto at = std::lower_bound(entries.begin(), entries.end(), before, ranksAhead);
    const bool there = at != entries.end() && at->staff == before.staff;
    if (there && now && now->hoursPoints == at->hoursPoints && now->before == at->before)
        return;
    if (there && now) {
        // The entry moves from `at` to where `now` goes among the others: only the entries between the two
        // places shift by one, not the whole tail twice (out, then in). Every other entry ranks strictly
        // ahead of the old key before `at` and strictly below it after, so the new place is on one side.
        if (ranksAhead(*at, *now)) {
            const auto to = std::upper_bound(at + 1, entries.end(), *now, ranksAhead);
            std::rotate(at, at + 1, to);
            *(to - 1) = *now;
        } else {
            const auto to = std::upper_bound(entries.begin(), at, *now, ranksAhead);
            std::rotate(to, at, at + 1);
            *to = *now;
        }
        return;
    }
    if (there)
        entries.erase(at);
    if (now)
        entries.insert(std::upper_bound(entries.begin(), entries.end(), *now, ranksAhead), *now);
}

} // namespace AutoScheduler::CandidateRanking
