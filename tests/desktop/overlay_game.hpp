#pragma once
// A whole game for the overlays in the real program: one fake server stands in for the game client on
// 127.0.0.1:2999, the Riot web API, Data Dragon and the statistics backend. The game client's document is the one
// current clients serve (the active player "Me#EUW", the players by game name and Riot ID), with scores, gold,
// the game clock and a dragon kill; the game runs until end() and its match is found afterwards. The settings
// open every overlay, and a page script starts the monitor from the main window. A game of every state
// (`OverlayGame::Shows::every_state`) also has a kill of each other objective, so that the objective timers show
// every urgency, and the players' ranked entries of ranked_players.hpp (the loading screen shows mine beside the
// unranked cards of the others: the game client names no other player's puuid).
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "../game_monitor/game_documents.hpp"
#include "game_client/live_client_hooks.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "ranked_players.hpp"
#include "state/config.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {

// The five overlay windows and the post-game window by title, with their labels.
struct OverlayWindow {
    const char* label;
    const char* title;
};
inline constexpr OverlayWindow kOverlayWindows[] = {
    {"overlay", "Flash Timer Overlay"},
    {"skill-overlay", "Skill Order Overlay"},
    {"objective-overlay", "Objective Timers Overlay"},
    {"benchmark-overlay", "Benchmarking Overlay"},
    {"loading-insights", "Loading Screen Insights"},
};
inline constexpr OverlayWindow kPostgameWindow = {"postgame", "Post-Game Analysis"};

inline const std::string kSkillOrder =
    R"({"championId":103,"skillOrder":["Q","E","W","Q","Q","R","Q","E","Q","E","R","E","E","W","W","R","W","W"],)"
    R"("maxOrder":"Q>E>W","currentLevel":0,"nextSkill":""})";
inline const std::string kBenchmark =
    R"({"csPerMin":0.0,"goldPerMin":0.0,"kda":0.0,"avgCsPerMin":6.2,"avgGoldPerMin":400.0,"avgKda":3.0})";

// The game client's document 750 s into the game: 93 creeps, 3/0/4 and 1,250 gold for me, a dragon at 600 s (back
// in 2:30). With `every_objective` also an elder dragon at 385 s (up again), a Rift Herald at 395 s (0:05 left,
// critical) and a Baron at 420 s (0:30 left, a warning).
inline std::string overlay_live_document(const std::vector<Player>& players, bool every_objective = false) {
    auto parsed = json::parse(live_document(players));
    json::Document doc = std::move(*parsed);
    doc["activePlayer"]["currentGold"] = 1250.0;
    for (std::size_t i = 0; i < players.size(); ++i) {
        json::Document& p = doc["allPlayers"][i];
        p["summonerName"] = players[i].name;
        p["riotIdGameName"] = players[i].name;
        p["scores"] = json::Document::object({{"creepScore", i == 0 ? 93 : 50}, {"kills", i == 0 ? 3 : 1},
                                              {"deaths", i == 0 ? 0 : 1}, {"assists", i == 0 ? 4 : 1}});
    }
    doc["gameData"]["gameTime"] = 750.0;
    doc["events"] = json::Document::object({{"Events", json::Document::array({
        json::Document::object({{"EventID", 0}, {"EventName", "GameStart"}, {"EventTime", 0.05}}),
        json::Document::object({{"EventID", 1}, {"EventName", "DragonKill"}, {"EventTime", 600.0}, {"DragonType", "Fire"},
                                {"KillerName", "Me"}, {"Stolen", "False"}}),
    })}});
    if (every_objective) {
        json::Document& events = doc["events"]["Events"];
        events.push_back(json::Document::object({{"EventID", 2}, {"EventName", "DragonKill"}, {"EventTime", 385.0},
                                                 {"DragonType", "Elder"}, {"KillerName", "Faker"}, {"Stolen", "False"}}));
        events.push_back(json::Document::object({{"EventID", 3}, {"EventName", "HeraldKill"}, {"EventTime", 395.0},
                                                 {"KillerName", "Me"}, {"Stolen", "False"}}));
        events.push_back(json::Document::object({{"EventID", 4}, {"EventName", "BaronKill"}, {"EventTime", 420.0},
                                                 {"KillerName", "Faker"}, {"Stolen", "False"}}));
    }
    return json::to_compact_text(doc);
}

class OverlayGame {
public:
    enum class Shows { the_usual, every_state };

