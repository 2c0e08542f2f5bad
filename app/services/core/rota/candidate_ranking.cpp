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
    if (there)
        entries.erase(at);
    if (now)
        entries.insert(std::upper_bound(entries.begin(), entries.end(), *now, ranksAhead), *now);
}

} // namespace AutoScheduler::CandidateRanking
