// The champion-mastery commands through tavrix-cli.
#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "riot_api/champion_mastery.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {
namespace {

// Checks the champion-mastery commands end to end by comparing their whole answer or error text. A
// test scripts a reply on the fake server with route(), passes JSON arguments to call(), and then
// counts the requests that reached the server. The tool caches good mastery lists and scores, so
// asking for the same puuid again within a test brings back the earlier answer without a request.
// That is why a test that needs a fresh body also takes a fresh puuid.
const std::string kBase = "/lol/champion-mastery/v4/champion-masteries/by-puuid/";

using MasteryTest = RiotCommandsTest;

TEST_F(MasteryTest, MasteriesWrittenWithDefaultsAndCached) {
    // The route has to be given in its encoded form: the space in puuid "p 1" is sent as %20.
    server.route(kEuw, kBase + "p%201",
                 {Reply::json(R"([{"puuid":"p 1","championId":266,"championLevel":7,"championPoints":123456,)"
                              R"("lastPlayTime":1684100000000,"summonerId":"old"},{"puuid":"p 1","chestGranted":true}])")});
    for (int i = 0; i < 2; ++i) {
        auto a = call("get_champion_masteries", R"({"puuid":"p 1","platform":"euw"})");
        ASSERT_TRUE(a.ok) << a.error;
        // The text is compared whole, so key order counts as well as the values. The second entry
        // carries only puuid and chestGranted, so its numbers come out as 0, and the unknown
        // summonerId is dropped.
        EXPECT_EQ(a.value,
                  R"([{"puuid":"p 1","championId":266,"championLevel":7,"championPoints":123456,)"
                  R"("lastPlayTime":1684100000000,"championPointsSinceLastLevel":0,"championPointsUntilNextLevel":0,)"
                  R"("tokensEarned":0,"chestGranted":false,"markRequiredForNextLevel":0,"milestonesPassed":0},)"
                  R"({"puuid":"p 1","championId":0,"championLevel":0,"championPoints":0,"lastPlayTime":0,)"
                  R"("championPointsSinceLastLevel":0,"championPointsUntilNextLevel":0,"tokensEarned":0,)"
                  R"("chestGranted":true,"markRequiredForNextLevel":0,"milestonesPassed":0}])");
    }
    // Two calls with one request between them: the second round was answered from the cache.
    EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(MasteryTest, TopMasteriesSendTheCountUnchanged) {
    // The counts are kept as text because the same characters go into the expected query and,
    // unquoted, into the JSON arguments. Neither 0 nor 500 is adjusted, unlike the count of
    // get_match_history, which is capped.
    for (const char* count : {"3", "0", "500"}) {
        SCOPED_TRACE(count);
        server.route(kEuw, kBase + "p/top?count=" + count, {Reply::json("[]")});
        auto a = call("get_top_champion_masteries", R"({"puuid":"p","platform":"EUW1","count":)" + std::string(count) + "}");
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, "[]");
    }
    EXPECT_EQ(targets(), (std::vector<std::string>{kEuw + kBase + "p/top?count=3", kEuw + kBase + "p/top?count=0",
                                                   kEuw + kBase + "p/top?count=500"}));
    // a count that is no unsigned 32-bit integer never reaches the service
    const std::vector<std::pair<std::string, std::string>> bad_counts = {
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"3.0", "invalid type: floating point `3.0`, expected u32"},
        {"\"3\"", "invalid type: string \"3\", expected u32"},
    };
    // The table holds only the end of each message; the part naming the argument and command is
    // the same for all. 4294967296 is 2^32, one more than a u32 can hold.
    for (const auto& [count, inner] : bad_counts) {
        SCOPED_TRACE(count);
        auto a = call("get_top_champion_masteries", R"({"puuid":"p","platform":"EUW1","count":)" + count + "}");
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, "invalid args `count` for command `get_top_champion_masteries`: " + inner);
    }
    EXPECT_EQ(call("get_top_champion_masteries", R"({"puuid":"p","platform":"EUW1"})").error,
              "invalid args `count` for command `get_top_champion_masteries`: "
              "command get_top_champion_masteries missing required key count");
    // Eight calls were made, but only the three with a valid count cost a request.
    EXPECT_EQ(server.request_count(), 3u);
}

