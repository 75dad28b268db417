// The recent-match commands through tavrix-cli: request order and counts, skipped failures, the only errors.
#include <string>
#include <vector>

#include "fixture.hpp"
#include "json/document.hpp"

namespace tavrix::test {
namespace {

using RecentCommands = AnalyticsCommandsTest;

// Followed by a puuid alone this is the player's whole mastery list; with /by-champion/ and an id
// after that, one champion's record.
const std::string kMastery = "/lol/champion-mastery/v4/champion-masteries/by-puuid/";

// n matches "EUW1_{i}" in which "me" plays champion 64 and wins every other game
std::vector<std::pair<std::string, riot::MatchDto>> played(int n) {
    std::vector<std::pair<std::string, riot::MatchDto>> out;
    for (int i = 0; i < n; ++i) {
        // "me" stands second, so code that took the first participant without looking at the puuid
        // would give wrong results. Kills, deaths and assists of 2, 1 and 3 make a KDA of (2 + 3)
        // / 1 = 5.0, which tests below expect.
        auto m = match_of({P("x").champion(1), P("me").champion(64, "Nidalee").kda(2, 1, 3).won(i % 2 == 0).position("JUNGLE")});
        m.metadata.matchId = "EUW1_" + std::to_string(i);
        out.emplace_back(m.metadata.matchId, m);
    }
    return out;
}

// Each command has its own window of 10, 20 or 30 ids. The puuid contains a space and a slash,
// which must reach the server as %20 and %2F, since a bare slash would split the path.
TEST_F(RecentCommands, WindowSizes) {
    struct Case {
        const char* command;
        std::string args;
        unsigned count;
    };
    const Case cases[] = {
        {"get_pregame_analysis", R"({"puuid":"p 1/x","championId":1,"platform":"euw"})", 20},
        {"get_role_stats", R"({"puuid":"p 1/x","platform":"euw"})", 20},
        {"get_champion_pool", R"({"puuid":"p 1/x","platform":"euw"})", 30},
        {"get_champion_recommendations", R"({"puuid":"p 1/x","platform":"euw","teamChampionIds":[],"position":""})", 30},
        {"get_player_tags", R"({"puuid":"p 1/x","platform":"euw"})", 20},
        {"detect_premades", R"({"puuids":["p 1/x"],"platform":"euw"})", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Several commands use the same count, so the request of an earlier one must not count for
        // this one.
        server.clear_requests();
        server.route(kEurope, ids_path("p%201%2Fx", c.count), {Reply::json("[]")});
        auto a = call(c.command, c.args);
        ASSERT_TRUE(a.ok) << a.error;
        bool asked = false;
        // Searched for among all targets, since a command may also ask for mastery. Nothing is
        // routed for that here, and the command still has to answer ok.
        for (const auto& t : targets()) asked = asked || t == kEurope + ids_path("p%201%2Fx", c.count);
        EXPECT_TRUE(asked) << ::testing::PrintToString(targets());
    }
}

// Mastery comes first, then the id list, then the matches one by one. A match that fails is left
// out of the counts and averages and does not fail the command.
TEST_F(RecentCommands, PregameRequestsOneAfterAnotherAndSkipsFailedMatches) {
    auto matches = played(20);
    serve_window("me", 20, matches);
    server.route(kEuw, kMastery + "me/by-champion/64",
                 {Reply::json(R"({"puuid":"me","championId":64,"championLevel":7,"championPoints":98765})")});
    // three matches fail: gone, an internal error and a rate limit longer than the client waits
    server.route(kEurope, kMatches + "EUW1_3", {Reply::status(404)});
    // Like the routes around it, this replaces the good answer serve_window() set for the same
    // path.
    server.route(kEurope, kMatches + "EUW1_4", {Reply::status(500, "oops")});
    server.route(kEurope, kMatches + "EUW1_5", {Reply::status(429).header("Retry-After", "121")});
    auto a = call("get_pregame_analysis", R"({"puuid":"me","championId":64,"platform":"EUW"})");
    ASSERT_TRUE(a.ok) << a.error;
    // 17 matches: 0..19 without 3, 4 and 5; the even ones won (9 of them)
    EXPECT_EQ(a.value,
              R"({"puuid":"me","championId":64,"masteryLevel":7,"masteryPoints":98765,"recentStats":{"games":17,"wins":9,)"
              R"("avgKills":2.0,"avgDeaths":1.0,"avgAssists":3.0,"avgCs":0.0,"avgDamage":0.0},)"
              R"("overallWinRate":0.5294117647058824,"gamesPlayed":17})");
    std::vector<std::string> expected{kEuw + kMastery + "me/by-champion/64", kEurope + ids_path("me", 20)};
    for (int i = 0; i < 20; ++i) expected.push_back(kEurope + kMatches + "EUW1_" + std::to_string(i));
    EXPECT_EQ(targets(), expected);  // every failed match asked once, in id order

    // again: the mastery and the matches from the caches, the id list afresh, the failed matches once more
    server.clear_requests();
    // EUW and euw1 have to reach the same cached data. The answer stays the same because the three
    // matches fail again, and a failure is not cached.
    EXPECT_EQ(call("get_pregame_analysis", R"({"puuid":"me","championId":64,"platform":"euw1"})").value, a.value);
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + ids_path("me", 20), kEurope + kMatches + "EUW1_3",
                                                   kEurope + kMatches + "EUW1_4", kEurope + kMatches + "EUW1_5"}));
}

