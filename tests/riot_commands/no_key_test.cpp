// tavrix-cli without a Riot API key (no --riot-key, no TAVRIX_RIOT_API_KEY, no key file): start-up warns once, every
// command that needs the Riot web API answers the key error, and no request reaches a Riot API host; Data Dragon,
// which takes no key, is still asked.
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "game_client/live_client_hooks.hpp"
#include "commands_fixture.hpp"
#include "riot_api/client.hpp"
#include "support/files.hpp"
#include "support/riot_hosts.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {
namespace {

class NoKeyTest : public RiotCommandsTest {
protected:
    void SetUp() override {
        ::unsetenv("TAVRIX_RIOT_API_KEY");
        // The game client answers that no game runs, so the live game comes down to the spectator.
        server.route(kLiveHost, kLivePath, {Reply::status(404, R"({"errorCode":"RESOURCE_NOT_FOUND"})")});
        extra_connect_to = {live_client_to(server.port())};
        RiotCommandsTest::SetUp();
    }

    // The fixture's command line without the key.
    std::vector<std::string> runner_args() const override {
        std::vector<std::string> args;
        const std::vector<std::string> all = RiotCommandsTest::runner_args();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == "--riot-key") ++i;  // and its value
            else args.push_back(all[i]);
        }
        return args;
    }

    std::size_t riot_requests() const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += riot::is_riot_api_host(r.host) ? 1 : 0;
        return n;
    }

    std::string no_key_text() const {
        return "Internal error: Riot API key is not set: set TAVRIX_RIOT_API_KEY, or put the key into the file "
               "riot_api_key (mode 0600) in the data directory " + data_dir().string();
    }
};

TEST_F(NoKeyTest, EveryRiotCommandAnswersTheKeyErrorAndSendsNothing) {
    // A request that went out would be in the server's record (answered 404 where no route is).
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"lookup_player", R"({"gameName":"Faker","tagLine":"KR1","platform":"euw"})"},
        {"get_match_history", R"({"puuid":"P1","platform":"euw","count":10})"},
        {"get_match_detail", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"get_match_timeline", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"get_champion_masteries", R"({"puuid":"P1","platform":"euw"})"},
        {"get_top_champion_masteries", R"({"puuid":"P1","platform":"euw","count":3})"},
        {"get_total_mastery_score", R"({"puuid":"P1","platform":"euw"})"},
        {"get_player_challenges", R"({"puuid":"P1","platform":"euw"})"},
        {"get_challenge_configs", R"({"platform":"euw"})"},
        {"get_clash_player", R"({"puuid":"P1","platform":"euw"})"},
        {"get_clash_team", R"({"teamId":"T1","platform":"euw"})"},
        {"get_clash_tournaments", R"({"platform":"euw"})"},
        {"get_challenger_league", R"({"platform":"euw","queue":"RANKED_SOLO_5x5"})"},
        {"get_grandmaster_league", R"({"platform":"euw","queue":"RANKED_SOLO_5x5"})"},
        {"get_master_league", R"({"platform":"euw","queue":"RANKED_SOLO_5x5"})"},
        {"resolve_summoner_names", R"({"puuids":["P1","P2"],"platform":"euw"})"},
        {"get_live_game", R"({"puuid":"P1","platform":"euw"})"},
        {"get_pregame_analysis", R"({"puuid":"P1","championId":103,"platform":"euw"})"},
        {"get_damage_breakdown", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"get_role_stats", R"({"puuid":"P1","platform":"euw"})"},
        {"get_champion_pool", R"({"puuid":"P1","platform":"euw"})"},
        {"get_build_path_analysis", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"get_early_game_analysis", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"detect_premades", R"({"puuids":["P1","P2"],"platform":"euw"})"},
        {"get_player_tags", R"({"puuid":"P1","platform":"euw"})"},
        {"multi_search", R"({"players":[["Faker","KR1"],["Caps","EUW"]],"platform":"euw"})"},
        {"export_match_data", R"({"matchId":"EUW1_1","platform":"euw","format":"json"})"},
        {"get_skill_order_analysis", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"get_champion_recommendations",
         R"({"puuid":"P1","platform":"euw","teamChampionIds":[103],"position":"MIDDLE"})"},
        {"get_vision_analysis", R"({"matchId":"EUW1_1","platform":"euw"})"},
        {"record_lp_snapshot", R"({"puuid":"P1","platform":"euw"})"},
    };
    const std::vector<CommandAnswer> answers = call_all(calls);
    ASSERT_EQ(answers.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_FALSE(answers[i].ok) << calls[i].first << " answered " << answers[i].value;
        EXPECT_EQ(answers[i].error, no_key_text()) << calls[i].first;
    }
    EXPECT_EQ(riot_requests(), 0u) << cli->log();

    // Data Dragon takes no key: it is still asked.
    const std::string ddragon = host_of_url(build::kDdragonBase);
    server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1","14.9.1"])")});
    const CommandAnswer version = call("get_ddragon_version", "{}");
    EXPECT_TRUE(version.ok) << version.error;
    EXPECT_EQ(version.value, R"("14.10.1")");
    EXPECT_EQ(riot_requests(), 0u);

    // Start-up said so once, naming both ways to set the key and the data directory.
    const std::string log = cli->log();
    const std::string warning = "WARN tavrix::state: Riot API key is not set: set TAVRIX_RIOT_API_KEY, or put the key "
                                "into the file riot_api_key (mode 0600) in the data directory " + data_dir().string() +
                                "; until then";
    const std::size_t first = log.find(warning);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << "warned more than once:\n" << log;
}

// A key file the program may use is read without --riot-key, and its key is sent; one that others may read is refused
// as ever, with the no-key warning after it.
TEST_F(NoKeyTest, TheKeyFileOfTheDataDirectory) {
    const std::string key = "RGAPI-00000000-1111-2222-3333-444444444444";
    server.route(kEurope, "/riot/account/v1/accounts/by-riot-id/Faker/KR1",
                 {Reply::json(R"({"puuid":"P1","gameName":"Faker","tagLine":"KR1"})")});
    for (const bool private_file : {false, true}) {
        SCOPED_TRACE(private_file ? "mode 0600" : "mode 0644");
        server.clear_requests();
        write_file(data_dir() / "riot_api_key", key + "\n");
        namespace fs = std::filesystem;
        fs::permissions(data_dir() / "riot_api_key",
                        private_file ? fs::perms::owner_read | fs::perms::owner_write : fs::perms(0644));
        restart();
        const CommandAnswer a = call("multi_search", R"({"players":[["Faker","KR1"]],"platform":"euw"})");
        const std::string log = cli->log();
        const bool refused = log.find("Riot API key file is readable by other users; not using it (chmod 600 it)") !=
                             std::string::npos;
        const bool warned = log.find("Riot API key is not set") != std::string::npos;
        EXPECT_EQ(refused, !private_file) << log;
        EXPECT_EQ(warned, !private_file) << log;
        if (private_file) {
            ASSERT_TRUE(a.ok) << a.error;
            ASSERT_GE(riot_requests(), 1u);
            EXPECT_EQ(server.requests()[0].headers.get("X-Riot-Token"), key);
        } else {
            EXPECT_EQ(a.error, no_key_text());
            EXPECT_EQ(riot_requests(), 0u);
        }
        EXPECT_EQ(log.find(key), std::string::npos) << "the key is never logged";
    }
}

}  // namespace
}  // namespace tavrix::test
