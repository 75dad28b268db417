// get_live_game against a fake game client, a fake League client and a fake Riot server (Data Dragon included):
// the order of the sources, the merge with the League client's session, the friend case, and the failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../game_client/live_client_hooks.hpp"
#include "live_fixture.hpp"
#include "commands/live_game.hpp"
#include "game_client/live_game.hpp"
#include "json/document.hpp"
#include "state/lcu_connection.hpp"
#include "state/state.hpp"
#include "support/fake_league_client.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {
namespace {

using namespace live_fixture;

// The Riot hosts and Data Dragon go to the server; the game client's address too, or to a port nothing listens on.
http::TestHooks hooks_for(const FakeServer& server, bool game_client_listens) {
    auto h = server.test_hooks();
    h.connect_to.push_back(live_client_to(game_client_listens ? server.port() : closed_port()));
    return h;
}

class LiveGameCommand : public ::testing::Test {
protected:
    explicit LiveGameCommand(bool game_client_listens = true) : hooks(hooks_for(server, game_client_listens)) {
        auto built = state::build_app_state(dir.path() / "data", "RGAPI-00000000-0000-0000-0000-000000000000");
        if (!built) throw std::runtime_error(built.error().to_string());
        state = std::move(*built);
        const std::string dd = host_of_url(build::kDdragonBase);
        server.route(dd, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
        server.route(dd, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(kChampions)});
        server.route(dd, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpells)});
        server.route(kLiveHost, kLivePath, {Reply::status(404)});
        for (const char* p : {"me", "enemy", "friend"}) server.route(kEuw, kEntries + p, {Reply::json("[]")});
    }

    void connect_league_client() {
        lcu::LcuConnection c;
        c.port = lcu.port();
        c.password = lcu.password();
        c.region = "EUW1";
        runtime.block_on([](state::AppState& s, lcu::LcuConnection v) -> Task<void> {
            auto w = co_await s.lcu_connection.write();
            *w = std::move(v);
        }(*state, std::move(c)));
    }

    // "ok:" and the answer's JSON, or "err:" and the error text.
    std::string call(const std::string& puuid, const std::string& platform) {
        auto r = runtime.block_on(commands::get_live_game(*state, puuid, platform));
        return r ? "ok:" + r->text : "err:" + r.error().to_string();
    }
    json::Document answer(const std::string& puuid, const std::string& platform) {
        const std::string a = call(puuid, platform);
        EXPECT_TRUE(a.starts_with("ok:")) << a;
        if (!a.starts_with("ok:")) return json::Document();
        return json::parse(a.substr(3)).value();
    }
    // host + target of every request to the fake Riot server, Data Dragon and game client.
    std::vector<std::string> riot_targets(const std::string& host) const {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            if (r.host == host) out.push_back(r.target);
        return out;
    }
    std::vector<std::string> league_client_targets() const {
        std::vector<std::string> out;
        for (const auto& r : lcu.requests()) out.push_back(r.target);
        return out;
    }

    FakeServer server;
    FakeLeagueClient lcu;
    ScopedTestHooks hooks;
    rt::Runtime runtime{2};
    TempDir dir{"tavrix-live-game"};
    std::shared_ptr<state::AppState> state;
};

