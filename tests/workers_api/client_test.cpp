// The statistics backend client against a fake backend on loopback (HTTPS with the test CA), on a driven clock.
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "http/client.hpp"
#include "logging/log.hpp"
#include "runtime/runtime.hpp"
#include "support/fake_server.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"
#include "workers_api/client.hpp"

using namespace tavrix;
using namespace std::chrono_literals;
using test::Reply;
using workers_api::WorkersClient;

namespace {

// Drives WorkersClient over real connections to a fake server, and checks its URLs, cache, error
// texts, log lines, upload deadline and connection handling. The fixture joins a runtime, a manual
// clock, the server and the client; a test registers replies for a host and path, runs the
// client's tasks to their end and then inspects the results and the recorded requests. Cache age
// and the upload deadline follow the manual clock and move only when a test advances it, while
// network delays pass in real time. One test makes a second client on the system clock.
const std::string kBase = build::kBackendBase;
const std::string kHost = test::host_of_url(kBase);

// Turns a result into one line of text, so a single comparison covers success and failure. A
// cached body is shown as it is, a result without a value as "ok", and a record as compact JSON:
// an empty tier list gives "ok:[]".
template <class T>
std::string outcome(const riot::ApiResult<T>& r) {
    if (!r) return "err:" + r.error().to_string();
    if constexpr (std::is_same_v<T, workers_api::Body>) return "ok:" + **r;
    else if constexpr (std::is_same_v<T, Unit>) return "ok";
    else return "ok:" + json::to_compact(*r);
}

class WorkersClientTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the hooks that lead to the fake server are
    // in place when the client is created. The empty base URL selects the build's backend, which
    // is why the routes use kHost. It throws because gtest's fatal assertions cannot be used in a
    // constructor.
    WorkersClientTest() {
        auto c = WorkersClient::create({.base_url = "", .clock = clock});
        if (!c) throw std::runtime_error(c.error());
        client = *c;
    }

    // Blocks the test thread until the task has finished on the runtime. Tests that must act while
    // a request is under way use spawn_future instead.
    template <class T>
    T run(Task<T> task) {
        return runtime.block_on(std::move(task));
    }
    // Takes a path and asks for the full URL, which is also the key of the cache entry.
    riot::ApiResult<workers_api::Body> get(const std::string& path) { return run(client->get_cached(kBase + path)); }
    // The method is included because the upload and the stored matches share the start of their
    // paths.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }

    rt::Runtime runtime{2};
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    test::FakeServer server;
    // Must be declared after the server, from which it is initialized. Members are destroyed in
    // reverse order, so the client pointer goes first, then the hooks, then the server.
    test::ScopedTestHooks hooks{server.test_hooks()};
    std::shared_ptr<WorkersClient> client;
};

}  // namespace

