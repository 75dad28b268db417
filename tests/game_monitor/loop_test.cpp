// The monitor task on the driven clock against the fake sources: pauses, misses, the tracked game, the
// hand-over between generations, the game-start fill with names and ranks, and the commands around it.
#include <cmath>

#include "game_fixture.hpp"
#include "game_monitor/monitor.hpp"
#include "lcu/discovery.hpp"
#include "support/league_process.hpp"

namespace tavrix::test {
namespace {

using Lines = std::vector<std::string>;

class MonitorLoop : public GameFixture {
protected:
    void spectator(std::vector<Reply> replies) {
        server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe, std::move(replies));
    }
    std::string start(const std::string& platform = "euw") {
        auto r = call("start_monitoring", R"({"puuid":")" + kMe + R"(","platform":")" + platform + R"("})");
        EXPECT_TRUE(r.first) << r.second;
        return r.second;
    }
    void set_config(std::function<void(state::AppConfig&)> f) {
        runtime.block_on([](state::AppState& s, std::function<void(state::AppConfig&)> f) -> Task<void> {
            auto cfg = co_await s.config.write();
            f(*cfg);
        }(*state, std::move(f)));
    }
    game_monitor::MonitorState monitor() {
        return runtime.block_on([](state::AppState& s) -> Task<game_monitor::MonitorState> {
            co_return *co_await s.monitor_state.read();
        }(*state));
    }
    std::size_t spectator_requests() const { return requests_to("/lol/spectator/"); }
    bool has_line(const std::string& prefix) const {
        for (const std::string& l : host.lines())
            if (l.starts_with(prefix)) return true;
        return false;
    }
    // Wakes the earliest sleeper whenever all `tasks` sleep, until a host line starts with `prefix`.
    bool drive_until_line(const std::string& prefix, std::size_t tasks) {
        for (int wake = 0; wake < 50; ++wake) {
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!has_line(prefix) && clock->sleeper_count() < tasks && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(5ms);
            if (has_line(prefix)) return true;
            if (clock->sleeper_count() < tasks) return false;
            clock->advance_to_next();
        }
        return false;
    }
    std::size_t count(const std::string& event) const {
        std::size_t n = 0;
        for (const std::string& e : events()) n += e.starts_with(event + " ") ? 1 : 0;
        return n;
    }
};

TEST_F(MonitorLoop, ThePausesAfterEachPass) {
    struct Case {
        double interval;
        rt::Clock::duration pause;
    };
    const Case cases[] = {{5.0, 5s}, {1.0, 3s}, {0.0, 3s}, {-1.0, 3s}, {std::nan(""), 3s}, {10.0, 10s}, {1e300, 24h}};
    for (const Case& c : cases) {
        end_tasks();
        set_config([&](state::AppConfig& cfg) { cfg.spectatorPollIntervalSec = c.interval; });
        const std::size_t before = clock->sleeps().size();
        start();
        step();  // the first pass's pause
        settle();
        const auto sleeps = clock->sleeps();
        ASSERT_GT(sleeps.size(), before + 1);
        EXPECT_EQ(sleeps[before], c.pause) << c.interval;
        EXPECT_EQ(sleeps[before + 1], c.pause) << c.interval;
    }
    // An unknown platform: 10 s per pass and no spectator request; no watched player: 2 s.
    end_tasks();
    const std::size_t asked = spectator_requests();
    start("atlantis");
    settle();
    EXPECT_EQ(clock->sleeps().back(), 10s);
    step();
    settle();
    EXPECT_EQ(clock->sleeps().back(), 10s);
    EXPECT_EQ(spectator_requests(), asked);
    EXPECT_TRUE(call("stop_monitoring").first);
    step();
    settle();
    EXPECT_EQ(clock->sleeps().back(), 2s);
    end_tasks();
    call("start_monitoring", R"({"puuid":"","platform":"euw"})");
    step();
    settle();
    EXPECT_EQ(clock->sleeps().back(), 2s);
}

TEST_F(MonitorLoop, AGameEndsOnTheThirdNotInGameInARow) {
    serve_static_and_players(ten_players());
    // The first answer is start_monitoring's own check, the second the task's first pass.
    spectator({Reply::json(spectator_document(ten_players(), 7001)), Reply::json(spectator_document(ten_players(), 7001)),
               Reply::status(404), Reply::status(404), Reply::status(429).header("Retry-After", "200"),
               Reply::status(500, "down"), Reply::status(404)});
    set_config([](state::AppConfig& cfg) { cfg.overlayEnabled = false; });
    EXPECT_EQ(start(), R"({"active":true,"inGame":true,"puuid":"me-puuid","platform":"euw"})");
    settle();
    EXPECT_EQ(count("game-started"), 1u);
    EXPECT_TRUE(monitor().inGame);
    for (int miss = 1; miss <= 2; ++miss) {
        step();
        settle();
        EXPECT_EQ(monitor().missCount, static_cast<std::uint32_t>(miss));
        EXPECT_TRUE(monitor().inGame);
    }
    // A rate limit and a server error neither count nor reset the count.
    step();
    settle();
    step();
    settle();
    EXPECT_EQ(monitor().missCount, 2u);
    EXPECT_TRUE(monitor().inGame);
    EXPECT_EQ(count("game-ended"), 0u);
    step();
    settle(2);  // the monitor and the post-game analysis
    EXPECT_FALSE(monitor().inGame);
    EXPECT_EQ(monitor().currentGameId, 7001);
    EXPECT_EQ(count("game-ended"), 1u);
    EXPECT_EQ(events().back(), R"(game-ended {"immediate":true})");
    EXPECT_EQ(call("get_flash_timers").second, "[]");
}

// Discovery runs beside the monitor and finds no League client: its pauses hold no lock the monitor's passes wait
// on, so the third miss comes three poll pauses after the game is gone.
TEST_F(MonitorLoop, DiscoveryWithoutAClientDoesNotDelayTheGamesEnd) {
    serve_static_and_players(ten_players());
    spectator({Reply::json(spectator_document(ten_players(), 7001)), Reply::json(spectator_document(ten_players(), 7001)),
               Reply::status(404)});
    set_config([](state::AppConfig& cfg) {
        cfg.overlayEnabled = false;
        cfg.spectatorPollIntervalSec = 3.0;
    });
    start();
    settle();  // the first pass saw the game; it is gone from now on
    EXPECT_EQ(count("game-started"), 1u);
    const auto gone = clock->now();

    lcu::DetectionOptions options;
    options.clock = clock;
    options.probe.client_tag = unique_client_tag();
    runtime.spawn(lcu::run_lcu_detection(runtime, state, host.app, options));
    settle(2);
    // Wakes the earliest sleeper once both tasks sleep, or once one of them has waited on anything else a while.
    const auto ended = [&] { return count("game-ended") > 0; };
    while (!ended() && clock->now() - gone < 60s) {
        const auto until = std::chrono::steady_clock::now() + 300ms;
        while (!ended() && clock->sleeper_count() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        if (!ended()) clock->advance_to_next();
    }
    ASSERT_TRUE(ended());
    EXPECT_LE(clock->now() - gone, 3 * 3s);
    // Discovery never ends: its sleeps are abandoned (again, should a probe have been under way).
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(50ms);
        clock->drop_sleepers();
    }
}

TEST_F(MonitorLoop, LocalSourcesKeepTheGameAndTheSpectatorUnasked) {
    serve_static_and_players(ten_players());
    lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("InProgress")")});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(session_document(ten_players(), 7001))});
    start();
    for (int i = 0; i < 6; ++i) {
        step();
        settle();
    }
    EXPECT_EQ(spectator_requests(), 0u);
    EXPECT_EQ(count("game-started"), 1u);
    EXPECT_EQ(count("game-ended"), 0u);
    EXPECT_EQ(monitor().currentGameId, 7001);
    EXPECT_EQ(monitor().missCount, 0u);
}

TEST_F(MonitorLoop, AGameOfOnePlayerChangesNothing) {
    serve_static_and_players(ten_players());
    std::vector<Player> alone = {ten_players()[0]};
    spectator({Reply::status(404)});
    start();
    settle();
    EXPECT_EQ(monitor().missCount, 1u);
    spectator({Reply::json(spectator_document(alone, 9))});
    step();
    settle();
    EXPECT_EQ(monitor().missCount, 1u);
    EXPECT_FALSE(monitor().inGame);
    EXPECT_EQ(count("game-started"), 0u);
    spectator({Reply::json(spectator_document(ten_players(), 9))});
    step();
    settle();
    EXPECT_EQ(monitor().missCount, 0u);
    EXPECT_TRUE(monitor().inGame);
}

TEST_F(MonitorLoop, ARestartedMonitorsOldTaskStops) {
    spectator({Reply::status(404)});
    start();
    settle(1);
    start();
    settle(2);  // both tasks sleep
    EXPECT_EQ(state->monitor_generation.load(), 2u);
    step(2);    // the older one wakes first and ends
    std::this_thread::sleep_for(50ms);
    step(1);
    settle(1);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(clock->sleeper_count(), 1u);
    const std::size_t asked = spectator_requests();
    step();
    settle();
    EXPECT_EQ(spectator_requests(), asked + 1);  // one task, one question per pass
}

// The game client's game without an id (the League client's session failed in that poll) is the tracked game:
// no new start, the running timer keeps running; a game first seen without an id takes its id later.
TEST_F(MonitorLoop, AGameWithoutItsIdIsTheTrackedGame) {
    serve_static_and_players(ten_players());
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(ten_players()))});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(session_document(ten_players(), 7001))});
    start();
    settle();
    EXPECT_EQ(count("game-started"), 1u);
    EXPECT_EQ(monitor().currentGameId, 7001);
    call("start_flash_timer", R"({"index":0})");
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::status(500)});
    step();
    settle();
    EXPECT_EQ(count("game-started"), 1u);
    EXPECT_EQ(monitor().currentGameId, 7001);
    EXPECT_NE(call("get_flash_timers").second.find(R"("enemyIndex":0,"championName":"Zed")"), std::string::npos);
    EXPECT_NE(call("get_flash_timers").second.find(R"("state":"running")"), std::string::npos);

    // Restarted while the session fails: seen with id 0, then its id arrives without a new start.
    start();
    settle(2);
    EXPECT_EQ(count("game-started"), 2u);
    EXPECT_EQ(monitor().currentGameId, 0);
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(session_document(ten_players(), 7001))});
    step();
    settle();
    EXPECT_EQ(count("game-started"), 2u);
    EXPECT_EQ(monitor().currentGameId, 7001);
    EXPECT_EQ(events()[1], R"(game-started {"gameId":0,"gameMode":"CLASSIC"})");
}

