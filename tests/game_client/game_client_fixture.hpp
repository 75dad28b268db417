#pragma once
// An AppState whose local client reaches a fake game client (127.0.0.1:2999 goes to the fake server) and whose Riot
// client and Data Dragon reach the same server, on a manual clock that jumps through every pause.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddragon/service.hpp"
#include "game_client/all_game_data.hpp"
#include "http/client.hpp"
#include "live_client_hooks.hpp"
#include "state/state.hpp"
#include "support/files.hpp"
#include "support/riot_fixture.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {

class GameClientFixture : public RiotFixture {
protected:
    GameClientFixture() : state(dir.path(), state::AppConfig{}) {
        state.riot_client = client;
        state.ddragon_cache = std::make_shared<ddragon::DdragonService>();
        point_game_client_at(server.port());
    }

    // Rebuilds the local client so that the game client's address reaches `port`.
    void point_game_client_at(std::uint16_t port) {
        http::ClientOptions o = state::local_client_options();
        o.connect_to = {live_client_to(port)};
        state.local_client = http::HttpClient::create(std::move(o)).value();
    }

    // Data Dragon answering with the given champion and summoner tables of version 14.10.1.
    void serve_ddragon(const std::string& champions, const std::string& spells) {
        server.route(ddragon_host, "/api/versions.json", {Reply::json(R"(["14.10.1","14.9.1"])")});
        server.route(ddragon_host, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champions)});
        server.route(ddragon_host, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(spells)});
    }

    std::size_t requests_to(const std::string& host) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.host == host ? 1 : 0;
        return n;
    }

    const std::string ddragon_host = host_of_url(build::kDdragonBase);
    TempDir dir{"tavrix-game-client"};
    state::AppState state;
};

}  // namespace tavrix::test