// Builds URLs without a server. A missing parameter is left out, while an empty one keeps its name
// with no value. The tier list puts role before patch and the champion detail puts patch before
// role; the order counts because the URL text is the cache key.
TEST(WorkersUrls, QueryOrderAndEncoding) {
    using std::nullopt;
    using O = std::optional<std::string>;
    const std::string b = "https://b";
    struct Case {
        std::string got, want;
    };
    // Percent encoding works on bytes, so the two-byte letter before the slash becomes %C3%A9. A
    // path segment of two dots is written %2E%2E, since plain dots would be resolved as the parent
    // directory; in a query they have no such meaning and stay as they are.
    const std::vector<Case> cases = {
        {workers_api::tier_list_url(b, nullopt, nullopt), "https://b/api/v1/tierlist"},
        {workers_api::tier_list_url(b, O("mid"), nullopt), "https://b/api/v1/tierlist?role=mid"},
        {workers_api::tier_list_url(b, nullopt, O("14.10")), "https://b/api/v1/tierlist?patch=14.10"},
        {workers_api::tier_list_url(b, O("adc"), O("14.10")), "https://b/api/v1/tierlist?role=adc&patch=14.10"},
        {workers_api::tier_list_url(b, O(""), nullopt), "https://b/api/v1/tierlist?role="},
        {workers_api::champion_detail_url(b, 103, nullopt, nullopt), "https://b/api/v1/champion/103"},
        {workers_api::champion_detail_url(b, 103, O("14.10"), nullopt), "https://b/api/v1/champion/103?patch=14.10"},
        {workers_api::champion_detail_url(b, 103, nullopt, O("mid")), "https://b/api/v1/champion/103?role=mid"},
        {workers_api::champion_detail_url(b, 103, O("14.10"), O("mid")),
         "https://b/api/v1/champion/103?patch=14.10&role=mid"},
        {workers_api::champion_detail_url(b, -7, O(""), nullopt), "https://b/api/v1/champion/-7?patch="},
        {workers_api::skills_url(b, 103, nullopt), "https://b/api/v1/champion/103/skills"},
        {workers_api::skills_url(b, 103, O("mid")), "https://b/api/v1/champion/103/skills?role=mid"},
        {workers_api::skills_url(b, 103, O("")), "https://b/api/v1/champion/103/skills?role="},
        {workers_api::skills_url(b, -1, nullopt), "https://b/api/v1/champion/-1/skills"},
        {workers_api::benchmarks_url(b, 103, O("mid")), "https://b/api/v1/champion/103/benchmarks?role=mid"},
        {workers_api::runes_url(b), "https://b/api/v1/runes"},
        {workers_api::items_url(b), "https://b/api/v1/items"},
        {workers_api::health_url(b), "https://b/api/v1/health"},
        {workers_api::stored_matches_url(b, "abc", 20, 0), "https://b/api/v1/matches/abc?count=20&start=0"},
        {workers_api::stored_matches_url(b, "a-b_c.d~", 4294967295u, 7),
         "https://b/api/v1/matches/a-b_c.d~?count=4294967295&start=7"},
        // values that would change the request are encoded
        {workers_api::tier_list_url(b, O("mid&patch=1"), nullopt), "https://b/api/v1/tierlist?role=mid%26patch%3D1"},
        {workers_api::champion_detail_url(b, 1, O("14.10#x"), O("top mid")),
         "https://b/api/v1/champion/1?patch=14.10%23x&role=top%20mid"},
        {workers_api::stored_matches_url(b, "../x?y", 1, 0), "https://b/api/v1/matches/..%2Fx%3Fy?count=1&start=0"},
        {workers_api::stored_matches_url(b, "..", 1, 0), "https://b/api/v1/matches/%2E%2E?count=1&start=0"},
        {workers_api::tier_list_url(b, O(".."), O(".")), "https://b/api/v1/tierlist?role=..&patch=."},
        {workers_api::skills_url(b, 1, O("\xC3\xA9/")), "https://b/api/v1/champion/1/skills?role=%C3%A9%2F"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Members are sorted at each level, so info comes before metadata and matchData before puuid,
// while arrays keep their order. The quote inside the puuid has to come out escaped.
TEST(WorkersUrls, UploadBodyIsCompactWithSortedMembers) {
    auto doc = json::parse(R"({ "metadata": {"matchId": "EUW1_1"}, "info": {"b": 1, "a": [true, null]} })");
    ASSERT_TRUE(doc);
    EXPECT_EQ(workers_api::upload_body("p\"1", *doc),
              R"({"matchData":{"info":{"a":[true,null],"b":1},"metadata":{"matchId":"EUW1_1"}},"puuid":"p\"1"})");
}

TEST_F(WorkersClientTest, CachedWithinTheLifetimeAndAskedAgainAfterIt) {
    server.route(kHost, "/api/v1/health", {Reply::json(R"({"status":"one"})"), Reply::json(R"({"status":"two"})")});
    EXPECT_EQ(outcome(get("/api/v1/health")), R"(ok:{"status":"one"})");
    // At 599 seconds the entry is still served, so the server has seen one request.
    clock->advance(599s);
    EXPECT_EQ(outcome(get("/api/v1/health")), R"(ok:{"status":"one"})");
    EXPECT_EQ(server.request_count(), 1u);
    // At exactly 600 seconds the entry has expired and the second reply is fetched. After the next
    // 599 seconds the time is 1199: past twice the first entry's age at its last hit, but one
    // second short of the 1200 at which the replacement expires.
    clock->advance(1s);
    EXPECT_EQ(outcome(get("/api/v1/health")), R"(ok:{"status":"two"})");
    EXPECT_EQ(server.request_count(), 2u);
    // the replaced entry lives 600 s from its replacement
    clock->advance(599s);
    EXPECT_EQ(outcome(get("/api/v1/health")), R"(ok:{"status":"two"})");
    EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(WorkersClientTest, CacheHoldsAtMost256Bodies) {
    // The reply repeats the request's target, so a body shows which URL it was stored for.
    server.route(kHost, "/api/v1/tierlist", [](const test::RecordedRequest& r) { return Reply::json(r.target); });
    // The loop includes 256 and so asks for 257 different URLs, one more than the cache can hold.
    for (int i = 0; i <= 256; ++i) ASSERT_TRUE(get("/api/v1/tierlist?role=" + std::to_string(i)));
    EXPECT_EQ(client->cache().size(), 256u);
    EXPECT_EQ(server.request_count(), 257u);
    // the newest entry stays
    EXPECT_EQ(outcome(get("/api/v1/tierlist?role=256")), "ok:/api/v1/tierlist?role=256");
    EXPECT_EQ(server.request_count(), 257u);
}

// Pins the limits that the client gives its cache: 256 entries, 600 seconds, 16 MiB for one text
// and 64 MiB in total.
TEST_F(WorkersClientTest, CacheLimits) {
    cache::TtlCache& c = client->cache();
    EXPECT_EQ(c.max_entries(), workers_api::kCacheCapacity);
    EXPECT_EQ(c.time_to_live(), std::chrono::seconds(600));
    EXPECT_EQ(c.max_text_bytes(), std::size_t{16} << 20);
    EXPECT_EQ(c.max_bytes(), std::size_t{64} << 20);
    EXPECT_EQ(c.bytes(), 0u);
    // the capacity counts bodies: a full cache of answers of a real size (one body, shared) keeps every one
    const workers_api::Body answer = cache::share_text(std::string(90 * 1000, 'x'));
    // The total is 256 times 90,000, or 23,040,000 bytes, well under the 67,108,864 allowed, so
    // the entry limit is reached before the byte limit. The byte count includes the body once per
    // entry although all entries share one copy.
    for (std::size_t i = 0; i < workers_api::kCacheCapacity; ++i) c.put(std::to_string(i), answer);
    EXPECT_EQ(c.size(), 256u);
    EXPECT_EQ(c.bytes(), 256u * 90 * 1000);
    EXPECT_TRUE(c.share("0"));
}

TEST_F(WorkersClientTest, HitSharesTheCachedBody) {
    server.route(kHost, "/api/v1/runes", {Reply::json("[]")});
    auto a = get("/api/v1/runes");
    auto b = get("/api/v1/runes");
    ASSERT_TRUE(a && b);
    // Compares addresses, not texts: the hit must hand out the very string that the first answer
    // stored.
    EXPECT_EQ(a->get(), b->get());
}

TEST_F(WorkersClientTest, ConcurrentMissesEachSendARequest) {
    // The delay of the first reply keeps its request open while the other one is answered. So
    // "[2]" is stored first and "[1]" replaces it.
    server.route(kHost, "/api/v1/items", {Reply::json("[1]").after(300ms), Reply::json("[2]")});
    auto a = runtime.spawn_future(client->get_cached(kBase + "/api/v1/items"));
    auto b = runtime.spawn_future(client->get_cached(kBase + "/api/v1/items"));
    auto ra = a.get();
    auto rb = b.get();
    ASSERT_TRUE(ra && rb);
    // Compared as a set, because either of the two tasks may be the one that reaches the server
    // first.
    EXPECT_EQ(std::set<std::string>({**ra, **rb}), (std::set<std::string>{"[1]", "[2]"}));
    // the later insert stays
    EXPECT_EQ(outcome(get("/api/v1/items")), "ok:[1]");
    EXPECT_EQ(server.request_count(), 2u);
}

// The cache does not normalize URLs: the same parameters in another order are a separate entry.
// The third call repeats the first one's text and is answered without a request.
TEST_F(WorkersClientTest, QueryOrderMakesDifferentKeys) {
    server.route(kHost, "/api/v1/tierlist", {Reply::json("[]")});
    ASSERT_TRUE(get("/api/v1/tierlist?role=mid&patch=1"));
    ASSERT_TRUE(get("/api/v1/tierlist?patch=1&role=mid"));
    ASSERT_TRUE(get("/api/v1/tierlist?role=mid&patch=1"));
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/tierlist?role=mid&patch=1",
                                                   "GET /api/v1/tierlist?patch=1&role=mid"}));
}

