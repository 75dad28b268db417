// The apex league commands and resolve_summoner_names through tavrix-cli.
#include <algorithm>
#include <chrono>

#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

// Runs the league ladder commands and the puuid-to-name lookup against a fake server that gives
// canned replies by host and path, then compares the answer or error text. What targets() and
// server.requests() report is used as well, so caching, path encoding and chunking are proved from
// the server's side and not only from the answer. The small helpers build league bodies and read
// the puuids back in order. The fixture is the shared one under another name and adds no state of
// its own.
const std::string kNa = "na1.api.riotgames.com";

// Only the puuid and the points vary. The puuid is pasted in unescaped, so it must not contain
// quotes or backslashes.
std::string entry(const std::string& puuid, int lp) {
    return R"({"puuid":")" + puuid + R"(","summonerId":"s","rank":"I","leaguePoints":)" + std::to_string(lp) +
           R"(,"wins":10,"losses":5,"veteran":true,"hotStreak":false,"freshBlood":false,"inactive":false})";
}
// Tier and queue are fixed, so an answer built from this body says CHALLENGER and RANKED_SOLO_5x5
// even when a test asks for another league or queue.
std::string league(const std::vector<std::string>& entries) {
    std::string s = R"({"tier":"CHALLENGER","leagueId":"L","queue":"RANKED_SOLO_5x5","name":"N","entries":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) s += (i ? "," : "") + entries[i];
    return s + "]}";
}
// An answer that does not parse gives an empty list, which then fails the comparison with the
// expected order.
std::vector<std::string> puuid_order(const std::string& answer) {
    std::vector<std::string> out;
    auto doc = json::parse(answer);
    if (!doc) return out;
    for (const auto& e : (*doc)["entries"]) out.push_back(e["puuid"].get<std::string>());
    return out;
}

using LeaderboardTest = RiotCommandsTest;

// b leads with 1500, a and c tie on 1200 and must keep their input order, then come d with 900 and
// e with -1. Without the tie, a sort that shuffles equal entries would go unnoticed.
TEST_F(LeaderboardTest, EntriesSortedByLeaguePointsStable) {
    struct Tier {
        const char* command;
        const char* family;
    };
    for (const Tier t : {Tier{"get_challenger_league", "challengerleagues"},
                         Tier{"get_grandmaster_league", "grandmasterleagues"},
                         Tier{"get_master_league", "masterleagues"}}) {
        SCOPED_TRACE(t.command);
        // Drops the previous tier's requests, so that targets() below lists only those of this
        // tier.
        server.clear_requests();
        const std::string path = std::string("/lol/league/v4/") + t.family + "/by-queue/RANKED_SOLO_5x5";
        server.route(kNa, path, {Reply::json(league({entry("a", 1200), entry("b", 1500), entry("c", 1200),
                                                     entry("d", 900), entry("e", -1)}))});
        for (int i = 0; i < 2; ++i) {  // the second answer comes from the cache, sorted the same way
            auto a = call(t.command, R"({"platform":"na","queue":"RANKED_SOLO_5x5"})");
            ASSERT_TRUE(a.ok) << a.error;
            EXPECT_EQ(puuid_order(a.value), (std::vector<std::string>{"b", "a", "c", "d", "e"}));
        }
        // Two calls but one target, so the second answer needed no request. The path also shows
        // that each command asks for its own league family.
        EXPECT_EQ(targets(), (std::vector<std::string>{kNa + path}));
    }
}

// The reply leaves most fields out to pin down what a missing value becomes: ids, names and
// miniSeries turn into null, an entry's queueType and tier into empty strings, the flags into
// false. The unknown key "extra" is dropped.
TEST_F(LeaderboardTest, AnswerIsTheWrittenLeagueList) {
    server.route(kNa, "/lol/league/v4/challengerleagues/by-queue/RANKED_FLEX_SR",
                 {Reply::json(R"({"tier":"CHALLENGER","queue":"RANKED_FLEX_SR","entries":[{"puuid":"p","rank":"I",)"
                              R"("leaguePoints":7,"wins":1,"losses":2,"extra":1}]})")});
    auto a = call("get_challenger_league", R"({"platform":"NA1","queue":"RANKED_FLEX_SR"})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value,
              R"({"leagueId":null,"tier":"CHALLENGER","name":null,"queue":"RANKED_FLEX_SR","entries":[{"leagueId":null,)"
              R"("summonerId":null,"summonerName":null,"puuid":"p","queueType":"","tier":"","rank":"I",)"
              R"("leaguePoints":7,"wins":1,"losses":2,"hotStreak":false,"veteran":false,"freshBlood":false,)"
              R"("inactive":false,"miniSeries":null}]})");
}