TEST_F(RecentCommands, PregameWithoutMasteryOrIds) {
    // Of the two matches only number 0 is won, which gives the rate of 0.5. Nothing is routed for
    // the mastery of champion 64.
    serve_window("me", 20, played(2));
    // no mastery for the champion: zeros, the statistics still filled
    auto a = call("get_pregame_analysis", R"({"puuid":"me","championId":64,"platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value,
              R"({"puuid":"me","championId":64,"masteryLevel":0,"masteryPoints":0,"recentStats":{"games":2,"wins":1,)"
              R"("avgKills":2.0,"avgDeaths":1.0,"avgAssists":3.0,"avgCs":0.0,"avgDamage":0.0},)"
              R"("overallWinRate":0.5,"gamesPlayed":2})");
    // a rate-limited id list: no matches, the mastery as fetched
    server.route(kEuw, kMastery + "you/by-champion/-3",
                 {Reply::json(R"({"puuid":"you","championId":-3,"championLevel":2,"championPoints":5})")});
    // The list fails as a whole, so there is no match to count, and the rates and averages come
    // out as 0.0 despite zero games to divide by.
    server.route(kEurope, ids_path("you", 20), {Reply::status(429).header("Retry-After", "500")});
    // A negative champion id is passed on as it is, both in the path and in the answer.
    auto b = call("get_pregame_analysis", R"({"puuid":"you","championId":-3,"platform":"euw"})");
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.value,
              R"({"puuid":"you","championId":-3,"masteryLevel":2,"masteryPoints":5,"recentStats":{"games":0,"wins":0,)"
              R"("avgKills":0.0,"avgDeaths":0.0,"avgAssists":0.0,"avgCs":0.0,"avgDamage":0.0},)"
              R"("overallWinRate":0.0,"gamesPlayed":0})");
    // a mastery body with anything after the record does not read: zeros
    server.route(kEuw, kMastery + "me/by-champion/5", {Reply::json(R"({"championLevel":7} {})")});
    auto c = call("get_pregame_analysis", R"({"puuid":"me","championId":5,"platform":"euw"})");
    ASSERT_TRUE(c.ok) << c.error;
    // The body does begin with level 7, and yet 0 is expected: the record counts only if the body
    // ends after it.
    EXPECT_NE(c.value.find(R"("masteryLevel":0,"masteryPoints":0)"), std::string::npos) << c.value;
    // A fraction is refused as an argument, not rounded to a whole id.
    EXPECT_EQ(call("get_pregame_analysis", R"({"puuid":"me","championId":5.5,"platform":"euw"})").error,
              "invalid args `championId` for command `get_pregame_analysis`: invalid type: floating point `5.5`, expected i64");
}

// The reverse of the pregame order: the id list, then the matches, and the mastery list at the
// end. Games 0 and 2 of the three are won, so the rate is 2 / 3.
TEST_F(RecentCommands, ChampionPoolAsksTheMasteryListLast) {
    serve_window("me", 30, played(3));
    server.route(kEuw, kMastery + "me", {Reply::json(R"([{"puuid":"me","championId":64,"championLevel":6,"championPoints":4242}])")});
    auto a = call("get_champion_pool", R"({"puuid":"me","platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value,
              R"([{"championId":64,"championName":"Nidalee","games":3,"wins":2,"winRate":0.6666666666666666,)"
              R"("avgKda":5.0,"avgCs":0.0,"avgDamage":0.0,"masteryLevel":6,"masteryPoints":4242}])");
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + ids_path("me", 30), kEurope + kMatches + "EUW1_0",
                                                   kEurope + kMatches + "EUW1_1", kEurope + kMatches + "EUW1_2",
                                                   kEuw + kMastery + "me"}));
    // a failed id list: the mastery list is still asked for, the answer is empty
    server.clear_requests();
    server.route(kEurope, ids_path("gone", 30), {Reply::status(403)});
    // The refused id list shows up as an empty answer and not as an error.
    EXPECT_EQ(call("get_champion_pool", R"({"puuid":"gone","platform":"euw"})").value, "[]");
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + ids_path("gone", 30), kEuw + kMastery + "gone"}));
    // a failed mastery list: zeros
    server.route(kEurope, ids_path("nomastery", 30), {Reply::json(R"(["EUW1_77"])")});
    server.route(kEuw, kMastery + "nomastery", {Reply::status(404)});
    // One game is enough for a row, and the failed mastery list only leaves its two fields at 0.
    auto m = match_of({P("nomastery").champion(9, "Fiddle")});
    server.route(kEurope, kMatches + "EUW1_77", {Reply::json(body(m))});
    EXPECT_EQ(call("get_champion_pool", R"({"puuid":"nomastery","platform":"euw"})").value,
              R"([{"championId":9,"championName":"Fiddle","games":1,"wins":0,"winRate":0.0,"avgKda":0.0,"avgCs":0.0,)"
              R"("avgDamage":0.0,"masteryLevel":0,"masteryPoints":0}])");
}