// Each path first gives a failure and then a success. If the failure had been kept, the second
// call would return it again instead of "{}".
TEST_F(WorkersClientTest, FailureTextsAndNothingCached) {
    struct Case {
        std::string name;
        Reply reply;
        std::string text;
    };
    // When the body of an error status is cut, the status is still reported, with an empty text
    // after the colon, rather than a read error. A status without a known name gets a placeholder,
    // and 304 counts as a failure.
    const std::vector<Case> cases = {
        {"404 with a body", Reply::status(404, "not found"),
         "HTTP request failed: Workers API returned 404 Not Found: not found"},
        {"503 whose body is cut", Reply::status(503, "partial body").cut(),
         "HTTP request failed: Workers API returned 503 Service Unavailable: "},
        {"unknown status", Reply::status(599, "x"), "HTTP request failed: Workers API returned 599 <unknown status code>: x"},
        {"304 is no success", Reply::status(304), "HTTP request failed: Workers API returned 304 Not Modified: "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A path of its own for each case keeps replies and cache entries from mixing.
        const std::string path = "/api/v1/case" + std::to_string(n++);
        server.route(kHost, path, {c.reply, Reply::json("{}")});
        EXPECT_EQ(outcome(get(path)), "err:" + c.text) << c.name;
        EXPECT_EQ(outcome(get(path)), "ok:{}") << c.name << ": the failure was cached";
    }
    // Four cases with two calls each must make eight requests, none of them answered from the
    // cache.
    EXPECT_EQ(server.request_count(), 2 * cases.size());
}

// Tells apart a connection closed without an answer and a successful answer whose body ends early.
// Only the start of each message is compared, since the rest is the HTTP client's own text.
// Neither failure may be cached, so the next call succeeds.
TEST_F(WorkersClientTest, UnreachableAndCutBodies) {
    server.route(kHost, "/api/v1/drop", {Reply::dropped(), Reply::json("[1]")});
    auto dropped = get("/api/v1/drop");
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().to_string().starts_with("HTTP request failed: Workers API request failed: "))
        << dropped.error().to_string();
    EXPECT_EQ(outcome(get("/api/v1/drop")), "ok:[1]");

    server.route(kHost, "/api/v1/cut", {Reply::json("[1,2,3]").cut(), Reply::json("[4]")});
    auto cut = get("/api/v1/cut");
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().to_string().starts_with("HTTP request failed: Failed to read response body: "))
        << cut.error().to_string();
    EXPECT_EQ(outcome(get("/api/v1/cut")), "ok:[4]");
}