    explicit OverlayGame(Shows shows = Shows::the_usual) {
        const bool every = shows == Shows::every_state;
        const std::string platform_host = "euw1." + std::string(build::kRiotBaseDomain);
        const std::string regional_host = "europe." + std::string(build::kRiotBaseDomain);
        const std::string ddragon = host_of_url(build::kDdragonBase);
        const std::string backend = host_of_url(build::kBackendBase);
        const std::string live = overlay_live_document(players, every);
        server.route(kLiveHost, kLivePath, [this, live](const RecordedRequest&) {
            return running_ ? Reply::json(live) : Reply::status(404);
        });
        server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe, {Reply::status(404)});
        server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
        server.route(ddragon, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
        server.route(ddragon, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpellTable)});
        server.route(backend, "/api/v1/champion/103/skills", {Reply::json(kSkillOrder)});
        server.route(backend, "/api/v1/champion/103/benchmarks", {Reply::json(kBenchmark)});
        server.route(backend, "/api/v1/matches", {Reply::status(201)});
        // The game client knows no game id: the finished game is the newest match, once there is a new one.
        server.route(regional_host, "/lol/match/v5/matches/by-puuid/" + kMe + "/ids", [this](const RecordedRequest&) {
            return Reply::json(running_ ? "[]" : R"(["EUW1_7001"])");
        });
        server.route(regional_host, "/lol/match/v5/matches/EUW1_7001", {Reply::json(match_text(match_of(players, 7001, 420)))});
        for (const Player& p : players) {
            server.route(regional_host, "/riot/account/v1/accounts/by-puuid/" + p.puuid,
                         {Reply::json(R"({"puuid":")" + p.puuid + R"(","gameName":")" + p.name + R"(","tagLine":"EUW"})")});
            server.route(platform_host, "/lol/league/v4/entries/by-puuid/" + p.puuid,
                         {Reply::json(every ? ranked_entries(p.name) : "[]")});
        }
    }

    // The settings (`cfg`, with every overlay on), and the page script, into the program's folders.
    void prepare(const std::filesystem::path& home, const std::string& page_script, state::AppConfig cfg = {}) const {
        cfg.overlayEnabled = true;
        cfg.skillOverlayEnabled = true;
        cfg.objectiveOverlayEnabled = true;
        cfg.benchmarkOverlayEnabled = true;
        cfg.loadingInsightsEnabled = true;
        write_file(home / "app" / "config.json", json::to_pretty(cfg));
        write_file(home / "page.js", page_script);
    }

    // The arguments of the test host beyond those of HostProcess.
    std::vector<std::string> host_args(const std::filesystem::path& home) const {
        return {"--page-script", (home / "page.js").string(), "--connect-to", live_client_to(server.port())};
    }

    // The game client stops answering: the game is over and its match can be found.
    void end() { running_ = false; }

    const std::vector<Player> players = ten_players();
    FakeServer server;

private:
    std::atomic<bool> running_{true};
};

// The main window starts the monitor for me.
inline const std::string kStartMonitor = R"js(
if (label === 'main' && window.tavrix) {
  window.tavrix.core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'}).catch(() => {});
}
)js";

// Every small window reports what it shows whenever that changes, as a command name that the bridge logs:
// "e2e-report:LABEL=TEXT|TEXT|…", the own text of each element in document order. Without a compositor the X
// server keeps no picture of a covered window, and a web view whose content has not changed does not draw the
// uncovered part again; so each small window also draws itself whole four times a second (the root's opacity
// goes between 1 and 0.999), for the pictures.
inline const std::string kReportPages = R"js(
if (label !== 'main' && window.tavrix) {
  let last = '';
  let redraw = false;
  setInterval(() => {
    redraw = !redraw;
    document.documentElement.style.opacity = redraw ? '0.999' : '1';
    const root = document.getElementById('overlay') || document.getElementById('postgame');
    if (!root) return;
    const texts = [];
    for (const el of root.querySelectorAll('*')) {
      let t = '';
      for (const n of el.childNodes) if (n.nodeType === Node.TEXT_NODE) t += n.textContent;
      t = t.replace(/\s+/g, ' ').trim();
      if (t) texts.push(t);
    }
    const now = texts.join('|');
    if (now === last) return;
    last = now;
    window.tavrix.core.invoke('e2e-report:' + label + '=' + now).catch(() => {});
  }, 250);
}
)js";

}  // namespace tavrix::test