TEST_F(LiveGameCommand, GameClientMergedWithTheSession) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    lcu.route("GET", kSession, {Reply::json(kSessionBody)});
    lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
    connect_league_client();
    server.route(kEuw, kEntries + "me", {Reply::json(kGold)});

    const auto a = answer("me", "euw");
    const auto& g = a.at("gameInfo");
    EXPECT_EQ(g.at("gameId"), 77);                  // from the session
    EXPECT_EQ(g.at("gameQueueConfigId"), 420);      // from the session
    EXPECT_EQ(g.at("gameLength"), 125);             // from the game client
    EXPECT_EQ(g.at("gameMode"), "CLASSIC");
    EXPECT_TRUE(g.at("platformId").is_null());
    ASSERT_EQ(g.at("participants").size(), 2u);
    const auto& me = g.at("participants")[0];
    EXPECT_EQ(me.at("puuid"), "me");
    EXPECT_EQ(me.at("championId"), 62);
    EXPECT_EQ(me.at("spell1Id"), 4);
    EXPECT_EQ(me.at("spell2Id"), 11);
    EXPECT_EQ(me.at("perks").at("perkIds"), json::parse("[8010]").value());
    EXPECT_EQ(me.at("perks").at("perkStyle"), 8000);
    EXPECT_EQ(me.at("perks").at("perkSubStyle"), 8300);
    const auto& enemy = g.at("participants")[1];
    EXPECT_EQ(enemy.at("puuid"), "enemy");          // filled by the merge
    EXPECT_EQ(enemy.at("championId"), 1);
    EXPECT_EQ(enemy.at("spell1Id"), 7);
    EXPECT_TRUE(enemy.at("perks").is_null());       // the League client has none either
    EXPECT_EQ(a.at("participantRanks").size(), 2u);
    EXPECT_EQ(a.at("participantRanks").at("me").at(0).at("tier"), "GOLD");
    EXPECT_TRUE(a.at("participantRanks").at("enemy").empty());
    EXPECT_EQ(a.at("championNames").at("62"), "MonkeyKing");
    EXPECT_EQ(a.at("spellNames").at("4"), "Flash");
    EXPECT_EQ(a.at("ddragonVersion"), "14.10.1");
    // the game client first, then the session; no phase, no account, no spectator
    EXPECT_EQ(league_client_targets(), (std::vector<std::string>{kSession}));
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kEntries + "me", kEntries + "enemy"}));
    EXPECT_TRUE(riot_targets(kEurope).empty());
}

TEST_F(LiveGameCommand, GameClientWithoutLeagueClient) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    // no session lists "me", so its Riot ID is asked for, once: "Me#EUW" names the active player
    server.route(kEurope, kAccount + "me", {Reply::json(R"({"puuid":"me","gameName":"Me","tagLine":"EUW"})")});
    const auto a = answer("me", "EUW1");
    const auto& g = a.at("gameInfo");
    EXPECT_EQ(g.at("gameId"), 0);
    EXPECT_TRUE(g.at("gameQueueConfigId").is_null());
    EXPECT_EQ(g.at("participants")[0].at("puuid"), "me");
    EXPECT_EQ(g.at("participants")[1].at("puuid"), "");
    EXPECT_EQ(riot_targets(kEurope), (std::vector<std::string>{kAccount + "me"}));
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kEntries + "me"}));
    EXPECT_TRUE(lcu.requests().empty());
}

TEST_F(LiveGameCommand, LeagueClientInGameFlow) {
    lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
    lcu.route("GET", kSession, {Reply::json(kSessionBody)});
    connect_league_client();
    const auto a = answer("enemy", "euw");
    const auto& g = a.at("gameInfo");
    EXPECT_EQ(g.at("gameId"), 77);
    EXPECT_EQ(g.at("gameStartTime"), 0);
    EXPECT_EQ(g.at("participants")[0].at("puuid"), "me");
    EXPECT_EQ(g.at("participants")[1].at("puuid"), "enemy");
    EXPECT_EQ(g.at("participants")[1].at("gameCustomizationObjects")[0].at("content"), "Enemy");
    EXPECT_EQ(league_client_targets(), (std::vector<std::string>{kPhase, kSession}));
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kEntries + "me", kEntries + "enemy"}));

    // another phase: the spectator service answers
    lcu.clear_requests();
    server.clear_requests();
    lcu.route("GET", kPhase, {Reply::json(R"("ChampSelect")")});
    EXPECT_EQ(call("enemy", "euw"), "err:Player is not currently in a game");
    EXPECT_EQ(league_client_targets(), (std::vector<std::string>{kPhase}));
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kSpectator + "enemy"}));
}