TEST_F(WorkersClientTest, EmptySuccessAndInvalidUtf8) {
    // An empty body is a valid success and is cached: the second call still returns it, and the
    // reply "changed" is never fetched.
    server.route(kHost, "/api/v1/empty", {Reply::status(204), Reply::json("changed")});
    EXPECT_EQ(outcome(get("/api/v1/empty")), "ok:");
    EXPECT_EQ(outcome(get("/api/v1/empty")), "ok:");
    EXPECT_EQ(server.request_count(), 1u);

    // a lone continuation byte, a truncated sequence and an overlong form; the charset names another encoding
    server.route(kHost, "/api/v1/bytes",
                 {Reply::status(200, "a\x80" "b\xE2\x82" "c\xC0\xAF").header("Content-Type", "text/plain; charset=latin1")});
    // The lone byte and the truncated sequence become one replacement character each, and the
    // overlong form becomes two, one per byte. The body is read as UTF-8 whatever the charset in
    // the header says.
    EXPECT_EQ(outcome(get("/api/v1/bytes")), "ok:a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(WorkersClientTest, LogEvents) {
    log::Capture cap(*log::Filter::parse("tavrix=debug"), false);
    server.route(kHost, "/api/v1/health", {Reply::json(R"({"status":"ok"})")});
    server.route(kHost, "/api/v1/items", {Reply::status(500, "boom")});
    server.route(kHost, "/api/v1/runes", {Reply::json("[1]").cut()});
    // the dropped answer comes first, on a fresh connection (curl retries a reused one by itself)
    server.route(kHost, "/api/v1/matches/p", {Reply::dropped(), Reply::status(502, "bad"), Reply::json("[]").cut()});
    // The three calls meet the three replies in turn: no answer, an error status and a cut body.
    // All three reach the server because stored matches are not cached.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(run(client->get_stored_matches("p", 1, 0)));
    ASSERT_TRUE(get("/api/v1/health"));
    ASSERT_TRUE(get("/api/v1/health"));  // a hit logs nothing
    ASSERT_FALSE(get("/api/v1/items"));
    ASSERT_FALSE(get("/api/v1/runes"));

    const std::string t = "tavrix::workers_api::client: ";
    const std::string stored = kBase + "/api/v1/matches/p?count=1&start=0";
    // Each request logs a debug line before it is sent, and each failure adds an error line after
    // it. Stored matches have their own wording, separate from the cached reads.
    const std::vector<std::string> want = {
        "DEBUG " + t + "Workers API stored matches request url=" + stored,
        "ERROR " + t + "Workers API stored matches request failed url=" + stored + " error=",
        "DEBUG " + t + "Workers API stored matches request url=" + stored,
        "ERROR " + t + "Workers API stored matches error url=" + stored + " status=502 Bad Gateway body=bad",
        "DEBUG " + t + "Workers API stored matches request url=" + stored,
        "ERROR " + t + "Failed to read stored matches response body url=" + stored + " error=",
        "DEBUG " + t + "Workers API request url=" + kBase + "/api/v1/health",
        "DEBUG " + t + "Workers API request url=" + kBase + "/api/v1/items",
        "ERROR " + t + "Workers API error response url=" + kBase + "/api/v1/items status=500 Internal Server Error body=boom",
        "DEBUG " + t + "Workers API request url=" + kBase + "/api/v1/runes",
        "ERROR " + t + "Failed to read Workers API response body url=" + kBase + "/api/v1/runes error=",
    };
    const auto lines = cap.lines();
    // The exact count of eleven also shows that the cache hit logged nothing. It has to be an
    // assertion because the loop below indexes both lists together.
    ASSERT_EQ(lines.size(), want.size()) << cap.text();
    for (std::size_t i = 0; i < want.size(); ++i) {
        // each line ends with its fields; an error field holds the HTTP client's own text
        const auto at = lines[i].find(want[i]);
        ASSERT_NE(at, std::string::npos) << lines[i];
        const std::string rest = lines[i].substr(at + want[i].size());
        if (want[i].ends_with(" error="))
            EXPECT_FALSE(rest.empty()) << lines[i];
        else
            EXPECT_EQ(rest, "") << lines[i];
    }
}

// The first reply is valid JSON of the wrong shape. It must not be cached, so the second call asks
// again and gets the list; the third is served from the cache, which makes two requests in all.
TEST_F(WorkersClientTest, TypedReadKeepsOnlyBodiesThatRead) {
    server.route(kHost, "/api/v1/tierlist", {Reply::json(R"({"not":"a list"})"), Reply::json("[]")});
    auto bad = run(client->get_tier_list(std::nullopt, std::nullopt));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "JSON parsing failed: invalid type: map, expected a sequence at line 1 column 1");
    EXPECT_EQ(outcome(run(client->get_tier_list(std::nullopt, std::nullopt))), "ok:[]");
    EXPECT_EQ(outcome(run(client->get_tier_list(std::nullopt, std::nullopt))), "ok:[]");
    EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(WorkersClientTest, TypedReadsAskTheirPaths) {
    server.route(kHost, "/api/v1/tierlist", {Reply::json("[]")});
    server.route(kHost, "/api/v1/champion/103",
                 {Reply::json(R"({"champion":{"id":103,"championKey":"Ahri","name":"Ahri","imageUrl":""},)"
                              R"("stats":{"tier":"S","winRate":0.5,"pickRate":0,"banRate":0,"avgKda":1,"matches":3}})")});
    server.route(kHost, "/api/v1/champion/103/skills", {Reply::json(R"({"championId":103})")});
    server.route(kHost, "/api/v1/champion/103/benchmarks", {Reply::json("{}")});
    server.route(kHost, "/api/v1/items", {Reply::json("[]")});
    server.route(kHost, "/api/v1/runes", {Reply::json("[]")});
    server.route(kHost, "/api/v1/health", {Reply::json(R"({"status":"ok"})")});
    // Declares two optionals, one holding "mid" and one empty.
    const std::optional<std::string> mid = "mid", none;
    EXPECT_TRUE(run(client->get_tier_list(mid, std::string("14.10"))));
    EXPECT_TRUE(run(client->get_tier_list(none, none)));
    EXPECT_TRUE(run(client->get_champion_detail(103, std::string("14.10"), mid)));
    EXPECT_TRUE(run(client->get_skill_recommendation(103, none)));
    // An empty role is a different URL from no role, so this call is not answered by the entry
    // stored just before.
    EXPECT_TRUE(run(client->get_skill_recommendation(103, std::string(""))));
    EXPECT_TRUE(run(client->get_benchmark_data(103, mid)));
    EXPECT_TRUE(run(client->get_all_items()));
    EXPECT_TRUE(run(client->get_all_runes()));
    EXPECT_TRUE(run(client->get_health()));
    // Nine calls give nine requests in call order, so no typed read shares a cache entry with
    // another here.
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             "GET /api/v1/tierlist?role=mid&patch=14.10",
                             "GET /api/v1/tierlist",
                             "GET /api/v1/champion/103?patch=14.10&role=mid",
                             "GET /api/v1/champion/103/skills",
                             "GET /api/v1/champion/103/skills?role=",
                             "GET /api/v1/champion/103/benchmarks?role=mid",
                             "GET /api/v1/items",
                             "GET /api/v1/runes",
                             "GET /api/v1/health",
                         }));
    // no authorization and no headers of our own
    for (const auto& r : server.requests()) {
        for (const char* h : {"Authorization", "X-Riot-Token", "User-Agent", "Content-Type"})
            EXPECT_FALSE(r.headers.contains(h)) << h << " on " << r.target;
        EXPECT_EQ(r.host, kHost);
    }
}