// A tracked game without enemies (an empty Flash-timer list) is still the same game on every later pass.
TEST_F(MonitorLoop, AGameWithoutEnemiesStartsOnce) {
    const std::vector<Player> all = ten_players();
    const std::vector<Player> allies(all.begin(), all.begin() + 5);
    serve_static_and_players(allies);
    spectator({Reply::json(spectator_document(allies, 7001))});
    start();
    settle();
    EXPECT_EQ(count("game-started"), 1u);
    EXPECT_EQ(call("get_flash_timers").second, "[]");
    for (int i = 0; i < 3; ++i) {
        step();
        settle();
    }
    EXPECT_EQ(count("game-started"), 1u);
    EXPECT_TRUE(monitor().inGame);
    EXPECT_EQ(requests_to("/riot/account/v1/accounts/by-puuid/"), 0u);
}

// A game seen only without its id: right after "game-started" the newest match is noted, once, and the game's
// post-game analysis takes the newest match only once it is another one.
TEST_F(MonitorLoop, AGameWithoutItsIdNotesTheNewestMatchForItsPostGame) {
    const std::string ids_path = "/lol/match/v5/matches/by-puuid/" + kMe + "/ids";
    serve_static_and_players(ten_players());
    set_config([](state::AppConfig& cfg) { cfg.overlayEnabled = false; });
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(ten_players()))});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::status(500)});
    server.route(regional_host, ids_path, {Reply::json(R"(["EUW1_6000"])")});
    server.route(regional_host, "/lol/match/v5/matches/EUW1_6000", {Reply::json(match_text(match_of(ten_players(), 6000, 420)))});
    start();
    settle();
    ASSERT_EQ(events(), Lines{R"(game-started {"gameId":0,"gameMode":"CLASSIC"})"});
    std::vector<std::string> noted;
    for (const auto& r : server.requests())
        if (r.path() == ids_path) noted.push_back(r.target);
    EXPECT_EQ(noted, Lines{ids_path + "?start=0&count=1"});
    step();
    settle();
    EXPECT_EQ(requests_to(ids_path), 1u);  // the same game: no second note

    // The game ends; its match is not there yet on the first attempt, then it is.
    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    spectator({Reply::status(404)});
    server.route(regional_host, ids_path, {Reply::json(R"(["EUW1_6000"])"), Reply::json(R"(["EUW1_7001","EUW1_6000"])")});
    server.route(regional_host, "/lol/match/v5/matches/EUW1_7001", {Reply::json(match_text(match_of(ten_players(), 7001, 420)))});
    for (int miss = 0; miss < 3; ++miss) {
        step();
        settle();
    }
    ASSERT_EQ(events().back(), R"(game-ended {"immediate":true})");
    ASSERT_TRUE(drive_until_line("event postgame-ready", 2));  // the monitor and the post-game analysis
    EXPECT_EQ(events().back(), R"(postgame-ready {"matchId":"EUW1_7001"})");
    EXPECT_EQ(requests_to("/lol/match/v5/matches/EUW1_6000"), 0u);  // the noted match is never read
    EXPECT_TRUE(wait_for_line("window build postgame"));
}