TEST_F(RecentCommands, RolesTagsAndRecommendations) {
    serve_window("me", 20, played(6));
    EXPECT_EQ(call("get_role_stats", R"({"puuid":"me","platform":"euw"})").value,
              R"([{"role":"JUNGLE","games":6,"wins":3,"winRate":0.5,"avgKills":2.0,"avgDeaths":1.0,"avgAssists":3.0,)"
              R"("avgCsPerMin":0.0,"avgVision":0.0}])");
    EXPECT_EQ(call("get_player_tags", R"({"puuid":"me","platform":"euw"})").value,
              R"([{"tag":"KDA Player","description":"5.0 KDA average"},{"tag":"Safe Player","description":"1.0 deaths per game"}])");
    // Recommendations ask for 30 ids and not 20. The count is part of the routed path, so the same
    // matches need a second window.
    serve_window("me", 30, played(6));
    // Ends right after the colon, so each case adds its own list and closes the object itself.
    const std::string base = R"({"puuid":"me","platform":"euw","teamChampionIds":)";
    // The position in lower case has to match the JUNGLE of the matches.
    EXPECT_EQ(call("get_champion_recommendations", base + R"([1,2],"position":"jungle"})").value,
              R"([{"championId":64,"championName":"Nidalee","winRate":0.5,"games":6,"reason":"6 games played recently"}])");
    // All six games were played in JUNGLE, so TOP leaves none to recommend from.
    EXPECT_EQ(call("get_champion_recommendations", base + R"([1,2],"position":"TOP"})").value, "[]");
    // Champion 64 is the only one played and is already on the team, so it is not offered.
    EXPECT_EQ(call("get_champion_recommendations", base + R"([64],"position":""})").value, "[]");
    struct Bad {
        std::string ids;
        std::string inner;
    };
    // 2147483648 and -2147483649 lie one past each end of the i32 range. They are integers, so the
    // error speaks of the value, while a fraction or a string is of the wrong type.
    const Bad bad[] = {
        {"[1.5]", "invalid type: floating point `1.5`, expected i32"},
        {"[2147483648]", "invalid value: integer `2147483648`, expected i32"},
        {"[-2147483649]", "invalid value: integer `-2147483649`, expected i32"},
        {R"(["64"])", "invalid type: string \"64\", expected i32"},
        {"64", "invalid type: integer `64`, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
    };
    // Drops the requests of the good calls above, so the count at the end covers the bad ones
    // only.
    server.clear_requests();
    for (const auto& b : bad) {
        EXPECT_EQ(call("get_champion_recommendations", base + b.ids + R"(,"position":""})").error,
                  "invalid args `teamChampionIds` for command `get_champion_recommendations`: " + b.inner);
    }
    EXPECT_EQ(call("get_champion_recommendations", R"({"puuid":"me","platform":"euw","position":""})").error,
              "invalid args `teamChampionIds` for command `get_champion_recommendations`: command "
              "get_champion_recommendations missing required key teamChampionIds");
    // Both ends of the i32 range are accepted as ids: the complaint is about position, which is
    // absent here.
    EXPECT_EQ(call("get_champion_recommendations", base + R"([-2147483648,2147483647]})").error,
              "invalid args `position` for command `get_champion_recommendations`: command "
              "get_champion_recommendations missing required key position");
    EXPECT_EQ(server.request_count(), 0u);
}

// The platform is checked before anything is fetched, in all seven commands. The message gives it
// in lower case, Moon as moon.
TEST_F(RecentCommands, UnknownPlatformBeforeAnyRequest) {
    const std::pair<const char*, std::string> calls[] = {
        {"get_pregame_analysis", R"({"puuid":"me","championId":1,"platform":"Moon"})"},
        {"get_role_stats", R"({"puuid":"me","platform":"Moon"})"},
        {"get_champion_pool", R"({"puuid":"me","platform":"Moon"})"},
        {"get_champion_recommendations", R"({"puuid":"me","platform":"Moon","teamChampionIds":[],"position":""})"},
        {"get_player_tags", R"({"puuid":"me","platform":"Moon"})"},
        {"detect_premades", R"({"puuids":["me"],"platform":"Moon"})"},
        {"multi_search", R"({"players":[["a","b"]],"platform":"Moon"})"},
    };
    for (const auto& [command, args] : calls) {
        EXPECT_EQ(call(command, args).error, "Internal error: Unknown platform: moon") << command;
    }
    // The other arguments are well formed, so it is the platform alone that keeps each command
    // from sending a request.
    EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace tavrix::test