// Takes one upload each through success, an error status and a closed connection. The error status
// message holds the body but not the number, and a closed connection has its own opening words.
TEST_F(WorkersClientTest, StoreMatch) {
    server.route(kHost, "/api/v1/matches", {Reply::status(201), Reply::status(500, "db down"), Reply::dropped()});
    auto doc = json::parse(R"({"metadata":{"matchId":"EUW1_1"}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(outcome(run(client->store_match("abc", *doc))), "ok");
    EXPECT_EQ(outcome(run(client->store_match("abc", *doc))), "err:HTTP request failed: Store match failed: db down");
    auto dropped = run(client->store_match("abc", *doc));
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().to_string().starts_with("HTTP request failed: Failed to store match: "));

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);  // the dropped upload is not sent again
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api/v1/matches");
    EXPECT_EQ(seen[0].headers.get("Content-Type").value_or(""), "application/json");
    EXPECT_FALSE(seen[0].headers.contains("User-Agent"));
    EXPECT_FALSE(seen[0].headers.contains("Authorization"));
    // The match is wrapped together with the puuid and written compactly, in the form that
    // upload_body gives.
    EXPECT_EQ(seen[0].body, R"({"matchData":{"metadata":{"matchId":"EUW1_1"}},"puuid":"abc"})");
}

