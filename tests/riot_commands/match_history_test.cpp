// get_match_history, get_stored_match_history and persist_lcu_matches through tavrix-cli, against the fake Riot
// server and the fake statistics backend.
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands_fixture.hpp"
#include "json/document.hpp"
#include "riot_api/match_v5.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

// Covers three commands: one reads a player's match ids and then each match from Riot, one reads
// stored matches from the statistics backend, and one uploads matches to that backend. Small
// bodies from match_body() go out through the fake server, and written() turns the same bodies
// into the text the command should give back. Much of the checking is about what happens when
// single parts fail: which matches are skipped, what is logged, and how many requests are spent.
// The server's routes and request log are shared state, so loops over cases clear the log, and
// where needed the routes, before each call.
const std::string kBackend = host_of_url(build::kBackendBase);

// The puuid goes into both the metadata list and the info participants. The upload test relies on
// this, as it also needs a match where the player is in the first list only.
std::string match_body(const std::string& id, int queue = 420, const std::string& puuid = "P1") {
    return R"({"metadata":{"dataVersion":"2","matchId":")" + id + R"(","participants":[")" + puuid + R"("]},)"
           R"("info":{"gameId":7,"gameDuration":1500,"queueId":)" + std::to_string(queue) +
           R"(,"participants":[{"puuid":")" + puuid + R"(","kills":3,"win":true}]}})";
}

// Reading and writing fills in the defaults for fields that match_body() leaves out, so expected
// texts need not spell them out. The body must be readable, because the result is used unchecked.
std::string written(const std::string& body) {
    std::string out;
    riot::write_match(*riot::read_match_body(body), out);
    return out;
}

std::string list_of(const std::vector<std::string>& written_matches) {
    std::string s = "[";
    // The comma goes before every element except the first, so an empty list gives [].
    for (std::size_t i = 0; i < written_matches.size(); ++i) s += (i ? "," : "") + written_matches[i];
    return s + "]";
}

std::size_t count_lines(const std::string& log, const std::string& needle) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits would be counted too.
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
}

using MatchHistoryTest = RiotCommandsTest;

TEST_F(MatchHistoryTest, IdQueryValues) {
    struct Case {
        std::string args;
        std::string target;
    };
    const std::string ids = "/lol/match/v5/matches/by-puuid/P1/ids";
    // An absent or null start becomes 0. A count of 150 is cut to 100, while 0 is sent as it is.
    const std::vector<Case> cases = {
        {R"({"puuid":"P1","platform":"na","count":10})", ids + "?start=0&count=10"},
        {R"({"puuid":"P1","platform":"na","count":10,"start":null})", ids + "?start=0&count=10"},
        {R"({"puuid":"P1","platform":"na","count":10,"start":10})", ids + "?start=10&count=10"},
        {R"({"puuid":"P1","platform":"na","count":150})", ids + "?start=0&count=100"},
        {R"({"puuid":"P1","platform":"na","count":0})", ids + "?start=0&count=0"},
        // a puuid cannot add query values of its own
        {R"({"puuid":"P1?count=1000&","platform":"na","count":5})",
         "/lol/match/v5/matches/by-puuid/P1%3Fcount%3D1000%26/ids?start=0&count=5"},
    };
    // These routes carry no query, yet they answer requests that have one; the query itself is
    // checked through targets().
    server.route(kAmericas, ids, {Reply::json("[]")});
    server.route(kAmericas, "/lol/match/v5/matches/by-puuid/P1%3Fcount%3D1000%26/ids", {Reply::json("[]")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Without this, targets() would also hold the earlier cases. The first two cases lead to
        // the same address and each must show a request, so the id list is not served from a
        // cache.
        server.clear_requests();
        auto a = call("get_match_history", c.args);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, "[]");
        EXPECT_EQ(targets(), (std::vector<std::string>{kAmericas + c.target}));
    }
}

