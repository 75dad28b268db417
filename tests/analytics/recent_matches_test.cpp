// The views of a player's recent matches: pregame, roles, champion pool, recommendations and tags.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "analytics/recent_matches.hpp"
#include "builders.hpp"

namespace tavrix::test {
namespace {

// One match per player row, each with a stranger beside the player.
std::vector<riot::MatchDto> window_of(const std::vector<P>& rows, std::int64_t duration = 1800) {
    // The stranger comes first and always wins, so a view that took the first participant instead
    // of searching for the puuid would give other numbers.
    std::vector<riot::MatchDto> out;
    for (const auto& r : rows) out.push_back(match_of({P("stranger").champion(1, "Annie").won(), r}, duration));
    return out;
}

template <class Window>
Window&& fill(Window&& w, const std::vector<riot::MatchDto>& matches) {
    // The order of the calls matters: first-seen names, ties in sorting and win streaks all follow
    // it.
    for (const auto& m : matches) w.add(m);
    // Hands back the same window by reference. For a temporary, result() must be called within the
    // same expression, since the window is destroyed at its end.
    return std::forward<Window>(w);
}

// ---------------------------------------------------------------- pregame

analytics::PregameAnalysis pregame(std::int64_t champion, const std::vector<riot::MatchDto>& matches,
                                   analytics::Mastery mastery = {}) {
    // Left out, the mastery argument is default-made, and the edge cases below expect level 0 and
    // 0 points from it.
    return fill(analytics::PregameWindow("me", champion), matches).result(mastery);
}

// recentStats covers only the two games on champion 64, while the overall rate covers all three
// games of the player. Average cs is (180 + 100) / 2 = 140, and the overall rate is 2 / 3. Puuids
// compare by exact case.
TEST(Pregame, ChampionGamesAndTheWholeWindow) {
    const auto matches = window_of({
        P("me").champion(64).kda(5, 2, 7).cs(150, 30).damage(20000).won(),
        P("me").champion(64).kda(1, 4, 3).cs(100, 0).damage(10000),
        P("me").champion(99).kda(9, 9, 9).cs(999, 9).damage(99999).won(),
        P("ME").champion(64).kda(50, 0, 0).won(),  // another puuid: counts for nothing
    });
    const auto a = pregame(64, matches, {7, 123456});
    EXPECT_EQ(json::to_compact(a),
              R"({"puuid":"me","championId":64,"masteryLevel":7,"masteryPoints":123456,"recentStats":{"games":2,)"
              R"("wins":1,"avgKills":3.0,"avgDeaths":3.0,"avgAssists":5.0,"avgCs":140.0,"avgDamage":15000.0},)"
              R"("overallWinRate":0.6666666666666666,"gamesPlayed":3})");
}

TEST(Pregame, EdgeCases) {
    struct Case {
        const char* name;
        std::int64_t champion;
        std::vector<P> rows;
        analytics::RecentChampionStats stats;
        std::int32_t played;
        double win_rate;
    };
    // The champion id must be compared in 64 bits: cut to 32 bits, 64 + 2^32 would become 64 and
    // match. The cs sum does wrap at 32 bits, so INT32_MAX + 1 shows up as an average of
    // -2147483648. An empty window gives 0.0, not a division by zero.
    const std::vector<Case> cases = {
        {"champion not played: zeros, the window still counted", 64,
         {P("me").champion(1).won(), P("me").champion(2)}, {}, 2, 0.5},
        {"one game: the averages are its values", 64,
         {P("me").champion(64).kda(3, 4, 5).cs(150, 30).damage(777).won()}, {1, 1, 3, 4, 5, 180, 777}, 1, 1.0},
        {"an id beyond 32 bits matches nobody", 64 + (std::int64_t{1} << 32), {P("me").champion(64).won()}, {}, 1, 1.0},
        {"a negative id widens with its sign", -5, {P("me").champion(-5).kda(1, 1, 1)}, {1, 0, 1, 1, 1, 0, 0}, 1, 0.0},
        {"minions and monsters added as 32-bit integers", 64,
         {P("me").champion(64).cs(INT32_MAX, 1)}, {1, 0, 0, 0, 0, -2147483648.0, 0}, 1, 0.0},
        {"no matches", 64, {}, {}, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = pregame(c.champion, window_of(c.rows));
        EXPECT_EQ(a.championId, c.champion);
        EXPECT_EQ(a.recentStats, c.stats);
        EXPECT_EQ(a.gamesPlayed, c.played);
        EXPECT_EQ(a.overallWinRate, c.win_rate);
        EXPECT_EQ(a.masteryLevel, 0);
        EXPECT_EQ(a.masteryPoints, 0);
    }
    // only the first participant with the puuid is looked at
    const auto twice = match_of({P("me").champion(64).won(), P("me").champion(64).kda(9, 9, 9)});
    const auto a = pregame(64, {twice});
    EXPECT_EQ(a.recentStats.games, 1);
    EXPECT_EQ(a.recentStats.avgKills, 0.0);
}

// ---------------------------------------------------------------- roles

TEST(RoleStats, GroupsByPositionAsReceived) {
    // Position texts are grouped as they stand, so "utility" and "UTILITY" are two roles. For
    // MIDDLE the rates are 200 cs in 25 minutes, or 8.0, and 100 cs in a game counted as one
    // minute, and their mean is 54.0.
    auto rows = analytics::RoleWindow("me");
    rows.add(match_of({P("me").position("MIDDLE").kda(4, 2, 6).cs(180, 20).vision(30).won()}, 1500));  // 8.0 per minute
    rows.add(match_of({P("me").position("MIDDLE").kda(2, 4, 0).cs(100, 0).vision(10)}, 30));           // one minute
    rows.add(match_of({P("me").position("")}));                   // no role
    rows.add(match_of({P("me").position(std::nullopt).won()}));  // UNKNOWN
    rows.add(match_of({P("me").position("utility")}));
    rows.add(match_of({P("me").position("UTILITY")}));
    rows.add(match_of({P("other").position("TOP")}));
    // MIDDLE leads with two games. The other three have one each and follow in the order they were
    // added.
    EXPECT_EQ(json::to_compact(rows.result()),
              R"([{"role":"MIDDLE","games":2,"wins":1,"winRate":0.5,"avgKills":3.0,"avgDeaths":3.0,"avgAssists":3.0,)"
              R"("avgCsPerMin":54.0,"avgVision":20.0},)"
              R"({"role":"UNKNOWN","games":1,"wins":1,"winRate":1.0,"avgKills":0.0,"avgDeaths":0.0,"avgAssists":0.0,)"
              R"("avgCsPerMin":0.0,"avgVision":0.0},)"
              R"({"role":"utility","games":1,"wins":0,"winRate":0.0,"avgKills":0.0,"avgDeaths":0.0,"avgAssists":0.0,)"
              R"("avgCsPerMin":0.0,"avgVision":0.0},)"
              R"({"role":"UTILITY","games":1,"wins":0,"winRate":0.0,"avgKills":0.0,"avgDeaths":0.0,"avgAssists":0.0,)"
              R"("avgCsPerMin":0.0,"avgVision":0.0}])");
}

// Goes through the body reader instead of the builders, because the treatment of null happens
// while reading.
TEST(RoleStats, NullPositionOfAFetchedMatchIsUnknown) {
    // a fetched body has its null members removed: null reads like a missing position
    auto null_position = riot::read_match_body(
        R"({"metadata":{"matchId":"m"},"info":{"gameDuration":600,"participants":[{"puuid":"me","teamPosition":null,)"
        R"("visionScore":7,"win":true}]}})");
    auto empty_position = riot::read_match_body(
        R"({"metadata":{"matchId":"m"},"info":{"participants":[{"puuid":"me","teamPosition":""}]}})");
    ASSERT_TRUE(null_position && empty_position);
    auto w = analytics::RoleWindow("me");
    w.add(*null_position);
    w.add(*empty_position);
    const auto stats = w.result();
    // A single group shows that the empty position made none, while the null one was counted.
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].role, "UNKNOWN");
    EXPECT_EQ(stats[0].avgVision, 7.0);
    // and counts for every position of the recommendations
    auto r = analytics::RecommendationWindow("me", "UTILITY");
    // A champion needs two games to be recommended, so one result proves that both matches counted
    // for UTILITY.
    r.add(*null_position);
    r.add(*empty_position);
    EXPECT_EQ(r.result({}).size(), 1u);
}

TEST(RoleStats, StableOrderByGames) {
    std::vector<P> rows;
    for (const char* role : {"TOP", "JUNGLE", "JUNGLE", "TOP", "BOTTOM", "JUNGLE", "TOP", "JUNGLE", "TOP",
                             "MIDDLE", "MIDDLE", "MIDDLE", "MIDDLE", "MIDDLE"})
        rows.push_back(P("me").position(role));
    // The sort has to be stable. TOP and JUNGLE both have four games, and only the order of first
    // appearance puts TOP ahead.
    const auto stats = fill(analytics::RoleWindow("me"), window_of(rows)).result();
    std::vector<std::pair<std::string, int>> got;
    for (const auto& s : stats) got.emplace_back(s.role, s.games);
    // MIDDLE first; TOP and JUNGLE (4 each) in order of first appearance; then BOTTOM
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"MIDDLE", 5}, {"TOP", 4}, {"JUNGLE", 4}, {"BOTTOM", 1}}));
    EXPECT_TRUE(analytics::RoleWindow("me").result().empty());
    // durations: mean of the per-game rates; a negative or zero duration counts one minute
    auto r = analytics::RoleWindow("me");
    r.add(match_of({P("me").position("TOP").cs(200, 0)}, 1500));
    r.add(match_of({P("me").position("TOP").cs(10, 0)}, 0));
    r.add(match_of({P("me").position("TOP").cs(30, 0)}, -100));
    // The mean of the rates is 48 / 3 = 16. Dividing total cs by total minutes would give 240 /
    // 27, about 8.9, so the two methods cannot be confused.
    EXPECT_DOUBLE_EQ(r.result()[0].avgCsPerMin, (8.0 + 10.0 + 30.0) / 3);
}

