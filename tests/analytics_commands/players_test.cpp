// detect_premades and multi_search through tavrix-cli.
#include <string>
#include <vector>

#include "fixture.hpp"
#include "json/document.hpp"

namespace tavrix::test {
namespace {

using PlayersCommands = AnalyticsCommandsTest;

const std::string kAccount = "/riot/account/v1/accounts/by-riot-id/";
const std::string kEntries = "/lol/league/v4/entries/by-puuid/";

// The range is half-open: id_list(7, 17) names EUW1_7 to EUW1_16. Two lists share the ids where
// their ranges overlap.
std::string id_list(int from, int to) {
    std::string s = "[";
    for (int i = from; i < to; ++i) s += (i > from ? ",\"" : "\"") + std::string("EUW1_") + std::to_string(i) + "\"";
    return s + "]";
}

// A comes first and shares 3 ids with B, 2 with C and 1 with E, so only B joins it. C shares 9
// with B, but B is already in a group, so C goes with E, with whom it also shares 9. D's list
// fails and D ends up in no group.
TEST_F(PlayersCommands, PremadesFetchEachDistinctPlayerOnce) {
    server.route(kEurope, ids_path("A", 10), {Reply::json(id_list(0, 10))});
    server.route(kEurope, ids_path("B", 10), {Reply::json(id_list(7, 17))});  // 3 of A's
    server.route(kEurope, ids_path("C", 10), {Reply::json(id_list(8, 18))});  // 2 of A's, 9 of B's
    server.route(kEurope, ids_path("D", 10), {Reply::status(500)});
    server.route(kEurope, ids_path("E", 10), {Reply::json(id_list(9, 19))});  // shares with C
    auto a = call("detect_premades", R"({"puuids":["A","B","A","C","D","E","C"],"platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, R"([{"teamId":0,"members":["A","B"],"sharedGames":0},{"teamId":0,"members":["C","E"],"sharedGames":0}])");
    std::vector<std::string> expected;
    // One request per distinct id, in order of first appearance, though A and C are listed twice.
    // D's failure is not tried again.
    for (const char* p : {"A", "B", "C", "D", "E"}) expected.push_back(kEurope + ids_path(p, 10));
    EXPECT_EQ(targets(), expected);

    server.clear_requests();
    EXPECT_EQ(call("detect_premades", R"({"puuids":[],"platform":"euw"})").value, "[]");
    EXPECT_EQ(call("detect_premades", R"({"puuids":["A","A","A"],"platform":"euw"})").value, "[]");  // never with themself
    EXPECT_EQ(call("detect_premades", R"({"puuids":["D","X"],"platform":"euw"})").value, "[]");   // every request fails
    // None for the empty list, one for A although its list was fetched before, and two for D and
    // X: 0 + 1 + 2 = 3.
    EXPECT_EQ(server.request_count(), 3u);
    for (const auto& [args, inner] : std::vector<std::pair<std::string, std::string>>{
             {R"({"puuids":["A",1],"platform":"euw"})", "invalid type: integer `1`, expected a string"},
             {R"({"puuids":"A","platform":"euw"})", "invalid type: string \"A\", expected a sequence"},
             {R"({"platform":"euw"})", "command detect_premades missing required key puuids"}}) {
        EXPECT_EQ(call("detect_premades", args).error, "invalid args `puuids` for command `detect_premades`: " + inner);
    }
    EXPECT_EQ(server.request_count(), 3u);
}

// A player whose account request fails gets no row, as Nobody does here. One whose ranked entries
// fail keeps a row with UNRANKED and zeros. Names come from the account answer, so faker turns
// into Faker, and an answer without names leaves them empty.
TEST_F(PlayersCommands, MultiSearchRowsInInputOrder) {
    server.route(kEurope, kAccount + "faker/kr1", {Reply::json(R"({"puuid":"pf","gameName":"Faker","tagLine":"KR1"})")});
    server.route(kEurope, kAccount + "Caps%20Lock/EU%23W", {Reply::json(R"({"puuid":"pc"})")});
    // The solo entry counts even though flex comes first: 30 wins and 20 losses give 50 games and
    // a rate of 0.6.
    server.route(kEuw, kEntries + "pf",
                 {Reply::json(R"([{"queueType":"RANKED_FLEX_SR","tier":"GOLD","rank":"I","leaguePoints":1,"wins":1,"losses":1},)"
                              R"({"queueType":"RANKED_SOLO_5x5","tier":"MASTER","rank":"I","leaguePoints":120,"wins":30,"losses":20}])")});
    server.route(kEuw, kEntries + "pc", {Reply::status(500)});
    auto a = call("multi_search", R"({"players":[["faker","kr1"],["Nobody","X"],["Caps Lock","EU#W"]],"platform":"euw"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value,
              R"([{"puuid":"pf","gameName":"Faker","tagLine":"KR1","tier":"MASTER","rank":"I","leaguePoints":120,)"
              R"("winRate":0.6,"games":50},{"puuid":"pc","gameName":"","tagLine":"","tier":"UNRANKED","rank":"",)"
              R"("leaguePoints":0,"winRate":0.0,"games":0}])");
    // Each player is finished before the next: the account, then the entries if there is an
    // account. The space and the # are percent-encoded in the path.
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + kAccount + "faker/kr1", kEuw + kEntries + "pf",
                                                   kEurope + kAccount + "Nobody/X", kEurope + kAccount + "Caps%20Lock/EU%23W",
                                                   kEuw + kEntries + "pc"}));
    // the ranked entries come from the api cache the second time; accounts are always asked
    server.clear_requests();
    // EUW1 and euw have to lead to the same cached entries. The first 40 characters cover puuid
    // and gameName; the answers differ further on, where the longer one continues with a second
    // row.
    EXPECT_EQ(call("multi_search", R"({"players":[["faker","kr1"]],"platform":"EUW1"})").value.substr(0, 40), a.value.substr(0, 40));
    EXPECT_EQ(targets(), (std::vector<std::string>{kEurope + kAccount + "faker/kr1"}));
    EXPECT_EQ(call("multi_search", R"({"players":[],"platform":"euw"})").value, "[]");
}

