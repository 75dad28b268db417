/*
 * Runs the Riot API client against a scripted server and a manual clock, and checks what is sent,
 * retried, logged, redacted and cached. A test first gives the server its replies for a host and
 * path, then runs a request, then compares the outcome with the requests the server saw and the
 * pauses the clock recorded. Pauses between attempts pass on the manual clock, while delayed or
 * stalled answers take real time. When a route runs out of replies, its last one is repeated. The
 * plain tests need no server and check the helpers for paths, headers, hosts and key redaction.
 */
#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "logging/log.hpp"
#include "riot_api/match_v5.hpp"
#include "support/gzip.hpp"
#include "support/test_ca.hpp"
#include "support/riot_fixture.hpp"
#include "support/turkish_locale.hpp"
#include "tavrix/build_config.hpp"

using namespace tavrix;
using namespace std::chrono_literals;
using riot::Platform;
using riot::RegionalRoute;
using test::Reply;

namespace {
// Routes are looked up by host, so this must equal the host that the client derives from
// Platform::EUW1.
const std::string kEuw = "euw1.api.riotgames.com";
using Sleeps = std::vector<rt::Clock::duration>;

// Folds a result into one string so that a table can hold success and failure in the same column.
// The prefix keeps a body from passing for an error with the same text.
std::string outcome(const riot::ApiResult<std::string>& r) { return r.ok() ? "ok:" + *r : "err:" + r.error().to_string(); }
}  // namespace

// GoogleTest builds a new fixture for each test, so routes, recorded requests and pauses do not
// carry over from one to the next.
class RiotClientTest : public test::RiotFixture {};

// Letters, digits and the marks - . _ ~ stay, and other bytes become % with two capital hex
// digits. A segment that is exactly one or two dots is encoded as well, because URL rules read it
// as a step in the path; three dots, or dots followed by more text, keep their dots.
TEST(RiotPaths, EncodePathSegment) {
    struct Case {
        std::string in, out;
    };
    // Encoding goes byte by byte: the one letter after "Zo" is two bytes in UTF-8 and gives
    // %C3%AB.
    const std::vector<Case> cases = {
        {"", ""},
        {"Zo\xC3\xAB Blue", "Zo%C3%AB%20Blue"},
        {"A/B#1", "A%2FB%231"},
        {"EUW", "EUW"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"100%?&=", "100%25%3F%26%3D"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"../x", "..%2Fx"},
    };
    for (const auto& c : cases) EXPECT_EQ(riot::encode_path_segment(c.in), c.out) << c.in;
}

// The value counts only if it consists of digits with at most one leading plus; anything else,
// including blanks and the date form, falls back to 1 second. The largest 64-bit number is still
// taken, and one more than that gives 1 instead of wrapping round to 0.
TEST(RiotPaths, RetryAfterSeconds) {
    struct Case {
        std::optional<std::string> header;
        std::uint64_t seconds;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 1},
        {"5", 5},
        {"+5", 5},
        {"0", 0},
        {" 5", 1},
        {"5 ", 1},
        {"5.0", 1},
        {"-1", 1},
        {"+", 1},
        {"-", 1},
        {"", 1},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 1},
        {"5\xC3\xA9", 1},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 1},
        {"99999999999999999999999", 1},
        {"007", 7},
        {"++5", 1},
        {"\t5", 1},
        {"5\x7f", 1},
        {"1e3", 1},
    };
    for (const auto& c : cases) {
        // An absent header stays distinct from an empty one on the way in, though both give 1. The
        // view points into the case's own string, which outlives the call.
        std::optional<std::string_view> h;
        if (c.header) h = *c.header;
        EXPECT_EQ(riot::retry_after_seconds(h), c.seconds) << c.header.value_or("<absent>");
    }
}

TEST(RiotPaths, OnlyRiotApiHostsGetTheKey) {
    // The casts rely on the platforms being numbered from 0 without gaps up to the count.
    for (int i = 0; i < riot::kPlatformCount; ++i)
        EXPECT_TRUE(riot::is_riot_api_host(riot::platform_host(static_cast<Platform>(i)))) << i;
    for (int i = 0; i < riot::kRegionalRouteCount; ++i)
        EXPECT_TRUE(riot::is_riot_api_host(riot::regional_host(static_cast<RegionalRoute>(i)))) << i;
    // The text must be the bare host: a port or a user name in front is enough to refuse it, even
    // though the request would reach the same server.
    EXPECT_FALSE(riot::is_riot_api_host("euw1.api.riotgames.com:443"));
    EXPECT_FALSE(riot::is_riot_api_host("user@euw1.api.riotgames.com"));
    EXPECT_TRUE(riot::is_riot_api_host("euw1.api.riotgames.com"));
    // Host names are compared without regard to case.
    EXPECT_TRUE(riot::is_riot_api_host("SEA.api.riotgames.com"));
    EXPECT_FALSE(riot::is_riot_api_host("ddragon.leagueoflegends.com"));
    // Begins with a real API host but belongs to another domain, so comparing just the start would
    // let the key out.
    EXPECT_FALSE(riot::is_riot_api_host("euw1.api.riotgames.com.example.org"));
    // The parent domain alone is no API host; a platform or region has to stand in front.
    EXPECT_FALSE(riot::is_riot_api_host("api.riotgames.com"));
    EXPECT_FALSE(riot::is_riot_api_host(""));
}