// The result has two levels: the outer one tells whether the upload finished before its deadline,
// the inner one whether the backend accepted it. A refused upload therefore has a value outside
// and an error inside.
TEST_F(WorkersClientTest, UploadWithinTheDeadline) {
    // The 50 ms pass in real time while the deadline waits on the manual clock, which stands still
    // here, so a slow machine cannot turn this into a timeout.
    server.route(kHost, "/api/v1/matches", {Reply::status(204).after(50ms), Reply::status(400, "bad match")});
    auto a = run(client->store_match_with_timeout("p", json::Document::object()));
    ASSERT_TRUE(a);
    EXPECT_TRUE(*a);
    auto b = run(client->store_match_with_timeout("p", json::Document::object()));
    ASSERT_TRUE(b);
    ASSERT_FALSE(*b);
    EXPECT_EQ(b->error().to_string(), "HTTP request failed: Store match failed: bad match");
    clock->advance(10s);  // lets the unused deadlines go
}

TEST_F(WorkersClientTest, UploadThatNeverAnswersTimesOutAfterTenSeconds) {
    // An hour is far longer than the test runs, so only the deadline can end this upload.
    server.route(kHost, "/api/v1/matches", {Reply::status(201).after(1h)});
    auto fut = runtime.spawn_future(client->store_match_with_timeout("p", json::Document::object()));
    // The deadline must already be sleeping on the clock before it is advanced; time added earlier
    // would not count towards it.
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    // Waits up to two seconds of real time, in 200 steps of 10 ms, until the request has arrived,
    // so that the deadline meets an upload that is really under way.
    for (int i = 0; i < 200 && server.request_count() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.request_count(), 1u);
    // At 9.999 seconds the upload must still be pending, which the real wait of 200 ms below
    // confirms. One more millisecond reaches the limit.
    clock->advance(10s - 1ms);
    EXPECT_EQ(fut.wait_for(200ms), std::future_status::timeout);
    clock->advance(1ms);
    // well before the HTTP client's own 15-second limit
    ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
    auto r = fut.get();
    // The outer result is empty, which means the deadline won and there is no answer from the
    // backend to report.
    EXPECT_FALSE(r);
}

// The deadline abandons the upload by cancelling its request, which ends the transfer at once.
TEST_F(WorkersClientTest, CancelledRequestEndsItsTransfer) {
    server.route(kHost, "/slow", {Reply::status(200, "late").after(1h)});
    auto http = http::HttpClient::create({});
    ASSERT_TRUE(http);
    // Held through a shared pointer by the test, the coroutine and the posted handler, so the
    // signal and the promise live until the last of them is done.
    struct Shared {
        boost::asio::cancellation_signal signal;
        std::promise<Result<http::Response, std::string>> done;
    };
    auto shared = std::make_shared<Shared>();
    // A cancellation signal may not be used from several threads at once. The coroutine runs on
    // this strand and the emit is posted to it, so the two cannot overlap.
    auto strand = boost::asio::make_strand(runtime.executor());
    // The lambda captures nothing and takes its pointers as parameters, which are copied into the
    // coroutine's frame. Captures would belong to the lambda object, which is gone before the
    // coroutine finishes.
    boost::asio::co_spawn(
        strand,
        [](std::shared_ptr<http::HttpClient> c, std::shared_ptr<Shared> s) -> Task<void> {
            s->done.set_value(co_await c->get(kBase + "/slow"));
        }(*http, shared),
        boost::asio::bind_cancellation_slot(shared->signal.slot(), boost::asio::detached));
    auto fut = shared->done.get_future();
    for (int i = 0; i < 200 && server.request_count() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.request_count(), 1u);
    // Shows that the request is still waiting before the cancellation, so its end afterwards is
    // not caused by an answer.
    EXPECT_EQ(fut.wait_for(100ms), std::future_status::timeout);
    boost::asio::post(strand, [shared] { shared->signal.emit(boost::asio::cancellation_type::terminal); });
    // The reply is due after an hour, so finishing within five seconds can only come from the
    // cancellation.
    ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
    auto r = fut.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "request cancelled");
}

