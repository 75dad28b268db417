#pragma once
// A whole program without windows for the game monitor: the real AppState, whose Riot, Data Dragon and backend
// hosts reach one fake server (which also stands in for the game client on 127.0.0.1:2999), a fake League
// client in lcu_connection, the headless host, the dispatcher with the real command table, and a driven clock
// for every pause of the monitor and the post-game analysis.
//
// Game documents are built here in the shapes each source speaks: the game client's document, the League
// client's gameflow session, the spectator's game, and the matches.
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

// One player of a made-up game.
struct Player {
    std::string puuid;
    std::string name;     // Riot ID game name
    std::string champion;  // Data Dragon id
    std::int64_t championId = 0;
    std::int64_t teamId = 100;
    std::int64_t spell1 = 4;   // Flash
    std::int64_t spell2 = 14;  // Ignite
    std::vector<std::int64_t> perks;
};

inline const std::string kMe = "me-puuid";

// Me and four allies on team 100, five enemies on team 200.
inline std::vector<Player> ten_players() {
    return {
        {kMe, "Me", "Ahri", 103, 100, 4, 14, {8112, 8139}},
        {"ally-1", "Ally1", "Garen", 86, 100, 4, 12, {}},
        {"ally-2", "Ally2", "Lux", 99, 100, 4, 7, {}},
        {"ally-3", "Ally3", "Jinx", 222, 100, 4, 7, {}},
        {"ally-4", "Ally4", "Leona", 89, 100, 4, 14, {}},
        {"enemy-1", "Faker", "Zed", 238, 200, 4, 14, {8112}},
        {"enemy-2", "Noflash", "Darius", 122, 200, 6, 12, {}},
        {"enemy-3", "Cosmic", "Annie", 1, 200, 14, 4, {8229, 8347}},
        {"enemy-4", "Unranked", "Thresh", 412, 200, 4, 3, {}},
        {"enemy-5", "FlexOnly", "Caitlyn", 51, 200, 4, 7, {}},
    };
}

inline std::string champion_table(const std::vector<Player>& players) {
    json::Document data = json::Document::object();
    for (const Player& p : players)
        data[p.champion] = json::Document::object({{"id", p.champion}, {"key", std::to_string(p.championId)}});
    return json::to_compact_text(json::Document::object({{"data", data}}));
}

inline const std::string kSpellTable =
    R"({"data":{"SummonerFlash":{"id":"SummonerFlash","key":"4","name":"Flash"},)"
    R"("SummonerDot":{"id":"SummonerDot","key":"14","name":"Ignite"},)"
    R"("SummonerTeleport":{"id":"SummonerTeleport","key":"12","name":"Teleport"},)"
    R"("SummonerHeal":{"id":"SummonerHeal","key":"7","name":"Heal"},)"
    R"("SummonerGhost":{"id":"SummonerGhost","key":"6","name":"Ghost"},)"
    R"("SummonerExhaust":{"id":"SummonerExhaust","key":"3","name":"Exhaust"}}})";

inline std::string spell_name(std::int64_t id) {
    switch (id) {
        case 4: return "Flash";
        case 14: return "Ignite";
        case 12: return "Teleport";
        case 7: return "Heal";
        case 6: return "Ghost";
        default: return "Exhaust";
    }
}

// The game client's document: the active player is me; Riot IDs as "name#EUW".
inline std::string live_document(const std::vector<Player>& players, const std::string& mode = "CLASSIC",
                                 std::int64_t map = 11) {
    json::Document all = json::Document::array();
    for (const Player& p : players) {
        json::Document general = json::Document::array();
        for (std::int64_t id : p.perks) general.push_back(json::Document::object({{"id", id}, {"displayName", "Rune"}}));
        all.push_back(json::Document::object({
            {"championName", p.champion},
            {"isBot", false},
            {"summonerName", p.name + "#EUW"},
            {"riotId", p.name + "#EUW"},
            {"team", p.teamId == 100 ? "ORDER" : "CHAOS"},
            {"summonerSpells", json::Document::object({{"summonerSpellOne", json::Document::object({{"displayName", spell_name(p.spell1)}})},
                                                       {"summonerSpellTwo", json::Document::object({{"displayName", spell_name(p.spell2)}})}})},
            {"runes", json::Document::object({{"generalRunes", general}, {"statRunes", json::Document::array()}})},
        }));
    }
    return json::to_compact_text(json::Document::object({
        {"activePlayer", json::Document::object({{"summonerName", "Me#EUW"}})},
        {"allPlayers", all},
        {"gameData", json::Document::object({{"gameMode", mode}, {"gameTime", 95.5}, {"mapNumber", map}})},
    }));
}

