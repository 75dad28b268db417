// The post-game analysis on the driven clock: its waits, the League client's copy, the upload queues, and only
// the ended game's match shown (also when the game ended without its id).
#include "game_fixture.hpp"
#include "game_monitor/postgame.hpp"

namespace tavrix::test {
namespace {

using Lines = std::vector<std::string>;

class Postgame : public GameFixture {
protected:
    Postgame() { serve_static_and_players(players); }

    // Starts the analysis and drives the clock until it has ended; the sleeps it made.
    std::vector<rt::Clock::duration> analyse(std::int64_t game_id, std::optional<std::string> newest = std::nullopt) {
        const std::size_t before = clock->sleeps().size();
        auto done = runtime.spawn_future(game_monitor::run_postgame_analysis(host.app, state, kMe, game_id,
                                                                             riot::Platform::EUW1, std::move(newest)));
        while (done.wait_for(5ms) != std::future_status::ready) clock->advance_to_next();
        done.get();
        const auto all = clock->sleeps();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    void ids(std::vector<Reply> replies) {
        server.route(regional_host, "/lol/match/v5/matches/by-puuid/me-puuid/ids", std::move(replies));
    }
    void match(const riot::MatchDto& m) {
        server.route(regional_host, "/lol/match/v5/matches/" + m.metadata.matchId, {Reply::json(match_text(m))});
    }
    std::size_t uploads() const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.method == "POST" && r.path() == "/api/v1/matches";
        return n;
    }
    std::string scores() { return call("get_postgame_scores").second; }