// ---------------------------------------------------------------- champion pool

TEST(ChampionPool, TotalsAndMastery) {
    // KDA comes from the sums, with zero deaths counted as one: champion 64 has 7 kills and 7
    // assists, so 14.0; champion 99 has the same over 2 deaths, so 7.0. The name comes from the
    // first match even if it is empty, which is why "Lux" does not appear.
    const auto matches = window_of({
        P("me").champion(64, "LeeSin").kda(5, 0, 3).cs(150, 30).damage(20000).won(),
        P("me").champion(64).kda(2, 0, 4).cs(50, 10).damage(10000),  // the name of the first match stays
        P("me").champion(99).kda(5, 1, 3),
        P("me").champion(99, "Lux").kda(2, 1, 4).won(),
        P("me").champion(7, "LeBlanc").kda(0, 0, 0),
    });
    // Champion 64 is listed twice, and the later entry, level 7, is the one expected in the pool.
    const std::vector<riot::ChampionMasteryDto> masteries = {mastery_of(64, 5, 100), mastery_of(99, 3, 10),
                                                             mastery_of(64, 7, 250000)};
    const auto pool = fill(analytics::ChampionPoolWindow("me"), matches).result(masteries);
    EXPECT_EQ(json::to_compact(pool),
              R"([{"championId":64,"championName":"LeeSin","games":2,"wins":1,"winRate":0.5,"avgKda":14.0,)"
              R"("avgCs":120.0,"avgDamage":15000.0,"masteryLevel":7,"masteryPoints":250000},)"
              R"({"championId":99,"championName":"","games":2,"wins":1,"winRate":0.5,"avgKda":7.0,"avgCs":0.0,)"
              R"("avgDamage":0.0,"masteryLevel":3,"masteryPoints":10},)"
              R"({"championId":7,"championName":"LeBlanc","games":1,"wins":0,"winRate":0.0,"avgKda":0.0,"avgCs":0.0,)"
              R"("avgDamage":0.0,"masteryLevel":0,"masteryPoints":0}])");
    // no mastery list: zeros
    for (const auto& e : fill(analytics::ChampionPoolWindow("me"), matches).result({})) {
        EXPECT_EQ(e.masteryLevel, 0);
        EXPECT_EQ(e.masteryPoints, 0);
    }
    // Mastery entries only add to champions that were played; they create no rows themselves.
    EXPECT_TRUE(analytics::ChampionPoolWindow("me").result(masteries).empty());
}