TEST_F(MasteryTest, TotalScore) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::string answer;  // value or error text
    };
    // The reported column is where reading stopped: 12.5 has four characters, so column 4, and in
    // "1 2" the stray 2 stands in column 3. 2147483648 is 2^31, one past the largest i32.
    const std::vector<Case> cases = {
        {"plain", "1234", true, "1234"},
        {"blanks around", " \n-7 ", true, "-7"},
        {"fraction", "12.5", false, "JSON parsing failed: invalid type: floating point `12.5`, expected i32 at line 1 column 4"},
        {"beyond 32 bits", "2147483648", false,
         "JSON parsing failed: invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
        {"text", R"("1")", false, "JSON parsing failed: invalid type: string \"1\", expected i32 at line 1 column 3"},
        {"trailing", "1 2", false, "JSON parsing failed: trailing characters at line 1 column 3"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own puuid, s0 to s5. With a shared one, the cached 1234 of the first
        // case would answer the later ones.
        const std::string puuid = "s" + std::to_string(n++);
        server.route(kEuw, "/lol/champion-mastery/v4/scores/by-puuid/" + puuid, {Reply::json(c.body)});
        auto a = call("get_total_mastery_score", R"({"puuid":")" + puuid + R"(","platform":"euw"})");
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.ok ? a.value : a.error, c.answer);
    }
    // a good answer is cached
    auto again = call("get_total_mastery_score", R"({"puuid":"s0","platform":"EUW1"})");
    // The first case asked for s0 with "euw" and this call says "EUW1", so both spellings must
    // lead to the same cached entry.
    EXPECT_EQ(again.value, "1234");
    // The failed bodies cost one request each too, and the repeated s0 call adds none.
    EXPECT_EQ(server.request_count(), cases.size());
}

TEST_F(MasteryTest, Failures) {
    auto platform = call("get_champion_masteries", R"({"puuid":"p","platform":"moon"})");
    EXPECT_EQ(platform.error, "Internal error: Unknown platform: moon");
    // Nothing is routed for puuid p in this test, and the command reports that as a player who was
    // not found.
    auto missing = call("get_champion_masteries", R"({"puuid":"p","platform":"euw"})");
    EXPECT_EQ(missing.error, "Player not found");
    server.route(kEuw, kBase + "q", {Reply::json(R"([{"championId":1}])")});
    auto no_puuid = call("get_champion_masteries", R"({"puuid":"q","platform":"euw"})");
    // Column 17 is the closing brace of the object, the first place where the reader can know that
    // puuid will not come.
    EXPECT_EQ(no_puuid.error, "JSON parsing failed: missing field `puuid` at line 1 column 17");
}

TEST_F(MasteryTest, RealMasteryList) {
    auto body = real("champion-mastery-v4.by-summoner.NA1_ma5tery_2023-05-15.json");
    if (!body) GTEST_SKIP() << "no real documents folder";
    server.route("na1.api.riotgames.com", kBase + "m", {Reply::json(*body)});
    auto a = call("get_champion_masteries", R"({"puuid":"m","platform":"na"})");
    ASSERT_TRUE(a.ok) << a.error;
    auto doc = json::parse(a.value);
    auto source = json::parse(*body);
    ASSERT_TRUE(doc && source);
    ASSERT_EQ(doc->size(), source->size());
    for (std::size_t i = 0; i < doc->size(); ++i) {
        // These values are checked against the raw document, so a mistake shared by the project's
        // own reader and writer would still show.
        EXPECT_EQ((*doc)[i]["championId"], (*source)[i]["championId"]);
        EXPECT_EQ((*doc)[i]["championPoints"], (*source)[i]["championPoints"]);
    }
    auto record = riot::read_champion_masteries(*body);
    ASSERT_TRUE(record) << record.error().to_string();
    // The command must add nothing of its own: its text equals the library's reading and writing
    // of the same body.
    EXPECT_EQ(a.value, riot::write_champion_masteries(*record));
}

}  // namespace
}  // namespace tavrix::test
