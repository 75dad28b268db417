// The challenges commands through tavrix-cli.
#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "riot_api/challenges.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {
namespace {


using ChallengesCommandTest = RiotCommandsTest;

// Sends bodies through the whole command, from the server's reply to the text the caller gets.
// Absent parts are filled in, so an empty object gives null for totalPoints and preferences but
// empty containers for categoryPoints and challenges. Those two containers refuse an explicit
// null.
TEST_F(ChallengesCommandTest, PlayerDataAnswers) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        // Holds the returned value when ok is true and the error text otherwise.
        std::string answer;
    };
    // Percentile and value are floating point and are written that way: 50 comes back as 50.0 and
    // an absent one as 0.0. An absent level is an empty string, while an absent achievedTime is
    // null.
    const std::vector<Case> cases = {
        {"empty object", "{}", true, R"({"totalPoints":null,"categoryPoints":{},"challenges":[],"preferences":null})"},
        {"nulls for the optional ones", R"({"totalPoints":null,"preferences":null})", true,
         R"({"totalPoints":null,"categoryPoints":{},"challenges":[],"preferences":null})"},
        {"entry defaults and floats",
         R"({"challenges":[{"challengeId":1,"percentile":50,"value":2.5},{"challengeId":2,"level":"GOLD","achievedTime":1680312345678}]})",
         true,
         R"({"totalPoints":null,"categoryPoints":{},"challenges":[{"challengeId":1,"percentile":50.0,"level":"",)"
         R"("value":2.5,"achievedTime":null},{"challengeId":2,"percentile":0.0,"level":"GOLD","value":0.0,)"
         R"("achievedTime":1680312345678}],"preferences":null})"},
        {"categoryPoints null", R"({"categoryPoints":null})", false,
         "JSON parsing failed: invalid type: null, expected a map at line 1 column 22"},
        {"challenges null", R"({"challenges":null})", false,
         "JSON parsing failed: invalid type: null, expected a sequence at line 1 column 18"},
        {"totalPoints twice", R"({"totalPoints":{},"totalPoints":{}})", false,
         "JSON parsing failed: duplicate field `totalPoints` at line 1 column 31"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own path, p0 for the first and p2 for the third, so no case can be
        // answered with the body of another.
        const std::string puuid = "p" + std::to_string(n++);
        server.route(kKr, "/lol/challenges/v1/player-data/" + puuid, {Reply::json(c.body)});
        auto a = call("get_player_challenges", R"({"puuid":")" + puuid + R"(","platform":"kr"})");
        EXPECT_EQ(a.ok, c.ok);
        // Picks the text that matches the actual outcome, so if ok is wrong the failure also
        // prints what the command really said.
        EXPECT_EQ(a.ok ? a.value : a.error, c.answer);
    }
}

// Of a config entry only id is required. A threshold has to be an object with a value, so a bare
// 500 under GOLD is refused at its last digit, column 33.
TEST_F(ChallengesCommandTest, ConfigAnswers) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"empty list", "[]", true, "[]"},
        {"only id, and a threshold", R"([{"id":1},{"id":2,"thresholds":{"GOLD":{"value":500}}}])", true,
         R"([{"id":1,"localizedNames":{},"state":null,"thresholds":{}},)"
         R"({"id":2,"localizedNames":{},"state":null,"thresholds":{"GOLD":{"value":500.0}}}])"},
        {"without id", R"([{"id":1},{"state":"ENABLED"}])", false,
         "JSON parsing failed: missing field `id` at line 1 column 29"},
        {"bare threshold", R"([{"id":1,"thresholds":{"GOLD":500}}])", false,
         "JSON parsing failed: invalid type: integer `500`, expected struct ChallengeThreshold at line 1 column 33"},
        {"object instead of list", R"({"id":1})", false,
         "JSON parsing failed: invalid type: map, expected a sequence at line 1 column 1"},
    };
    // Configs are cached per platform, so every case needs a platform not used before, or it would
    // get an earlier answer. Both arrays are indexed by the case number and must have at least as
    // many elements as there are cases.
    const char* platforms[] = {"euw", "na", "kr", "br", "jp"};
    const char* hosts[] = {"euw1", "na1", "kr", "br1", "jp1"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // The reply is registered under the full platform host, while the command below is given
        // the short form: euw in the call has to reach euw1 here.
        server.route(std::string(hosts[i]) + ".api.riotgames.com", "/lol/challenges/v1/challenges/config",
                     {Reply::json(c.body)});
        auto a = call("get_challenge_configs", R"({"platform":")" + std::string(platforms[i]) + R"("})");
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.ok ? a.value : a.error, c.answer);
    }
}

