// get_lcu_match_history and get_lcu_match_detail through tavrix-cli: the runner finds a fake League client process
// by discovery, asks the fake League client on loopback, and asks account-v1 and Data Dragon on the fake Riot server.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "support/fake_league_client.hpp"
#include "support/league_process.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

const std::string kEuropeHost = "europe.api.riotgames.com";
const std::string kDdragonHost = host_of_url(build::kDdragonBase);
const std::string kCurrentSummoner = "/lol-summoner/v1/current-summoner";
const std::string kProducts = "/lol-match-history/v1/products/lol/";

// One game as the fake client serves it: the identities carry the puuids and the participants the
// champions, joined by participantId. Player 1 gets the given puuid and champion 103; player 2 is
// always "someone" with champion id 0, which has no champion name in the detail test.
std::string game(long long id, const std::string& puuid) {
    return R"({"gameId":)" + std::to_string(id) + R"(,"platformId":"EUW1","queueId":420,"gameDuration":1200,)"
           R"("participantIdentities":[{"participantId":1,"player":{"puuid":")" + puuid + R"("}},)"
           R"({"participantId":2,"player":{"puuid":"someone"}}],)"
           R"("participants":[{"participantId":1,"championId":103,"teamId":100,"stats":{"kills":3,"win":true}},)"
           R"({"participantId":2,"championId":0,"teamId":200,"stats":{"deaths":3}}]})";
}

// A runner with a fake League client that it can discover. The tag, lcu and install exist from
// construction, but no client process runs until start_client, so a test without that call sees a
// machine with no client.
class LcuHistoryCli : public RiotCommandsTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which starts the runner with these arguments.
        extra_args = {"--client-tag", tag};
        RiotCommandsTest::SetUp();
    }
    // Starts the fake client process and waits until the runner has found it.
    void start_client() {
        // The route and the lockfile come before the process, because the runner may ask for the
        // summoner as soon as it finds the client. The name Me, tag EUW and account 2345 decide
        // later which requested player counts as the client's and which account address is tried.
        lcu.route("GET", kCurrentSummoner,
                  {Reply::json(R"({"puuid":"CLIENT","accountId":2345,"gameName":"Me","tagLine":"EUW"})")});
        install.write_lockfile(lcu.port(), lcu.password());
        client = std::make_unique<LeagueProcess>(LeagueProcessOptions{
            .args = {"--install-directory=" + install.posix_path(), "--region=EUW1"}, .tag = tag});
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (cli->log().find("event lcu-summoner-detected") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        // A failed ASSERT leaves only this helper, so the test body would still go on.
        ASSERT_NE(cli->log().find("event lcu-summoner-detected"), std::string::npos) << cli->log();
    }
    void route_account(const std::string& puuid, const std::string& game_name, const std::string& tag_line) {
        server.route(kEuropeHost, "/riot/account/v1/accounts/by-puuid/" + puuid,
                     {Reply::json(R"({"puuid":")" + puuid + R"(","gameName":")" + game_name + R"(","tagLine":")" +
                                  tag_line + "\"}")});
    }
    // The match-history targets the fake League client saw, in order.
    std::vector<std::string> history_targets() const {
        std::vector<std::string> out;
        // The runner also asks for other targets, such as the current summoner, which would upset
        // the exact comparisons.
        for (const auto& r : lcu.requests())
            if (r.target.rfind("/lol-match-history/", 0) == 0) out.push_back(r.target);
        return out;
    }
    std::string address(const std::string& target) const { return lcu.base_url() + target; }
    // The puuids of the answered games' participants, game after game.
    static std::vector<std::string> puuids(const std::string& list) {
        std::vector<std::string> out;
        // The list must be valid JSON: the parse result is used without a check, so tests first
        // assert that the call succeeded.
        auto doc = json::parse(list);
        for (const auto& m : *doc)
            for (const auto& p : m["info"]["participants"]) out.push_back(p["puuid"].get<std::string>());
        return out;
    }

    // Destruction runs from the bottom up: client goes before the install directory and the server
    // it was started with.
    std::string tag = unique_client_tag();
    FakeLeagueClient lcu{"cli-password"};
    ClientInstall install;
    std::unique_ptr<LeagueProcess> client;
};

