// The game client's document fetched over HTTPS from a fake game client, and the live game built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_client/live_game.hpp"
#include "game_client_fixture.hpp"

namespace tavrix::test {
namespace {

const std::string kDocument =
    R"({"activePlayer":{"summonerName":"Me#EUW"},"allPlayers":[)"
    R"({"championName":"Wukong","rawChampionName":"game_character_displayname_MonkeyKing","isBot":false,)"
    R"("summonerName":"Me","team":"ORDER","summonerSpells":{)"
    R"("summonerSpellOne":{"displayName":"Flash","rawDisplayName":"GeneratedTip_SummonerSpell_SummonerFlash_DisplayName"},)"
    R"("summonerSpellTwo":{"displayName":"Smite","rawDisplayName":"GeneratedTip_SummonerSpell_SummonerSmiteX_DisplayName"}}},)"
    R"({"championName":"Annie","isBot":true,"team":"CHAOS","summonerSpells":{)"
    R"("summonerSpellOne":{"displayName":"Heal"},"summonerSpellTwo":{"displayName":"Ghost"}}}],)"
    R"("gameData":{"gameMode":"CLASSIC","gameTime":90.5,"mapNumber":11}})";

using FetchAllGameData = GameClientFixture;

TEST_F(FetchAllGameData, AnswersAndFailures) {
    const struct {
        const char* name;
        Reply reply;
        bool found;
    } cases[] = {
        {"a document", Reply::json(kDocument), true},
        {"404", Reply::json(kDocument, 404), false},
        {"503", Reply::json(kDocument, 503), false},
        {"204 without a body", Reply::status(204), false},
        {"not JSON", Reply::status(200, "<html>loading</html>"), false},
        {"trailing text", Reply::json(kDocument + "x"), false},
        {"an unreadable record", Reply::json(R"({"allPlayers":[],"gameData":{"gameMode":"M","gameTime":0,"mapNumber":11.0}})"), false},
        {"not UTF-8",
         Reply::json(std::string(R"({"allPlayers":[],"gameData":{"gameMode":")") + "\xff" +
                     R"(","gameTime":0,"mapNumber":11}})"),
         false},
        {"body cut short", Reply::json(kDocument).cut(), false},
        {"connection dropped", Reply::dropped(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_requests();
        server.route(kLiveHost, kLivePath, {c.reply});
        auto got = run(game_client::fetch_all_game_data(*state.local_client));
        EXPECT_EQ(got.has_value(), c.found);
        // one GET, no retry, nothing of our own in the headers
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "GET");
        EXPECT_EQ(seen[0].target, kLivePath);
        EXPECT_FALSE(seen[0].headers.contains("Authorization"));
        EXPECT_FALSE(seen[0].headers.contains("X-Riot-Token"));
    }
    point_game_client_at(closed_port());
    EXPECT_FALSE(run(game_client::fetch_all_game_data(*state.local_client)));
}

// A game client that takes the request on a kept-alive connection and closes it unanswered: one GET, no second
// on a new connection.
TEST_F(FetchAllGameData, AReadTakenByAClosingKeptAliveConnectionIsSentOnce) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    server.drop_kept_alive(true);
    EXPECT_TRUE(run(game_client::fetch_all_game_data(*state.local_client)));   // a new connection
    EXPECT_FALSE(run(game_client::fetch_all_game_data(*state.local_client)));  // on the kept one, closed unanswered
    EXPECT_EQ(server.request_count(), 2u);
    EXPECT_TRUE(run(game_client::fetch_all_game_data(*state.local_client)));   // a new connection again
    EXPECT_EQ(server.request_count(), 3u);
}

// Host alone: no header of the program's own nor of curl's.
TEST_F(FetchAllGameData, TheRequestCarriesNoHeaderOfItsOwn) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    ASSERT_TRUE(run(game_client::fetch_all_game_data(*state.local_client)));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    std::vector<std::string> names;
    for (const auto& h : seen[0].headers.all()) names.push_back(h.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Host"}));
}