TEST_F(LiveGameCommand, SpectatorWithStreamerModePlayers) {
    const std::string body = [] {
        const auto p = std::filesystem::path(TAVRIX_FIXTURES_DIR) / "spectator-v5.active-game.KR_7942801892_2025-12.json";
        return std::filesystem::exists(p) ? read_file(p) : std::string();
    }();
    if (body.empty()) GTEST_SKIP() << "real documents not present";
    server.route(kKr, kSpectator + "w4wtwp75PD3hkAPB80aJxhMDyKmE9ynwn54NOfFcDzVVbh14s8Bh__rAGVy2l4zVAgLkDUY5RxVqrQ",
                 {Reply::json(body)});
    const auto game = riot::read_current_game(body).value();
    for (const auto& p : game.participants)
        if (!p.puuid.empty()) server.route(kKr, kEntries + p.puuid, {Reply::json("[]")});
    const auto a = answer("w4wtwp75PD3hkAPB80aJxhMDyKmE9ynwn54NOfFcDzVVbh14s8Bh__rAGVy2l4zVAgLkDUY5RxVqrQ", "kr");
    EXPECT_EQ(json::to_compact_text(a.at("gameInfo")), json::to_compact_text(json::parse(riot::write_current_game(game)).value()));
    EXPECT_EQ(a.at("gameInfo").at("participants")[0].at("puuid"), "");  // anonymous
    // ranks only for the five players with a puuid, in order
    const auto asked = riot_targets(kKr);
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].rfind(kSpectator, 0), 0u);
    std::size_t n = 0;
    for (const auto& p : game.participants) {
        if (p.puuid.empty()) continue;
        ++n;
        EXPECT_EQ(asked[n], kEntries + p.puuid);
        EXPECT_TRUE(a.at("participantRanks").at(p.puuid).empty());
    }
    EXPECT_EQ(a.at("participantRanks").size(), 5u);
    EXPECT_TRUE(riot_targets(kAsia).empty());
}

class NothingListens : public LiveGameCommand {
protected:
    NothingListens() : LiveGameCommand(false) {}
};

TEST_F(NothingListens, NotInAGame) {
    EXPECT_EQ(call("p", "euw"), "err:Player is not currently in a game");
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kSpectator + "p"}));
    EXPECT_TRUE(riot_targets(host_of_url(build::kDdragonBase)).empty());
    EXPECT_EQ(call("p", "atlantis"), "err:Internal error: Unknown platform: atlantis");
    EXPECT_EQ(riot_targets(kEuw).size(), 1u);
}

TEST_F(LiveGameCommand, DataDragonFailureEndsTheCommand) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    server.route(kEurope, kAccount + "me", {Reply::json(R"({"puuid":"me","gameName":"Me","tagLine":"EUW"})")});
    server.route(host_of_url(build::kDdragonBase), "/api/versions.json", {Reply::status(503, "down")});
    EXPECT_EQ(call("me", "euw"), "err:Riot API returned 503: down");
    server.route(host_of_url(build::kDdragonBase), "/api/versions.json", {Reply::json("[]")});
    EXPECT_EQ(call("me", "euw"), "err:Internal error: Data Dragon versions list is empty");
}