// A key is checked when the client is made, not at the first request. Tabs and printable ASCII
// pass; line breaks, NUL, DEL and bytes above ASCII are refused.
TEST(RiotClientCreate, KeyMustBeAHeaderValue) {
    struct Case {
        std::string key;
        bool valid;
    };
    // The key with a NUL is built with its length, 8. From a plain literal the string would end at
    // the NUL and leave the valid key "RGAPI-".
    const std::vector<Case> cases = {
        {test::kApiKey, true},
        {"RGAPI-a\tb c~", true},
        {"RGAPI-\n-injected", false},
        {"RGAPI-\r", false},
        {std::string("RGAPI-\0x", 8), false},
        {"RGAPI-\x7f", false},
        {"RGAPI-Zo\xC3\xAB", false},
    };
    for (const auto& c : cases) {
        auto made = riot::RiotClient::create(c.key);
        EXPECT_EQ(made.ok(), c.valid) << c.key;
        if (!c.valid && !made.ok()) {
            // The message names the problem without repeating the key.
            EXPECT_EQ(made.error().to_string(), "Internal error: Invalid header value: failed to parse header value");
        }
    }
}

TEST(RiotClientCreate, UserAgentAndTenSecondsForEachRequest) {
    auto made = riot::RiotClient::create(test::kApiKey);
    ASSERT_TRUE(made.ok());
    const auto& options = (*made)->http().options();
    EXPECT_EQ(options.user_agent, "Tavrix/0.11.9");
    EXPECT_EQ(options.timeout, std::chrono::milliseconds(10'000));
    EXPECT_EQ(options.certificates, http::CertPolicy::Verify);
    // By default the client connects to the hosts named in the URLs and adds no certificates of
    // its own. A test that wants the scripted server has to set both options.
    EXPECT_TRUE(options.connect_to.empty());
    EXPECT_TRUE(options.extra_ca_file.empty());
}

TEST_F(RiotClientTest, StatusAndRetryRules) {
    // `requests` counts what reached the server and `sleeps` the pauses between attempts. An empty
    // `outcome` stands for a body that could not be read, where only the start of the message is
    // fixed.
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::string outcome;
        std::size_t requests;
        Sleeps sleeps;
    };
    // Without a value the header is left out altogether, which is a different case from an empty
    // header.
    auto r429 = [](std::optional<std::string> after) {
        Reply r = Reply::json(R"({"status":{"message":"Rate limit exceeded","status_code":429}})", 429);
        if (after) r.header("Retry-After", *after);
        return r;
    };
    // A 429 or a failed send is tried again up to three attempts in all; other statuses and bodies
    // that break off are not. The pause comes from the latest answer: headers 2, 3 and 4 give
    // pauses of 2 s and 3 s, and the 4 ends up in the error. A wait of 120 s is still taken, 121 s
    // is returned at once. The last case unpacks to 65 * 1048576 = 68157440 bytes, just over the
    // bound of 67108864.
    const std::vector<Case> cases = {
        {"200", {Reply::json("[1]")}, "ok:[1]", 1, {}},
        {"429 twice then 200", {r429("2"), r429("2"), Reply::json("{}")}, "ok:{}", 3, {2s, 2s}},
        {"429 three times", {r429("2"), r429("3"), r429("4")}, "err:Rate limited, retry after 4 seconds", 3,
         {2s, 3s}},
        // answered from the status and headers: a body that never comes is not waited for
        {"429 with stalled bodies twice then 200", {r429("2").stall(), r429("3").stall(), Reply::json("{}")}, "ok:{}",
         3, {2s, 3s}},
        {"429 with stalled bodies three times", {r429("2").stall(), r429("3").stall(), r429("4").stall()},
         "err:Rate limited, retry after 4 seconds", 3, {2s, 3s}},
        {"Retry-After +5", {r429("+5"), Reply::json("{}")}, "ok:{}", 2, {5s}},
        {"Retry-After 5.0", {r429("5.0"), Reply::json("{}")}, "ok:{}", 2, {1s}},
        {"Retry-After absent", {r429(std::nullopt), Reply::json("{}")}, "ok:{}", 2, {1s}},
        {"Retry-After 0", {r429("0"), Reply::json("{}")}, "ok:{}", 2, {0s}},
        {"Retry-After at the cap", {r429("120"), Reply::json("{}")}, "ok:{}", 2, {120s}},
        {"Retry-After above the cap", {r429("121"), Reply::json("{}")}, "err:Rate limited, retry after 121 seconds",
         1, {}},
        {"Retry-After huge",
         {r429("18446744073709551615"), Reply::json("{}")},
         "err:Rate limited, retry after 18446744073709551615 seconds",
         1,
         {}},
        {"500 is not retried", {Reply::status(500, "oops"), Reply::json("{}")}, "err:Riot API returned 500: oops", 1,
         {}},
        {"401", {Reply::status(401, "bad key")}, "err:Riot API returned 401: API key is invalid or expired", 1, {}},
        {"403 with a reason", {Reply::status(403, "Forbidden: key expired")},
         "err:Riot API returned 403: API key is invalid or expired", 1, {}},
        {"404", {Reply::json("{}", 404)}, "err:Player not found", 1, {}},
        {"201 is an error", {Reply::status(201, "made")}, "err:Riot API returned 201: made", 1, {}},
        {"204 is an error", {Reply::status(204)}, "err:Riot API returned 204: ", 1, {}},
        {"302 is not followed", {Reply::status(302, "moved").header("Location", "/elsewhere")},
         "err:Riot API returned 302: moved", 1, {}},
        {"send failure then 200", {Reply::dropped(), Reply::json("{}")}, "ok:{}", 2, {500ms}},
        {"500 with a cut body", {Reply::status(500, "partial answer").cut()}, "err:Riot API returned 500: ", 1, {}},
        {"403 with a cut body", {Reply::status(403, "partial answer").cut()},
         "err:Riot API returned 403: API key is invalid or expired", 1, {}},
        {"404 with a cut body", {Reply::json("{\"status\":", 404).cut()}, "err:Player not found", 1, {}},
        {"cut body is not retried", {Reply::json(R"({"a":)").cut(), Reply::json("{}")}, "", 1, {}},
        {"200 past the body bound",
         {Reply::json(test::gzip_of_zeros(65 << 20)).header("Content-Encoding", "gzip"), Reply::json("{}")},
         "err:HTTP request failed: Failed to read response body: answer larger than 67108864 bytes", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One server runs through the whole table, so the routes and the request list have to be
        // emptied or the counts would add up.
        server.clear_routes();
        server.clear_requests();
        server.route(kEuw, "/case", c.replies);
        client = fresh_client();  // no connection kept from the case before
        // The clock keeps its pauses across the cases; this mark tells where the current case
        // begins.
        const auto sleeps_before = clock->sleeps().size();
        auto res = run(client->get_platform(Platform::EUW1, "/case"));
        if (c.outcome.empty()) {
            ASSERT_FALSE(res.ok());
            // A body cut after a 200 is an HTTP failure, not a JSON one: the partial text is never
            // handed on as an answer.
            EXPECT_TRUE(res.error().is<riot::ApiError::Http>());
            EXPECT_TRUE(res.error().to_string().starts_with("HTTP request failed: Failed to read response body: "))
                << res.error().to_string();
        } else {
            EXPECT_EQ(outcome(res), c.outcome);
        }
        EXPECT_EQ(server.request_count(), c.requests);
        const auto all = clock->sleeps();
        // Takes the pauses recorded since the mark, so their order and number are compared for
        // this case alone.
        Sleeps pauses(all.begin() + static_cast<std::ptrdiff_t>(sleeps_before), all.end());
        EXPECT_EQ(pauses, c.sleeps);
    }
}

TEST_F(RiotClientTest, ThreeSendFailuresPauseHalfASecondThenASecond) {
    // One scripted reply is enough, since the route repeats its last one for the later attempts.
    server.route(kEuw, "/down", {Reply::dropped()});
    auto res = run(client->get_platform(Platform::EUW1, "/down"));
    ASSERT_FALSE(res.ok());
    ASSERT_TRUE(res.error().is<riot::ApiError::Http>());
    // The HTTP client's own text for the same failure, unwrapped.
    auto direct = run(client->http().get("https://" + kEuw + "/down"));
    ASSERT_FALSE(direct.ok());
    EXPECT_FALSE(direct.error().empty());
    EXPECT_EQ(res.error().to_string(), "HTTP request failed: " + direct.error());
    // Three attempts by the client plus the direct call, which is sent once and not retried.
    EXPECT_EQ(server.request_count(), 4u);
    // The pause doubles from the first failure to the second. None follows the third, as no
    // attempt comes after it.
    EXPECT_EQ(clock->sleeps(), (Sleeps{500ms, 1000ms}));
    // Time on the manual clock is made up of the two pauses alone: 500 + 1000 ms.
    EXPECT_EQ(elapsed(), 1500ms);
}

// A request cancelled by the client's shut-down (the program stopping) fails at once: no pause, no further attempt.
TEST_F(RiotClientTest, ARequestCancelledByTheShutDownIsNotTriedAgain) {
    // The long delay keeps the request open, so the shut-down meets it while it waits for its
    // answer.
    server.route(kEuw, "/never", {Reply::json("[1]").after(60s)});
    auto pending = runtime.spawn_future(client->get_platform(Platform::EUW1, "/never"));
    // Waits in real time, for at least 5000 steps of 1 ms, until the request has arrived. Shutting
    // down earlier would test a request that was never sent.
    for (int i = 0; i < 5000 && server.request_count() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server.request_count(), 1u);
    client->http().shut_down();
    // Far shorter than the 60 s delay, so being ready here means that the request was cancelled
    // and not answered.
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(outcome(pending.get()), "err:HTTP request failed: " + std::string(http::kRequestCancelled));
    // Other failed sends are tried again after a pause; a cancelled one must add neither a request
    // nor a pause.
    EXPECT_EQ(server.request_count(), 1u);
    EXPECT_EQ(clock->sleeps(), Sleeps{});
}

// With the program's own 10-second timeout, 429 answers whose bodies never come are answered from their status and
// headers: the three attempts end long before one timeout would.
TEST_F(RiotClientTest, RateLimitAnswersWithStalledBodiesDoNotWaitForTheTimeout) {
    riot::RiotClientOptions o;
    o.clock = clock;
    auto http = server.client_options();
    // Only the routing and the certificate are taken from the server's options. Copying them whole
    // could bring along another timeout, and the test depends on the default one.
    o.connect_to = http.connect_to;
    o.extra_ca_file = http.extra_ca_file;
    auto made = riot::RiotClient::create(test::kApiKey, o);
    ASSERT_TRUE(made.ok());
    // The limit of 5 s below proves something only while a single timeout is longer than that.
    ASSERT_EQ((*made)->http().options().timeout, 10s);
    auto r429 = [](std::string after) {
        return Reply::json(R"({"status":{"status_code":429}})", 429).header("Retry-After", std::move(after)).stall();
    };
    server.route(kEuw, "/busy", {r429("2"), r429("3"), r429("4")});
    auto pending = runtime.spawn_future((*made)->get_platform(Platform::EUW1, "/busy"));
    // Half of one timeout, so even a single attempt that waited for its body would miss it. The
    // pauses of 2 s and 3 s pass on the manual clock and cost no real time.
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready) << "an attempt waited for a body that never comes";
    EXPECT_EQ(outcome(pending.get()), "err:Rate limited, retry after 4 seconds");
    EXPECT_EQ(server.request_count(), 3u);
    EXPECT_EQ(clock->sleeps(), (Sleeps{2s, 3s}));
}

// A request taken by a kept-alive connection that then closes unanswered is one failed attempt: the HTTP client does
// not send it again by itself, the client's next attempt does, after its pause.
TEST_F(RiotClientTest, EachAttemptIsSentOnceWhenTheKeptAliveConnectionCloses) {
    server.route(kEuw, "/warm", {Reply::json("{}")});
    server.route(kEuw, "/r", {Reply::json("[1]")});
    // Has to be set before the first request, whose answered connection is the one that the second
    // request will reuse.
    server.drop_kept_alive(true);
    // This request must succeed, or no open connection would be left for the next one to run into.
    ASSERT_EQ(outcome(run(client->get_platform(Platform::EUW1, "/warm"))), "ok:{}");
    EXPECT_EQ(outcome(run(client->get_platform(Platform::EUW1, "/r"))), "ok:[1]");
    std::size_t sent = 0;
    // Counts arrivals by target, because the warming request is in the same list.
    for (const auto& r : server.requests()) sent += r.target == "/r" ? 1 : 0;
    // One arrival on the connection that closes and one from the second attempt. A third would
    // mean that the HTTP client had repeated the request by itself.
    EXPECT_EQ(sent, 2u);
    EXPECT_EQ(clock->sleeps(), (Sleeps{500ms}));  // the second send is the client's second attempt
}

TEST_F(RiotClientTest, EveryAttemptTakesARateLimiterToken) {
    // A wait of 0 s keeps the clock still between attempts, so no token comes back before the
    // windows are read.
    server.route(kEuw, "/busy", {Reply::status(429).header("Retry-After", "0"), Reply::status(429).header("Retry-After", "0"),
                                 Reply::json("{}")});
    ASSERT_TRUE(run(client->get_platform(Platform::EUW1, "/busy")).ok());
    auto [sec, two] = run(client->rate_limiter().windows());
    // Three attempts take three tokens from each window: 20 - 3 = 17 and 100 - 3 = 97.
    EXPECT_EQ(sec.remaining, 17u);
    EXPECT_EQ(two.remaining, 97u);
}

TEST_F(RiotClientTest, ASlowAnswerHoldsNoLockOverOtherRequests) {
    server.route(kEuw, "/slow", {Reply::json("[1]").after(1500ms)});
    server.route(kEuw, "/quick", {Reply::json("[2]")});
    auto slow = runtime.spawn_future(client->get_platform(Platform::EUW1, "/slow"));
    // The slow request must have reached the server before the quick one starts, otherwise the two
    // might not overlap.
    for (int i = 0; i < 5000 && server.request_count() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(outcome(run(client->get_platform(Platform::EUW1, "/quick"))), "ok:[2]");
    // A wait of zero just asks for the state. Had the quick request queued behind the slow one,
    // the slow answer would be here already.
    EXPECT_NE(slow.wait_for(0s), std::future_status::ready);  // still waiting for its answer
    EXPECT_EQ(outcome(slow.get()), "ok:[1]");
}

TEST_F(RiotClientTest, KeyOnlyToRiotHostsUserAgentEverywhere) {
    // An empty host lets this route answer for any host, so one reply serves the requests to all
    // four URLs.
    server.route("", "/x", {Reply::json("{}")});
    ASSERT_TRUE(run(client->get_platform(Platform::KR, "/x")).ok());
    ASSERT_TRUE(run(client->get_regional(RegionalRoute::SEA, "/x")).ok());
    const std::string ddragon = std::string(build::kDdragonBase) + "/x";
    ASSERT_TRUE(run(client->get_url(ddragon)).ok()) << ddragon;
    // A URL whose host text is not exactly a Riot API host gets no key, even when it reaches one.
    ASSERT_TRUE(run(client->get_url("https://someone@euw1.api.riotgames.com/x")).ok());
    auto seen = server.requests();
    // Each request is finished before the next one starts, so the list has the order of the calls.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].host, "euw1.api.riotgames.com");
    // The host reached is a real API host, yet the URL names it with a user part in front. The
    // decision rests on the text of the URL, and in doubt the key stays out.
    EXPECT_FALSE(seen[3].headers.contains("X-Riot-Token"));
    EXPECT_EQ(seen[0].host, "kr.api.riotgames.com");
    EXPECT_EQ(seen[1].host, "sea.api.riotgames.com");
    EXPECT_EQ(seen[2].host, test::host_of_url(build::kDdragonBase));
    EXPECT_EQ(seen[0].headers.get("X-Riot-Token"), test::kApiKey);
    // Header names are looked up without regard to case.
    EXPECT_EQ(seen[1].headers.get("x-riot-token"), test::kApiKey);
    EXPECT_FALSE(seen[2].headers.contains("X-Riot-Token"));
    for (const auto& r : seen) {
        EXPECT_EQ(r.headers.get("User-Agent"), "Tavrix/0.11.9");
        EXPECT_EQ(r.method, "GET");
    }
}

// Without a key every Riot API road is refused before it is sent (no token, no pause), the cached forms too;
// Data Dragon, which takes no key, still goes out.
TEST_F(RiotClientTest, WithoutAKeyNothingGoesToTheRiotApi) {
    server.route("", "/x", {Reply::json("{}")});
    riot::RiotClientOptions o;
    o.clock = clock;
    auto http = server.client_options();
    o.connect_to = http.connect_to;
    o.extra_ca_file = http.extra_ca_file;
    o.no_key_text = "Riot API key is not set: set it";
    // Each pair holds the text given to the client and the text expected back: an empty one falls
    // back to the standard wording. The list takes its own copies, which matters because the loop
    // overwrites the option.
    const std::vector<std::pair<std::string, std::string>> clients = {{"", "Riot API key is not set"},
                                                                      {o.no_key_text, o.no_key_text}};
    for (const auto& [told, text] : clients) {
        SCOPED_TRACE(told);
        o.no_key_text = told;
        // An empty key is accepted when the client is made. The refusal comes later, at the
        // requests that need the key.
        auto made = riot::RiotClient::create("", o);
        ASSERT_TRUE(made.ok());
        riot::RiotClient& keyless = **made;
        const std::string refused = "err:Internal error: " + text;
        // The same refusal without the four characters of "err:", so the message can be had
        // without sending a request.
        EXPECT_EQ(keyless.missing_key_error()->to_string(), refused.substr(4));
        EXPECT_EQ(outcome(run(keyless.get_platform(Platform::EUW1, "/x"))), refused);
        EXPECT_EQ(outcome(run(keyless.get_regional(RegionalRoute::EUROPE, "/x"))), refused);
        EXPECT_EQ(outcome(run(keyless.get_platform_cached(Platform::KR, "/x"))), refused);
        EXPECT_EQ(outcome(run(keyless.get_regional_cached(RegionalRoute::SEA, "/x"))), refused);
        // A full URL is checked by its host, capitals included, and does not get round the
        // refusal.
        EXPECT_EQ(outcome(run(keyless.get_url("https://NA1.api.riotgames.com/x"))), refused);
        // Has to stand before the Data Dragon request, which does reach the server.
        EXPECT_EQ(server.request_count(), 0u);
        EXPECT_EQ(elapsed(), rt::Clock::duration::zero());
        auto [sec, two] = run(keyless.rate_limiter().windows());
        // Both windows are still full at 20 and 100, so the refusal comes before a token is taken.
        EXPECT_EQ(sec.remaining, 20u);
        EXPECT_EQ(two.remaining, 100u);

        const std::string ddragon = std::string(build::kDdragonBase) + "/x";
        EXPECT_EQ(outcome(run(keyless.get_url(ddragon))), "ok:{}");
        ASSERT_EQ(server.request_count(), 1u);
        EXPECT_EQ(server.requests()[0].host, test::host_of_url(build::kDdragonBase));
        // The second client starts from an empty list too, or its check for zero requests would
        // see this one.
        server.clear_requests();
    }
    // The fixture's client has a key, so there is no such error to report.
    EXPECT_FALSE(client->missing_key_error().has_value());
}

// Host names fold in ASCII whatever the locale: under Turkish, "I" must still match "i".
class RiotHostsUnderTurkish : public test::RiotFixture {
protected:
    // The base class's set-up is not called from here, yet the test uses its client and server, so
    // those have to be ready from construction.
    void SetUp() override { test::enter(locale_); }
    // Puts the former locale back, so that later tests do not run under Turkish rules.
    void TearDown() override { locale_.restore(); }

    // Raises letters by arithmetic on ASCII codes. The library's conversion follows the locale,
    // and the test's own input must not depend on what is being tested.
    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }

private:
    test::TurkishLocale locale_;
};

TEST_F(RiotHostsUnderTurkish, RiotHostsInCapitalsStillGetTheKey) {
    for (int i = 0; i < riot::kPlatformCount; ++i) {
        const std::string host = upper(riot::platform_host(static_cast<Platform>(i)));
        EXPECT_TRUE(riot::is_riot_api_host(host)) << host;
    }
    for (int i = 0; i < riot::kRegionalRouteCount; ++i) {
        const std::string host = upper(riot::regional_host(static_cast<RegionalRoute>(i)));
        EXPECT_TRUE(riot::is_riot_api_host(host)) << host;
    }
    // This letter takes two bytes in UTF-8. Folding is limited to ASCII, so it must not count as
    // an i, although Turkish rules pair the two.
    EXPECT_FALSE(riot::is_riot_api_host("EUW1.AP\xC4\xB0.R\xC4\xB0OTGAMES.COM"));  // dotted capital I
    EXPECT_FALSE(riot::is_riot_api_host("euw1.ap\xC4\xB1.r\xC4\xB1otgames.com"));  // dotless i

    server.route("", "/x", {Reply::json("{}")});
    // The scheme is in capitals as well, so the whole path from reading the URL to adding the key
    // is covered.
    ASSERT_TRUE(run(client->get_url("HTTPS://" + upper(kEuw) + "/x")).ok());
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/x");
    std::vector<std::string> keys;
    for (const auto& h : seen[0].headers.all())
        if (h.name == "X-Riot-Token") keys.push_back(h.value);
    // Comparing the list of values shows that the header was sent once and not merely that it is
    // there.
    EXPECT_EQ(keys, std::vector<std::string>{test::kApiKey});
}

TEST(RiotRedaction, TheKeyWrittenOutOrJsonEscaped) {
    // The sample holds a slash, a quote and a backslash, characters that have short escapes in
    // JSON and so more than one written form.
    const std::string key = "RGAPI-ab/c\"d\\e";
    struct Case {
        std::string text, out;
    };
    // In "RGAPI-" followed by the key, the match that starts at the first R breaks off at the
    // second. The search must then go on within that stretch, or the real key would be stepped
    // over. Escapes are matched one character at a time, so a text may mix written and escaped
    // characters. A wrong or cut escape, or another case of letters, is no match and stays as it
    // is.
    const std::vector<Case> cases = {
        {"", ""},
        {"no key here", "no key here"},
        {"k=" + key + ";", "k=[redacted];"},
        {key + key, "[redacted][redacted]"},
        {"RGAPI-" + key, "RGAPI-[redacted]"},
        // JSON escapes of single characters, hex digits in either case
        {R"({"k":"RGAPI\u002dab\/c\"d\\e"})", R"({"k":"[redacted]"})"},
        {R"(RGAPI\u002Dab\u002fc\u0022d\u005ce)", "[redacted]"},
        {R"(\u0052\u0047\u0041\u0050\u0049\u002d\u0061\u0062\u002f\u0063\u0022\u0064\u005c\u0065)", "[redacted]"},
        // not the key: a wrong escape, a cut escape, another character
        {R"(RGAPI\u002eab/c"d\e)", R"(RGAPI\u002eab/c"d\e)"},
        {R"(RGAPI\u002)", R"(RGAPI\u002)"},
        {R"(RGAPI\x2dab/c"d\e)", R"(RGAPI\x2dab/c"d\e)"},
        {"RGAPI-ab/c\"d\\", "RGAPI-ab/c\"d\\"},
        {"rgapi-ab/c\"d\\e", "rgapi-ab/c\"d\\e"},
    };
    for (const auto& c : cases) EXPECT_EQ(riot::redact_key(c.text, key), c.out) << c.text;
    // An empty key would match at any position, so the text has to come back unchanged.
    EXPECT_EQ(riot::redact_key("any text", ""), "any text");
    // The first copy is written with a backslash and a t, the second with a real tab; both stand
    // for the same key.
    EXPECT_EQ(riot::redact_key("a\\tb a\tb", "a\tb"), "[redacted] [redacted]");
}

