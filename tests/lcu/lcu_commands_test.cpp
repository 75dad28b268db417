// get_lcu_match_detail and get_lcu_match_history as their command bodies run them, against the fake League
// client, with Data Dragon and account-v1 on the fake Riot server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/match_detail.hpp"
#include "commands/match_history.hpp"
#include "json/document.hpp"
#include "lcu/conversion.hpp"
#include "lcu/summoner.hpp"
#include "riot_lcu_fixture.hpp"
#include "scoring/scoring.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix {
namespace {

using test::Reply;

// The fake Riot server takes its routes by host and path, so the static-data routes need the bare
// host and not the whole base URL.
const std::string kDdragon = test::host_of_url(build::kDdragonBase);
// Champion 62 has an "id" that differs from its "name" on purpose: a fill that took the display
// name would give "Wukong" and fail the tests that expect "MonkeyKing".
const std::string kTable =
    R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri","name":"Ahri"},)"
    R"("MonkeyKing":{"key":"62","id":"MonkeyKing","name":"Wukong"}}})";

// Four players: champion 103 (no name), 62 (no name), 0 (no name) and 999 (not in the table).
const std::string kLcuGame = R"({"gameId":77,"platformId":"EUW1","queueId":420,"gameDuration":1200,
  "participantIdentities":[{"participantId":1,"player":{"puuid":"CLIENT","gameName":"Me"}},
                           {"participantId":2,"player":{"puuid":"p2"}},{"participantId":3,"player":{"puuid":"p3"}},
                           {"participantId":4,"player":{"puuid":"p4"}}],
  "participants":[{"participantId":1,"championId":103,"teamId":100,"stats":{"kills":5,"win":true,"goldEarned":9000}},
                  {"participantId":2,"championId":62,"teamId":100,"stats":{"kills":1,"win":true}},
                  {"participantId":3,"championId":0,"teamId":200,"stats":{"kills":2}},
                  {"participantId":4,"championId":999,"teamId":200,"stats":{"deaths":3}}]})";

// SetUp gives the League side a good game 77 and a logged-in player. Each test then adds the Riot
// routes it needs or replaces a route to make one step fail.
class LcuCommandsTest : public test::RiotLcuFixture {
protected:
    void SetUp() override {
        lcu.route("GET", "/lol-match-history/v1/games/77", {Reply::json(kLcuGame)});
        lcu.route("GET", std::string(lcu::kCurrentSummonerPath),
                  {Reply::json(R"({"puuid":"CLIENT","gameName":"Me","tagLine":"EUW"})")});
    }
    // Runs the command to its end on the fixture's state. The answer comes back as raw text, so
    // tests can compare its exact bytes as well as its parsed values.
    riot::ApiResult<dispatch::RawJson> detail(std::int64_t id, const std::string& puuid) {
        return run(commands::get_lcu_match_detail(*state, id, puuid));
    }
    // The names of the answer's participants (null as "-").
    static std::vector<std::string> names(const std::string& answer) {
        // The answer has to be well-formed JSON, because the parse result is used unchecked;
        // callers assert success first.
        std::vector<std::string> out;
        auto doc = json::parse(answer);
        for (const auto& p : (*doc)["matchData"]["info"]["participants"])
            out.push_back(p["championName"].is_null() ? "-" : p["championName"].get<std::string>());
        return out;
    }
};

TEST_F(LcuCommandsTest, DetailFillsChampionNamesFromTheTable) {
    // The first version listed is the one used: the table is then asked for under /cdn/14.10.1/,
    // and 14.9.1 has no route.
    riot.route(kDdragon, "/api/versions.json", {Reply::json(R"(["14.10.1","14.9.1"])")});
    riot.route(kDdragon, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(kTable)});
    // "me" and the client's "Me" are the same Riot ID apart from case, so RIOT counts as the
    // client's own player and replaces CLIENT in the answer.
    route_account(test::kAmericas, "RIOT", "me", "EUW");
    auto a = detail(77, "RIOT");
    ASSERT_TRUE(a) << a.error().to_string();
    EXPECT_EQ(names(a->text), (std::vector<std::string>{"Ahri", "MonkeyKing", "-", "-"}));

    // the whole answer: the completed match (the client's player under the requested puuid), its scores, the
    // version and the table's names
    auto match = *lcu::convert_lcu_game(*json::parse(kLcuGame));
    // Same order as the command: convert, put in the requested puuid, fill the names, then score.
    // Scoring before the fill would leave the names out of the scores.
    lcu::substitute_own_puuid(match, std::string("CLIENT"), "RIOT");
    commands::fill_champion_names(match, {{103, "Ahri"}, {62, "MonkeyKing"}});
    EXPECT_EQ(match.info.participants[0].puuid, "RIOT");
    std::string expected = R"({"matchData":)";
    riot::write_match(match, expected);
    expected += R"(,"performanceScores":)" + json::to_compact(scoring::compute_performance_scores(match)) +
                R"(,"ddragonVersion":"14.10.1","championNames":)";
    // This has to be an ASSERT: the next line cuts the answer at this length, which makes sense
    // only if the prefix matched.
    ASSERT_EQ(a->text.substr(0, expected.size()), expected);
    // The extra 1 drops the answer's own closing brace, leaving just the championNames object. It
    // is compared as parsed JSON, so the order of its keys does not matter.
    auto tail = json::parse(a->text.substr(expected.size(), a->text.size() - expected.size() - 1));
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, *json::parse(R"({"103":"Ahri","62":"MonkeyKing"})"));
    // the scores see the filled names
    auto doc = json::parse(a->text);
    EXPECT_EQ((*doc)["performanceScores"][0]["championName"], "Ahri");
}