TEST_F(LcuHistoryCli, NoClientKnown) {
    auto h = call("get_lcu_match_history", R"({"puuid":"RIOT","count":20})");
    EXPECT_EQ(h.error, "Internal error: LCU not connected");
    auto d = call("get_lcu_match_detail", R"({"gameId":77,"puuid":"RIOT"})");
    EXPECT_EQ(d.error, "Internal error: LCU not connected");
    // A quoted number must fail as well; only the failure is checked, not its text.
    EXPECT_EQ(call("get_lcu_match_detail", R"({"gameId":"77","puuid":"RIOT"})").ok, false);
    EXPECT_EQ(lcu.request_count(), 0u);
    EXPECT_TRUE(targets().empty());
}

TEST_F(LcuHistoryCli, TheLoggedInPlayerGetsEveryCandidateAndAFriendOnlyTheirOwn) {
    start_client();
    route_account("RIOT", "me", "euw");  // the client's player, under another puuid and in other letters
    route_account("FRIEND", "Friend", "EUW");
    const std::string range = "?begIndex=0&endIndex=20";
    // The four addresses stand in the order they are tried: the client's own puuid, the requested
    // puuid, the current summoner, and the list by account id.
    const std::string own = kProducts + "CLIENT/matches" + range;
    const std::string requested = kProducts + "RIOT/matches" + range;
    const std::string current = kProducts + "current-summoner/matches" + range;
    const std::string account = "/lol-match-history/v3/matchlist/account/2345" + range;
    // Each candidate fails in its own way: a 404, an object without games, games of the wrong
    // type, and an array at the top, which has no keys at all.
    lcu.route("GET", own, {Reply::json(R"({"message":"no","errorCode":"RPC"})", 404)});
    lcu.route("GET", requested, {Reply::json(R"({"message":"y","errorCode":"x"})")});
    lcu.route("GET", current, {Reply::json(R"({"games":7})")});
    lcu.route("GET", account, {Reply::json(R"([{"games":[]}])")});
    lcu.clear_requests();

    auto failed = call("get_lcu_match_history", R"({"puuid":"RIOT","count":20})");
    // The failures are joined in the order tried. The keys appear sorted, errorCode before
    // message, though the body has them the other way round.
    EXPECT_EQ(failed.error,
              "Internal error: " + address(own) + R"( -> Status 404 Not Found: {"message":"no","errorCode":"RPC"} | )" +
                  address(requested) + R"( -> No 'games' field in response. Keys: Some(["errorCode", "message"]) | )" +
                  address(current) + " -> 'games' is not an array. Type: number | " + address(account) +
                  " -> No 'games' field in response. Keys: None");
    EXPECT_EQ(history_targets(), (std::vector<std::string>{own, requested, current, account}));

    // the first list found ends the search, and the client's player carries the requested puuid
    lcu.route("GET", requested, {Reply::json(R"({"games":{"games":[)" + game(11, "CLIENT") + R"(,{"gameId":"x"}]}})")});
    lcu.clear_requests();
    // The client's own address still answers 404, so the search ends at the second one. A null
    // start counts as 0, and the entry whose gameId is a text is dropped, which leaves 1 match
    // with two participants.
    auto mine = call("get_lcu_match_history", R"({"puuid":"RIOT","count":20,"start":null})");
    ASSERT_TRUE(mine.ok) << mine.error;
    EXPECT_EQ(puuids(mine.value), (std::vector<std::string>{"RIOT", "someone"}));
    EXPECT_EQ(history_targets(), (std::vector<std::string>{own, requested}));
    EXPECT_NE(cli->log().find("LCU match history: 1 matches from " + address(requested)), std::string::npos)
        << cli->log();

    // a friend looked up on this machine: only the friend's own address, and the client's games never come back
    const std::string friend_range = "?begIndex=40&endIndex=60";
    // Start 40 with count 50 ends at 60, not 90: the range spans 20 games.
    const std::string friend_address = kProducts + "FRIEND/matches" + friend_range;
    // The client's own lists now have a game to offer, yet the friend's request must fail after a
    // single address.
    lcu.route("GET", kProducts + "CLIENT/matches", {Reply::json(R"({"games":[)" + game(1, "CLIENT") + "]}")});
    lcu.route("GET", kProducts + "current-summoner/matches", {Reply::json(R"({"games":[)" + game(1, "CLIENT") + "]}")});
    lcu.route("GET", friend_address, {Reply::json(R"({"httpStatus":404})", 404)});
    lcu.clear_requests();
    auto other = call("get_lcu_match_history", R"({"puuid":"FRIEND","count":50,"start":40})");
    EXPECT_EQ(other.error, "Internal error: " + address(friend_address) + R"( -> Status 404 Not Found: {"httpStatus":404})");
    EXPECT_EQ(history_targets(), (std::vector<std::string>{friend_address}));

    // the friend's games found under the friend's puuid stay as the client gave them
    lcu.route("GET", friend_address, {Reply::json(R"({"games":[)" + game(5, "CLIENT") + "]}")});
    auto kept = call("get_lcu_match_history", R"({"puuid":"FRIEND","count":50,"start":40})");
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(puuids(kept.value), (std::vector<std::string>{"CLIENT", "someone"}));

    // a value that would add query values of its own stays one path segment
    lcu.clear_requests();
    // The answer does not matter here, only the target: ? becomes %3F, = becomes %3D and & becomes
    // %26.
    call("get_lcu_match_history", R"({"puuid":"x?count=1000&","count":20})");
    EXPECT_EQ(history_targets(), (std::vector<std::string>{kProducts + "x%3Fcount%3D1000%26/matches" + range}));
}

