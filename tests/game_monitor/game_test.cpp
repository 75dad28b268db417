// A whole game on the driven clock, against the fake game client, the fake League client, the fake Riot server
// and the fake backend: the monitor starts, the game starts (event, overlays, timers with Riot IDs and ranks), a
// Flash timer runs, the game ends after three misses, and the post-game analysis waits, uploads, scores, tells the
// pages and opens its window.
#include "game_fixture.hpp"
#include "game_monitor/postgame.hpp"

namespace tavrix::test {
namespace {

using Lines = std::vector<std::string>;

class WholeGame : public GameFixture {};

TEST_F(WholeGame, FromStartToPostGame) {
    const std::vector<Player> players = ten_players();
    serve_static_and_players(players);
    runtime.block_on([](state::AppState& s) -> Task<void> {
        auto cfg = co_await s.config.write();
        cfg->skillOverlayEnabled = true;
        cfg->loadingInsightsEnabled = true;
    }(*state));

    // Watching, no game yet.
    auto started = call("start_monitoring", R"({"puuid":"me-puuid","platform":"EUW"})");
    EXPECT_EQ(started, (std::pair<bool, std::string>{true, R"({"active":true,"inGame":false,"puuid":"me-puuid","platform":"EUW"})"}));
    settle();
    EXPECT_EQ(host.changes(), (Lines{"build overlay", "show overlay"}));
    EXPECT_EQ(events(), Lines{});

    // The game runs: the game client's document, the League client's session with the id and the puuids.
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(players))});
    lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("InProgress")")});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(session_document(players, 7001, 0))});
    host.clear();
    step();
    settle();
    EXPECT_EQ(events(), (Lines{R"(game-started {"gameId":7001,"gameMode":"CLASSIC"})"}));
    EXPECT_EQ(host.changes(), (Lines{"show overlay", "build skill-overlay", "build loading-insights"}));
    EXPECT_EQ(call("get_monitor_status").second, R"({"active":true,"inGame":true,"puuid":"me-puuid","platform":"EUW"})");
    EXPECT_EQ(call("get_flash_timers").second,
              R"([{"enemyIndex":0,"championName":"Zed","riotId":"Faker","rankTier":"CHALLENGER","rankDivision":"I",)"
              R"("hasFlash":true,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":1,"championName":"Darius","riotId":"Noflash","rankTier":"PLATINUM","rankDivision":"III",)"
              R"("hasFlash":false,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":2,"championName":"Annie","riotId":"Cosmic","rankTier":"PLATINUM","rankDivision":"III",)"
              R"("hasFlash":true,"hasCosmicInsight":true,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":3,"championName":"Thresh","riotId":"Unranked","rankTier":"","rankDivision":"",)"
              R"("hasFlash":true,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0},)"
              R"({"enemyIndex":4,"championName":"Caitlyn","riotId":"FlexOnly","rankTier":"SILVER","rankDivision":"IV",)"
              R"("hasFlash":true,"hasCosmicInsight":false,"state":"ready","remainingSeconds":0.0}])");
    // The spectator is not asked while a local source has the game.
    EXPECT_EQ(requests_to("/lol/spectator/"), 2u);  // start_monitoring's own check and the first pass, before the game

    // Annie's Flash is seen: her timer runs on the driven clock, Cosmic Insight included.
    call("start_flash_timer", R"({"index":2})");
    step();
    settle();
    auto timers = json::parse(call("get_flash_timers").second);
    ASSERT_TRUE(timers.ok());
    EXPECT_EQ((*timers)[2]["state"], "running");
    EXPECT_EQ((*timers)[2]["remainingSeconds"].get<double>(), 300.0 * 100.0 / 118.0 - 5.0);
    EXPECT_EQ(events().size(), 1u);  // the same game: no new start

    // The game is over: nothing local, the spectator says 404 three times.
    no_game();
    host.clear();
    for (int miss = 1; miss <= 2; ++miss) {
        step();
        settle();
        EXPECT_EQ(events(), Lines{});
    }
    server.route(regional_host, "/lol/match/v5/matches/by-puuid/me-puuid/ids", {Reply::json(R"(["EUW1_7001","EUW1_6000"])")});
    server.route(regional_host, "/lol/match/v5/matches/EUW1_7001", {Reply::json(match_text(match_of(players, 7001, 0)))});
    server.route(backend_host, "/api/v1/matches", {Reply::json(R"({"ok":true})")});
    step();
    settle(2);
    EXPECT_EQ(events().back(), R"(game-ended {"immediate":true})");
    EXPECT_EQ(host.changes(), (Lines{"hide overlay", "close skill-overlay", "close loading-insights"}));
    EXPECT_EQ(call("get_flash_timers").second, "[]");
    EXPECT_EQ(call("get_postgame_scores").second, "null");

    // The post-game analysis: 15 seconds, then the first attempt finds the match.
    const std::size_t sleeps_before = clock->sleeps().size();
    clock->advance(15s);
    ASSERT_TRUE(wait_for_line("window build postgame"));
    const auto sleeps = clock->sleeps();
    for (std::size_t i = sleeps_before; i < sleeps.size(); ++i) EXPECT_NE(sleeps[i], 10s);
    EXPECT_NE(std::find(clock->sleeps().begin(), clock->sleeps().end(), rt::Clock::duration(15s)), clock->sleeps().end());

    // Uploaded (a custom game), scored, told, shown.
    std::vector<RecordedRequest> uploads;
    for (const auto& r : server.requests())
        if (r.method == "POST" && r.path() == "/api/v1/matches") uploads.push_back(r);
    ASSERT_EQ(uploads.size(), 1u);
    auto body = json::parse(uploads[0].body);
    ASSERT_TRUE(body.ok());
    EXPECT_EQ((*body)["puuid"], "me-puuid");
    EXPECT_EQ((*body)["matchData"]["metadata"]["matchId"], "EUW1_7001");
    EXPECT_EQ(events().back(), R"(postgame-ready {"matchId":"EUW1_7001"})");
    const Lines lines = host.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        R"(window build postgame {"page":"postgame.html?matchId=EUW1_7001","title":"Post-Game Analysis",)"
                        R"("width":500,"height":600,"minWidth":null,"minHeight":null,"x":null,"y":null,"center":true,)"
                        R"("decorations":true,"transparent":false,"alwaysOnTop":false,"skipTaskbar":false,"resizable":false,)"
                        R"("takesFocus":true})"),
              lines.end());
    const std::string scores = call("get_postgame_scores").second;
    EXPECT_TRUE(scores.starts_with(R"({"ddragonVersion":"14.10.1","scores":[{"assists":)")) << scores;
    auto parsed = json::parse(scores);
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ((*parsed)["scores"].size(), 10u);
    // Each score's keys in byte order, as written (a parsed document would sort them whatever the text said).
    const std::size_t first = scores.find("[{") + 1;
    const std::string score = scores.substr(first, scores.find('}', first) - first + 1);
    std::size_t at = 0;
    for (const char* key : {"assists", "championName", "cs", "deaths", "goldEarned", "isMvp", "isSvp", "kills",
                            "performanceScore", "puuid", "summonerName", "teamId", "totalDamage", "visionScore", "win"}) {
        const std::size_t next = score.find("\"" + std::string(key) + "\":");
        ASSERT_NE(next, std::string::npos) << key << " in " << score;
        EXPECT_GE(next, at) << key << " in " << score;
        at = next;
    }
    EXPECT_EQ(scores, game_monitor::postgame_result(match_of(players, 7001, 0), "14.10.1"));
}

}  // namespace
}  // namespace tavrix::test
