#pragma once
// A fake HTTPS (or plain HTTP) server on 127.0.0.1 for tests and benchmarks, on a thread of its own.
//
//   test::FakeServer server;                        // TLS with the test certificate (support/test_ca.hpp)
//   server.route("euw1.api.riotgames.com", "/lol/summoner/v4/summoners/by-puuid/p1",
//                {test::Reply::json(R"({"puuid":"p1"})")});
//   server.route("", "/busy", {test::Reply::status(429).header("Retry-After", "2"), test::Reply::json("{}")});
//   auto client = http::HttpClient::create(server.client_options());   // real host names go to this server
//   ... co_await (*client)->get("https://euw1.api.riotgames.com/lol/...");
//   auto seen = server.requests();                     // method, raw target, host, headers, body, arrival time
//
// Routing: on the Host header (without port; "" matches any host) and the request target. A route whose target
// holds a "?" matches the whole target exactly; otherwise it matches the path before any query. A route answers
// from its list of replies in order, the last one repeating; a handler route computes each reply. Unrouted requests
// get 404 with a short JSON body. Replies can be delayed, cut off after the headers (body shorter than its
// Content-Length), stalled after the headers (the body never comes) or dropped (the connection closes without an
// answer). Connections are kept alive; the server
// counts accepted connections and TLS handshakes.
//
// drop_kept_alive(true): a peer that closes kept-alive connections under the client's feet. The first request on
// each connection is answered; every later one on it is read and recorded, and the connection then closes without
// an answer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/client.hpp"

namespace tavrix::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // raw, as sent
    std::string host;    // Host header without port
    http::Headers headers;
    std::string body;
    std::chrono::steady_clock::time_point arrived;

    std::string path() const { return target.substr(0, target.find('?')); }
};

struct Reply {
    std::uint16_t status_code = 200;
    std::vector<http::Header> headers;
    std::string body;
    std::chrono::milliseconds delay{0};  // before the answer is sent
    bool drop = false;                   // close the connection without answering
    bool cut_body = false;               // announce more body than is sent, then close
    bool stall_body = false;             // send the status and headers, then nothing more while the server runs

    static Reply status(std::uint16_t code, std::string body = {}) {
        Reply r;
        r.status_code = code;
        r.body = std::move(body);
        return r;
    }
    static Reply json(std::string body, std::uint16_t code = 200) {
        Reply r = status(code, std::move(body));
        r.headers.push_back({"Content-Type", "application/json;charset=utf-8"});
        return r;
    }
    static Reply dropped() {
        Reply r;
        r.drop = true;
        return r;
    }
    Reply& header(std::string name, std::string value) {
        headers.push_back({std::move(name), std::move(value)});
        return *this;
    }
    Reply& after(std::chrono::milliseconds d) {
        delay = d;
        return *this;
    }
    Reply& cut() {
        cut_body = true;
        return *this;
    }
    Reply& stall() {
        stall_body = true;
        return *this;
    }
};

class FakeServer {
public:
    struct Options {
        bool tls = true;
        std::vector<std::string> extra_names;  // more names for the server certificate
    };
    FakeServer();
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const;
    // "https://127.0.0.1:{port}" (or http).
    std::string base_url() const;
    const std::string& ca_file() const;

    void route(std::string host, std::string target, std::vector<Reply> replies);
    void route(std::string host, std::string target, std::function<Reply(const RecordedRequest&)> handler);
    void clear_routes();
    void drop_kept_alive(bool on);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    void clear_requests();
    std::uint64_t connections() const;
    std::uint64_t handshakes() const;

    // CONNECT_TO entries sending host:443 (or the given port) to this server.
    std::vector<std::string> connect_to(const std::vector<std::string>& hosts, std::uint16_t from_port = 443) const;
    // Options for an HTTP client whose Riot, Data Dragon, backend and update hosts all reach this server, with the
    // test CA trusted.
    http::ClientOptions client_options(http::ClientOptions base = {}) const;
    // The same as a process-wide hook, so clients built inside the code under test reach this server.
    http::TestHooks test_hooks() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Sets the process-wide HTTP test hooks for its lifetime.
class ScopedTestHooks {
public:
    explicit ScopedTestHooks(http::TestHooks hooks) { http::set_test_hooks(std::move(hooks)); }
    ~ScopedTestHooks() { http::set_test_hooks(std::nullopt); }
    ScopedTestHooks(const ScopedTestHooks&) = delete;
    ScopedTestHooks& operator=(const ScopedTestHooks&) = delete;
};

}  // namespace tavrix::test