// The League client's gameflow session of the same game.
inline std::string session_document(const std::vector<Player>& players, std::int64_t game_id, std::int64_t queue = 420,
                                    const std::string& mode = "CLASSIC", std::int64_t map = 11) {
    json::Document one = json::Document::array(), two = json::Document::array();
    for (const Player& p : players) {
        json::Document part = json::Document::object({{"puuid", p.puuid}, {"championId", p.championId},
                                                      {"profileIconId", 1}, {"isBot", false}, {"teamId", p.teamId},
                                                      {"spell1Id", p.spell1}, {"spell2Id", p.spell2},
                                                      {"summonerName", p.name}});
        (p.teamId == 100 ? one : two).push_back(part);
    }
    return json::to_compact_text(json::Document::object({
        {"phase", "InProgress"},
        {"gameData", json::Document::object({{"gameId", game_id},
                                             {"queue", json::Document::object({{"id", queue}, {"gameMode", mode}, {"mapId", map}})},
                                             {"teamOne", one},
                                             {"teamTwo", two}})},
    }));
}

// The spectator's game.
inline std::string spectator_document(const std::vector<Player>& players, std::int64_t game_id,
                                      const std::string& mode = "CLASSIC", std::int64_t map = 11) {
    json::Document parts = json::Document::array();
    for (const Player& p : players) {
        json::Document part = json::Document::object({{"puuid", p.puuid}, {"championId", p.championId},
                                                      {"profileIconId", 1}, {"bot", false}, {"teamId", p.teamId},
                                                      {"spell1Id", p.spell1}, {"spell2Id", p.spell2},
                                                      {"gameCustomizationObjects", json::Document::array()}});
        if (!p.perks.empty())
            part["perks"] = json::Document::object({{"perkIds", p.perks}, {"perkStyle", 8100}, {"perkSubStyle", 8200}});
        parts.push_back(part);
    }
    return json::to_compact_text(json::Document::object({{"gameId", game_id}, {"gameType", "MATCHED"},
                                                         {"gameStartTime", 1717200000000}, {"mapId", map},
                                                         {"gameLength", 95}, {"platformId", "EUW1"},
                                                         {"gameMode", mode}, {"gameQueueConfigId", 420},
                                                         {"bannedChampions", json::Document::array()},
                                                         {"participants", parts}}));
}

// A finished match of these players (me on the winning team).
inline riot::MatchDto match_of(const std::vector<Player>& players, std::int64_t game_id, std::int32_t queue,
                               bool champion_names = true) {
    riot::MatchDto m;
    m.metadata.dataVersion = "2";
    m.metadata.matchId = "EUW1_" + std::to_string(game_id);
    m.info.gameId = game_id;
    m.info.gameDuration = 1800;
    m.info.queueId = queue;
    m.info.mapId = 11;
    m.info.platformId = "EUW1";
    int id = 1;
    for (const Player& p : players) {
        m.metadata.participants.push_back(p.puuid);
        riot::ParticipantDto d;
        d.puuid = p.puuid;
        d.participantId = id;
        d.riotIdGameName = p.name;
        if (champion_names) d.championName = p.champion;
        d.championId = static_cast<std::int32_t>(p.championId);
        d.teamId = static_cast<std::int32_t>(p.teamId);
        d.kills = id;
        d.deaths = 11 - id;
        d.assists = 2 * id;
        d.goldEarned = 8000 + 100 * id;
        d.totalMinionsKilled = 100 + id;
        d.visionScore = 10 + id;
        d.totalDamageDealtToChampions = 10000 + 1000 * id;
        d.win = p.teamId == 100;
        m.info.participants.push_back(std::move(d));
        ++id;
    }
    return m;
}

inline std::string match_text(const riot::MatchDto& m) {
    std::string out;
    riot::write_match(m, out);
    return out;
}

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
