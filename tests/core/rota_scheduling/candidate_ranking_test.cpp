// A ranked profile's entries moved by replaceEntry stay exactly as taking the entry out and putting its new key
// in would leave them: forwards, backwards, to either end, not at all, and out.
#include "app/services/core/rota/candidate_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using AutoScheduler::CandidateRanking::RankEntry;
using AutoScheduler::CandidateRanking::ranksAhead;
using AutoScheduler::CandidateRanking::replaceEntry;

/// What replaceEntry must give: the old entry out, the new one in where it ranks.
std::vector<RankEntry> rankingByHand(std::vector<RankEntry> entries, const RankEntry &before,
                                     const std::optional<RankEntry> &now)
{
    const auto at =
        std::find_if(entries.begin(), entries.end(), [&](const RankEntry &e) { return e.staff == before.staff; });
    if (at != entries.end())
        entries.erase(at);
    if (now)
        entries.insert(std::upper_bound(entries.begin(), entries.end(), *now, ranksAhead), *now);
    return entries;
}

std::vector<RankEntry> rankedSample()
{
    // Best first: the highest hours points, then the fewest hours, then the earliest staff.
    std::vector<RankEntry> entries = {{5, 10.0, 3}, {5, 10.0, 7}, {5, 12.5, 1}, {3, 0.0, 2},
                                      {3, 8.0, 4},  {0, 0.0, 0},  {0, 0.0, 9},  {-2, 40.0, 5}};
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), ranksAhead));
    return entries;
}

void expectSameEntries(const std::vector<RankEntry> &got, const std::vector<RankEntry> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].staff, want[i].staff) << "at " << i;
        EXPECT_EQ(got[i].hoursPoints, want[i].hoursPoints) << "at " << i;
        EXPECT_EQ(got[i].before, want[i].before) << "at " << i;
    }
}

TEST(CandidateRanking, AMovedEntryLandsWhereTakingItOutAndPuttingItBackWould)
{
    const struct
    {
        const char *what;
        size_t from;
        std::optional<RankEntry> now;
    } cases[] = {
        {"a little later", 0, RankEntry{5, 11.0, 3}},
        {"to the end", 0, RankEntry{-5, 50.0, 3}},
        {"a little earlier", 4, RankEntry{3, 0.0, 4}},
        {"to the front", 7, RankEntry{9, 0.0, 5}},
        {"the last one later still", 7, RankEntry{-3, 41.0, 5}},
        {"the first one earlier still", 0, RankEntry{6, 0.0, 3}},
        {"between two equal keys' staff", 6, RankEntry{5, 10.0, 9}},
        {"hours changed but not the place", 3, RankEntry{3, 1.0, 2}},
        {"unchanged", 2, RankEntry{5, 12.5, 1}},
        {"taken out", 5, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RankEntry> entries = rankedSample();
        const RankEntry before = entries[c.from];
        const std::vector<RankEntry> want = rankingByHand(entries, before, c.now);
        replaceEntry(entries, before, c.now);
        expectSameEntries(entries, want);
    }
}

TEST(CandidateRanking, ManyMovesInARowKeepTheOrderOfOutAndIn)
{
    // Seeded, so every run makes the same moves.
    std::mt19937 random(76);
    std::vector<RankEntry> entries;
    for (int staff = 0; staff < 60; ++staff)
        entries.push_back(RankEntry{int(random() % 7) - 3, double(random() % 20) * 0.5, staff});
    std::sort(entries.begin(), entries.end(), ranksAhead);
    std::vector<RankEntry> byHand = entries;
    for (int move = 0; move < 500; ++move) {
        const RankEntry before = entries[random() % entries.size()];
        RankEntry now = before;
        now.hoursPoints = int(random() % 7) - 3;
        now.before += double(random() % 5) * 0.5 - 1.0;
        byHand = rankingByHand(byHand, before, now);
        replaceEntry(entries, before, now);
        ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end(), ranksAhead)) << "move " << move;
    }
    expectSameEntries(entries, byHand);
}

} // namespace
