#pragma once
// A fake local League client for tests and benchmarks: HTTPS and WSS on one 127.0.0.1 port with the test certificate
// (self-signed as far as the client is concerned: reach it through the loopback certificate policy, e.g. the
// program's `local_client`), on a thread of its own.
//
//   test::FakeLeagueClient lcu("s3cret");
//   lcu.route("GET", "/lol-summoner/v1/current-summoner", {test::Reply::json(R"({"gameName":"A","tagLine":"B"})")});
//   lcu.route("POST", "/lol-perks/v1/pages", [](const test::RecordedRequest& r) { return test::Reply::status(201); });
//   state.lcu_connection = {port = lcu.port(), password = lcu.password()} ... run the code under test ...
//   auto seen = lcu.requests();               // every request: method, raw target, headers, body bytes
//   auto puts = lcu.requests("PUT");          // only one method
//
// Authorization: every request (the WebSocket upgrade too) is answered 401 with an empty body unless it carries
// exactly "Authorization: Basic base64("riot:" + password)"; refused requests are recorded as well and counted by
// unauthorized(). set_password() changes the expected password while the server runs.
//
// Routing: on the method ("" matches any) and the request target. A route whose target holds a "?" matches the
// whole target; otherwise it matches the path before any query. The latest matching route wins. A route answers
// from its list of replies in order, the last one repeating (an empty list answers 204); a handler route computes
// each reply. Unrouted requests get 404 with the client's JSON error body. Replies can be delayed, cut short or
// dropped (see Reply in support/fake_server.hpp). Connections are kept alive.
//
// WebSocket: an authorized upgrade of "/" (the same port) opens a WebSocket session; any other upgrade is answered
// 400. Each session records its upgrade request and every incoming message, and plays the WebSocket script:
//
//   lcu.ws_script({test::WsFrame::text(R"([8,"OnJsonApiEvent_lol-gameflow_v1_gameflow-phase",{"data":"Lobby"}])"),
//                  test::WsFrame::binary("..."), test::WsFrame::ping("p"), test::WsFrame::close()});
//   ASSERT_TRUE(lcu.wait_for_ws_messages(3));        // incoming messages of all sessions so far
//   auto sessions = lcu.ws_sessions();               // upgrade request, incoming messages, pongs seen
//
// The script starts once the session has received `ws_script_after` messages (default 3: the relay's
// subscriptions) and runs in order; a frame may be delayed. After the script (unless it closed or dropped the
// connection) the session keeps reading until the peer goes away. close() sends a close frame and waits for the
// peer's; drop() closes the TCP connection without any close frame; read_then_drop() first waits for the peer's next
// bytes (its close frame, say) and then closes TCP the same way, with nothing left unread; hang() stops reading and sending (the
// connection stays open until the server ends); raw() writes its bytes as they are, outside any frame (for a peer
// that breaks the protocol).
//
// drop_kept_alive(true): as FakeServer's, a peer that reads each request after the first on a connection and then
// closes that connection without an answer.
//
// hang_after_accept(true): new connections are accepted and then left alone (no TLS handshake, no answer) until
// the server ends, for the timeouts of the code under test.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_server.hpp"

namespace tavrix::test {

struct WsFrame {
    enum class Kind { Text, Binary, Ping, Close, Drop, ReadThenDrop, Hang, Raw };
    Kind kind = Kind::Text;
    std::string data;
    std::chrono::milliseconds delay{0};

    static WsFrame text(std::string s) { return {Kind::Text, std::move(s), {}}; }
    static WsFrame binary(std::string s) { return {Kind::Binary, std::move(s), {}}; }
    static WsFrame ping(std::string s = {}) { return {Kind::Ping, std::move(s), {}}; }
    static WsFrame close() { return {Kind::Close, {}, {}}; }
    static WsFrame drop() { return {Kind::Drop, {}, {}}; }
    static WsFrame read_then_drop() { return {Kind::ReadThenDrop, {}, {}}; }
    static WsFrame hang() { return {Kind::Hang, {}, {}}; }
    static WsFrame raw(std::string bytes) { return {Kind::Raw, std::move(bytes), {}}; }
    WsFrame& after(std::chrono::milliseconds d) {
        delay = d;
        return *this;
    }
};

struct WsSession {
    RecordedRequest upgrade;
    std::vector<std::string> received;  // incoming text messages; binary ones as "binary:" + bytes
    std::vector<std::string> pongs;     // payloads of the pongs that answered our pings
    bool closed_by_peer = false;        // the peer sent a close frame
};

class FakeLeagueClient {
public:
    explicit FakeLeagueClient(std::string password = "fake-lcu-password");
    ~FakeLeagueClient();
    FakeLeagueClient(const FakeLeagueClient&) = delete;
    FakeLeagueClient& operator=(const FakeLeagueClient&) = delete;

    std::uint16_t port() const;
    std::string password() const;
    void set_password(std::string password);
    // "https://127.0.0.1:{port}".
    std::string base_url() const;
    // The test CA that signed the certificate (to verify it strictly, which the program does not do).
    const std::string& ca_file() const;

    void route(std::string method, std::string target, std::vector<Reply> replies);
    void route(std::string method, std::string target, std::function<Reply(const RecordedRequest&)> handler);
    void clear_routes();

    std::vector<RecordedRequest> requests() const;
    // The requests of one method, in arrival order.
    std::vector<RecordedRequest> requests(const std::string& method) const;
    std::size_t request_count() const;
    void clear_requests();
    // Requests answered 401 for a missing or wrong Authorization.
    std::size_t unauthorized() const;
    std::uint64_t connections() const;

    void hang_after_accept(bool on);
    void drop_kept_alive(bool on);

    // On: every answer outside 2xx (routed or not, the 401 of a wrong authorization included) gets the body
    // secrets_quote() gives for the request's Authorization header, as a careless client might answer.
    void quote_secrets_in_errors(bool on);
    // A JSON error body that quotes the password, the Basic credential and the Authorization header value: written
    // out, the password with each character as a six-character JSON escape, and with only its dashes so escaped (in
    // upper-case hex) and its slashes as backslash-slash, the credential without its padding, and the header line.
    std::string secrets_quote(const std::string& authorization) const;

    // Upgrades are read and recorded but never answered (the connection stays open until the server ends).
    void ws_hold_upgrade(bool on);
    // The script every later WebSocket session plays.
    void ws_script(std::vector<WsFrame> frames, std::size_t after_messages = 3);
    std::vector<WsSession> ws_sessions() const;
    // All incoming messages of all sessions, in arrival order.
    std::vector<std::string> ws_messages() const;
    // Waits until at least n incoming messages arrived (all sessions); false on timeout.
    bool wait_for_ws_messages(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until at least n sessions ended; false on timeout.
    bool wait_for_ws_sessions_ended(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tavrix::test