    std::vector<Player> players = ten_players();
    using Waits = std::vector<rt::Clock::duration>;
};

TEST_F(Postgame, FoundAtOnceScoredNotUploadedForQueue420) {
    ids({Reply::json(R"(["EUW1_7001"])")});
    match(match_of(players, 7001, 420));
    EXPECT_EQ(analyse(7001), (Waits{15s}));
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(scores(), game_monitor::postgame_result(match_of(players, 7001, 420), "14.10.1"));
    EXPECT_EQ(events(), (Lines{R"(postgame-ready {"matchId":"EUW1_7001"})"}));
    EXPECT_EQ(host.changes(), (Lines{"build postgame"}));
}

TEST_F(Postgame, TheMatchAppearsLateAndAnOpenWindowIsReplaced) {
    // No id yet, then a failing match read, then the match.
    ids({Reply::json("[]"), Reply::json(R"(["EUW1_7001"])")});
    server.route(regional_host, "/lol/match/v5/matches/EUW1_7001",
                 {Reply::status(503, "busy"), Reply::json(match_text(match_of(players, 7001, 2400)))});
    host.app->build_window(game_monitor::postgame_window("EUW1_1"), [](std::optional<std::string>) {});
    host.clear();
    EXPECT_EQ(analyse(7001), (Waits{15s, 10s, 10s}));
    EXPECT_EQ(uploads(), 1u);  // queue 2400 is stored
    EXPECT_EQ(host.changes(), (Lines{"close postgame", "build postgame"}));
    EXPECT_EQ(host.app->window("postgame")->options.page, "postgame.html?matchId=EUW1_7001");
}

// Decided: a match of another game is never stored or shown.
TEST_F(Postgame, ThePreviousGameIsNeverShown) {
    ids({Reply::json(R"(["EUW1_6000"])")});
    match(match_of(players, 6000, 420));
    lcu.route("GET", "/lol-match-history/v1/games/7001", {Reply::status(404, R"({"message":"no"})")});
    EXPECT_EQ(analyse(7001), (Waits{15s, 10s, 10s, 10s, 10s, 10s}));
    EXPECT_EQ(scores(), "null");
    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(host.changes(), Lines{});
    EXPECT_EQ(uploads(), 0u);
    EXPECT_EQ(lcu.requests("GET").size(), 1u);  // the League client was asked for the ended game
}

TEST_F(Postgame, TheLeagueClientsCopyWhenTheRiotApiFails) {
    // Every Riot request is refused: straight to the League client after the first wait.
    ids({Reply::status(403, "{}")});
    riot::MatchDto from_client = match_of(players, 7001, 0, false);
    from_client.info.participants[5].championId = 0;  // no champion to name
    json::Document game = json::Document::object();
    // The client's own shape, converted by the League client module.
    game["gameId"] = 7001;
    game["platformId"] = "EUW1";
    game["queueId"] = 0;
    game["mapId"] = 11;
    game["gameDuration"] = 1800;
    game["participantIdentities"] = json::Document::array();
    game["participants"] = json::Document::array();
    for (std::size_t i = 0; i < players.size(); ++i) {
        game["participantIdentities"].push_back(json::Document::object(
            {{"participantId", i + 1}, {"player", json::Document::object({{"puuid", players[i].puuid},
                                                                          {"gameName", players[i].name}})}}));
        game["participants"].push_back(json::Document::object(
            {{"participantId", i + 1}, {"teamId", players[i].teamId},
             {"championId", i == 5 ? 0 : players[i].championId},
             {"stats", json::Document::object({{"win", players[i].teamId == 100}, {"kills", 1}, {"deaths", 1}})}}));
    }
    lcu.route("GET", "/lol-match-history/v1/games/7001", {Reply::json(json::to_compact_text(game))});
    lcu.route("GET", "/lol-summoner/v1/current-summoner", {Reply::json(R"({"puuid":"me-puuid"})")});
    EXPECT_EQ(analyse(7001), (Waits{15s}));
    ASSERT_TRUE(wait_for_line("event postgame-ready"));
    const std::string stored = scores();
    EXPECT_NE(stored.find(R"("championName":"Darius")"), std::string::npos) << stored;  // named from the static data
    EXPECT_NE(stored.find(R"("championName":"","cs":0,"deaths":1,"goldEarned":0,"isMvp":false,"isSvp":true,)"
                          R"("kills":1,"performanceScore":3.0,"puuid":"enemy-1")"),
              std::string::npos)
        << stored;  // champion 0 stays unnamed
    EXPECT_EQ(uploads(), 1u);
}

TEST_F(Postgame, NoChampionNamesWithoutStaticData) {
    ids({Reply::status(403, "{}")});
    server.route(ddragon_host, "/api/versions.json", {Reply::status(500)});
    json::Document game = json::Document::object({{"gameId", 7001}, {"queueId", 420},
                                                  {"participantIdentities", json::Document::array()},
                                                  {"participants", json::Document::array()}});
    for (std::size_t i = 0; i < players.size(); ++i) {
        game["participantIdentities"].push_back(json::Document::object(
            {{"participantId", i + 1}, {"player", json::Document::object({{"puuid", players[i].puuid}})}}));
        game["participants"].push_back(json::Document::object(
            {{"participantId", i + 1}, {"teamId", players[i].teamId}, {"championId", players[i].championId},
             {"stats", json::Document::object({{"win", players[i].teamId == 100}})}}));
    }
    lcu.route("GET", "/lol-match-history/v1/games/7001", {Reply::json(json::to_compact_text(game))});
    analyse(7001);
    const std::string stored = scores();
    EXPECT_TRUE(stored.starts_with(R"({"ddragonVersion":"","scores":[)")) << stored;
    EXPECT_EQ(stored.find(R"("championName":"Zed")"), std::string::npos);
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(Postgame, AFailedAnalysisKeepsThePreviousResult) {
    ids({Reply::json(R"(["EUW1_7001"])")});
    match(match_of(players, 7001, 420));
    analyse(7001);
    const std::string first = scores();
    ASSERT_NE(first, "null");
    ids({Reply::status(500, "{}")});
    lcu.route("GET", "/lol-match-history/v1/games/7002", {Reply::status(500)});
    EXPECT_EQ(analyse(7002), (Waits{15s}));
    EXPECT_EQ(scores(), first);
    EXPECT_EQ(events().size(), 1u);
}

// Decided: a game that ended with the id 0 takes the newest match only when it is not the one noted at its start.
TEST_F(Postgame, AGameWithoutItsIdTakesOnlyANewMatch) {
    // The note failed: nothing is asked at all.
    const std::size_t asked = server.request_count();
    EXPECT_EQ(analyse(0, std::nullopt), Waits{});
    EXPECT_EQ(server.request_count(), asked);

    // Nothing new: five attempts, no match read, no League client, nothing shown.
    ids({Reply::json(R"(["EUW1_6000"])")});
    match(match_of(players, 6000, 420));
    EXPECT_EQ(analyse(0, "EUW1_6000"), (Waits{15s, 10s, 10s, 10s, 10s, 10s}));
    EXPECT_EQ(requests_to("/lol/match/v5/matches/EUW1_6000"), 0u);
    EXPECT_EQ(lcu.request_count(), 0u);
    EXPECT_EQ(scores(), "null");

    // The new match on the second attempt.
    ids({Reply::json(R"(["EUW1_6000"])"), Reply::json(R"(["EUW1_7001"])")});
    match(match_of(players, 7001, 420));
    EXPECT_EQ(analyse(0, "EUW1_6000"), (Waits{15s, 10s}));
    EXPECT_EQ(events(), (Lines{R"(postgame-ready {"matchId":"EUW1_7001"})"}));

    // The player had no match before this one: the first one that appears is it.
    ids({Reply::json(R"(["EUW1_7002"])")});
    match(match_of(players, 7002, 420));
    EXPECT_EQ(analyse(0, ""), (Waits{15s}));
    EXPECT_EQ(events().back(), R"(postgame-ready {"matchId":"EUW1_7002"})");
}

TEST_F(Postgame, TheWindowAddressCarriesTheIdEncoded) {
    EXPECT_EQ(game_monitor::postgame_window("EUW1_7001").page, "postgame.html?matchId=EUW1_7001");
    EXPECT_EQ(game_monitor::postgame_window("NA1_1&x=#y").page, "postgame.html?matchId=NA1_1%26x%3D%23y");
}

}  // namespace
}  // namespace tavrix::test