// The slash and the question mark must become %2F and %3F, or the queue would add a path segment
// and start a query. The dots stay as they are.
TEST_F(LeaderboardTest, QueueIsOneEncodedSegment) {
    server.route(kNa, "/lol/league/v4/masterleagues/by-queue/RANKED%2F..%3Fx", {Reply::json(league({}))});
    auto a = call("get_master_league", R"({"platform":"na1","queue":"RANKED/..?x"})");
    ASSERT_TRUE(a.ok) << a.error;
    // an empty entries list comes back unchanged
    EXPECT_EQ(a.value, R"({"leagueId":"L","tier":"CHALLENGER","name":"N","queue":"RANKED_SOLO_5x5","entries":[]})");
    EXPECT_EQ(targets(), (std::vector<std::string>{kNa + "/lol/league/v4/masterleagues/by-queue/RANKED%2F..%3Fx"}));
}

TEST_F(LeaderboardTest, Failures) {
    const std::string path = "/lol/league/v4/challengerleagues/by-queue/Q";
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::string platform;
        std::string error;
    };
    // A 404 is worded as a missing player even for a league, and a 500 carries the reply's body
    // into the message. In the last row, column 11 is the colon, the character just before the
    // object that stands where a list belongs.
    const std::vector<Case> cases = {
        {"unknown platform", {}, "XX", "Internal error: Unknown platform: xx"},
        {"404", {Reply::json("{}", 404)}, "na", "Player not found"},
        {"403", {Reply::json("{}", 403)}, "na", "Riot API returned 403: API key is invalid or expired"},
        {"500", {Reply::status(500, "down")}, "na", "Riot API returned 500: down"},
        {"not a league", {Reply::json(R"({"entries":{}})")}, "na",
         "JSON parsing failed: invalid type: map, expected a sequence at line 1 column 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case's reply must not answer a later one. The first case registers no route,
        // as its platform is refused by name.
        server.clear_routes();
        if (!c.replies.empty()) server.route(kNa, path, c.replies);
        auto a = call("get_challenger_league", R"({"platform":")" + c.platform + R"(","queue":"Q"})");
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, c.error);
    }
}

TEST_F(LeaderboardTest, RealLeague) {
    auto body = real("league-v4.challengerleague.KR_RANKED_SOLO_5x5_2022-05.json");
    if (!body) GTEST_SKIP() << "no real documents folder";
    server.route("kr.api.riotgames.com", "/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5",
                 {Reply::json(*body)});
    auto a = call("get_challenger_league", R"({"platform":"kr","queue":"RANKED_SOLO_5x5"})");
    ASSERT_TRUE(a.ok) << a.error;
    auto doc = json::parse(a.value);
    auto source = json::parse(*body);
    ASSERT_TRUE(doc && source);
    const auto& entries = (*doc)["entries"];
    // Sorting must not change the number of entries, and an empty list would leave the loop below
    // with nothing to compare.
    ASSERT_EQ(entries.size(), (*source)["entries"].size());
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_GE(entries[i - 1]["leaguePoints"].get<int>(), entries[i]["leaguePoints"].get<int>());
}