// Without the note (its request failed), a game that ended without its id shows nothing and asks nothing more.
TEST_F(MonitorLoop, AGameWithoutItsIdAndWithoutTheNoteShowsNothing) {
    const std::string ids_path = "/lol/match/v5/matches/by-puuid/" + kMe + "/ids";
    serve_static_and_players(ten_players());
    set_config([](state::AppConfig& cfg) { cfg.overlayEnabled = false; });
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(ten_players()))});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::status(500)});
    server.route(regional_host, ids_path, {Reply::status(403, "{}")});
    start();
    settle();
    ASSERT_EQ(count("game-started"), 1u);
    EXPECT_EQ(requests_to(ids_path), 1u);

    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    spectator({Reply::status(404)});
    server.route(regional_host, ids_path, {Reply::json(R"(["EUW1_7001"])")});
    server.route(regional_host, "/lol/match/v5/matches/EUW1_7001", {Reply::json(match_text(match_of(ten_players(), 7001, 420)))});
    for (int miss = 0; miss < 3; ++miss) {
        step();
        settle();
    }
    ASSERT_EQ(events().back(), R"(game-ended {"immediate":true})");
    // Well past the post-game analysis's longest search (15 s and five times 10 s).
    for (int pass = 0; pass < 30; ++pass) {
        step();
        settle();
    }
    EXPECT_EQ(requests_to(ids_path), 1u);
    EXPECT_EQ(count("postgame-ready"), 0u);
    EXPECT_EQ(call("get_postgame_scores").second, "null");
}