TEST_F(MatchHistoryTest, MatchesInIdOrderWithSkipsAndRetries) {
    std::vector<std::string> ids;
    for (int i = 1; i <= 10; ++i) ids.push_back("EUW1_" + std::to_string(i));
    std::string body = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) body += (i ? ",\"" : "\"") + ids[i] + "\"";
    server.route(kEurope, "/lol/match/v5/matches/by-puuid/P1/ids", {Reply::json(body + "]")});
    // Every id first gets a good reply; the calls below then replace the route for the ids that
    // are to behave differently.
    for (const auto& id : ids) server.route(kEurope, "/lol/match/v5/matches/" + id, {Reply::json(match_body(id))});
    // A wait of 0 seconds lets the retries run without slowing the test.
    const Reply limited = Reply::status(429).header("Retry-After", "0");
    server.route(kEurope, "/lol/match/v5/matches/EUW1_2", {Reply::json("{}", 404)});
    // The client makes three tries for one request, so three 429 replies use them up. Only a
    // further retry by the command itself reaches the fourth reply, which is good.
    server.route(kEurope, "/lol/match/v5/matches/EUW1_4", {limited, limited, limited, Reply::json(match_body("EUW1_4"))});
    // Uses up the client's tries in the same way, but the command's retry then meets a 404, so
    // this match is left out.
    server.route(kEurope, "/lol/match/v5/matches/EUW1_6", {limited, limited, limited, Reply::json("{}", 404)});
    // An hour is longer than the client is willing to wait, so it gives up after the first reply.
    server.route(kEurope, "/lol/match/v5/matches/EUW1_8", {Reply::status(429).header("Retry-After", "3600")});
    // A successful reply that cannot be read as a match, because info is absent.
    server.route(kEurope, "/lol/match/v5/matches/EUW1_9", {Reply::json(R"({"metadata":{}})")});

    auto a = call("get_match_history", R"({"puuid":"P1","platform":"EUW","count":10})");
    ASSERT_TRUE(a.ok) << a.error;
    std::vector<std::string> expected;
    // Matches 2, 6, 8 and 9 are left out without failing the command. Match 4 keeps its place
    // between 3 and 5 although it arrived only on the retry.
    for (const char* id : {"EUW1_1", "EUW1_3", "EUW1_4", "EUW1_5", "EUW1_7", "EUW1_10"})
        expected.push_back(written(match_body(id)));
    EXPECT_EQ(a.value, list_of(expected));

    const std::string log = cli->log();
    // The two warnings belong to match 2, which was not found, and match 9, which could not be
    // read.
    EXPECT_EQ(count_lines(log, "WARN tavrix::commands::match_history: Failed to fetch/parse match"), 2u) << log;
    EXPECT_NE(log.find("Failed to fetch/parse match match_id=EUW1_2 error=Player not found"), std::string::npos);
    EXPECT_NE(log.find("Failed to fetch/parse match match_id=EUW1_9 error=JSON parsing failed: missing field `info`"),
              std::string::npos)
        << log;
    // the rate-limited ones are not logged, whether the retry failed or never ran
    EXPECT_EQ(log.find("match_id=EUW1_6"), std::string::npos);
    EXPECT_EQ(log.find("match_id=EUW1_8"), std::string::npos);
    std::size_t asks_6 = 0, asks_8 = 0;
    for (const auto& t : targets()) {
        asks_6 += t == kEurope + "/lol/match/v5/matches/EUW1_6";
        asks_8 += t == kEurope + "/lol/match/v5/matches/EUW1_8";
    }
    // Three tries by the client and one by the command's retry.
    EXPECT_EQ(asks_6, 4u);
    // With the long wait there was neither a client retry nor one by the command.
    EXPECT_EQ(asks_8, 1u);
}

