// Premade groups and the multi-search row.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "analytics/players.hpp"

namespace tavrix::test {
namespace {

using analytics::PlayerMatches;
using Groups = std::vector<std::vector<std::string>>;

// ids "m{from}" .. "m{to - 1}"
std::vector<std::string> ids(int from, int to) {
    // The range is half-open, so ids(7, 10) gives m7, m8 and m9. Overlaps in the tables can be
    // read off the bounds: ids(0, 10) and ids(7, 10) share three ids.
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back("m" + std::to_string(i));
    return out;
}
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    // The first list was taken by value, so the caller's own list stays as it was. Repeated ids
    // are kept.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reduces groups to their member lists for comparison and checks on the way that teamId and
// sharedGames are both 0 in each group.
Groups members_of(const std::vector<analytics::PremadeGroup>& groups) {
    Groups out;
    for (const auto& g : groups) {
        EXPECT_EQ(g.teamId, 0);
        EXPECT_EQ(g.sharedGames, 0);
        out.push_back(g.members);
    }
    return out;
}

// Players are taken in list order. One who is not yet in a group is compared with the later free
// players, and three shared ids are needed to join. Members are not compared with each other, and
// a founder that nobody joins gives no group.
TEST(Premades, FoundersCompareWithLaterPlayers) {
    struct Case {
        const char* name;
        std::vector<PlayerMatches> players;
        Groups groups;
    };
    // In the first row A takes B (m7 to m9) but not C (only m8 and m9), so C stays free and founds
    // a group with D over m200 to m204. In the last row the founder's three "x" each find B's
    // single "x", which makes three hits.
    const std::vector<Case> cases = {
        {"A-B share 3, A-C share 2, C-D share 5",
         {{"A", ids(0, 10)}, {"B", join(ids(7, 10), ids(100, 107))}, {"C", join(ids(8, 10), ids(200, 208))},
          {"D", join(ids(200, 205), ids(300, 305))}},
         {{"A", "B"}, {"C", "D"}}},
        {"exactly 2 shared: no group", {{"A", ids(0, 10)}, {"B", join(ids(8, 10), ids(100, 108))}}, {}},
        {"A with B and C: B and C are not compared",
         {{"A", ids(0, 10)}, {"B", join(ids(0, 3), ids(100, 107))}, {"C", join(ids(5, 9), ids(100, 106))}},
         {{"A", "B", "C"}}},
        {"only the founder's list counts",
         {{"A", ids(0, 10)}, {"B", join(ids(0, 3), ids(100, 107))}, {"C", ids(100, 110)}},
         {{"A", "B"}}},
        {"a later founder", {{"A", ids(0, 10)}, {"B", ids(100, 110)}, {"C", ids(103, 113)}}, {{"B", "C"}}},
        {"failed lists join nothing", {{"A", {}}, {"B", {}}, {"C", {}}}, {}},
        {"no players", {}, {}},
        {"a puuid listed twice counts once", {{"A", ids(0, 10)}, {"A", ids(0, 10)}, {"B", ids(50, 60)}}, {}},
        {"the second listing of a grouped puuid is gone",
         {{"A", ids(0, 10)}, {"B", ids(0, 10)}, {"A", ids(0, 10)}}, {{"A", "B"}}},
        {"the founder's repeated ids count each time",
         {{"A", {"x", "x", "x", "y"}}, {"B", {"x"}}}, {{"A", "B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the groups and of the members within them counts in this comparison.
        EXPECT_EQ(members_of(analytics::group_premades(c.players)), c.groups);
    }
    EXPECT_EQ(json::to_compact(analytics::group_premades({{"A", ids(0, 10)}, {"B", ids(0, 3)}})),
              R"([{"teamId":0,"members":["A","B"],"sharedGames":0}])");
    // The first occurrence of each puuid stays where it was and later ones are dropped.
    EXPECT_EQ(analytics::distinct_puuids({"b", "a", "b", "c", "a"}), (std::vector<std::string>{"b", "a", "c"}));
}

// The rank is fixed to "II" so that a row built from an entry can be told from the unranked row,
// whose rank is empty.
riot::LeagueEntryDto entry(std::string queue, std::string tier, std::int32_t lp, std::int32_t wins, std::int32_t losses) {
    riot::LeagueEntryDto e;
    e.queueType = std::move(queue);
    e.tier = std::move(tier);
    e.rank = "II";
    e.leaguePoints = lp;
    e.wins = wins;
    e.losses = losses;
    return e;
}

// A solo entry wins over a flex entry wherever it stands in the list, flex is the fallback, and
// other queues give the unranked row. Queue names compare by exact case, so "ranked_solo_5x5" does
// not count as solo.
TEST(MultiSearch, RankedEntryChoice) {
    riot::AccountDto account{"p1", "Faker", "KR1"};
    struct Case {
        const char* name;
        std::vector<riot::LeagueEntryDto> entries;
        std::string row;
    };
    // The win rate is wins over wins plus losses: 30 / (30 + 20) = 0.6 over 50 games. With no
    // games it is 0.0 instead of a division by zero. INT32_MAX + 1 wraps to -2147483648 games, and
    // the rate is then 0.0 too.
    const std::vector<Case> cases = {
        {"flex listed before solo: solo",
         {entry("RANKED_FLEX_SR", "GOLD", 10, 1, 1), entry("RANKED_SOLO_5x5", "MASTER", 120, 30, 20)},
         R"({"puuid":"p1","gameName":"Faker","tagLine":"KR1","tier":"MASTER","rank":"II","leaguePoints":120,)"
         R"("winRate":0.6,"games":50})"},
        {"flex alone", {entry("RANKED_TFT", "IRON", 1, 1, 1), entry("RANKED_FLEX_SR", "GOLD", 10, 3, 1)},
         R"({"puuid":"p1","gameName":"Faker","tagLine":"KR1","tier":"GOLD","rank":"II","leaguePoints":10,)"
         R"("winRate":0.75,"games":4})"},
        {"the first of two solo entries", {entry("RANKED_SOLO_5x5", "IRON", 1, 0, 0), entry("RANKED_SOLO_5x5", "GOLD", 2, 1, 1)},
         R"({"puuid":"p1","gameName":"Faker","tagLine":"KR1","tier":"IRON","rank":"II","leaguePoints":1,)"
         R"("winRate":0.0,"games":0})"},
        {"other queues only", {entry("RANKED_PREMADE_5x5", "MASTER", 1, 5, 5), entry("ranked_solo_5x5", "GOLD", 1, 1, 1)},
         R"({"puuid":"p1","gameName":"Faker","tagLine":"KR1","tier":"UNRANKED","rank":"","leaguePoints":0,)"
         R"("winRate":0.0,"games":0})"},
        {"no entries", {},
         R"({"puuid":"p1","gameName":"Faker","tagLine":"KR1","tier":"UNRANKED","rank":"","leaguePoints":0,)"
         R"("winRate":0.0,"games":0})"},
        {"games wrap at 32 bits", {entry("RANKED_SOLO_5x5", "GOLD", 0, INT32_MAX, 1)},
         R"({"puuid":"p1","gameName":"Faker","tagLine":"KR1","tier":"GOLD","rank":"II","leaguePoints":0,)"
         R"("winRate":0.0,"games":-2147483648})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the compact JSON also covers the member order and the form of the numbers,
        // such as 0.0 for a zero rate.
        EXPECT_EQ(json::to_compact(analytics::multi_search_result(account, c.entries)), c.row);
    }
    // An account without a name or tag yields empty strings, not missing values.
    const auto nameless = analytics::multi_search_result(riot::AccountDto{"p2", std::nullopt, std::nullopt}, {});
    EXPECT_EQ(nameless.gameName, "");
    EXPECT_EQ(nameless.tagLine, "");
}

}  // namespace
}  // namespace tavrix::test