// Champion 12 has three games and champion 5 has two. The ten others tie at one game and keep the
// order in which they were first played. All twelve come back, so there is no cut.
TEST(ChampionPool, EveryChampionMostGamesFirst) {
    std::vector<P> rows;
    for (int c = 1; c <= 12; ++c) rows.push_back(P("me").champion(c));
    rows.push_back(P("me").champion(12));
    rows.push_back(P("me").champion(5));
    rows.push_back(P("me").champion(12));
    const auto pool = fill(analytics::ChampionPoolWindow("me"), window_of(rows)).result({});
    ASSERT_EQ(pool.size(), 12u);
    std::vector<int> ids;
    for (const auto& e : pool) ids.push_back(e.championId);
    EXPECT_EQ(ids, (std::vector<int>{12, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
    // a mastery id beyond 32 bits never matches a champion
    analytics::ChampionTotals t{1, "", 1, 0};
    EXPECT_EQ(analytics::champion_pool_entry(t, analytics::mastery_index({{mastery_of(1 + (std::int64_t{1} << 32), 7, 9)}}))
                  .masteryLevel,
              0);
}

// ---------------------------------------------------------------- recommendations

std::vector<analytics::ChampionRecommendation> recommend(const std::string& position, const std::vector<P>& rows,
                                                         std::vector<std::int32_t> team = {}) {
    // The team's picks go to result(), not to the window, so they are applied after the games have
    // been counted.
    return fill(analytics::RecommendationWindow("me", position), window_of(rows)).result(team);
}

// n games on a champion, the first `wins` of them won
std::vector<P> record(std::int32_t champion, int games, int wins, std::optional<std::string> position = std::nullopt) {
    std::vector<P> out;
    // Wins come first, then losses. Champion and position are the same in all the games, so they
    // add up to a single candidate.
    for (int i = 0; i < games; ++i) out.push_back(P("me").champion(champion, "C" + std::to_string(champion)).position(position).won(i < wins));
    return out;
}

std::vector<P> concat(std::vector<std::vector<P>> parts) {
    std::vector<P> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// From 60% on, the reason quotes the win rate, and below that the number of games. 3 of 5 and 12
// of 20 are exactly 60% and qualify; 11 of 20 is 55% and does not.
TEST(Recommendations, ReasonsAtAndAroundTheCut) {
    struct Case {
        int games, wins;
        const char* reason;
    };
    // The percentage is rounded to a whole number, with an exact half going to the even one: 2 of
    // 3 gives 67, while 5 of 8 is 62.5 and gives 62.
    const Case cases[] = {
        {2, 2, "100% win rate over 2 games"}, {3, 1, "3 games played recently"}, {5, 3, "60% win rate over 5 games"},
        {3, 2, "67% win rate over 3 games"},  {8, 5, "62% win rate over 8 games"}, {10, 5, "10 games played recently"},
        {20, 11, "20 games played recently"}, {20, 12, "60% win rate over 20 games"}, {2, 0, "2 games played recently"},
    };
    for (const auto& c : cases) {
        const auto r = recommend("", record(10, c.games, c.wins));
        // The checks after this read r[0], so an empty result must end the test first.
        ASSERT_EQ(r.size(), 1u) << c.reason;
        EXPECT_EQ(r[0].reason, c.reason);
        EXPECT_EQ(r[0].games, c.games);
        EXPECT_DOUBLE_EQ(r[0].winRate, static_cast<double>(c.wins) / c.games);
    }
    EXPECT_EQ(json::to_compact(recommend("", record(3, 2, 1))),
              R"([{"championId":3,"championName":"C3","winRate":0.5,"games":2,"reason":"2 games played recently"}])");
    EXPECT_TRUE(recommend("", record(10, 1, 1)).empty());  // one game is never enough
    EXPECT_TRUE(recommend("", {}).empty());
}

TEST(Recommendations, PositionFilter) {
    struct Case {
        const char* name;
        std::string position;
        std::optional<std::string> played;
        bool counted;
    };
    // The sharp s upper-cases to two letters, so a byte-by-byte or ASCII conversion would not
    // match STRASSE. Its literal is split before the "e" because a hex escape would otherwise take
    // that letter in as another digit.
    const Case cases[] = {
        {"upper-cased forms equal", "middle", "MIDDLE", true},
        {"other position", "utility", "BOTTOM", false},
        {"every position", "", "BOTTOM", true},
        {"empty position of the match counts everywhere", "TOP", "", true},
        {"absent position counts everywhere", "TOP", std::nullopt, true},
        {"full Unicode upper-casing", "stra\xc3\x9f" "e", "STRASSE", true},
        {"the match's text is upper-cased too", "UTILITY", "utility", true},
        {"no trimming", "TOP ", "TOP", false},
    };
    for (const auto& c : cases) {
        // Two games meet the minimum, so an empty result can only come from the position filter.
        EXPECT_EQ(recommend(c.position, record(1, 2, 2, c.played)).size(), c.counted ? 1u : 0u) << c.name;
    }
}

// Sorting goes by win rate, then games, then first appearance, and the list ends after ten. Of the
// fourteen eligible champions, 8, 10, 12 and 14 drop out: they tie with 6 at 0.0 over two games
// but were seen later.
TEST(Recommendations, TeamExcludedSortedAndCut) {
    // 14 eligible champions with win rates 1/2 ... ; ids by descending quality of the record
    std::vector<std::vector<P>> parts = {
        record(1, 4, 3),   // 0.75 over 4
        record(2, 8, 6),   // 0.75 over 8: before champion 1
        record(3, 2, 2),   // 1.0
        record(4, 3, 3),   // 1.0 over 3: before champion 3
        record(5, 2, 2),   // 1.0 over 2: after champion 3 (equal in both, first seen first)
    };
    // The remainder serves as the number of wins: odd ids win one of two games, even ids none.
    for (int c = 6; c <= 14; ++c) parts.push_back(record(c, 2, c % 2));  // 0.0 or 0.5
    parts.push_back(record(99, 9, 9));                                  // the team's own pick
    // Champion 99 has the strongest record and would lead the list if it were not excluded. 12345
    // was never played and changes nothing.
    const auto r = recommend("", concat(parts), {99, 12345});
    std::vector<int> ids;
    for (const auto& e : r) ids.push_back(e.championId);
    EXPECT_EQ(ids, (std::vector<int>{4, 3, 5, 2, 1, 7, 9, 11, 13, 6}));
    EXPECT_EQ(recommend("", record(99, 9, 9), {}).size(), 1u);  // an empty team excludes nothing
}

// ---------------------------------------------------------------- tags

std::vector<analytics::PlayerTag> tags_of(const std::vector<P>& rows) {
    return fill(analytics::TagWindow("me"), window_of(rows)).result();
}

// n games with `wins` of them won, spread evenly (no long streaks unless nearly all are won), each k/d/a with the
// vision given; the first `first_bloods` games have a first blood
std::vector<P> games(int n, int wins, std::int32_t k = 0, std::int32_t d = 0, std::int32_t a = 0, std::int32_t vision = 0,
                     int first_bloods = 0) {
    std::vector<P> out;
    for (int i = 0; i < n; ++i) {
        // A game is won when the rounded-down share of wins goes up by one. For 3 wins in 5 the
        // shares run 0, 0, 1, 1, 2, 3, so games 2, 4 and 5 are won. The steps always add up to
        // exactly `wins`.
        const bool won = (i + 1) * wins / n > i * wins / n;
        // Kills, deaths, assists and vision are the same in all n games, so the averages are the
        // arguments themselves; uneven averages need concat of two calls.
        out.push_back(P("me").kda(k, d, a).vision(vision).won(won).first_blood(i < first_bloods));
    }
    return out;
}

using Tags = std::vector<analytics::PlayerTag>;

// The rows sit on both sides of each limit: 65% is a hot streak and 60% is not, 35% is tilted and
// 40% is not, a KDA of 4.0 counts, and so does an average vision of 25. Percentages round half to
// even, so 1 win in 8, or 12.5%, reads 12%. The order in which tags are listed is checked too.
TEST(PlayerTags, ThresholdsAndDescriptions) {
    struct Case {
        const char* name;
        std::vector<P> rows;
        // Several rows get an extra Win Streaker because concat puts the wins together. The best
        // streak counts, not the current one: 13 wins followed by 7 losses still give the tag.
        Tags tags;
    };
    // a loss with 1 death keeps kda low; mixed results keep the win-rate tags away unless asked
    const std::vector<Case> cases = {
        {"no match with the player", {}, {}},
        {"four wins at 10/1/10: only the kda", games(4, 4, 10, 1, 10, 10), {{"KDA Player", "20.0 KDA average"}}},
        {"no deaths count as one", concat({games(10, 5, 3, 0, 1), games(10, 5, 0, 0, 0)}),
         {{"KDA Player", "40.0 KDA average"}, {"Safe Player", "0.0 deaths per game"}}},
        {"13 of 20 won", concat({games(13, 13, 0, 3), games(7, 0, 0, 3)}),
         {{"Hot Streak", "65% win rate over 20 games"}, {"Win Streaker", "13 game win streak"}}},
        {"8 of 20 won is not tilted", games(20, 8, 0, 3), {}},
        {"7 of 20 won", games(20, 7, 0, 3), {{"Tilted", "35% win rate recently"}}},
        {"12 of 20 won is no hot streak", games(20, 12, 0, 3), {}},
        {"2.5 deaths over 10 games", concat({games(5, 0, 0, 2), games(5, 5, 0, 3)}),
         {{"Safe Player", "2.5 deaths per game"}, {"Win Streaker", "5 game win streak"}}},
        {"2.5 deaths over 4 games", concat({games(2, 1, 0, 2), games(2, 1, 0, 3)}), {}},
        {"2.6 deaths over 5 games", concat({games(2, 0, 0, 2), games(3, 3, 0, 3)}), {}},
        {"kda just under 4", games(3, 1, 3, 1, 0), {}},
        {"kda 4 exactly", games(3, 1, 3, 1, 1), {{"KDA Player", "4.0 KDA average"}}},
        {"vision 500 over 20", concat({games(10, 5, 0, 3, 0, 25), games(10, 5, 0, 3, 0, 25)}),
         {{"Vision Master", "25 vision score average"}}},
        {"vision just under 25", concat({games(1, 0, 0, 3, 0, 24), games(1, 1, 0, 3, 0, 25)}), {}},
        {"3 first bloods in 12", concat({games(6, 3, 0, 3, 0, 0, 3), games(6, 3, 0, 3)}),
         {{"First Blood King", "3 first bloods in 12 games"}}},
        {"2 first bloods", games(2, 1, 0, 3, 0, 0, 2), {}},
        {"1 win in 8", games(8, 1, 0, 3), {{"Tilted", "12% win rate recently"}}},
        {"five of five won", games(5, 5, 0, 3),
         {{"Hot Streak", "100% win rate over 5 games"}, {"Win Streaker", "5 game win streak"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::to_compact(tags_of(c.rows)), json::to_compact(c.tags));
    }
}

// The current streak is signed: positive for a run of wins, negative for a run of losses, so
// "WWWL" ends at -1 while the best stays 3. An unbroken row of losses leaves the best at 0.
TEST(PlayerTags, StreaksInIdOrder) {
    struct Case {
        const char* results;
        std::int32_t best;
        std::int32_t current;
    };
    const Case cases[] = {
        {"WWLWWWWW", 5, 5}, {"LLL", 0, -3}, {"WLW", 1, 1}, {"L", 0, -1}, {"WWWL", 3, -1}, {"LLWW", 2, 2}, {"", 0, 0},
        {"W-W", 2, 2},  // a match without the player between two wins
    };
    for (const auto& c : cases) {
        auto w = analytics::TagWindow("me");
        // The window counts in the order of the add calls, so the characters of the string must be
        // fed from left to right.
        for (const char* r = c.results; *r; ++r) {
            // This match lacks the player and must leave the streak alone; the two wins around it
            // still make 2.
            if (*r == '-') w.add(match_of({P("someone").won()}));
            else w.add(match_of({P("me").won(*r == 'W').kda(0, 3, 0)}));
        }
        // The running totals are read directly, since a result shows a streak only once it is long
        // enough for a tag.
        EXPECT_EQ(w.totals().best_streak, c.best) << c.results;
        EXPECT_EQ(w.totals().streak, c.current) << c.results;
    }
    // sums wrap instead of overflowing
    auto w = analytics::TagWindow("me");
    // Twice INT32_MAX is 4294967294, which wraps to -2, and INT32_MAX + 2 wraps to -2147483647.
    // Their sum, -2147483649, is one below the smallest 32-bit value and so turns into 2147483647.
    // With no deaths counted as one, that is also the KDA.
    w.add(match_of({P("me").kda(INT32_MAX, 0, INT32_MAX).vision(INT32_MAX)}));
    w.add(match_of({P("me").kda(INT32_MAX, 0, 2).vision(INT32_MAX)}));
    EXPECT_EQ(w.totals().kills, -2);
    EXPECT_EQ(w.totals().vision, -2);
    EXPECT_EQ(w.totals().assists, -2147483647);
    // kills + assists wrap once more, to the largest 32-bit value
    EXPECT_EQ(json::to_compact(w.result()), R"([{"tag":"KDA Player","description":"2147483647.0 KDA average"}])");
}

}  // namespace
}  // namespace tavrix::test