// The document is read up to 4 MiB; one byte more is not read.
TEST_F(FetchAllGameData, TheDocumentIsBoundedToFourMebibytes) {
    const std::size_t bound = 4u << 20;
    EXPECT_EQ(game_client::kMaxDocumentBytes, bound);
    const std::string exact = kDocument + std::string(bound - kDocument.size(), ' ');
    server.route(kLiveHost, kLivePath, {Reply::json(exact), Reply::json(exact + " "), Reply::json(kDocument)});
    EXPECT_TRUE(run(game_client::fetch_all_game_data(*state.local_client)));
    EXPECT_FALSE(run(game_client::fetch_all_game_data(*state.local_client)));
    EXPECT_TRUE(run(game_client::fetch_all_game_data(*state.local_client)));
    EXPECT_EQ(server.request_count(), 3u);
}

using ClientLiveGame = GameClientFixture;

TEST_F(ClientLiveGame, NoGameAsksNoStaticData) {
    point_game_client_at(closed_port());
    EXPECT_FALSE(run(game_client::fetch_client_live_game(state, "me")));
    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    point_game_client_at(server.port());
    EXPECT_FALSE(run(game_client::fetch_client_live_game(state, "me")));
    EXPECT_EQ(requests_to(ddragon_host), 0u);
}

TEST_F(ClientLiveGame, DataDragonDownStillGivesTheGame) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    server.route(ddragon_host, "/api/versions.json", {Reply::status(500)});
    auto game = run(game_client::fetch_client_live_game(state, "me"));
    ASSERT_TRUE(game);
    ASSERT_EQ(game->participants.size(), 2u);
    const auto& me = game->participants[0];
    EXPECT_EQ(me.puuid, "me");  // "Me#EUW" is the player "Me"
    EXPECT_EQ(me.championId, 0);
    EXPECT_EQ(me.spell1Id, 4);  // from the fixed table
    EXPECT_EQ(me.spell2Id, 0);
    EXPECT_EQ(game->participants[1].puuid, "");
    EXPECT_EQ(game->participants[1].teamId, 200);
    EXPECT_EQ(game->gameLength, 90);
    const auto now = game_client::unix_millis_now();
    EXPECT_LE(game->gameStartTime, now - 90'500);
    EXPECT_GT(game->gameStartTime, now - 90'500 - 60'000);
}

TEST_F(ClientLiveGame, TablesAreFetchedOnceThenEachPollIsOneRequest) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    serve_ddragon(R"({"data":{"Annie":{"key":"1","id":"Annie"},"MonkeyKing":{"key":"62","id":"MonkeyKing"}}})",
                  R"({"data":{"SummonerHeal":{"key":"7","id":"SummonerHeal","name":"Heal"},)"
                  R"("SummonerHaste":{"key":"6","id":"SummonerHaste","name":"Ghost"},)"
                  R"("SummonerSmiteX":{"key":"99","id":"SummonerSmiteX","name":"Smite"}}})");
    for (int poll = 0; poll < 3; ++poll) {
        auto game = run(game_client::fetch_client_live_game(state, "me"));
        ASSERT_TRUE(game);
        EXPECT_EQ(game->participants[0].championId, 62);
        EXPECT_EQ(game->participants[0].spell1Id, 4);
        EXPECT_EQ(game->participants[0].spell2Id, 99);  // the id inside the tip, from the key table
        EXPECT_EQ(game->participants[1].championId, 1);
        EXPECT_EQ(game->participants[1].spell1Id, 7);  // display names
        EXPECT_EQ(game->participants[1].spell2Id, 6);
    }
    EXPECT_EQ(requests_to(kLiveHost), 3u);
    // the version once, each table once (the summoner table for the names and again for the keys)
    EXPECT_EQ(requests_to(ddragon_host), 4u);
}

}  // namespace
}  // namespace tavrix::test
