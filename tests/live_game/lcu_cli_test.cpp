// get_live_game through tavrix-cli with a League client found by discovery: the game client's game merged with the
// client's session, then the client's own game while it is in game flow, then the spectator service; and a friend
// looked up while the user plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../game_client/live_client_hooks.hpp"
#include "../riot_commands/commands_fixture.hpp"
#include "live_fixture.hpp"
#include "json/document.hpp"
#include "support/fake_league_client.hpp"
#include "support/league_process.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

using namespace live_fixture;

class LiveGameLeagueClientCli : public RiotCommandsTest {
protected:
    void SetUp() override {
        extra_connect_to = {live_client_to(server.port())};
        extra_args = {"--client-tag", tag};
        const std::string dd = host_of_url(build::kDdragonBase);
        server.route(dd, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
        server.route(dd, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(kChampions)});
        server.route(dd, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpells)});
        server.route(kLiveHost, kLivePath, {Reply::status(404)});
        for (const char* p : {"me", "enemy", "friend"}) server.route(kEuw, kEntries + p, {Reply::json("[]")});
        server.route(kEurope, kAccount + "friend", {Reply::json(R"({"puuid":"friend","gameName":"Friend","tagLine":"EUW"})")});
        lcu.route("GET", "/lol-summoner/v1/current-summoner",
                  {Reply::json(R"({"puuid":"me","accountId":1,"gameName":"Me","tagLine":"EUW"})")});
        lcu.route("GET", kSession, {Reply::json(kSessionBody)});
        lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
        install.write_lockfile(lcu.port(), lcu.password());
        client = std::make_unique<LeagueProcess>(LeagueProcessOptions{
            .args = {"--install-directory=" + install.posix_path(), "--region=EUW1"}, .tag = tag});
        RiotCommandsTest::SetUp();
        if (IsSkipped()) return;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (cli->log().find("event lcu-summoner-detected") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(cli->log().find("event lcu-summoner-detected"), std::string::npos) << cli->log();
    }
    json::Document answer(const std::string& puuid) {
        auto a = call("get_live_game", R"({"puuid":")" + puuid + R"(","platform":"EUW"})");
        EXPECT_TRUE(a.ok) << a.error;
        return a.ok ? json::parse(a.value).value() : json::Document();
    }
    std::vector<std::string> gameflow_targets() const {
        std::vector<std::string> out;
        for (const auto& r : lcu.requests())
            if (r.target.rfind("/lol-gameflow/", 0) == 0) out.push_back(r.target);
        return out;
    }
    bool spectator_asked() const {
        for (const auto& t : targets())
            if (t.find(kSpectator) != std::string::npos) return true;
        return false;
    }
    void clear() {
        lcu.clear_requests();
        server.clear_requests();
    }

    std::string tag = unique_client_tag();
    FakeLeagueClient lcu{"cli-password"};
    ClientInstall install;
    std::unique_ptr<LeagueProcess> client;
};

TEST_F(LiveGameLeagueClientCli, TheSourcesInOrder) {
    // 1. the game client's game, completed from the session: the enemy's puuid, the game id and the queue
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    clear();
    auto merged = answer("me");
    const auto& g = merged.at("gameInfo");
    EXPECT_EQ(g.at("gameId"), 77);
    EXPECT_EQ(g.at("gameQueueConfigId"), 420);
    ASSERT_EQ(g.at("participants").size(), 2u);
    EXPECT_EQ(g.at("participants")[0].at("puuid"), "me");
    EXPECT_EQ(g.at("participants")[0].at("championId"), 62);
    EXPECT_EQ(g.at("participants")[1].at("puuid"), "enemy");
    EXPECT_EQ(merged.at("participantRanks"), json::parse(R"({"me":[],"enemy":[]})").value());
    EXPECT_EQ(gameflow_targets(), (std::vector<std::string>{kSession}));
    EXPECT_FALSE(spectator_asked());

    // 2. no game client: the League client's game while in game flow, unchanged
    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    clear();
    auto client_game = answer("enemy");
    EXPECT_EQ(client_game.at("gameInfo").at("gameId"), 77);
    EXPECT_EQ(client_game.at("gameInfo").at("gameStartTime"), 0);
    EXPECT_EQ(client_game.at("gameInfo").at("participants")[1].at("puuid"), "enemy");
    EXPECT_EQ(gameflow_targets(), (std::vector<std::string>{kPhase, kSession}));
    EXPECT_FALSE(spectator_asked());

    // 3. another phase: the spectator service
    lcu.route("GET", kPhase, {Reply::json(R"("ChampSelect")")});
    clear();
    EXPECT_EQ(call("get_live_game", R"({"puuid":"enemy","platform":"EUW"})").error, "Player is not currently in a game");
    EXPECT_EQ(gameflow_targets(), (std::vector<std::string>{kPhase}));
    EXPECT_TRUE(spectator_asked());
}

TEST_F(LiveGameLeagueClientCli, AFriendWhileIPlayIsAskedOfTheSpectator) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    clear();
    EXPECT_EQ(call("get_live_game", R"({"puuid":"friend","platform":"EUW"})").error, "Player is not currently in a game");
    // the session and the friend's Riot ID do not place the friend in the user's game; the client's in-progress
    // game is the same game and is not asked
    EXPECT_EQ(gameflow_targets(), (std::vector<std::string>{kSession}));
    EXPECT_TRUE(spectator_asked());
    const auto seen = targets();
    EXPECT_NE(std::find(seen.begin(), seen.end(), kEurope + kAccount + "friend"), seen.end());
}

}  // namespace
}  // namespace tavrix::test