TEST_F(MatchHistoryTest, IdRequestFailures) {
    struct Case {
        const char* name;
        std::string args;
        std::vector<Reply> replies;
        std::string error;
        std::size_t requests;
    };
    // A route with a single reply repeats it, so the 0-second case meets the same 429 on all three
    // tries, while 300 seconds ends after one. The platform XX is reported as xx because the name
    // is lower-cased first. In [1] the wrong element stands in column 2.
    const std::vector<Case> cases = {
        {"unknown platform", R"({"puuid":"P1","platform":"XX","count":10})", {}, "Internal error: Unknown platform: xx", 0},
        {"rate limited", R"({"puuid":"P1","platform":"na","count":10})",
         {Reply::status(429).header("Retry-After", "0")}, "Rate limited, retry after 0 seconds", 3},
        {"rate limited beyond the client's wait", R"({"puuid":"P1","platform":"na","count":10})",
         {Reply::status(429).header("Retry-After", "300")}, "Rate limited, retry after 300 seconds", 1},
        {"not a list of texts", R"({"puuid":"P1","platform":"na","count":10})", {Reply::json("[1]")},
         "JSON parsing failed: invalid type: integer `1`, expected a string at line 1 column 2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_routes();
        server.clear_requests();
        // A case without replies gets no route; it expects 0 requests, as the platform is refused
        // before anything is sent.
        if (!c.replies.empty()) server.route(kAmericas, "/lol/match/v5/matches/by-puuid/P1/ids", c.replies);
        auto a = call("get_match_history", c.args);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(server.request_count(), c.requests);
    }
}

// ---- stored matches ----

class StoredMatchesTest : public RiotCommandsTest {
protected:
    void SetUp() override {
        RiotCommandsTest::SetUp();
        ::setenv("TAVRIX_LOG", "tavrix=debug", 1);
        // A running process does not see a later change of the test's environment, so the tool is
        // restarted while the variable is set. The variable is removed straight afterwards so that
        // tools started by other tests do not inherit it.
        restart();
        ::unsetenv("TAVRIX_LOG");
    }
};

TEST_F(StoredMatchesTest, AddressCountAndStart) {
    server.route(kBackend, "/api/v1/matches/P1", {Reply::json("[]")});
    server.route(kBackend, "/api/v1/matches/P1%3Fcount%3D1000%26", {Reply::json("[]")});
    struct Case {
        std::string args;
        std::string target;
    };
    // The cap here is 50, not the 100 used for match ids: both 100 and 1000 become 50, while 20
    // and 0 pass unchanged. In the last case ?, = and & are encoded as %3F, %3D and %26, so they
    // stay part of the path.
    const std::vector<Case> cases = {
        {R"({"puuid":"P1","count":100})", "/api/v1/matches/P1?count=50&start=0"},
        {R"({"puuid":"P1","count":20,"start":40})", "/api/v1/matches/P1?count=20&start=40"},
        {R"({"puuid":"P1","count":0,"start":null})", "/api/v1/matches/P1?count=0&start=0"},
        {R"({"puuid":"P1?count=1000&","count":1000})", "/api/v1/matches/P1%3Fcount%3D1000%26?count=50&start=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        server.clear_requests();
        auto a = call("get_stored_match_history", c.args);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(a.value, "[]");
        // Must be an ASSERT, since the next lines read the first recorded request.
        ASSERT_EQ(server.request_count(), 1u);
        EXPECT_EQ(server.requests()[0].target, c.target);
        EXPECT_EQ(server.requests()[0].method, "GET");
    }
    const std::string log = cli->log();
    EXPECT_NE(log.find("DEBUG tavrix::workers_api::client: Workers API stored matches request url=" +
                       std::string(build::kBackendBase) + "/api/v1/matches/P1?count=50&start=0"),
              std::string::npos)
        << log;
    // The debug level would show everything, so this says that good answers cause no warning or
    // error at all.
    EXPECT_EQ(log.find("WARN"), std::string::npos);
    EXPECT_EQ(log.find("ERROR"), std::string::npos);
}

TEST_F(StoredMatchesTest, AnswersAndErrors) {
    // The three matches have different queue ids and all are returned, so reading stored matches
    // does not filter by queue as uploading does.
    const std::string m1 = match_body("NA1_1"), m2 = match_body("NA1_2", 0), m3 = match_body("NA1_3", 2400);
    struct Case {
        const char* name;
        Reply reply;
        bool ok;
        std::string answer;
    };
    // An element that is not a match is skipped, but a body that is not an array fails the whole
    // command. Blanks around the array are accepted; in "[] x" the stray x stands in column 4.
    const std::vector<Case> cases = {
        {"three matches and a number", Reply::json("[" + m1 + ",5," + m2 + "," + m3 + "]"), true,
         list_of({written(m1), written(m2), written(m3)})},
        {"an empty array, blanks around", Reply::json(" [ ] \n"), true, "[]"},
        {"a 404", Reply::json(R"({"error":"none"})", 404), false,
         R"(HTTP request failed: Workers API returned 404 Not Found: {"error":"none"})"},
        {"an object", Reply::json(R"({"matches":[]})"), false,
         "JSON parsing failed: invalid type: map, expected a sequence at line 1 column 1"},
        {"trailing characters", Reply::json("[] x"), false, "JSON parsing failed: trailing characters at line 1 column 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same puuid and count, so each one also shows that the answer before
        // it was not cached.
        server.clear_routes();
        server.route(kBackend, "/api/v1/matches/P1", {c.reply});
        auto a = call("get_stored_match_history", R"({"puuid":"P1","count":20})");
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(c.ok ? a.value : a.error, c.answer);
    }
    const std::string log = cli->log();
    EXPECT_EQ(count_lines(log, "WARN tavrix::commands::match_history: Failed to parse stored match from D1 error=invalid type: integer `5`, expected struct MatchDto"), 1u) << log;
    // The only warning in the whole run is for the number 5. The 404 is logged as an error
    // instead, with its address, status and body.
    EXPECT_EQ(count_lines(log, "WARN"), 1u);
    EXPECT_NE(log.find("ERROR tavrix::workers_api::client: Workers API stored matches error url=" +
                       std::string(build::kBackendBase) +
                       R"(/api/v1/matches/P1?count=20&start=0 status=404 Not Found body={"error":"none"})"),
              std::string::npos)
        << log;
}

TEST_F(StoredMatchesTest, BackendUnreachable) {
    server.route(kBackend, "/api/v1/matches/P1", {Reply::dropped()});
    auto a = call("get_stored_match_history", R"({"puuid":"P1","count":20})");
    EXPECT_FALSE(a.ok);
    // Only the start of the message is compared, which leaves the wording of the connection
    // failure free.
    EXPECT_EQ(a.error.rfind("HTTP request failed: Workers API request failed: ", 0), 0u) << a.error;
    EXPECT_NE(cli->log().find("ERROR tavrix::workers_api::client: Workers API stored matches request failed url="),
              std::string::npos);
}

// ---- uploads ----

TEST_F(MatchHistoryTest, PersistUploadsOnlyTheQueueSetAndThePlayersOwnGames) {
    std::vector<std::string> uploaded;
    // Any method other than POST would get a 405 here.
    server.route(kBackend, "/api/v1/matches", [&](const RecordedRequest& r) {
        return r.method == "POST" ? Reply::json(R"({"ok":true})") : Reply::status(405);
    });
    // This is the player's own game, but queue 420 is not among those uploaded.
    const std::string ranked = written(match_body("NA1_1", 420));
    const std::string custom = written(match_body("NA1_2", 0));
    // The queue would be accepted here, but P1 did not take part, so this match stays behind.
    const std::string other_player = written(match_body("NA1_3", 2400, "SOMEONE"));
    const std::string arena = written(match_body("NA1_4", 2400));
    // The info part has no participants at all. Being in the metadata list is enough for the match
    // to count as the player's own.
    const std::string listed_only =
        written(R"({"metadata":{"matchId":"NA1_5","participants":["P1"]},"info":{"queueId":2405}})");
    auto a = call("persist_lcu_matches", R"({"puuid":"P1","matches":[)" + ranked + "," + custom + "," + other_player +
                                             "," + arena + "," + listed_only + "]}");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, "null");
    const auto seen = server.requests();
    // Three of the five matches go out: custom, arena and listed_only.
    ASSERT_EQ(seen.size(), 3u);
    std::vector<std::string> ids;
    for (const auto& r : seen) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/api/v1/matches");
        auto body = json::parse(r.body);
        ASSERT_TRUE(body) << r.body;
        EXPECT_EQ((*body)["puuid"], "P1");
        ids.push_back((*body)["matchData"]["metadata"]["matchId"].get<std::string>());
        // the match as its document form: every member, ordered by name
        auto match = riot::read_match(*json::parse(
            ids.back() == "NA1_2" ? custom : ids.back() == "NA1_4" ? arena : listed_only));
        // Both sides go through the same text writer, so a difference means that a member or a
        // value differs, not the formatting.
        EXPECT_EQ(json::to_compact_text((*body)["matchData"]), json::to_compact_text(riot::match_to_value(*match)));
    }
    // The uploads follow the order of the argument list.
    EXPECT_EQ(ids, (std::vector<std::string>{"NA1_2", "NA1_4", "NA1_5"}));
}

TEST_F(MatchHistoryTest, PersistIsSequentialAndIgnoresFailures) {
    const std::string custom = written(match_body("NA1_2", 0));
    const std::string arena = written(match_body("NA1_4", 2403));
    // The replies are used in turn, one per upload: a late 500, a closed connection, then a
    // success.
    server.route(kBackend, "/api/v1/matches",
                 {Reply::status(500, "down").after(400ms), Reply::dropped(), Reply::status(201)});
    // The first match is passed a second time at the end and is uploaded again; repeats are not
    // filtered out.
    auto a = call("persist_lcu_matches", R"({"puuid":"P1","matches":[)" + custom + "," + arena + "," + custom + "]}");
    ASSERT_TRUE(a.ok) << a.error;
    // Neither the 500 nor the dropped connection shows in the answer, which is null as for a full
    // success.
    EXPECT_EQ(a.value, "null");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);  // the dropped upload is not sent again
    EXPECT_GE(seen[1].arrived - seen[0].arrived, 400ms);  // the second waited for the first answer

    server.clear_requests();
    // An empty list is valid and causes no request.
    EXPECT_EQ(call("persist_lcu_matches", R"({"puuid":"P1","matches":[]})").value, "null");
    EXPECT_EQ(server.request_count(), 0u);
    auto bad = call("persist_lcu_matches", R"({"puuid":"P1","matches":[{"metadata":{}}]})");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "invalid args `matches` for command `persist_lcu_matches`: missing field `info`");
    // The arguments are read in full before any upload starts, so an unreadable match is an error
    // and nothing is sent.
    EXPECT_EQ(server.request_count(), 0u);
}