TEST_F(RiotClientTest, EscapedOrReencodedCopiesOfTheKeyAreRedacted) {
    // At debug level the bodies of error answers reach the log, which is the second way the key
    // could get out.
    auto filter = log::Filter::parse("tavrix=debug");
    ASSERT_TRUE(filter.has_value());
    log::Capture capture(*filter);
    std::string escaped = test::kApiKey;
    // The replacement contains no hyphen, so searching on from the same place finds the next one
    // and the loop ends.
    for (std::size_t at = escaped.find('-'); at != std::string::npos; at = escaped.find('-', at))
        escaped.replace(at, 1, "\\u002d");
    // the same text in UTF-16: only its decoded text holds the key
    std::string utf16;
    // A zero byte after each ASCII byte gives UTF-16 in little-endian order. The key is then no
    // longer one run of bytes, so redaction has to work on the decoded text.
    for (const char ch : "key " + std::string(test::kApiKey)) {
        utf16.push_back(ch);
        utf16.push_back('\0');
    }
    server.route(kEuw, "/json", {Reply::json(R"({"status":{"message":"bad key )" + escaped + R"(","status_code":500}})", 500)});
    server.route(kEuw, "/utf16", {Reply::status(503, utf16).header("Content-Type", "text/plain; charset=UTF-16LE")});
    EXPECT_EQ(outcome(run(client->get_platform(Platform::EUW1, "/json"))),
              R"(err:Riot API returned 500: {"status":{"message":"bad key [redacted]","status_code":500}})");
    // The reader has to apply the charset first and redact after that; the other way round the key
    // would appear in the message.
    EXPECT_EQ(outcome(run(client->get_platform(Platform::EUW1, "/utf16"))), "err:Riot API returned 503: key [redacted]");
    EXPECT_EQ(capture.text().find("[redacted]") != std::string::npos, true);
    // The escaped spelling must be gone from the log as well, not just from the returned error.
    EXPECT_EQ(capture.text().find(escaped), std::string::npos);
    EXPECT_EQ(capture.text().find("89ab"), std::string::npos) << capture.text();
}