TEST_F(MonitorLoop, AStartWhileTrackingStartsTheGameAgain) {
    serve_static_and_players(ten_players());
    spectator({Reply::json(spectator_document(ten_players(), 7001))});
    start();
    settle();
    step();
    settle();
    EXPECT_EQ(count("game-started"), 1u);
    call("start_flash_timer", R"({"index":0})");
    const std::string status = start();
    EXPECT_EQ(status, R"({"active":true,"inGame":true,"puuid":"me-puuid","platform":"euw"})");
    settle(2);
    EXPECT_EQ(count("game-started"), 2u);
    EXPECT_EQ(call("get_flash_timers").second.find("running"), std::string::npos);
}

TEST_F(MonitorLoop, TheGameStartFillsNamesAndRanks) {
    std::vector<Player> players = ten_players();
    serve_static_and_players(players);
    // The fifth enemy has no puuid, only its display name; the second's account has no game name.
    Player anonymous = players[9];
    players[9].puuid = "";
    server.route(regional_host, "/riot/account/v1/accounts/by-puuid/enemy-2", {Reply::json(R"({"puuid":"enemy-2"})")});
    std::string doc = spectator_document(players, 7001);
    auto parsed = json::parse(doc);
    ASSERT_TRUE(parsed.ok());
    (*parsed)["participants"][9]["gameCustomizationObjects"] =
        json::Document::array({json::Document::object({{"category", "other"}, {"content", "x"}}),
                               json::Document::object({{"category", "player-name-display"}, {"content", "Hidden One"}})});
    spectator({Reply::json(json::to_compact_text(*parsed))});
    start();
    settle();
    EXPECT_EQ(call("get_flash_timers").second,
              R"([{"enemyIndex":0,"championName":"Zed","riotId":"Faker","rankTier":"CHALLENGER","rankDivision":"I",)"
              R"("hasFlash":true,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":1,"championName":"Darius","riotId":"","rankTier":"PLATINUM","rankDivision":"III",)"
              R"("hasFlash":false,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":2,"championName":"Annie","riotId":"Cosmic","rankTier":"PLATINUM","rankDivision":"III",)"
              R"("hasFlash":true,"hasCosmicInsight":true,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":3,"championName":"Thresh","riotId":"Unranked","rankTier":"","rankDivision":"",)"
              R"("hasFlash":true,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":4,"championName":"Caitlyn","riotId":"Hidden One","rankTier":"","rankDivision":"",)"
              R"("hasFlash":true,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0}])");
    // No rank was asked for the player without puuid.
    EXPECT_EQ(requests_to("/lol/league/v4/entries/by-puuid/"), 4u);
    (void)anonymous;
}