// The backend takes an upload on a kept-alive connection and closes it unanswered: that upload is not sent again,
// the next goes out on a new connection, and the command still answers null.
TEST_F(MatchHistoryTest, PersistSendsEachUploadOnce) {
    server.route(kBackend, "/api/v1/matches", {Reply::status(201)});
    server.drop_kept_alive(true);
    // Three different ids, so that the recorded list tells which upload was repeated or lost.
    const std::string custom = written(match_body("NA1_2", 0));
    const std::string arena = written(match_body("NA1_4", 2400));
    const std::string other = written(match_body("NA1_6", 2401));
    auto a = call("persist_lcu_matches", R"({"puuid":"P1","matches":[)" + custom + "," + arena + "," + other + "]}");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, "null");
    std::vector<std::string> ids;
    // The server also records an upload that it leaves unanswered, so all three can be expected
    // here.
    for (const auto& r : server.requests()) {
        auto body = json::parse(r.body);
        ASSERT_TRUE(body) << r.body;
        ids.push_back((*body)["matchData"]["metadata"]["matchId"].get<std::string>());
    }
    // Each id appears once and in order; a resend of the dropped upload would show its id twice.
    EXPECT_EQ(ids, (std::vector<std::string>{"NA1_2", "NA1_4", "NA1_6"}));
}

}  // namespace
}  // namespace tavrix::test
