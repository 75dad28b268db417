#pragma once
// A whole program without windows for the game monitor: the real AppState, whose Riot, Data Dragon and backend
// hosts reach one fake server (which also stands in for the game client on 127.0.0.1:2999), a fake League
// client in lcu_connection, the headless host, the dispatcher with the real command table, and a driven clock
// for every pause of the monitor and the post-game analysis.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "game_client/live_client_hooks.hpp"
#include "game_documents.hpp"
#include "headless.hpp"
#include "http/client.hpp"
#include "json/document.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/platform.hpp"
#include "state/state.hpp"
#include "support/fake_league_client.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {

using namespace std::chrono_literals;

class GameFixture : public ::testing::Test {
protected:
    GameFixture() : hooks(with_game_client()) {
        clock->set_system_time(std::chrono::system_clock::time_point(1717200000s));
        auto built = state::build_app_state(dir.path() / "data", "RGAPI-test-key");
        if (!built) throw std::runtime_error(built.error().to_string());
        state = std::move(*built);
        state->clock = clock;
        managed.manage(state);
        set_lcu_connection();
        dispatcher = std::make_unique<dispatch::Dispatcher>(runtime, managed, host.app, app::command_table());
        no_game();
    }

    ~GameFixture() override { end_tasks(); }

    // Ends the monitor tasks (a generation of their own) and runs every sleeper to its end.
    void end_tasks() {
        state->monitor_generation.fetch_add(1u << 20);
        for (int quiet = 0; quiet < 10;) {
            if (clock->advance_to_next()) {
                quiet = 0;
            } else {
                ++quiet;
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    // Waits for a line of the headless host that starts with `prefix`.
    bool wait_for_line(const std::string& prefix, std::chrono::milliseconds limit = 20s) const {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& l : host.lines())
                if (l.starts_with(prefix)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The server's hooks, and the game client's fixed address sent to the same server.
    http::TestHooks with_game_client() const {
        http::TestHooks h = server.test_hooks();
        h.connect_to.push_back(live_client_to(server.port()));
        return h;
    }

    void set_lcu_connection() {
        runtime.block_on([](state::AppState& s, std::uint16_t port, std::string password) -> Task<void> {
            auto c = co_await s.lcu_connection.write();
            c->port = port;
            c->password = std::move(password);
            c->region = "EUW1";
        }(*state, lcu.port(), lcu.password()));
    }

    // Nothing runs: the game client does not answer, the League client is in its lobby, the spectator says 404.
    void no_game() {
        server.route(kLiveHost, kLivePath, {Reply::status(404, R"({"errorCode":"RESOURCE_NOT_FOUND"})")});
        lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("Lobby")")});
        lcu.route("GET", "/lol-gameflow/v1/session", {Reply::status(404)});
        server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe, {Reply::status(404)});
    }
    // The Data Dragon tables and the players' accounts and ranks.
    void serve_static_and_players(const std::vector<Player>& players) {
        server.route(ddragon_host, "/api/versions.json", {Reply::json(R"(["14.10.1","14.9.1"])")});
        server.route(ddragon_host, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
        server.route(ddragon_host, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpellTable)});
        for (const Player& p : players) {
            server.route(regional_host, "/riot/account/v1/accounts/by-puuid/" + p.puuid,
                         {Reply::json(R"({"puuid":")" + p.puuid + R"(","gameName":")" + p.name + R"(","tagLine":"EUW"})")});
            std::string entries = "[]";
            if (p.name == "Faker")
                entries = R"([{"queueType":"RANKED_FLEX_SR","tier":"GOLD","rank":"II","leaguePoints":1,"wins":1,"losses":1},)"
                          R"({"queueType":"RANKED_SOLO_5x5","tier":"CHALLENGER","rank":"I","leaguePoints":1200,"wins":300,"losses":200}])";
            else if (p.name == "FlexOnly")
                entries = R"([{"queueType":"RANKED_FLEX_SR","tier":"SILVER","rank":"IV","leaguePoints":5,"wins":1,"losses":1}])";
            else if (p.name != "Unranked")
                entries = R"([{"queueType":"RANKED_SOLO_5x5","tier":"PLATINUM","rank":"III","leaguePoints":5,"wins":1,"losses":1}])";
            server.route(platform_host, "/lol/league/v4/entries/by-puuid/" + p.puuid, {Reply::json(entries)});
        }
    }

    // Runs a command through the dispatcher; its answer.
    std::pair<bool, std::string> call(std::string name, std::string payload = "{}") {
        auto p = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        auto f = p->get_future();
        EXPECT_TRUE(dispatcher->invoke_handler(dispatch::Invocation{
            std::move(name), std::move(payload), false, [p](bool ok, std::string json) { p->set_value({ok, json}); }}));
        if (f.wait_for(20s) != std::future_status::ready) return {false, "<no answer>"};
        return f.get();
    }

    // Waits until `n` tasks sleep on the clock (they have finished their pass), then wakes the earliest.
    void step(std::size_t n = 1) {
        ASSERT_TRUE(clock->wait_for_sleepers(n, 20s)) << "sleeping: " << clock->sleeper_count();
        clock->advance_to_next();
    }
    void settle(std::size_t n = 1) { ASSERT_TRUE(clock->wait_for_sleepers(n, 20s)) << "sleeping: " << clock->sleeper_count(); }

    template <class F>
    auto with_state(F f) {
        return runtime.block_on(f(*state));
    }

    // Every request the fake server saw for one path prefix.
    std::size_t requests_to(const std::string& path_prefix) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path().starts_with(path_prefix) ? 1 : 0;
        return n;
    }

    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const std::string& l : host.lines())
            if (l.starts_with("event ")) out.push_back(l.substr(6));
        return out;
    }

    TempDir dir{"tavrix-monitor"};
    FakeServer server;
    ScopedTestHooks hooks;
    FakeLeagueClient lcu;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    rt::Runtime runtime{4};
    state::Managed managed;
    std::shared_ptr<state::AppState> state;
    HeadlessHost host;
    std::unique_ptr<dispatch::Dispatcher> dispatcher;

    const std::string platform_host = "euw1." + std::string(build::kRiotBaseDomain);
    const std::string regional_host = "europe." + std::string(build::kRiotBaseDomain);
    const std::string ddragon_host = host_of_url(build::kDdragonBase);
    const std::string backend_host = host_of_url(build::kBackendBase);
};

}  // namespace tavrix::test