TEST_F(MonitorLoop, StatusAndStartAnswers) {
    EXPECT_EQ(call("get_monitor_status").second, R"({"active":false,"inGame":false,"puuid":null,"platform":null})");
    EXPECT_EQ(call("stop_monitoring").second, "null");
    EXPECT_EQ(host.changes(), Lines{});  // nothing to dismiss

    // With the setting on and no game, the overlay still opens; the platform stays as given.
    EXPECT_EQ(start("euw"), R"({"active":true,"inGame":false,"puuid":"me-puuid","platform":"euw"})");
    EXPECT_EQ(host.changes(), (Lines{"build overlay", "show overlay"}));
    EXPECT_EQ(call("get_monitor_status").second, R"({"active":true,"inGame":false,"puuid":"me-puuid","platform":"euw"})");

    // An unknown platform: no spectator request, but a game on this computer (whoever plays it) counts.
    settle(1);
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(ten_players()))});
    const std::size_t asked = spectator_requests();
    EXPECT_EQ(call("start_monitoring", R"({"puuid":"someone-else","platform":"nowhere"})").second,
              R"({"active":true,"inGame":true,"puuid":"someone-else","platform":"nowhere"})");
    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    EXPECT_EQ(call("start_monitoring", R"({"puuid":"someone-else","platform":"nowhere"})").second,
              R"({"active":true,"inGame":false,"puuid":"someone-else","platform":"nowhere"})");
    EXPECT_EQ(spectator_requests(), asked);

    // The League client's game counts too.
    lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("GameStart")")});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(session_document(ten_players(), 5))});
    EXPECT_EQ(call("start_monitoring", R"({"puuid":"x","platform":"nowhere"})").second,
              R"({"active":true,"inGame":true,"puuid":"x","platform":"nowhere"})");

    settle(4);  // each start's task has made its first pass
    host.clear();
    EXPECT_EQ(call("stop_monitoring").second, "null");
    EXPECT_EQ(call("get_monitor_status").second, R"({"active":false,"inGame":false,"puuid":null,"platform":null})");
    EXPECT_EQ(host.changes(), (Lines{"hide overlay"}));

    // Missing or mistyped arguments fail before the body.
    auto bad = call("start_monitoring", R"({"puuid":"x"})");
    EXPECT_FALSE(bad.first);
    EXPECT_NE(bad.second.find("invalid args `platform` for command `start_monitoring`"), std::string::npos) << bad.second;
}

TEST_F(MonitorLoop, TheLeagueClientsSummoner) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::string answer;
    };
    const Case cases[] = {
        {"named", {Reply::json(R"({"gameName":"Me","tagLine":"EUW","puuid":"me-puuid"})")},
         R"({"gameName":"Me","tagLine":"EUW","platform":"EUW1"})"},
        {"empty tag", {Reply::json(R"({"gameName":"Me","tagLine":""})")}, "null"},
        {"no name", {Reply::json(R"({"tagLine":"EUW"})")}, "null"},
        {"failing", {Reply::status(500, "{}")}, "null"},
    };
    for (const Case& c : cases) {
        lcu.route("GET", "/lol-summoner/v1/current-summoner", c.replies);
        EXPECT_EQ(call("get_lcu_summoner").second, c.answer) << c.name;
    }
    // Without a client (no port, password and region): null, and nothing is asked.
    runtime.block_on([](state::AppState& s) -> Task<void> { *co_await s.lcu_connection.write() = lcu::LcuConnection{}; }(*state));
    const std::size_t asked = lcu.request_count();
    EXPECT_EQ(call("get_lcu_summoner").second, "null");
    EXPECT_EQ(lcu.request_count(), asked);
}

}  // namespace
}  // namespace tavrix::test