// A friend looked up while the user plays: the local game is not the friend's.
TEST_F(LiveGameCommand, FriendWhileIPlay) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    lcu.route("GET", kSession, {Reply::json(kSessionBody)});
    lcu.route("GET", kPhase, {Reply::json(R"("InProgress")")});
    connect_league_client();
    server.route(kEurope, kAccount + "friend", {Reply::json(R"({"puuid":"friend","gameName":"Buddy","tagLine":"EUW"})")});
    EXPECT_EQ(call("friend", "euw"), "err:Player is not currently in a game");
    EXPECT_EQ(riot_targets(kEurope), (std::vector<std::string>{kAccount + "friend"}));
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kSpectator + "friend"}));
    EXPECT_EQ(league_client_targets(), (std::vector<std::string>{kSession}));  // the phase is not asked

    // the friend's own game, from the spectator service
    server.clear_requests();
    server.route(kEuw, kSpectator + "friend",
                 {Reply::json(R"({"gameId":5,"gameStartTime":1,"mapId":11,"gameLength":3,"participants":[)"
                              R"({"puuid":"friend","championId":1,"profileIconId":2,"bot":false,"teamId":100,)"
                              R"("spell1Id":4,"spell2Id":7,"riotId":"Buddy#EUW"}]})")});
    const auto a = answer("friend", "euw");
    EXPECT_EQ(a.at("gameInfo").at("gameId"), 5);
    EXPECT_EQ(a.at("gameInfo").at("participants")[0].at("puuid"), "friend");
    EXPECT_EQ(a.at("gameInfo").at("participants")[0].value("riotId", ""), "Buddy#EUW");  // the page names the player by it

    // the Riot ID cannot be had: not in the local game either
    server.clear_requests();
    server.route(kEurope, kAccount + "friend", {Reply::status(404)});
    EXPECT_EQ(answer("friend", "euw").at("gameInfo").at("gameId"), 5);

    // without a game client, the League client's game is the user's too
    server.route(kLiveHost, kLivePath, {Reply::status(404)});
    server.route(kEurope, kAccount + "friend", {Reply::json(R"({"puuid":"friend","gameName":"Buddy","tagLine":"EUW"})")});
    lcu.clear_requests();
    EXPECT_EQ(answer("friend", "euw").at("gameInfo").at("gameId"), 5);
    EXPECT_EQ(league_client_targets(), (std::vector<std::string>{kPhase, kSession}));
}

// A friend who plays in the user's game is found there by name, without a puuid of the session.
TEST_F(LiveGameCommand, FriendInMyGameListedByTheSession) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    lcu.route("GET", kSession, {Reply::json(kSessionBody)});
    connect_league_client();
    const auto a = answer("enemy", "euw");
    const auto& ps = a.at("gameInfo").at("participants");
    EXPECT_EQ(ps[0].at("puuid"), "me");     // the user's entry keeps the user's puuid
    EXPECT_EQ(ps[1].at("puuid"), "enemy");
    EXPECT_TRUE(riot_targets(kEurope).empty());
    EXPECT_EQ(riot_targets(kEuw), (std::vector<std::string>{kEntries + "me", kEntries + "enemy"}));
}

TEST_F(LiveGameCommand, FriendInMyGame) {
    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    server.route(kEurope, kAccount + "enemy-puuid", {Reply::json(R"({"puuid":"enemy-puuid","gameName":"Enemy","tagLine":"EUW"})")});
    const auto a = answer("enemy-puuid", "euw");
    EXPECT_EQ(a.at("gameInfo").at("gameLength"), 125);
    // the local-player rule still gives the puuid only to the active player
    EXPECT_EQ(a.at("gameInfo").at("participants")[0].at("puuid"), "");
    EXPECT_EQ(a.at("gameInfo").at("participants")[1].at("puuid"), "");
    EXPECT_TRUE(riot_targets(kEuw).empty());  // nobody to rank, no spectator
}

// The game monitor's source: the game client's game merged with the session, whoever is asked for.
TEST_F(LiveGameCommand, LocalLiveGameForTheMonitor) {
    auto local = [&](const std::string& puuid) { return runtime.block_on(game_client::fetch_local_live_game(*state, puuid)); };
    EXPECT_FALSE(local("me"));
    EXPECT_TRUE(lcu.requests().empty());  // no game: the League client is not asked

    server.route(kLiveHost, kLivePath, {Reply::json(kDocument)});
    auto alone = local("me");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->gameId, 0);
    EXPECT_EQ(alone->participants[0].puuid, "me");
    EXPECT_EQ(alone->participants[1].puuid, "");

    lcu.route("GET", kSession, {Reply::json(kSessionBody)});
    connect_league_client();
    auto merged = local("me");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->gameId, 77);
    EXPECT_EQ(merged->gameQueueConfigId, 420);
    EXPECT_EQ(merged->participants[0].puuid, "me");
    EXPECT_EQ(merged->participants[1].puuid, "enemy");
    EXPECT_EQ(league_client_targets(), (std::vector<std::string>{kSession}));
    // no Riot request of its own besides the static data
    EXPECT_TRUE(riot_targets(kEuw).empty());
    EXPECT_TRUE(riot_targets(kEurope).empty());
}

}  // namespace
}  // namespace tavrix::test
