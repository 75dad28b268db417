// The Clash commands through tavrix-cli.
#include "commands_fixture.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {
namespace {


using ClashCommandTest = RiotCommandsTest;

// One request with its expected outcome. args reaches the runner as raw JSON, path is the exact
// encoded target the fake server must see, and answer holds the JSON value when ok is true and the
// error text when it is false.
struct ClashCommandCase {
    const char* name;
    std::string command;
    std::string args;
    std::string path;
    std::string body;
    bool ok;
    std::string answer;
};

TEST_F(ClashCommandTest, Answers) {
    // Answers are compared as text, so key order and filled-in defaults matter: a missing iconId
    // becomes 0, a missing captain null and a missing abbreviation an empty string. The columns in
    // the parse errors point at the closing brace of the object that lacks the field: in
    // [{"puuid":"p2"},{"teamId":"t"}] the second object spans columns 17 to 30, hence column 30.
    const std::vector<ClashCommandCase> cases = {
        {"no registrations", "get_clash_player", R"({"puuid":"p0","platform":"euw"})",
         "/lol/clash/v1/players/by-puuid/p0", "[]", true, "[]"},
        {"registration with only puuid", "get_clash_player", R"({"puuid":"p1","platform":"euw"})",
         "/lol/clash/v1/players/by-puuid/p1", R"([{"puuid":"p1","summonerId":"x"}])", true,
         R"([{"puuid":"p1","teamId":null,"position":null,"role":null}])"},
        {"registration without puuid", "get_clash_player", R"({"puuid":"p2","platform":"euw"})",
         "/lol/clash/v1/players/by-puuid/p2", R"([{"puuid":"p2"},{"teamId":"t"}])", false,
         "JSON parsing failed: missing field `puuid` at line 1 column 30"},
        {"team defaults", "get_clash_team", R"({"teamId":"t0","platform":"euw"})", "/lol/clash/v1/teams/t0",
         R"({"id":"t0","name":"Team","tier":3,"players":[{"puuid":"a","position":null},{"puuid":"b","role":"CAPTAIN"}]})",
         true,
         R"({"id":"t0","tournamentId":0,"name":"Team","iconId":0,"tier":3,"captain":null,"abbreviation":"",)"
         R"("players":[{"puuid":"a","position":null,"role":""},{"puuid":"b","position":null,"role":"CAPTAIN"}]})"},
        {"team without tier", "get_clash_team", R"({"teamId":"t1","platform":"euw"})", "/lol/clash/v1/teams/t1",
         R"({"id":"t1","name":"Team"})", false, "JSON parsing failed: missing field `tier` at line 1 column 25"},
        {"team id is one encoded segment", "get_clash_team", R"({"teamId":"../t 2","platform":"euw"})",
         "/lol/clash/v1/teams/..%2Ft%202", R"({"id":"../t 2","name":"N","tier":1,"players":[]})", true,
         R"({"id":"../t 2","tournamentId":0,"name":"N","iconId":0,"tier":1,"captain":null,"abbreviation":"",)"
         R"("players":[]})"},
        {"tournaments", "get_clash_tournaments", R"({"platform":"euw"})", "/lol/clash/v1/tournaments",
         R"([{"id":1,"nameKey":"k","schedule":[{"id":2}]},{"id":3,"themeId":4,"nameKeySecondary":"s"}])", true,
         R"([{"id":1,"themeId":0,"nameKey":"k","nameKeySecondary":"","schedule":[{"id":2,"registrationTime":0,)"
         R"("startTime":0,"cancelled":false}]},{"id":3,"themeId":4,"nameKey":"","nameKeySecondary":"s",)"
         R"("schedule":[]}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server, so requests left from the case before would break the exact
        // target list below.
        server.clear_requests();
        server.route(kEuw, c.path, {Reply::json(c.body)});
        auto a = call(c.command, c.args);
        EXPECT_EQ(a.ok, c.ok);
        // The side is picked by the actual outcome, so an unexpected failure prints its error text
        // instead of an empty value.
        EXPECT_EQ(a.ok ? a.value : a.error, c.answer);
        EXPECT_EQ(targets(), (std::vector<std::string>{kEuw + c.path}));
    }
}

TEST_F(ClashCommandTest, TournamentsCachedAndFailures) {
    server.route(kEuw, "/lol/clash/v1/tournaments", {Reply::json(R"([{"id":1}])")});
    // The first call fetches the list and the second must be answered without a request, so the
    // count stays at 1.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(call("get_clash_tournaments", R"({"platform":"euw1"})").ok);
    EXPECT_EQ(server.request_count(), 1u);

    // The body is an empty object, so the expected message has to come from the status.
    server.route(kEuw, "/lol/clash/v1/players/by-puuid/forbidden", {Reply::json("{}", 403)});
    EXPECT_EQ(call("get_clash_player", R"({"puuid":"forbidden","platform":"euw"})").error,
              "Riot API returned 403: API key is invalid or expired");
    EXPECT_EQ(call("get_clash_team", R"({"teamId":"none","platform":"euw"})").error, "Player not found");
    EXPECT_EQ(call("get_clash_tournaments", R"({"platform":"atlantis"})").error,
              "Internal error: Unknown platform: atlantis");
    // The last two calls fail on their arguments: a required key gets no default, and the integer
    // 7 is not turned into a string.
    EXPECT_EQ(call("get_clash_team", R"({"platform":"euw"})").error,
              "invalid args `teamId` for command `get_clash_team`: command get_clash_team missing required key teamId");
    EXPECT_EQ(call("get_clash_player", R"({"puuid":7,"platform":"euw"})").error,
              "invalid args `puuid` for command `get_clash_player`: invalid type: integer `7`, expected a string");
}

}  // namespace
}  // namespace tavrix::test