// The cache has to be keyed by the parsed platform and not by the text given, so three spellings
// of one platform share a single entry.
TEST_F(ChallengesCommandTest, ConfigCachedPerPlatformWhateverItsSpelling) {
    server.route("euw1.api.riotgames.com", "/lol/challenges/v1/challenges/config", {Reply::json(R"([{"id":9}])")});
    for (const char* p : {"EUW", "euw1", "Euw1"}) {
        auto a = call("get_challenge_configs", R"({"platform":")" + std::string(p) + R"("})");
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, R"([{"id":9,"localizedNames":{},"state":null,"thresholds":{}}])");
    }
    // Three calls but one request: the second and third were answered from the cache. This has to
    // be checked before the calls below, which could add requests of their own.
    EXPECT_EQ(server.request_count(), 1u);
    // The platform text is parsed by the command itself, so a bad one gives the parser's message.
    auto bad = call("get_challenge_configs", R"({"platform":"xx"})");
    EXPECT_EQ(bad.error, "Internal error: Unknown platform: xx");
    // No reply is registered for this puuid, and the caller sees the not-found text instead of an
    // HTTP status.
    auto unknown = call("get_player_challenges", R"({"puuid":"nobody","platform":"euw"})");
    EXPECT_EQ(unknown.error, "Player not found");
}

// Runs recorded player data through the command and checks the answer in two ways, against the
// source document and against the record written back.
TEST_F(ChallengesCommandTest, RealPlayerData) {
    struct Doc {
        const char* name;
        const char* platform;
        const char* host;
    };
    // All three use the same puuid, so it is the differing host that keeps their replies apart.
    // One document covers a player with no data.
    for (const Doc d : {Doc{"challenges-v1.player-data.LA1_P8MNl5iZ_2023-04.json", "la1", "la1"},
                        Doc{"challenges-v1.player-data.NA1_P8MNl5iZ_2023-04_empty.json", "na", "na1"},
                        Doc{"challenges-v1.player-data.4xPsE9pqq6q8_2022-08.json", "euw", "euw1"}}) {
        SCOPED_TRACE(d.name);
        auto body = real(d.name);
        // Ends the whole test at the first document that is absent, so the ones after it are not
        // tried.
        if (!body) GTEST_SKIP() << "no real documents folder";
        server.route(std::string(d.host) + ".api.riotgames.com", "/lol/challenges/v1/player-data/real",
                     {Reply::json(*body)});
        auto a = call("get_player_challenges", R"({"puuid":"real","platform":")" + std::string(d.platform) + R"("})");
        ASSERT_TRUE(a.ok) << a.error;
        auto doc = json::parse(a.value);
        auto source = json::parse(*body);
        ASSERT_TRUE(doc && source);
        // The source is parsed here without the record types, so entries lost by the record reader
        // would show up as a different size. The comparison with the written record further down
        // could not reveal that, as it uses the same reader.
        EXPECT_EQ((*doc)["challenges"].size(), (*source)["challenges"].size());
        EXPECT_EQ((*doc)["categoryPoints"].size(), (*source)["categoryPoints"].size());
        EXPECT_EQ((*doc)["totalPoints"]["current"], (*source)["totalPoints"]["current"]);
        // the whole answer is the record as read from the body, written back
        auto record = riot::read_player_challenges(*body);
        // Fatal, because the record is dereferenced next.
        ASSERT_TRUE(record) << record.error().to_string();
        EXPECT_EQ(a.value, riot::write_player_challenges(*record));
    }
}

}  // namespace
}  // namespace tavrix::test