TEST_F(WorkersClientTest, StoredMatches) {
    // Chooses the body by the full target. A request that matches neither of the first two gets an
    // object instead of a list.
    server.route(kHost, "/api/v1/matches/abc", [](const test::RecordedRequest& r) {
        if (r.target == "/api/v1/matches/abc?count=20&start=0") return Reply::json(" [] ");
        if (r.target == "/api/v1/matches/abc?count=2&start=0") return Reply::json(R"([1, {}])");
        return Reply::json(R"({"matches":[]})");
    });
    EXPECT_EQ(outcome(run(client->get_stored_matches("abc", 20, 0))), "ok:[]");
    // The elements are not checked here: a plain number is passed on like an object. Only the
    // outer list is required.
    EXPECT_EQ(outcome(run(client->get_stored_matches("abc", 2, 0))), "ok:[1,{}]");
    auto obj = run(client->get_stored_matches("abc", 20, 5));
    ASSERT_FALSE(obj);
    EXPECT_TRUE(obj.error().is<riot::ApiError::Json>()) << obj.error().to_string();
    // never cached
    EXPECT_TRUE(run(client->get_stored_matches("abc", 20, 0)));
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/matches/abc?count=20&start=0",
                                                   "GET /api/v1/matches/abc?count=2&start=0",
                                                   "GET /api/v1/matches/abc?count=20&start=5",
                                                   "GET /api/v1/matches/abc?count=20&start=0"}));
    EXPECT_EQ(client->cache().size(), 0u);
}

// The stored matches read element by element: the list's failures are get_stored_matches's, and each element has
// read_match's result for its document.
TEST_F(WorkersClientTest, StoredMatchRecordsElementByElement) {
    // The second body is one list of five elements, built from adjacent literals: a complete
    // match, a bare number, a repeated matchId with a wrong gameId, a null info and a null
    // gameMode. The last three bodies are an object, a list that breaks off after a comma, and a
    // list followed by more text.
    const std::string bodies[] = {
        R"( [] )",
        R"([{"metadata":{"matchId":"EUW1_1","participants":[]},"info":{"gameId":1,"participants":[],"teams":[]}},)"
        R"(5,{"metadata":{"matchId":"a","matchId":"b"},"info":{"gameId":"x"}},{"info":null},)"
        R"({"metadata":{"matchId":"c","participants":[]},"info":{"gameId":2,"gameMode":null,"participants":[],"teams":[]}}])",
        R"({"matches":[]})",
        R"([{"a":1},)",
        R"([1] 2)",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        // Replaces the route on each pass. Both calls below send their own request, so both read
        // the same body.
        server.route(kHost, "/api/v1/matches/abc", {Reply::json(body)});
        auto docs = run(client->get_stored_matches("abc", 20, 0));
        auto records = run(client->get_stored_match_records("abc", 20, 0));
        // The two methods must agree on whether the list as a whole can be read; only then are the
        // elements compared one by one.
        ASSERT_EQ(records.ok(), docs.ok());
        if (!docs) {
            EXPECT_EQ(records.error().to_string(), docs.error().to_string());
            continue;
        }
        ASSERT_EQ(records->size(), docs->size());
        for (std::size_t i = 0; i < docs->size(); ++i) {
            auto want = riot::read_match((*docs)[i]);
            const auto& got = (*records)[i];
            // A bad element fails alone and keeps its place, so both lists have the same length
            // and index i means the same element in each.
            ASSERT_EQ(got.ok(), want.ok()) << i;
            if (want) {
                EXPECT_EQ(*got, *want) << i;
            } else {
                EXPECT_EQ(got.error().to_string(), want.error().to_string()) << i;
            }
        }
    }
}

// A typed read keeps its record written compact, not the body, and a hit reads the same record from it.
TEST_F(WorkersClientTest, TypedReadCachesTheRecordAsWritten) {
    server.route(kHost, "/api/v1/health",
                 {Reply::json(R"({"status":"ok","padding":[1,2,3,{"a":"long text the record never keeps"}]})")});
    auto first = run(client->get_health());
    ASSERT_TRUE(first) << first.error().to_string();
    // Looks into the cache directly, under the full URL.
    auto kept = client->cache().get(kBase + "/api/v1/health");
    ASSERT_TRUE(kept);
    // The kept text is the record's compact form, so the padding of the reply is gone and takes up
    // no room in the cache.
    EXPECT_EQ(*kept, json::to_compact(*first));
    auto second = run(client->get_health());
    ASSERT_TRUE(second);
    // Reading the kept text must give back an equal record. The single request shows that the
    // second read came from it.
    EXPECT_EQ(json::to_compact(*second), json::to_compact(*first));
    EXPECT_EQ(server.request_count(), 1u);
}