TEST_F(PlayersCommands, MultiSearchArgumentShapes) {
    // The first pair that does not read decides the error, even behind a good one. A pair that is
    // too long is worded differently from one that is too short.
    const std::pair<std::string, std::string> cases[] = {
        {R"([["a"]])", "invalid length 1, expected a tuple of size 2"},
        {R"([[]])", "invalid length 0, expected a tuple of size 2"},
        {R"([["a","b","c"]])", "invalid length 3, expected fewer elements in array"},
        {R"([["a",1]])", "invalid type: integer `1`, expected a string"},
        {R"([["a",null]])", "invalid type: null, expected a string"},
        {R"(["a#b"])", "invalid type: string \"a#b\", expected a tuple of size 2"},
        {R"([{"gameName":"a","tagLine":"b"}])", "invalid type: map, expected a tuple of size 2"},
        {R"([["a","b"],["c"]])", "invalid length 1, expected a tuple of size 2"},
        {R"({"a":"b"})", "invalid type: map, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
    };
    for (const auto& [players, inner] : cases) {
        EXPECT_EQ(call("multi_search", R"({"players":)" + players + R"(,"platform":"euw"})").error,
                  "invalid args `players` for command `multi_search`: " + inner)
            << players;
    }
    // No account is asked for, not even for the good pair ahead of a bad one, so the whole list is
    // read before the first request.
    EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(PlayersCommands, RealAccountAndEntries) {
    auto account = real("account-v1.by-riot-id.EUN1_Iqushi-0511_2026-10.json");
    auto entries = real("league-v4.entries-by-puuid.EUN1_Iqushi_2026-10.json");
    if (!account || !entries) GTEST_SKIP() << "no real documents folder";
    // Must equal the puuid in the account document: the entries path is built from the account
    // answer, and with another value the route would not match.
    const std::string puuid = "Z94mMW94j74vkhElW9tScBw7T3P5cUVAevEon4_of7QAmD3kAwhfQuqDT9dgj1XVguUQFTI96wVOpQ";
    server.route(kEurope, kAccount + "iqushi/0511", {Reply::json(*account)});
    server.route("eun1.api.riotgames.com", kEntries + puuid, {Reply::json(*entries)});
    auto a = call("multi_search", R"({"players":[["iqushi","0511"]],"platform":"eune"})");
    ASSERT_TRUE(a.ok) << a.error;
    // the solo entry, listed after flex and a premade queue
    EXPECT_EQ(a.value, R"([{"puuid":")" + puuid + R"(","gameName":"Iqushi","tagLine":"0511","tier":"CHALLENGER","rank":"I",)"
                       R"("leaguePoints":2990,"winRate":)" + json::to_compact(201.0 / 324.0) + R"(,"games":324}])");
}

}  // namespace
}  // namespace tavrix::test