// 23 players: unknown ones, one without a tag line, one without a game name, and ordinary ones.
TEST_F(LeaderboardTest, ResolveNamesInChunksOfTen) {
    // Long compared with the time it takes to send ten requests, so arrivals within a chunk can be
    // told from arrivals in the next one.
    constexpr auto kReplyDelay = std::chrono::milliseconds(1500);
    std::vector<std::string> puuids;
    std::string args = R"({"platform":"NA","puuids":[)";
    std::string expected = "[";
    for (int i = 0; i < 23; ++i) {
        const std::string p = "p" + std::to_string(i);
        puuids.push_back(p);
        args += (i ? ",\"" : "\"") + p + "\"";
        // Stays empty for 3 and 17 (404), 7 (no game name), 9 (empty game name) and 11 (500). None
        // of these makes the whole command fail.
        std::string name;
        std::vector<Reply> reply;
        if (i == 3 || i == 17) {
            reply = {Reply::json(R"({"status":{"status_code":404}})", 404).after(kReplyDelay)};
        } else if (i == 5) {
            // A missing tag line still gives a name, which then ends in a bare #.
            reply = {Reply::json(R"({"puuid":"p5","gameName":"Alpha"})").after(kReplyDelay)};
            name = "Alpha#";
        } else if (i == 7) {
            reply = {Reply::json(R"({"puuid":"p7","tagLine":"EUW"})").after(kReplyDelay)};
        } else if (i == 9) {
            reply = {Reply::json(R"({"puuid":"p9","gameName":"","tagLine":"EUW"})").after(kReplyDelay)};
        } else if (i == 11) {
            reply = {Reply::status(500, "boom").after(kReplyDelay)};
        } else {
            // the account's own puuid differs: the answer keeps the one asked for
            reply = {Reply::json(R"({"puuid":"other","gameName":"N)" + std::to_string(i) + R"(","tagLine":"T"})")
                         .after(kReplyDelay)};
            name = "N" + std::to_string(i) + "#T";
        }
        server.route(kAmericas, "/riot/account/v1/accounts/by-puuid/" + p, reply);
        expected += (i ? "," : "") + std::string(R"({"puuid":")") + p + R"(","name":")" + name + "\"}";
    }
    args += "]}";
    expected += "]";

    auto a = call("resolve_summoner_names", args);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, expected);

    // Chunks of 10, 10 and 3: every request of a chunk is sent before any of its answers (1.5 s late) is back, and
    // a chunk starts only when the one before it has all its answers. Compared by order, not by fixed gaps, so a
    // slow handshake on a loaded machine does not split a chunk.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 23u);
    std::sort(seen.begin(), seen.end(), [](const auto& x, const auto& y) { return x.arrived < y.arrived; });
    // first takes the values 0, 10 and 20, and last becomes 9, 19 and 22; min() keeps the short
    // final chunk inside the 23 requests.
    for (std::size_t first = 0; first < seen.size(); first += 10) {
        const std::size_t last = std::min(first + 10, seen.size()) - 1;
        EXPECT_LT(seen[last].arrived - seen[first].arrived, kReplyDelay) << "chunk from " << first;
        if (last + 1 < seen.size()) {
            // The last answer of a chunk is held back for 1.5 s after its request, so the next
            // chunk cannot start earlier. The 50 ms leave room for small timing differences.
            EXPECT_GE(seen[last + 1].arrived - seen[last].arrived, kReplyDelay - 50ms) << "chunk after " << last;
        }
    }
    // each burst is its chunk of the input
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The digits after the last p are the player's index, for example 17 from a target ending
        // in /p17. Dividing by 10 compares chunks only, so the order inside a chunk is free.
        const std::size_t index = std::stoul(seen[i].target.substr(seen[i].target.rfind('p') + 1));
        EXPECT_EQ(index / 10, i / 10) << seen[i].target;
    }
}

TEST_F(LeaderboardTest, ResolveNamesEdgeCases) {
    auto empty = call("resolve_summoner_names", R"({"platform":"euw","puuids":[]})");
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.value, "[]");
    auto bad = call("resolve_summoner_names", R"({"platform":"nowhere","puuids":["a"]})");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "Internal error: Unknown platform: nowhere");
    // Neither call so far has sent a request: the empty list needs none, and the unknown platform
    // is refused first.
    EXPECT_EQ(server.request_count(), 0u);

    server.route("europe.api.riotgames.com", "/riot/account/v1/accounts/by-puuid/a%2Fb",
                 {Reply::json(R"({"puuid":"a/b","gameName":"Zed Main","tagLine":"EUW"})")});
    // A repeated puuid gets one element per occurrence. Its slash is escaped in the request path
    // but comes back unchanged in the answer.
    auto one = call("resolve_summoner_names", R"({"platform":"euw","puuids":["a/b","a/b"]})");
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.value, R"([{"puuid":"a/b","name":"Zed Main#EUW"},{"puuid":"a/b","name":"Zed Main#EUW"}])");
}

}  // namespace
}  // namespace tavrix::test
