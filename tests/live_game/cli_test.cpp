// get_live_game through tavrix-cli: the game client's game, the spectator's real KR answer with streamer-mode
// players, the friend case, and nothing running anywhere.
#include <gtest/gtest.h>

#include "../game_client/live_client_hooks.hpp"
#include "../riot_commands/commands_fixture.hpp"
#include "json/document.hpp"
#include "live_fixture.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {
namespace {

using live_fixture::kAccount;
using live_fixture::kAsia;
using live_fixture::kEntries;
using live_fixture::kKr;
using live_fixture::kSpectator;

// The game client's document of an ARAM game on KR.
const std::string kAramDocument =
    R"({"activePlayer":{"summonerName":"Me#KR1"},"allPlayers":[)"
    R"({"championName":"Annie","isBot":false,"summonerName":"Me","team":"ORDER","summonerSpells":{)"
    R"("summonerSpellOne":{"displayName":"Flash","rawDisplayName":"GeneratedTip_SummonerSpell_SummonerFlash_DisplayName"},)"
    R"("summonerSpellTwo":{"displayName":"Heal"}}},)"
    R"({"championName":"Zed","isBot":false,"summonerName":"Rival","team":"CHAOS","summonerSpells":{)"
    R"("summonerSpellOne":{"displayName":"Flash"},"summonerSpellTwo":{"displayName":"Ignite"}}}],)"
    R"("gameData":{"gameMode":"ARAM","gameTime":30.5,"mapNumber":12}})";

// Starts every test with static data served and a 404 for the game client, so a test that adds no
// document of its own has no local game. A later route for the same host and path replaces the one
// set here.
class LiveGameCli : public RiotCommandsTest {
protected:
    // The flag picks one of two ways of having no local game: a server that answers 404, or a port
    // that refuses the connection.
    explicit LiveGameCli(bool game_client_listens = true) {
        extra_connect_to = {live_client_to(game_client_listens ? server.port() : closed_port())};
        const std::string dd = host_of_url(build::kDdragonBase);
        server.route(dd, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
        // Data Dragon keys champions by name and holds the number as text in "key", so the answer
        // needs both directions: "Zed" in the game client's document becomes championId 238, and
        // "238" becomes "Zed" in championNames.
        server.route(dd, "/cdn/14.10.1/data/en_US/champion.json",
                     {Reply::json(R"({"data":{"Annie":{"key":"1","id":"Annie"},"Zed":{"key":"238","id":"Zed"}}})")});
        // Flash is left out, so its id 4 in the first test cannot come from this list, and
        // spellNames there has no entry for 4.
        server.route(dd, "/cdn/14.10.1/data/en_US/summoner.json",
                     {Reply::json(R"({"data":{"SummonerHeal":{"key":"7","id":"SummonerHeal","name":"Heal"},)"
                                  R"("SummonerDot":{"key":"14","id":"SummonerDot","name":"Ignite"}}})")});
        server.route(kLiveHost, kLivePath, {Reply::status(404)});
    }
    // A failed call is recorded with its error text and yields an empty document instead of
    // parsing nothing. EXPECT is used because ASSERT cannot return from a function that has a
    // value.
    json::Document answer(const std::string& args) {
        auto a = call("get_live_game", args);
        EXPECT_TRUE(a.ok) << a.error;
        return a.ok ? json::parse(a.value).value() : json::Document();
    }
};

// The test framework builds a fixture without arguments, so the other value of the flag needs its
// own class.
class NothingListensCli : public LiveGameCli {
protected:
    NothingListensCli() : LiveGameCli(false) {}
};

TEST_F(LiveGameCli, TheUsersGameFromTheGameClient) {
    server.route(kLiveHost, kLivePath, {Reply::json(kAramDocument)});
    // "Me" and "KR1" join to Me#KR1, the active player of the document. That match makes the local
    // game the one asked for and gives the first participant the puuid "me".
    server.route(kAsia, kAccount + "me", {Reply::json(R"({"puuid":"me","gameName":"Me","tagLine":"KR1"})")});
    server.route(kKr, kEntries + "me", {Reply::json("[]")});
    const auto a = answer(R"({"puuid":"me","platform":"kr"})");
    const auto& g = a.at("gameInfo");
    EXPECT_EQ(g.at("gameMode"), "ARAM");
    EXPECT_EQ(g.at("mapId"), 12);
    // The client's 30.5 seconds lose their fraction.
    EXPECT_EQ(g.at("gameLength"), 30);
    ASSERT_EQ(g.at("participants").size(), 2u);
    EXPECT_EQ(g.at("participants")[0].at("puuid"), "me");
    EXPECT_EQ(g.at("participants")[0].at("championId"), 1);
    EXPECT_EQ(g.at("participants")[0].at("spell1Id"), 4);
    EXPECT_EQ(g.at("participants")[0].at("spell2Id"), 7);
    EXPECT_EQ(g.at("participants")[1].at("championId"), 238);
    EXPECT_EQ(g.at("participants")[1].at("spell2Id"), 14);
    // Comparing the whole object also shows that Rival, who has no puuid, gets no ranks entry.
    EXPECT_EQ(a.at("participantRanks"), json::parse(R"({"me":[]})").value());
    EXPECT_EQ(a.at("championNames"), json::parse(R"({"1":"Annie","238":"Zed"})").value());
    EXPECT_EQ(a.at("spellNames"), json::parse(R"({"7":"Heal","14":"Ignite"})").value());
    EXPECT_EQ(a.at("ddragonVersion"), "14.10.1");
    for (const auto& t : targets()) EXPECT_EQ(t.find(kSpectator), std::string::npos) << t;
}

// The friend's Riot ID matches neither Me nor Rival, so the running ARAM game is passed over and
// the spectator service decides.
TEST_F(LiveGameCli, AFriendWhileIPlayGetsTheirOwnGame) {
    const auto body = real("spectator-v5.active-game.KR_7942801892_2025-12.json");
    if (!body) GTEST_SKIP() << "real documents not present";
    const std::string friend_puuid = "w4wtwp75PD3hkAPB80aJxhMDyKmE9ynwn54NOfFcDzVVbh14s8Bh__rAGVy2l4zVAgLkDUY5RxVqrQ";
    server.route(kLiveHost, kLivePath, {Reply::json(kAramDocument)});
    server.route(kAsia, kAccount + friend_puuid,
                 {Reply::json(R"({"puuid":")" + friend_puuid + R"(","gameName":"츄파춥스","tagLine":"8873"})")});
    server.route(kKr, kSpectator + friend_puuid, {Reply::json(*body)});
    const auto game = json::parse(*body).value();
    // Only players whose puuid is text get a ranks route; an anonymous player has nothing to ask
    // with.
    for (const auto& p : game.at("participants"))
        if (p.at("puuid").is_string())
            server.route(kKr, kEntries + p.at("puuid").get<std::string>(), {Reply::json("[]")});

    const auto a = answer(R"({"puuid":")" + friend_puuid + R"(","platform":"KR"})");
    const auto& g = a.at("gameInfo");
    // The id is above 4294967295, so it would not survive a 32-bit integer anywhere on the way.
    EXPECT_EQ(g.at("gameId"), 7942801892);
    EXPECT_EQ(g.at("platformId"), "KR");
    EXPECT_EQ(g.at("gameQueueConfigId"), 420);
    EXPECT_EQ(g.at("bannedChampions").size(), 10u);
    EXPECT_EQ(g.at("observers").at("encryptionKey"), "5Lx2lYM5h69bBA+NZZmrdLzIXKNMmIWq");
    ASSERT_EQ(g.at("participants").size(), 10u);
    std::size_t anonymous = 0;
    for (const auto& p : g.at("participants")) {
        // An anonymous player comes out with an empty puuid, which must not turn into a key of
        // participantRanks: ten participants, five of them anonymous, leave five entries.
        if (p.at("puuid") == "") {
            ++anonymous;
            EXPECT_FALSE(a.at("participantRanks").contains(""));
        } else {
            EXPECT_TRUE(a.at("participantRanks").at(p.at("puuid").get<std::string>()).empty());
        }
    }
    EXPECT_EQ(anonymous, 5u);
    EXPECT_EQ(a.at("participantRanks").size(), 5u);
    // one account request, then the spectator, then one ranks request per named player
    const auto seen = targets();
    ASSERT_GE(seen.size(), 2u);
    // The count starts at 1 because the game client's address leads to this same server and is
    // asked first.
    EXPECT_EQ(seen[1], kAsia + kAccount + friend_puuid);
    EXPECT_EQ(seen[2], kKr + kSpectator + friend_puuid);

    // the friend in no game at all
    server.route(kKr, kSpectator + friend_puuid, {Reply::json(R"({"status":{"status_code":404}})", 404)});
    // The spectator's 404 means no game and becomes this fixed text, not a Riot API error. The
    // call is made directly since answer() would count the error as a failure.
    EXPECT_EQ(call("get_live_game", R"({"puuid":")" + friend_puuid + R"(","platform":"KR"})").error,
              "Player is not currently in a game");
}

TEST_F(NothingListensCli, NotInAGameAndArgumentErrors) {
    EXPECT_EQ(call("get_live_game", R"({"puuid":"p","platform":"kr"})").error, "Player is not currently in a game");
    // With no local game there is no name to compare, so the account service is not asked.
    EXPECT_EQ(targets(), (std::vector<std::string>{kKr + kSpectator + "p"}));
    EXPECT_EQ(call("get_live_game", R"({"puuid":"p","platform":"mars"})").error,
              "Internal error: Unknown platform: mars");
    EXPECT_EQ(call("get_live_game", R"({"platform":"kr"})").error,
              "invalid args `puuid` for command `get_live_game`: command get_live_game missing required key puuid");
    // Requests add up over the calls of a test, so a count still at 1 shows that both bad calls
    // ended before reaching the server.
    EXPECT_EQ(targets().size(), 1u);
}

}  // namespace
}  // namespace tavrix::test