// Compares the whole log of five requests, so an extra, missing or reordered line fails as surely
// as a wrong one.
TEST_F(RiotClientTest, LogEventsExactlyAndNeverTheKey) {
    auto filter = log::Filter::parse("tavrix=debug");
    ASSERT_TRUE(filter.has_value());
    log::Capture capture(*filter);
    const std::string key = test::kApiKey;
    server.route(kEuw, "/a", {Reply::status(429).header("Retry-After", "1"), Reply::json("{}")});
    // The key appears twice, so redacting just its first occurrence would show. The returned error
    // for a 403 has a fixed text, and the body is seen in the log alone.
    server.route(kEuw, "/b", {Reply::status(403, "key " + key + " expired, not " + key)});
    server.route(kEuw, "/c", {Reply::json("{}", 404)});
    server.route(kEuw, "/d", {Reply::status(503, "maintenance for " + key)});
    // A status without a standard name, to see what the log puts in place of the name.
    server.route(kEuw, "/e", {Reply::status(599, "odd")});
    (void)run(client->get_platform(Platform::EUW1, "/a"));
    auto forbidden = run(client->get_platform(Platform::EUW1, "/b"));
    (void)run(client->get_platform(Platform::EUW1, "/c"));
    auto unavailable = run(client->get_platform(Platform::EUW1, "/d"));
    auto odd = run(client->get_platform(Platform::EUW1, "/e"));
    EXPECT_EQ(outcome(forbidden), "err:Riot API returned 403: API key is invalid or expired");
    EXPECT_EQ(outcome(unavailable), "err:Riot API returned 503: maintenance for [redacted]");
    EXPECT_EQ(outcome(odd), "err:Riot API returned 599: odd");
    const std::string c = "tavrix::riot_api::client: ";
    const std::string u = "url=https://euw1.api.riotgames.com";
    // Each attempt logs its request and its status. A body is logged at debug level for the 404
    // and as a warning for the other errors, but not for the 429 that is tried again nor for the
    // 200.
    const std::vector<std::string> expected = {
        "DEBUG " + c + "Riot API request " + u + "/a attempt=1 max=3",
        "DEBUG " + c + "Riot API response status=429 Too Many Requests",
        "DEBUG " + c + "Riot API request " + u + "/a attempt=2 max=3",
        "DEBUG " + c + "Riot API response status=200 OK",
        "DEBUG " + c + "Riot API request " + u + "/b attempt=1 max=3",
        "DEBUG " + c + "Riot API response status=403 Forbidden",
        " WARN " + c + "Riot API error response status=403 Forbidden body=key [redacted] expired, not [redacted]",
        "DEBUG " + c + "Riot API request " + u + "/c attempt=1 max=3",
        "DEBUG " + c + "Riot API response status=404 Not Found",
        "DEBUG " + c + "Riot API 404 Not Found body={}",
        "DEBUG " + c + "Riot API request " + u + "/d attempt=1 max=3",
        "DEBUG " + c + "Riot API response status=503 Service Unavailable",
        " WARN " + c + "Riot API error response status=503 Service Unavailable body=maintenance for [redacted]",
        "DEBUG " + c + "Riot API request " + u + "/e attempt=1 max=3",
        "DEBUG " + c + "Riot API response status=599 <unknown status code>",
        " WARN " + c + "Riot API error response status=599 <unknown status code> body=odd",
    };
    std::vector<std::string> lines;
    for (const auto& line : capture.lines()) lines.push_back(line.substr(28));  // past the time stamp
    EXPECT_EQ(lines, expected);
    // Searches the complete capture, time stamps included, and not the shortened lines.
    EXPECT_EQ(capture.text().find(key), std::string::npos);
}

