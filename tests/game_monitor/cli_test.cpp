// One whole game through tavrix-cli in real time, with the poll pause at its floor of 3 seconds: the program's
// own wiring (the runtime's clock, the command table, the headless host's window lines) from start_monitoring to
// the post-game window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../riot_commands/commands_fixture.hpp"
#include "game_client/live_client_hooks.hpp"
#include "game_fixture.hpp"
#include "state/config.hpp"

namespace tavrix::test {
namespace {

class MonitorThroughCli : public RiotCommandsTest {
protected:
    MonitorThroughCli() {
        extra_connect_to = {live_client_to(server.port())};
        state::AppConfig cfg;
        cfg.spectatorPollIntervalSec = 0.5;  // below the floor: 3 seconds
        cfg.benchmarkOverlayEnabled = true;
        EXPECT_TRUE(state::save_config(cfg, data_dir()).ok());
    }

    // Waits for a stderr line of the runner that starts with `prefix`.
    bool wait_for(const std::string& prefix, std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (line_index(prefix) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The position of the first stderr line that starts with `prefix`.
    std::size_t line_index(const std::string& prefix) const {
        std::istringstream in(cli->log());
        std::string line;
        for (std::size_t i = 0; std::getline(in, line); ++i)
            if (line.starts_with(prefix)) return i;
        return std::string::npos;
    }
};

TEST_F(MonitorThroughCli, AWholeGameInRealTime) {
    const std::vector<Player> players = ten_players();
    const std::string platform_host = "euw1." + std::string(build::kRiotBaseDomain);
    const std::string regional_host = "europe." + std::string(build::kRiotBaseDomain);
    const std::string ddragon_host = host_of_url(build::kDdragonBase);
    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    server.route(ddragon_host, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
    server.route(ddragon_host, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
    for (const Player& p : players) {
        server.route(regional_host, "/riot/account/v1/accounts/by-puuid/" + p.puuid,
                     {Reply::json(R"({"puuid":")" + p.puuid + R"(","gameName":")" + p.name + R"("})")});
        server.route(platform_host, "/lol/league/v4/entries/by-puuid/" + p.puuid, {Reply::json("[]")});
    }
    // start_monitoring's check and the first pass find the game; then three passes do not.
    const std::string game = spectator_document(players, 7001);
    server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe,
                 {Reply::json(game), Reply::json(game), Reply::status(404)});
    server.route(regional_host, "/lol/match/v5/matches/by-puuid/me-puuid/ids", {Reply::json(R"(["EUW1_7001"])")});
    server.route(regional_host, "/lol/match/v5/matches/EUW1_7001", {Reply::json(match_text(match_of(players, 7001, 420)))});

    const auto started = call("start_monitoring", R"({"puuid":"me-puuid","platform":"euw"})");
    EXPECT_EQ(started.value, R"({"active":true,"inGame":true,"puuid":"me-puuid","platform":"euw"})");
    ASSERT_TRUE(wait_for("event game-started", std::chrono::seconds(10))) << cli->log();
    ASSERT_TRUE(wait_for("window build benchmark-overlay", std::chrono::seconds(10))) << cli->log();
    const auto timers = call("get_flash_timers", "{}");
    EXPECT_NE(timers.value.find(R"({"enemyIndex":0,"championName":"Zed",)"), std::string::npos) << timers.value;
    EXPECT_EQ(call("start_flash_timer", R"({"index":0})").value, "null");
    EXPECT_NE(call("get_flash_timers", "{}").value.find(R"("state":"running")"), std::string::npos);

    ASSERT_TRUE(wait_for("event game-ended", std::chrono::seconds(30))) << cli->log();
    EXPECT_EQ(call("get_flash_timers", "{}").value, "[]");
    ASSERT_TRUE(wait_for("window build postgame", std::chrono::seconds(40))) << cli->log();

    // The lines in their order.
    const std::vector<std::string> order = {
        "window build overlay {",
        "window show overlay",
        R"(event game-started {"gameId":7001,"gameMode":"CLASSIC"})",
        "window build benchmark-overlay {",
        "window hide overlay",  // the overlays go before the event
        "window close benchmark-overlay",
        R"(event game-ended {"immediate":true})",
        R"(event postgame-ready {"matchId":"EUW1_7001"})",
        R"(window build postgame {"page":"postgame.html?matchId=EUW1_7001",)",
    };
    std::size_t last = 0;
    for (const std::string& l : order) {
        const std::size_t at = line_index(l);
        ASSERT_NE(at, std::string::npos) << l << "\n" << cli->log();
        EXPECT_GE(at, last) << l;
        last = at;
    }
    const auto scores = call("get_postgame_scores", "{}");
    EXPECT_TRUE(scores.value.starts_with(R"({"ddragonVersion":"14.10.1","scores":[{"assists":)")) << scores.value;
    EXPECT_EQ(cli->log().find("keyboard hook"), std::string::npos);  // the runner has no keyboard
}

}  // namespace
}  // namespace tavrix::test