// The fill touches only absent names. An empty text counts as present, and "Wukong" stays although
// the table says "MonkeyKing" for 62.
TEST_F(LcuCommandsTest, PresentNamesStay) {
    riot.route(kDdragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
    riot.route(kDdragon, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(kTable)});
    riot::MatchDto m = *lcu::convert_lcu_game(*json::parse(kLcuGame));
    m.info.participants[0].championName = "";
    m.info.participants[1].championName = "Wukong";
    commands::fill_champion_names(m, {{103, "Ahri"}, {62, "MonkeyKing"}, {999, "X"}});
    EXPECT_EQ(m.info.participants[0].championName, std::optional<std::string>(""));
    EXPECT_EQ(m.info.participants[1].championName, std::optional<std::string>("Wukong"));
    EXPECT_EQ(m.info.participants[2].championName, std::nullopt);  // champion id 0
    // Id 999 had no name in the first test only because that table lacked it; this one holds it,
    // so it is filled.
    EXPECT_EQ(m.info.participants[3].championName, std::optional<std::string>("X"));
}

TEST_F(LcuCommandsTest, WithoutStaticDataTheGameIsStillAnswered) {
    // Without a version there is no table to ask for: the version becomes an empty text, the table
    // an empty object, and the game is answered all the same.
    riot.route(kDdragon, "/api/versions.json", {Reply::status(500, "down")});
    auto a = detail(77, "CLIENT");
    ASSERT_TRUE(a) << a.error().to_string();
    EXPECT_EQ(names(a->text), (std::vector<std::string>{"-", "-", "-", "-"}));
    // The leading bracket closes the scores and the last brace closes the answer, so this pins
    // everything after the scores.
    EXPECT_NE(a->text.find(R"(],"ddragonVersion":"","championNames":{}})"), std::string::npos) << a->text;

    // the version answers, the table does not
    riot.route(kDdragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
    riot.route(kDdragon, "/cdn/14.10.1/data/en_US/champion.json", {Reply::status(404)});
    auto b = detail(77, "CLIENT");
    ASSERT_TRUE(b) << b.error().to_string();
    // The two lookups fail separately: a version that was found is kept even when its table is
    // not.
    EXPECT_NE(b->text.find(R"(],"ddragonVersion":"14.10.1","championNames":{}})"), std::string::npos) << b->text;
}

TEST_F(LcuCommandsTest, DetailFailuresAreInternalErrors) {
    struct Case {
        Reply reply;
        std::string error;
    };
    // One case for each step that can fail: the status, the conversion (a gameId given as text is
    // refused) and the parse, whose column 3 is the end of the three-byte body.
    const std::vector<Case> cases = {
        {Reply::json(R"({"message":"none"})", 404), R"(Internal error: Status 404 Not Found: {"message":"none"})"},
        {Reply::json(R"({"gameId":"77"})"), "Internal error: Failed to convert LCU game data"},
        {Reply::json("[1,"), "Internal error: JSON parse error: EOF while parsing a value at line 1 column 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        lcu.route("GET", "/lol-match-history/v1/games/78", {c.reply});
        auto a = detail(78, "CLIENT");
        ASSERT_FALSE(a);
        EXPECT_EQ(a.error().to_string(), c.error);
    }
    disconnect();
    // Clears what the cases above sent, so the count below covers only the call made without a
    // connection.
    lcu.clear_requests();
    auto a = detail(77, "CLIENT");
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().to_string(), "Internal error: LCU not connected");
    EXPECT_EQ(lcu.request_count(), 0u);
    // The Riot requests were never cleared, so this also shows that none of the failing cases got
    // as far as the static data or the account lookup.
    EXPECT_EQ(riot.request_count(), 0u);
}

TEST_F(LcuCommandsTest, HistoryFailuresAreInternalErrors) {
    // Count 20 without a start gives begIndex=0 and endIndex=20. The query is part of the expected
    // text, because history failures name the full address; detail failures do not.
    const std::string path = "/lol-match-history/v1/products/lol/FRIEND/matches?begIndex=0&endIndex=20";
    lcu.route("GET", path, {Reply::json(R"({"httpStatus":404})", 404)});
    // No account route is set for FRIEND, so the player is not taken for the client's own and the
    // error lists a single address.
    auto r = run(commands::get_lcu_match_history(*state, "FRIEND", 20, std::nullopt));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "Internal error: " + lcu.base_url() + path + R"( -> Status 404 Not Found: {"httpStatus":404})");
    disconnect();
    auto d = run(commands::get_lcu_match_history(*state, "FRIEND", 20, std::nullopt));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().to_string(), "Internal error: LCU not connected");
}

}  // namespace
}  // namespace tavrix
