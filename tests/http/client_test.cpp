/*
 * Drives the HTTP client end to end against a fake TLS server in the same process, and compares
 * both what the caller gets back and what the server recorded. Most tests share a fixture: they
 * register routes, build a client whose options point at that server, and block the test thread on
 * a runtime until the answer is in. Peak memory and memory exhaustion are measured in a separate
 * probe program whose printed fields are parsed here. Tests of threads and shutdown read Linux's
 * /proc/self/task and wait in bounded loops, because a thread's end is not visible at once. Routes
 * are registered before the request that needs them, and recorded requests are cleared wherever an
 * exact count is checked again.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "http/client.hpp"
#include "support/fake_server.hpp"
#include "support/gzip.hpp"

using namespace tavrix;
using namespace std::chrono_literals;
using test::FakeServer;
using test::Reply;

namespace {
// The host most URLs are built from. A route registered with this name is for this host, while one
// registered with an empty host also answers requests to other names.
const std::string kHost = "euw1.api.riotgames.com";

// Members are destroyed in reverse order, so the server goes before the runtime. Clients made
// inside a test body are gone before either, unless a task still holds a reference.
class HttpClientTest : public ::testing::Test {
protected:
    // The caller's options go through the server, which adds what is needed to reach it, so a test
    // sets just the fields it is about. A failed creation is recorded with EXPECT, since ASSERT
    // cannot be used in a function that returns a value, and null is returned.
    std::shared_ptr<http::HttpClient> make(http::ClientOptions base = {}) {
        auto c = http::HttpClient::create(server.client_options(std::move(base)));
        EXPECT_TRUE(c.ok());
        return c.ok() ? *c : nullptr;
    }
    // Blocks the test thread until the request has ended, so consecutive calls are strictly
    // sequential. The client is borrowed and has to live until this returns.
    Result<http::Response, std::string> send(http::HttpClient& c, http::Request r) {
        return runtime.block_on(c.send(std::move(r)));
    }
    std::string url(const std::string& target) const { return "https://" + kHost + target; }
    // Threads of this process named as the clients' transfer threads.
    static int transfer_threads() {
        // Counts by name, so clients alive elsewhere in the process are included. Callers
        // therefore compare with a count taken earlier, not with zero.
        int n = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            // Linux keeps at most 15 characters of a thread name, and this one has 11, so it can
            // be compared whole. A thread that ends between the listing and the read gives no line
            // and is not counted.
            if (std::getline(comm, name) && name == "tavrix-http") ++n;
        }
        return n;
    }

    rt::Runtime runtime{2};
    FakeServer server;
};
}  // namespace

TEST_F(HttpClientTest, SendsDefaultHeadersUserAgentAndReadsTheAnswer) {
    // The route is registered without a query, yet it serves "/hello?x=1". The recorded target
    // still has the query.
    server.route(kHost, "/hello", {Reply::json(R"({"ok":true})").header("X-Extra", "yes")});
    http::ClientOptions o;
    o.default_headers.add("X-Riot-Token", "RGAPI-test");
    o.default_headers.add("Accept", "application/json");
    o.user_agent = "Tavrix/0.11.9";
    auto client = make(o);
    // The name is written in lower case here and as "Accept" in the defaults, so this also shows
    // that names are matched without regard to case.
    auto res = send(*client, http::Request::get(url("/hello?x=1")).header("accept", "text/plain"));
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->status_line(), "200 OK");
    EXPECT_EQ(res->headers.get("x-extra"), "yes");
    EXPECT_EQ(*res->text(), R"({"ok":true})");

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].host, kHost);
    EXPECT_EQ(seen[0].target, "/hello?x=1");
    EXPECT_EQ(seen[0].headers.get("x-riot-token"), "RGAPI-test");
    EXPECT_EQ(seen[0].headers.get("user-agent"), "Tavrix/0.11.9");
    // A request header replaces the default of the same name.
    EXPECT_EQ(seen[0].headers.get_all("accept"), (std::vector<std::string_view>{"text/plain"}));
}

TEST_F(HttpClientTest, MethodsWithJsonBodiesAndBasicAuthorization) {
    // The handler echoes the method and body, so one route serves all five methods and the answer
    // itself shows what arrived.
    server.route("", "/items", [](const test::RecordedRequest& r) { return Reply::status(200, r.method + ":" + r.body); });
    auto client = make();
    const std::vector<http::Method> methods = {http::Method::Get, http::Method::Post, http::Method::Put,
                                               http::Method::Patch, http::Method::Delete};
    for (auto m : methods) {
        auto req = http::Request::make(m, url("/items")).basic_auth("riot", "secret");
        // GET is sent without a body, so its echo is just "GET:", while POST gives "POST:"
        // followed by the JSON.
        if (m != http::Method::Get) req.json(R"({"a":1})");
        auto res = send(*client, std::move(req));
        ASSERT_TRUE(res.ok()) << res.error();
        const std::string name(http::method_name(m));
        EXPECT_EQ(*res->text(), name + ":" + (m == http::Method::Get ? "" : R"({"a":1})"));
        const auto rec = server.requests().back();
        EXPECT_EQ(rec.method, name);
        // Base64 of the user, a colon and the password: 4 + 1 + 6 = 11 bytes, which make 16
        // characters with one padding sign.
        EXPECT_EQ(rec.headers.get("authorization"), "Basic cmlvdDpzZWNyZXQ=");
        if (m != http::Method::Get) {
            EXPECT_EQ(rec.headers.get("content-type"), "application/json");
        }
    }
}

TEST_F(HttpClientTest, BinaryBodiesArriveByteForByteAndTextIsDecodedLossily) {
    // The length is given because the text holds a NUL, at which a plain literal would end: 6
    // leading bytes, 9 of " payload " and 2 of the UTF-8 letter make 17.
    const std::string bytes("MZ\0\x90\xff\xfe payload \xC3\xA9", 17);
    server.route(kHost, "/installer.exe", {Reply::status(200, bytes).header("Content-Type", "application/octet-stream")});
    server.route(kHost, "/latin1", {Reply::status(200, "caf\xE9").header("Content-Type", "text/plain; charset=ISO-8859-1")});
    auto client = make();
    auto res = send(*client, http::Request::get(url("/installer.exe")));
    ASSERT_TRUE(res.ok()) << res.error();
    ASSERT_TRUE(res->bytes().ok());
    EXPECT_EQ(*res->bytes(), bytes);
    // Each of the three invalid bytes becomes the 3-byte replacement character, while the NUL and
    // the valid UTF-8 pair stay: 3 + 9 + 9 + 2 = 23 bytes.
    EXPECT_EQ(*res->text(), std::string("MZ\0\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD payload \xC3\xA9", 23));
    auto latin = send(*client, http::Request::get(url("/latin1")));
    ASSERT_TRUE(latin.ok()) << latin.error();
    // The charset of the Content-Type decides the decoding: the single byte E9 of ISO-8859-1 comes
    // out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(*latin->text(), "caf\xC3\xA9");
}

TEST_F(HttpClientTest, RedirectsAreNotFollowedAndPathsAreSentAsGiven) {
    server.route(kHost, "/moved", {Reply::status(302, "gone").header("Location", "/elsewhere")});
    auto client = make();
    auto res = send(*client, http::Request::get(url("/moved")));
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->headers.get("location"), "/elsewhere");
    // A followed redirect would show up as a second request, for "/elsewhere".
    EXPECT_EQ(server.request_count(), 1u);

    // By default curl removes dot segments before sending, which would turn "/a/../b" into "/b".
    // The escaped forms check that nothing is decoded or encoded again on the way either.
    for (std::string target : {"/a/../b", "/a/./b/%2E%2E/c", "/x/%2F/y"}) {
        server.clear_requests();
        auto r = send(*client, http::Request::get(url(target)));
        ASSERT_TRUE(r.ok()) << r.error();
        // No route matches these targets, so the 404 comes from the server itself. It is still an
        // answer and not a failed request.
        EXPECT_EQ(r->status, 404);
        ASSERT_EQ(server.request_count(), 1u);
        EXPECT_EQ(server.requests()[0].target, target);
    }
}

TEST(HttpErrorText, CurlsDetailElseTheCodesText) {
    struct Case {
        int code;
        const char* detail;
        std::string text;
    };
    // Covers a usable detail, one whose line break has to be trimmed, and three that leave nothing
    // to show: empty, null and line breaks alone. Those three fall back to the text curl has for
    // the code.
    const std::vector<Case> cases = {
        {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: euw1.api.riotgames.com",
         "Could not resolve host: euw1.api.riotgames.com"},
        {CURLE_OPERATION_TIMEDOUT, "Operation timed out after 200 milliseconds with 0 bytes received\n",
         "Operation timed out after 200 milliseconds with 0 bytes received"},
        {CURLE_COULDNT_RESOLVE_HOST, "", curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST)},
        {CURLE_RECV_ERROR, nullptr, curl_easy_strerror(CURLE_RECV_ERROR)},
        {CURLE_SEND_ERROR, "\r\n", curl_easy_strerror(CURLE_SEND_ERROR)},
    };
    for (const Case& c : cases) EXPECT_EQ(http::error_text(c.code, c.detail), c.text) << (c.detail ? c.detail : "null");
}

TEST_F(HttpClientTest, FailuresGiveErrorTextsAndCutBodiesAreReported) {
    server.route(kHost, "/slow", {Reply::json("{}").after(1500ms)});
    server.route(kHost, "/drop", {Reply::dropped()});
    server.route(kHost, "/cut", {Reply::json(R"({"partial":)").cut()});
    http::ClientOptions o;
    // Far below the 1500 ms of the slow route, so that request can only end by its timeout.
    o.timeout = 200ms;
    auto client = make(o);

    // Each failure reads as one phrase: curl's detail of it, not joined to its code's text.
    auto slow = send(*client, http::Request::get(url("/slow")));
    ASSERT_FALSE(slow.ok());
    EXPECT_TRUE(slow.error().starts_with("Operation timed out after ")) << slow.error();
    // The generic text for the code must not appear anywhere in the message, not even after the
    // detail.
    EXPECT_EQ(slow.error().find(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)), std::string::npos) << slow.error();

    auto drop = send(*client, http::Request::get(url("/drop")));
    ASSERT_FALSE(drop.ok());
    EXPECT_FALSE(drop.error().empty());

    auto cut = send(*client, http::Request::get(url("/cut")));
    // The status and headers arrived before the connection was cut, so the request counts as
    // answered. The loss is reported in body_error, and text() fails instead of handing out half a
    // document.
    ASSERT_TRUE(cut.ok()) << cut.error();
    EXPECT_EQ(cut->status, 200);
    ASSERT_TRUE(cut->body_error.has_value());
    EXPECT_FALSE(cut->text().ok());

    // Nothing is expected to listen on port 1, so the connection attempt itself fails and no TLS
    // or HTTP is involved.
    auto refused = send(*client, http::Request::get("https://127.0.0.1:1/"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("Failed to connect to 127.0.0.1 port 1 ")) << refused.error();
    EXPECT_FALSE(refused.error().starts_with(curl_easy_strerror(CURLE_COULDNT_CONNECT))) << refused.error();

    // The unrouted path would give a 404, which counts as an answer, so a failure here comes from
    // the line break in the header value.
    auto bad_header = send(*client, http::Request::get(url("/x")).header("X-Bad", "a\r\nInjected: 1"));
    EXPECT_FALSE(bad_header.ok());
}

TEST_F(HttpClientTest, ConnectionsAndTlsSessionsAreReusedPerHost) {
    server.route("", "/m", {Reply::json("{}")});
    auto client = make();
    // The requests run one after another, so each finds the connection of the one before it idle.
    // Sent at the same time they could need more than one.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(send(*client, http::Request::get(url("/m"))).ok());
    EXPECT_EQ(server.handshakes(), 1u);
    EXPECT_EQ(client->connections_opened(), 1u);
    // The same server answers for the second host, but a connection belongs to the host name it
    // was opened for. The first of these three requests opens one more and the other two reuse it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(send(*client, http::Request::get("https://americas.api.riotgames.com/m")).ok());
    EXPECT_EQ(server.handshakes(), 2u);
    EXPECT_EQ(client->connections_opened(), 2u);
}

TEST_F(HttpClientTest, ManyConcurrentRequestsEachGetTheirOwnAnswer) {
    // Answers with whatever follows the question mark, so "/echo?7" gives "7" and a mixed-up
    // answer is recognised by its number.
    server.route("", "/echo", [](const test::RecordedRequest& r) {
        return Reply::json(r.target.substr(r.target.find('?') + 1)).after(std::chrono::milliseconds(5));
    });
    auto client = make();
    std::vector<std::future<Result<http::Response, std::string>>> pending;
    // All 50 are started before any result is collected, so they overlap. Sending and waiting in
    // one loop would make them sequential.
    for (int i = 0; i < 50; ++i)
        pending.push_back(runtime.spawn_future(client->send(http::Request::get(url("/echo?" + std::to_string(i))))));
    for (int i = 0; i < 50; ++i) {
        // Results are taken by index, not by arrival, which ties each future to the number its own
        // request carried.
        auto res = pending[static_cast<std::size_t>(i)].get();
        ASSERT_TRUE(res.ok()) << res.error();
        EXPECT_EQ(*res->text(), std::to_string(i));
    }
    EXPECT_EQ(server.request_count(), 50u);
}

TEST_F(HttpClientTest, CertificatePolicy) {
    server.route("", "/p", {Reply::json("{}")});
    struct Case {
        const char* name;
        http::CertPolicy policy;
        bool trust_test_ca;
        std::string url;
        bool ok;
    };
    const std::string loopback = server.base_url() + "/p";
    // The last two cases differ only in the URL: policy and trusted CA are the same, so the host
    // alone decides whether the certificate is accepted.
    const std::vector<Case> cases = {
        {"verified with the test CA", http::CertPolicy::Verify, true, url("/p"), true},
        {"unknown CA fails", http::CertPolicy::Verify, false, url("/p"), false},
        {"self-signed accepted on loopback", http::CertPolicy::AcceptSelfSignedLoopback, false, loopback, true},
        {"self-signed not accepted for other hosts", http::CertPolicy::AcceptSelfSignedLoopback, false, url("/p"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the server's own options and overwrites them afterwards. Going through
        // make() would run the changed options through client_options once more.
        http::ClientOptions o = server.client_options();
        o.certificates = c.policy;
        if (!c.trust_test_ca) {
            // Trust a CA that signed nothing here: the system store without the test CA.
            o.extra_ca_file = "/etc/ssl/certs/ca-certificates.crt";
        }
        auto client = http::HttpClient::create(o);
        ASSERT_TRUE(client.ok());
        auto res = send(**client, http::Request::get(c.url));
        EXPECT_EQ(res.ok(), c.ok) << (res.ok() ? "" : res.error());
    }
}

TEST_F(HttpClientTest, AwaitingARequestDoesNotHoldTheWorker) {
    // With a single worker, a request that blocked its thread would keep the second task from
    // running at all.
    rt::Runtime one(1);
    server.route("", "/wait", {Reply::json("{}").after(300ms)});
    auto client = make();
    auto pending = one.spawn_future(client->send(http::Request::get(url("/wait"))));
    // The only worker still runs other tasks while the request is in flight.
    EXPECT_EQ(one.block_on([]() -> Task<int> { co_return 5; }()), 5);
    // The other task has finished while this request still waits for its 300 ms answer, which
    // proves that the two overlapped. A zero wait only looks at the state.
    EXPECT_EQ(pending.wait_for(0ms), std::future_status::timeout);
    auto res = pending.get();
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 200);
}

TEST_F(HttpClientTest, ProcessWideTestHooksApplyToNewClients) {
    server.route(kHost, "/hooked", {Reply::json("{}")});
    {
        // The hooks hold for this block, and the client is created with empty options, so they
        // alone lead its request to the fake server.
        test::ScopedTestHooks hooks(server.test_hooks());
        auto client = http::HttpClient::create({});
        ASSERT_TRUE(client.ok());
        auto res = send(**client, http::Request::get(url("/hooked")));
        ASSERT_TRUE(res.ok()) << res.error();
        EXPECT_EQ(res->status, 200);
    }
    // Created after the block has ended, so its options have to show no trace of the hooks. It
    // sends nothing.
    auto plain = http::HttpClient::create({});
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE((*plain)->options().connect_to.empty());
    EXPECT_TRUE((*plain)->options().extra_ca_file.empty());
}

TEST_F(HttpClientTest, AnswersPastTheBodyBoundAreStoppedLikeACutBody) {
    const std::string exact(1000, 'a');
    server.route(kHost, "/exact", {Reply::status(200, exact)});
    server.route(kHost, "/over", {Reply::status(200, exact + "b")});
    // 20 bytes on the wire, 5000 once decoded
    server.route(kHost, "/gzip", {Reply::status(200, test::gzip(std::string(5000, 'z'))).header("Content-Encoding", "gzip")});
    http::ClientOptions o;
    o.max_body_bytes = 1000;
    auto client = make(o);
    struct Case {
        const char* target;
        // Empty leaves the client's bound of 1000 in force. A value replaces it in both
        // directions: 5000 lets a larger answer through, 999 stops one the client would allow.
        std::optional<std::uint64_t> request_bound;
        std::optional<std::string> body_error;
        std::size_t body_size;
    };
    // The bound is inclusive and counts decoded bytes: 1000 of 1000 pass and 1001 do not. The gzip
    // answer is stopped at 1000 although about 20 bytes travel, passes at 5000 and is stopped at
    // 4999.
    const std::vector<Case> cases = {
        {"/exact", std::nullopt, std::nullopt, 1000},
        {"/over", std::nullopt, "answer larger than 1000 bytes", 0},
        {"/gzip", std::nullopt, "answer larger than 1000 bytes", 0},
        {"/gzip", 5000, std::nullopt, 5000},
        {"/gzip", 4999, "answer larger than 4999 bytes", 0},
        {"/exact", 999, "answer larger than 999 bytes", 0},
        {"/exact", 1000, std::nullopt, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " bound " + (c.request_bound ? std::to_string(*c.request_bound) : "-"));
        auto req = http::Request::get(url(c.target));
        req.max_body_bytes = c.request_bound;
        auto res = send(*client, std::move(req));
        // Going over the bound is not a failed request: the status is still delivered, and the
        // error belongs to the body.
        ASSERT_TRUE(res.ok()) << res.error();
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body_error, c.body_error);
        // What had arrived before the stop is discarded, so the size is 0 and not the bound.
        EXPECT_EQ(res->body.size(), c.body_size);
        if (c.body_error) {
            EXPECT_EQ(res->text().error(), *c.body_error);
            EXPECT_EQ(res->bytes().error(), *c.body_error);
        }
    }
    // the client goes on serving after a stopped answer
    auto after = send(*client, http::Request::get(url("/exact")));
    ASSERT_TRUE(after.ok()) << after.error();
    EXPECT_EQ(*after->text(), exact);
    // the default bound
    EXPECT_EQ(http::ClientOptions{}.max_body_bytes, 64u << 20);
}

namespace {
// Runs the body-bound probe with `argument` and reads the fields it prints; fails the test when it did not end well.
std::map<std::string, std::string> run_body_bound_probe(const std::string& argument) {
    std::map<std::string, std::string> fields;
    // The command goes through a shell: the quotes keep a path with spaces whole, while the
    // argument is passed unquoted and has to be a plain word or empty. The pipe carries standard
    // output only.
    std::FILE* pipe = ::popen(("'" TAVRIX_BODY_BOUND_PROBE "' " + argument).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return fields;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string l(line);
        while (!l.empty() && l.back() == '\n') l.pop_back();
        // Splits at the first equals sign, so a value may contain more of them. Lines without one
        // are skipped, and a repeated name keeps its last value.
        const auto eq = l.find('=');
        if (eq != std::string::npos) fields[l.substr(0, eq)] = l.substr(eq + 1);
    }
    // Waits for the probe to end and gives its wait status, not the bare exit code. Zero means a
    // normal exit with code 0, so a probe killed by a signal fails the check too.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << "the probe failed or died: " << fields["error"];
    return fields;
}
}  // namespace

TEST(HttpBodyBound, AGzipBombOfFourGigabytesEndsInTheBoundWithLittleMemory) {
    auto fields = run_body_bound_probe("");
    // An EXPECT that failed inside the helper does not end the calling test, so this stops before
    // missing fields are read.
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(fields["status"], "200");
    // The probe leaves the bound at its default here: 64 << 20 = 67108864 bytes.
    EXPECT_EQ(fields["body_error"], "answer larger than 67108864 bytes");
    EXPECT_EQ(fields["body_bytes"], "0");
    // std::stol throws on empty text, so a missing field has to end the test before the
    // conversion.
    ASSERT_FALSE(fields["vmhwm_kib"].empty());
    const long peak_kib = std::stol(fields["vmhwm_kib"]);
    std::printf("peak memory of the probe: %ld KiB\n", peak_kib);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under a sanitizer the peak memory says nothing of the program's (" << peak_kib << " KiB)";
#else
    // 200 MiB leaves room for the 64 MiB bound, a buffer being copied as it grows and the program
    // itself, yet is a small part of the 4 GiB the answer decodes to.
    EXPECT_LT(peak_kib, 200 * 1024);
#endif
}

TEST(HttpBodyBound, MemoryThatRunsOutInTheMiddleOfABodyFailsThatBodyAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under a sanitizer an allocation that fails ends the process instead of throwing";
#else
    auto fields = run_body_bound_probe("oom");
    ASSERT_FALSE(HasFailure());
    // The status line and headers came in before the memory ran out, so the request still counts
    // as answered.
    EXPECT_EQ(fields["status"], "200");
    EXPECT_EQ(fields["body_error"], "out of memory");
    EXPECT_EQ(fields["body_bytes"], "0");
    // The limit on the address space is still in force for this second request, so it succeeds
    // only if the failed body's memory can be used again.
    EXPECT_EQ(fields["next"], "200 {}") << "the client goes on serving";
#endif
}

namespace {
// Gives an empty name when the thread has ended in the meantime, which matches no name looked for.
std::string thread_name(const std::string& tid) {
    std::ifstream comm(std::filesystem::path("/proc/self/task") / tid / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Context switches (voluntary and not) of one thread of this process: each one a wake-up.
std::uint64_t switches_of(const std::string& tid) {
    std::ifstream st(std::filesystem::path("/proc/self/task") / tid / "status");
    std::uint64_t total = 0;
    std::string l;
    while (std::getline(st, l)) {
        // Matching at position 0 keeps the lines apart: "nonvoluntary_ctxt_switches" contains the
        // other name but does not start with it, so neither is added twice.
        if (l.rfind("voluntary_ctxt_switches:", 0) == 0 || l.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stoull(l.substr(l.find(':') + 1));
    }
    // A thread that no longer exists gives 0.
    return total;
}

std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(e.path().filename());
    return ids;
}
}  // namespace

TEST_F(HttpClientTest, AnIdleClientDoesNotWakeUp) {
    server.route("", "/m", {Reply::json("{}")});
    // Taken before the client is made, so that a transfer thread of any other client is left out
    // of the search.
    const auto before = thread_ids();
    auto client = make();
    std::vector<std::string> transfer_threads;
    for (const auto& id : thread_ids())
        if (!before.count(id) && thread_name(id) == "tavrix-http") transfer_threads.push_back(id);
    // The measurement needs one definite thread. With none or several, the id used below would be
    // missing or arbitrary.
    ASSERT_EQ(transfer_threads.size(), 1u);
    const std::string tid = transfer_threads[0];
    // idle with a pooled connection, as after the program's first requests
    ASSERT_TRUE(send(*client, http::Request::get(url("/m"))).ok());
    // Lets the work that follows an answer settle, so that it is not counted as idle wake-ups.
    std::this_thread::sleep_for(200ms);
    const std::uint64_t start = switches_of(tid);
    std::this_thread::sleep_for(3s);
    const std::uint64_t woke = switches_of(tid) - start;
    // A loop that polled every 100 ms would wake about 30 times in this span. One switch is
    // tolerated, since a stray wake-up is no polling.
    EXPECT_LE(woke, 1u) << "the transfer thread woke " << woke << " times in 3 idle seconds";
    // and it still answers at once when work arrives
    auto res = send(*client, http::Request::get(url("/m")));
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 200);
}

TEST(HttpClientShare, ClientsUsedFromManyThreadsReleaseTheirSharedSessions) {
    // Handles join and leave each client's share (TLS sessions, DNS) from every worker at once; under
    // LeakSanitizer a share whose use count was torn by unlocked updates shows as a leak.
    FakeServer server;
    server.route("", "/echo", [](const test::RecordedRequest& r) {
        return Reply::json(r.target.substr(r.target.find('?') + 1));
    });
    // Eight workers start requests on the same clients at once, which is what puts the shared
    // state under contention.
    rt::Runtime runtime{8};
    // Each round makes and releases its own clients, so the teardown of a share is exercised six
    // times and not once at the end.
    for (int round = 0; round < 6; ++round) {
        std::vector<std::shared_ptr<http::HttpClient>> clients;
        for (int c = 0; c < 3; ++c) {
            auto made = http::HttpClient::create(server.client_options());
            ASSERT_TRUE(made.ok());
            clients.push_back(*made);
        }
        std::vector<std::future<Result<http::Response, std::string>>> pending;
        for (int i = 0; i < 120; ++i) {
            // The index modulo 3 picks the client and modulo 2 the host, so all six pairs occur,
            // 20 times each in 120 requests. The vector keeps the clients alive until their
            // answers have been collected.
            auto& client = *clients[static_cast<std::size_t>(i) % clients.size()];
            const std::string host = i % 2 ? kHost : "americas.api.riotgames.com";
            pending.push_back(runtime.spawn_future(client.send(http::Request::get("https://" + host + "/echo?" + std::to_string(i)))));
        }
        for (int i = 0; i < 120; ++i) {
            auto res = pending[static_cast<std::size_t>(i)].get();
            ASSERT_TRUE(res.ok()) << res.error();
            EXPECT_EQ(*res->text(), std::to_string(i));
        }
    }
}

// An executor that was shut down destroys a completion where it is posted: on the transfer thread. When that
// completion held the last reference, the client ends there, and its thread ends after it.
TEST_F(HttpClientTest, ClientWhoseLastReferenceIsDroppedOnItsOwnTransferThread) {
    server.route(kHost, "/late", {Reply::status(200, "late").after(300ms)});
    // shutdown is protected in execution_context. Making it public lets the test shut the executor
    // down while the context object still exists.
    struct Context : boost::asio::io_context {
        using boost::asio::execution_context::shutdown;
    };
    Context ctx;
    // The baseline is taken before the client exists, so that the end of its thread can be
    // recognised later.
    const int threads_before = transfer_threads();
    auto client = make();
    ASSERT_TRUE(client);
    std::weak_ptr<http::HttpClient> watch = client;
    // The client is moved into a parameter of the coroutine, which leaves its frame with the only
    // strong reference. Parameters live in the frame, whereas captures would die with the
    // temporary lambda at the end of this statement.
    boost::asio::co_spawn(
        boost::asio::make_strand(ctx),
        [](std::shared_ptr<http::HttpClient> c, std::string u) -> Task<void> { (void)co_await c->get(u); }(
            std::move(client), url("/late")),
        boost::asio::detached);
    // No thread runs the context, so polling from here is what starts the coroutine. It goes on
    // until the server has the request, for at most about 5 seconds.
    for (int i = 0; i < 500 && server.request_count() == 0; ++i) {
        ctx.poll();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_FALSE(watch.expired());
    // Has to come while the answer is still held back for its 300 ms, so that the completion meets
    // an executor already shut down.
    ctx.shutdown();
    // Waits for both effects, up to about 10 seconds, because the thread ends only after the
    // client it belonged to.
    for (int i = 0; i < 1000 && (!watch.expired() || transfer_threads() > threads_before); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(transfer_threads(), threads_before);
}

// Curl sends a request again on a new connection when a kept-alive one closes after taking it: a write the peer may
// have acted on would be done twice. Each request is sent once and fails instead; connections are still reused.
TEST_F(HttpClientTest, ARequestTakenByAKeptAliveConnectionThatClosesIsNotSentAgain) {
    server.route("", "/warm", {Reply::json("{}")});
    server.route("", "/once", {Reply::json(R"({"done":true})")});
    // From here on the server takes a request that arrives on an already used connection, records
    // it and closes without answering.
    server.drop_kept_alive(true);
    for (auto m : {http::Method::Get, http::Method::Post, http::Method::Put, http::Method::Patch, http::Method::Delete}) {
        for (bool with_body : {false, true}) {
            if (with_body && m == http::Method::Get) continue;
            SCOPED_TRACE(std::string(http::method_name(m)) + (with_body ? " with a body" : ""));
            server.clear_requests();
            // A new client for each case starts without pooled connections, so the warm-up is the
            // first request on its connection and is answered.
            auto client = make();
            ASSERT_TRUE(send(*client, http::Request::get(url("/warm"))).ok());
            auto req = http::Request::make(m, url("/once"));
            if (with_body) req.json(R"({"a":1})");
            auto res = send(*client, std::move(req));
            ASSERT_FALSE(res.ok()) << "answered " << res->status;
            EXPECT_EQ(res.error(), http::kResentRefused);
            auto seen = server.requests();
            // The warm-up and one attempt. A third entry would be the request sent again on a new
            // connection.
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[1].method, http::method_name(m));
            EXPECT_EQ(seen[1].target, "/once");
            // the next request goes out on a new connection
            auto next = send(*client, http::Request::get(url("/warm")));
            ASSERT_TRUE(next.ok()) << next.error();
            EXPECT_EQ(next->status, 200);
        }
    }
    // a connection that closes on its first request is no resend: curl's own text
    server.route("", "/gone", {Reply::dropped()});
    server.drop_kept_alive(false);
    server.clear_requests();
    auto client = make();
    auto gone = send(*client, http::Request::get(url("/gone")));
    ASSERT_FALSE(gone.ok());
    // Here the connection was new, so the failure must not be reported as a refused resend.
    EXPECT_NE(gone.error(), http::kResentRefused);
    EXPECT_EQ(server.request_count(), 1u);
}

namespace {
// Lower case makes the comparison independent of spelling. As a set it shows which names were
// sent, not how often.
std::set<std::string> header_names(const test::RecordedRequest& r) {
    std::set<std::string> names;
    for (const auto& h : r.headers.all()) {
        names.insert(base::ascii_lower(h.name));
    }
    return names;
}
}  // namespace

// Compares complete sets of names, so an extra header fails the test just as a missing one does.
TEST_F(HttpClientTest, AClientWithoutCurlHeadersSendsOnlyTheRequestsAndItsOwn) {
    server.route("", "/h", {Reply::json("{}")});
    server.route("", "/packed", {Reply::status(200, test::gzip("plain")).header("Content-Encoding", "gzip")});
    http::ClientOptions bare;
    bare.curl_headers = false;
    bare.default_headers.add("X-Own", "1");
    auto plain = make(bare);
    auto usual = make();
    using Names = std::set<std::string>;
    struct Case {
        const char* name;
        http::HttpClient* client;
        http::Method method;
        std::optional<std::string> body;
        Names expected;
    };
    // Each case expects "authorization" because the loop adds it to every request. A POST without
    // a body still announces its length, whereas GET and DELETE do not. The last case shows what
    // curl adds when it is left to: Accept and Accept-Encoding.
    const std::vector<Case> cases = {
        {"GET", plain.get(), http::Method::Get, std::nullopt, Names{"host", "authorization", "x-own"}},
        {"POST json", plain.get(), http::Method::Post, R"({"a":1})",
         Names{"host", "authorization", "x-own", "content-type", "content-length"}},
        {"PUT json", plain.get(), http::Method::Put, R"({"a":1})",
         Names{"host", "authorization", "x-own", "content-type", "content-length"}},
        // past curl's threshold for asking "Expect: 100-continue"
        {"PUT json of 2 MiB", plain.get(), http::Method::Put, "\"" + std::string(2u << 20, 'a') + "\"",
         Names{"host", "authorization", "x-own", "content-type", "content-length"}},
        {"POST without a body", plain.get(), http::Method::Post, std::nullopt,
         Names{"host", "authorization", "x-own", "content-length"}},
        {"DELETE", plain.get(), http::Method::Delete, std::nullopt, Names{"host", "authorization", "x-own"}},
        {"curl's headers by default", usual.get(), http::Method::Get, std::nullopt,
         Names{"host", "authorization", "accept", "accept-encoding"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count below would grow with each case, and element 0 would stay the
        // first case's request.
        server.clear_requests();
        auto req = http::Request::make(c.method, url("/h")).basic_auth("riot", "pw");
        if (c.body) req.json(*c.body);
        auto res = send(*c.client, std::move(req));
        ASSERT_TRUE(res.ok()) << res.error();
        ASSERT_EQ(server.request_count(), 1u);
        EXPECT_EQ(header_names(server.requests()[0]), c.expected);
    }
    // nothing was asked for, so an encoded answer is given as it came
    auto packed = send(*plain, http::Request::get(url("/packed")));
    ASSERT_TRUE(packed.ok()) << packed.error();
    // The bytes are compared with a second compression of the same text, which relies on the
    // helper giving equal output for equal input.
    EXPECT_EQ(packed->body, test::gzip("plain"));
    auto unpacked = send(*usual, http::Request::get(url("/packed")));
    ASSERT_TRUE(unpacked.ok()) << unpacked.error();
    EXPECT_EQ(unpacked->body, "plain");
}

namespace {
// A task that sends one request through a client it does not own.
Task<Result<http::Response, std::string>> send_through(http::HttpClient& c, std::string u) { co_return co_await c.get(u); }
}  // namespace

// The transfer ends (here by its timeout) after the runtime its task belongs to is gone: the task was dropped with
// the runtime, and the completion is posted nowhere.
TEST_F(HttpClientTest, ARuntimeEndedWithARequestInFlightDropsItsTask) {
    server.route(kHost, "/never", {Reply::status(200, "late").after(30s)});
    server.route(kHost, "/ok", {Reply::status(200, "ok")});
    http::ClientOptions options;
    // Long enough for the runtime to end while the transfer runs, and short enough for the test to
    // wait past it.
    options.timeout = 1500ms;
    auto client = make(options);
    ASSERT_TRUE(client);
    std::atomic<bool> resumed{false};
    // Follows an object that only the coroutine's frame owns after the move below, so its expiry
    // shows that the frame was destroyed.
    std::weak_ptr<int> frame;
    {
        rt::Runtime ending(2);
        auto held = std::make_shared<int>(0);
        frame = held;
        // The test keeps its own reference to the client, so dropping the task does not end the
        // client and the transfer goes on. The flag is passed by reference and outlives the
        // runtime.
        ending.spawn([](std::shared_ptr<http::HttpClient> c, std::string u, std::shared_ptr<int>,
                        std::atomic<bool>& r) -> Task<void> {
            (void)co_await c->get(u);
            r = true;
        }(client, url("/never"), std::move(held), resumed));
        for (int i = 0; i < 500 && server.request_count() == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server.request_count(), 1u);
        // Leaves the request in flight for a while, with about 1200 ms of its timeout still to run
        // when the runtime ends.
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(frame.expired());
    std::this_thread::sleep_for(1500ms);  // past the timeout: the transfer has ended into the runtime that is gone
    // The line after the await was never reached: the frame was dropped while suspended and not
    // resumed with an error.
    EXPECT_FALSE(resumed.load());
    // The late completion must not have harmed the transfer thread, so the same client serves a
    // request from another runtime.
    auto again = send(*client, http::Request::get(url("/ok")));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->body, "ok");
}

TEST_F(HttpClientTest, AClientEndedOrShutDownWithRequestsInFlightResumesThemCancelled) {
    server.route(kHost, "/never", {Reply::status(200, "late").after(30s)});
    const int threads_before = transfer_threads();
    // Both ways of ending run through the same checks: with destroy true the last reference goes,
    // with false the client object stays usable for the refusal checked below.
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "shut down");
        server.clear_requests();
        auto client = make();
        ASSERT_TRUE(client);
        // The tasks borrow the client. If they held references of their own, the reset below would
        // not destroy it while they wait.
        auto first = runtime.spawn_future(send_through(*client, url("/never")));
        auto second = runtime.spawn_future(send_through(*client, url("/never")));
        for (int i = 0; i < 500 && server.request_count() < 2; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server.request_count(), 2u);
        const auto start = std::chrono::steady_clock::now();
        if (destroy) client.reset();
        else client->shut_down();
        for (auto* f : {&first, &second}) {
            // The answer would take 30 seconds, so being ready within 5 shows that the ending
            // itself resumed the task. The wait is bounded so that a lost completion fails the
            // test instead of hanging it.
            ASSERT_EQ(f->wait_for(5s), std::future_status::ready);
            auto r = f->get();
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), http::kRequestCancelled);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        if (!destroy) {
            // Later requests are refused at once, without being sent.
            auto later = send(*client, http::Request::get(url("/never")));
            ASSERT_FALSE(later.ok());
            EXPECT_EQ(later.error(), http::kRequestCancelled);
            // Still the two requests from before, so the refused one never reached the server.
            EXPECT_EQ(server.request_count(), 2u);
            client.reset();
        }
    }
    // A joined thread may stay listed for a moment after it has ended.
    for (int i = 0; i < 200 && transfer_threads() > threads_before; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(transfer_threads(), threads_before);
}

// A status answered from its status line and headers: the body that never comes is not waited for.
TEST_F(HttpClientTest, AStatusWhoseBodyIsNotReadIsAnsweredWhenItsHeadersAreIn) {
    server.route(kHost, "/busy", {Reply::status(429, "{}").header("Retry-After", "7").stall()});
    http::ClientOptions options;
    // Twice the 5 seconds allowed below, so a client that waited for the stalled body would miss
    // that limit and then fail by its timeout.
    options.timeout = 10s;
    auto client = make(options);
    ASSERT_TRUE(client);
    auto request = http::Request::get(url("/busy"));
    request.unread_body_statuses = {429};
    const auto start = std::chrono::steady_clock::now();
    auto r = send(*client, std::move(request));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(r->headers.get("retry-after"), "7");
    EXPECT_EQ(r->body, "");
    // Leaving the body unread is what was asked for, so it is not reported as a cut body.
    EXPECT_FALSE(r->body_error.has_value());
    // Other statuses still read their body.
    server.route(kHost, "/fine", {Reply::status(200, "body")});
    auto other = http::Request::get(url("/fine"));
    // The same set on a request answered with 200 changes nothing: the status received decides,
    // not the presence of the set.
    other.unread_body_statuses = {429};
    auto fine = send(*client, std::move(other));
    ASSERT_TRUE(fine.ok()) << fine.error();
    EXPECT_EQ(fine->body, "body");
}

// A wait for work that curl cannot take fails every transfer with curl's text, and the loop pauses between such
// turns instead of spinning.
TEST_F(HttpClientTest, ALastingFailureOfTheTransferLoopFailsRequestsWithoutSpinning) {
    // Atomic because the hook counts on the transfer thread while the test reads. It is declared
    // before the client and so outlives it.
    std::atomic<int> turns{0};
    // Starts from the server's hooks, so the client still reaches the fake server and only the
    // result of the wait is replaced.
    http::TestHooks hooks = server.test_hooks();
    hooks.poll_result = [&turns] {
        ++turns;
        return static_cast<int>(CURLM_INTERNAL_ERROR);
    };
    // Declared outside the block because the client is used after the hooks have been withdrawn.
    // It keeps those it was created with, as the failure below shows.
    std::shared_ptr<http::HttpClient> client;
    {
        test::ScopedTestHooks scoped(hooks);
        auto c = http::HttpClient::create({});
        ASSERT_TRUE(c.ok()) << c.error();
        client = *c;
    }
    // The answer is held back for 2 seconds, so the failing loop ends the request before it can
    // arrive.
    server.route(kHost, "/slow", {Reply::status(200, "late").after(2s)});
    auto r = send(*client, http::Request::get(url("/slow")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("transfer failed: ") + curl_multi_strerror(CURLM_INTERNAL_ERROR));
    // Counted after the request has failed, so the next second measures a loop with no transfer
    // left. At one turn per 100 ms that gives about 10, and 15 leaves some slack.
    const int before = turns.load();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(turns.load() - before, 15);  // a turn every 100 ms at most, not thousands
    client.reset();
}