TEST_F(RiotClientTest, CachedFormsHitExpireAndNeverStoreErrors) {
    auto filter = log::Filter::parse("tavrix=debug");
    ASSERT_TRUE(filter.has_value());
    log::Capture capture(*filter);
    // Time now moves only where the test says so, which keeps the ages below exact.
    clock->set_auto_advance(false);
    const std::string path = "/lol/league/v4/entries/by-puuid/p1";
    // The second reply differs from the first, so the body tells whether an answer came from the
    // cache or from the server.
    server.route(kEuw, path, {Reply::json("[1]"), Reply::json("[2]")});
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::EUW1, path))), "ok:[1]");
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::EUW1, path))), "ok:[1]");
    EXPECT_EQ(server.request_count(), 1u);
    // Looks for one exact line after the 28 characters of the time stamp; lines from other
    // requests do not matter.
    auto has_line = [&](const std::string& expected) {
        for (const auto& line : capture.lines())
            if (line.substr(28) == expected) return true;
        return false;
    };
    EXPECT_TRUE(has_line("DEBUG tavrix::riot_api::client: Cache hit (api) "
                         "key=euw1.api.riotgames.com/lol/league/v4/entries/by-puuid/p1"))
        << capture.text();
    // One second past the 300 s for which API answers are kept.
    clock->advance(301s);
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::EUW1, path))), "ok:[2]");
    EXPECT_EQ(server.request_count(), 2u);
    // The entry was replaced: the new body is served, with a lifetime of its own.
    clock->advance(299s);
    // The first body was stored 600 s ago, but this one is 299 s old. Keeping the old start time
    // would cause another request.
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::EUW1, path))), "ok:[2]");
    EXPECT_EQ(server.request_count(), 2u);

    // Another platform is another key.
    server.route("na1.api.riotgames.com", path, {Reply::json("[3]")});
    // The path is the same as before, so an answer of [1] or [2] would mean that the host is not
    // part of the key.
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::NA1, path))), "ok:[3]");
    EXPECT_EQ(server.request_count(), 3u);

    // Errors are asked for again.
    server.route(kEuw, "/missing", {Reply::json("{}", 404), Reply::json("[4]")});
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::EUW1, "/missing"))), "err:Player not found");
    // Had the 404 been stored, the reply [4] would never be asked for.
    EXPECT_EQ(outcome(run(client->get_platform_cached(Platform::EUW1, "/missing"))), "ok:[4]");
    // Three requests so far plus two for the missing path, since its error did not spare the
    // second one.
    EXPECT_EQ(server.request_count(), 5u);

    // The matches cache keeps a day; the timeline is its own entry.
    const std::string match = "/lol/match/v5/matches/EUW1_1";
    // Two different replies for the match, so that the later request can be told from a hit.
    server.route("europe.api.riotgames.com", match, {Reply::json("{\"m\":1}"), Reply::json("{\"m\":2}")});
    server.route("europe.api.riotgames.com", match + "/timeline", {Reply::json("{\"t\":1}")});
    EXPECT_EQ(outcome(run(client->get_regional_cached(RegionalRoute::EUROPE, match))), "ok:{\"m\":1}");
    EXPECT_EQ(outcome(run(client->get_regional_cached(RegionalRoute::EUROPE, match + "/timeline"))), "ok:{\"t\":1}");
    clock->advance(86399s);
    // One second short of a day, and far beyond the life of an API answer: match paths are kept in
    // the other cache.
    EXPECT_EQ(outcome(run(client->get_regional_cached(RegionalRoute::EUROPE, match))), "ok:{\"m\":1}");
    EXPECT_TRUE(has_line("DEBUG tavrix::riot_api::client: Cache hit (match) "
                         "key=europe.api.riotgames.com/lol/match/v5/matches/EUW1_1"))
        << capture.text();
    // Now 86401 s after storing, which is past the day.
    clock->advance(2s);
    EXPECT_EQ(outcome(run(client->get_regional_cached(RegionalRoute::EUROPE, match))), "ok:{\"m\":2}");
    // The five from before, the match, its timeline, and the match once more after it expired.
    EXPECT_EQ(server.request_count(), 8u);
}