TEST_F(LcuHistoryCli, DetailFillsChampionNamesAndSubstitutesOnlyForTheClientsPlayer) {
    start_client();
    route_account("RIOT", "Me", "EUW");
    route_account("FRIEND", "Friend", "EUW");
    // The first version in the list is the one used, so the champion data is asked for under
    // 14.10.1.
    server.route(kDdragonHost, "/api/versions.json", {Reply::json(R"(["14.10.1","14.9.1"])")});
    server.route(kDdragonHost, "/cdn/14.10.1/data/en_US/champion.json",
                 {Reply::json(R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri","name":"Ahri"}}})")});
    lcu.route("GET", "/lol-match-history/v1/games/77", {Reply::json(game(77, "CLIENT"))});

    // RIOT has the same game name and tag as the client's player, so it takes the place of CLIENT
    // in the answer. FRIEND has another name and gets the game unchanged, and for CLIENT there is
    // nothing to replace.
    for (const auto& [puuid, expected] : std::vector<std::pair<std::string, std::string>>{
             {"RIOT", "RIOT"}, {"FRIEND", "CLIENT"}, {"CLIENT", "CLIENT"}}) {
        SCOPED_TRACE(puuid);
        auto a = call("get_lcu_match_detail", R"({"gameId":77,"puuid":")" + puuid + "\"}");
        ASSERT_TRUE(a.ok) << a.error;
        auto doc = json::parse(a.value);
        ASSERT_TRUE(doc);
        EXPECT_EQ(a.value.rfind(R"({"matchData":{)", 0), 0u);
        // Compared as raw text, so the order of the fields is checked too. Champion id 0 gets no
        // entry.
        EXPECT_NE(a.value.find(R"(],"ddragonVersion":"14.10.1","championNames":{"103":"Ahri"}})"), std::string::npos)
            << a.value;
        const auto& players = (*doc)["matchData"]["info"]["participants"];
        EXPECT_EQ(players[0]["puuid"], expected);
        EXPECT_EQ(players[0]["championName"], "Ahri");
        EXPECT_TRUE(players[1]["championName"].is_null());  // champion id 0
        // Built from platformId and gameId, here EUW1 and 77.
        EXPECT_EQ((*doc)["matchData"]["metadata"]["matchId"], "EUW1_77");
        EXPECT_EQ((*doc)["performanceScores"][0]["championName"], "Ahri");
        EXPECT_EQ((*doc)["performanceScores"].size(), 2u);
    }

    lcu.route("GET", "/lol-match-history/v1/games/78", {Reply::status(404, "gone")});
    // Unlike the errors of the history list, this one names no address.
    EXPECT_EQ(call("get_lcu_match_detail", R"({"gameId":78,"puuid":"RIOT"})").error,
              "Internal error: Status 404 Not Found: gone");
}

}  // namespace
}  // namespace tavrix::test