// On the real clock the deadline's timer is cancelled when the upload wins. Whether that cancellation lands before
// the deadline's coroutine starts or while it sleeps, the process goes on (it used to end in std::terminate about
// one upload in five).
TEST_F(WorkersClientTest, UploadsOnTheSystemClockCancelTheirDeadlines) {
    // A second client, separate from the fixture's, which runs on the manual clock. The fixture's
    // hooks are still in place, so this one reaches the same fake server.
    auto c = WorkersClient::create({.base_url = "", .clock = rt::system_clock()});
    ASSERT_TRUE(c);
    server.route(kHost, "/api/v1/matches", {Reply::status(204)});
    // Whether the cancellation comes before the deadline starts or during its sleep depends on
    // thread timing, so many rounds are needed to meet both.
    for (int i = 0; i < 300; ++i) {
        auto a = run((*c)->store_match_with_timeout("p", json::Document::object()));
        ASSERT_TRUE(a);
        EXPECT_TRUE(*a);
    }
    EXPECT_EQ(server.request_count(), 300u);
}

// A backend that takes a request on a kept-alive connection and closes it unanswered: the request arrives once and
// fails as not sent; the next one goes out on a new connection.
TEST_F(WorkersClientTest, EachRequestIsSentOnceWhenTheKeptAliveConnectionCloses) {
    for (const char* path : {"/api/v1/health", "/api/v1/runes", "/api/v1/items", "/api/v1/tierlist"})
        server.route(kHost, path, {Reply::json(R"({"ok":true})")});
    server.route(kHost, "/api/v1/matches", {Reply::status(201)});
    server.route(kHost, "/api/v1/matches/abc", {Reply::json("[]")});
    // From here on the server answers the first request on a connection and closes the connection
    // when a second one arrives on it.
    server.drop_kept_alive(true);
    auto doc = json::parse(R"({"metadata":{"matchId":"EUW1_1"}})");
    ASSERT_TRUE(doc);
    const std::string refused(http::kResentRefused);

    // The calls alternate: a request on a new connection succeeds, and the next one reuses that
    // connection and fails. This holds for uploads and reads alike, and no failed request is
    // repeated behind the caller's back.
    EXPECT_EQ(outcome(get("/api/v1/health")), R"(ok:{"ok":true})");
    EXPECT_EQ(outcome(run(client->store_match("abc", *doc))), "err:HTTP request failed: Failed to store match: " + refused);
    EXPECT_EQ(outcome(get("/api/v1/runes")), R"(ok:{"ok":true})");
    EXPECT_EQ(outcome(run(client->get_stored_matches("abc", 20, 0))),
              "err:HTTP request failed: Workers API request failed: " + refused);
    EXPECT_EQ(outcome(get("/api/v1/items")), R"(ok:{"ok":true})");
    EXPECT_EQ(outcome(get("/api/v1/tierlist")), "err:HTTP request failed: Workers API request failed: " + refused);
    EXPECT_EQ(outcome(get("/api/v1/runes")), R"(ok:{"ok":true})");  // cached: nothing sent
    EXPECT_EQ(outcome(run(client->store_match("abc", *doc))), "ok");  // a new connection
    // Eight calls leave seven requests, because the second read of the runes came from the cache.
    // Each refused request is listed once.
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/health", "POST /api/v1/matches", "GET /api/v1/runes",
                                                   "GET /api/v1/matches/abc?count=20&start=0", "GET /api/v1/items",
                                                   "GET /api/v1/tierlist", "POST /api/v1/matches"}));
}

// No header of the client's own or of curl's: the upload carries its content type alone.
TEST_F(WorkersClientTest, RequestsCarryOnlyTheUploadsContentType) {
    server.route(kHost, "/api/v1/health", {Reply::json("{}")});
    server.route(kHost, "/api/v1/matches", {Reply::status(201)});
    server.route(kHost, "/api/v1/matches/abc", {Reply::json("[]")});
    auto doc = json::parse("{}");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(get("/api/v1/health"));
    ASSERT_TRUE(run(client->store_match("abc", *doc)));
    ASSERT_TRUE(run(client->get_stored_matches("abc", 20, 0)));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& r : seen) {
        SCOPED_TRACE(r.method + " " + r.target);
        // Collects every header name that arrived, so an unexpected one fails the comparison too,
        // not just a missing one.
        std::set<std::string> names;
        for (const auto& h : r.headers.all()) names.insert(h.name);
        // A read carries Host alone. This excludes the User-Agent and Accept headers that
        // curl-based clients commonly send; the upload adds the type and the length of its body.
        const std::set<std::string> want = r.method == "POST"
                                               ? std::set<std::string>{"Host", "Content-Type", "Content-Length"}
                                               : std::set<std::string>{"Host"};
        EXPECT_EQ(names, want);
    }
    EXPECT_EQ(seen[1].headers.get("Content-Type"), "application/json");
}