TEST_F(RiotClientTest, ABodyThatFailsToReadIsNotCached) {
    const std::string path = "/lol/league/v4/entries/by-puuid/p2";
    // The first reply arrives with status 200 but is not JSON, so it passes the transport and
    // fails in the reading.
    server.route(kEuw, path, {Reply::json("<html>maintenance</html>"), Reply::json("[]")});
    // Fetches through the cache with a function that turns the body into compact text, then reads
    // the record from what was kept. A body that this function cannot turn has nothing to store.
    const auto fetch = [&] {
        return riot::read_kept<std::vector<int>>(
            run(client->get_platform_cached_compact(Platform::EUW1, path, riot::compact_text_of<std::vector<int>>)));
    };
    auto first = fetch();
    ASSERT_FALSE(first.ok());
    // The failure is one of JSON and not of HTTP, which tells it from a body cut short.
    EXPECT_TRUE(first.error().is<riot::ApiError::Json>());
    auto second = fetch();
    ASSERT_TRUE(second.ok()) << second.error().to_string();
    auto third = fetch();
    ASSERT_TRUE(third.ok());
    // Three calls make two requests: the bad body was asked for again, the good one was served
    // from the cache.
    EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(RiotClientTest, BodiesReadByTheirCharset) {
    // An empty `text` leaves the expected value open, and the answer then only has to agree with
    // the decoder. An invalid byte becomes the replacement character EF BF BD. UTF-8 bytes that
    // are named Latin-1 are decoded as named, so C3 A9 turns into two characters and four bytes.
    const struct {
        const char* name;
        std::string bytes;
        std::string content_type;
        std::string text;
    } cases[] = {
        {"UTF-8 named", "caf\xC3\xA9", "application/json;charset=utf-8", "caf\xC3\xA9"},
        {"no charset", "caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
        {"invalid UTF-8", "a\xFF" "b", "application/json", "a\xEF\xBF\xBD" "b"},
        {"Latin-1", "caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
        {"UTF-8 bytes named Latin-1", "caf\xC3\xA9", "text/plain; charset=ISO-8859-1", "caf\xC3\x83\xC2\xA9"},
        // a four-byte character is no CESU-8: the bytes are decoded, not taken
        {"CESU-8", "a\xF0\x9F\x98\x80", "text/plain; charset=CESU-8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop variable refers into the array, so the difference of the addresses is the
        // index. It gives each case a path of its own.
        const std::string path = std::string("/charset/") + std::to_string(&c - cases);
        server.route(kEuw, path, {Reply::status(200, c.bytes).header("Content-Type", c.content_type)});
        // Decoding the same bytes directly gives the value that the client's answer is compared
        // with, even where the table has none.
        const std::string direct = http::decode_text(c.bytes, c.content_type);
        if (!c.text.empty()) {
            EXPECT_EQ(direct, c.text);
        }
        EXPECT_EQ(outcome(run(client->get_platform(Platform::EUW1, path))), "ok:" + direct);
    }
}

// The matches cache keeps what the record kept, written compact, and a hit reads the same record from it.
TEST_F(RiotClientTest, MatchesCachedAsTheirRecords) {
    const std::string path = "/lol/match/v5/matches/EUW1_1";
    // The body has undeclared keys, a null member and a repeated one, so it differs from the
    // compact record in several ways at once.
    server.route("europe.api.riotgames.com", path,
                 {Reply::json(R"({"metadata":{"matchId":"EUW1_1","participants":["p"],"extra":[1,2,3]},)"
                              R"("info":{"gameId":1,"gameMode":"A","gameMode":"CLASSIC","participants":[{"puuid":"p",)"
                              R"("kills":3,"challenges":{"kda":2.5},"perks":null}],"teams":[],"padding":"xxxxxxxx"}})")});
    auto first = run(riot::fetch_match(*client, RegionalRoute::EUROPE, "EUW1_1"));
    ASSERT_TRUE(first.ok()) << first.error().to_string();
    // Of the two values given for this key the later one counts.
    EXPECT_EQ(first->info.gameMode, "CLASSIC");
    // The key is the host followed by the path, without a scheme, and must be built here just as
    // the client builds it.
    auto kept = client->cache().matches().get("europe.api.riotgames.com" + path);
    ASSERT_TRUE(kept);
    // The kept text equals the written record, so the padding and the extra list take no room in
    // the cache.
    EXPECT_EQ(*kept, json::to_compact(*first));
    auto second = run(riot::fetch_match(*client, RegionalRoute::EUROPE, "EUW1_1"));
    ASSERT_TRUE(second.ok()) << second.error().to_string();
    // The first record came from the fetched body, this one from the kept text, and nothing may be
    // lost on the way.
    EXPECT_EQ(*second, *first);
    // Shows that the second record did come from the cache.
    EXPECT_EQ(server.request_count(), 1u);
}
