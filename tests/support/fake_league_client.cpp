/*
 * Runs an HTTPS and WebSocket server on a background thread while the test steers and inspects it
 * from its own. The constructor binds a loopback port, spawns the accept loop and starts the
 * thread. An accepted connection normally gets a coroutine that goes from the TLS handshake into a
 * request loop, and an authorized upgrade of "/" leaves that loop for good to become a WebSocket
 * session. Routes, script and recordings are shared under one mutex, simple switches are atomics,
 * and a condition variable wakes a waiting test. The mutex is never held across a co_await, so a
 * delayed reply does not block other connections.
 */
#include "support/fake_league_client.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "base/base64.hpp"
#include "support/test_ca.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace tavrix::test {

// A single thread runs the coroutines, so two of them never execute at the same moment; m guards
// what they share with the test's thread.
struct FakeLeagueClient::Impl : std::enable_shared_from_this<FakeLeagueClient::Impl> {
    struct Route {
        std::string method;
        std::string target;
        std::vector<Reply> replies;
        // Counts the replies given, so it runs past the end of the list; answer() clamps it to the
        // last one.
        std::size_t next = 0;
        std::function<Reply(const RecordedRequest&)> handler;
    };

    // Declared before the I/O context: the sessions it still holds when it ends touch them.
    mutable std::mutex m;
    std::string password;
    std::vector<Route> routes;
    std::vector<RecordedRequest> recorded;
    std::size_t unauthorized = 0;
    bool hang = false;
    // The atomics are read by the coroutines without taking m.
    std::atomic<bool> drop_kept_alive{false};
    std::atomic<bool> quote_secrets{false};
    std::atomic<std::uint64_t> connections{0};

    std::vector<WsFrame> script;
    // With an empty script this threshold changes nothing visible: the session reads its first
    // messages, plays no frame and reads on.
    std::size_t script_after = 3;
    bool hold_upgrade = false;
    std::vector<WsSession> sessions;
    std::vector<std::string> messages;
    // Sessions are never removed from the list when they end, so their number is tracked apart
    // from it.
    std::size_t sessions_ended = 0;
    mutable std::condition_variable changed;

    const TestCertificate* cert = nullptr;
    // Members end in reverse order: the acceptor and the hung sockets declared below belong to
    // this context and must go before it. Its own end then destroys the coroutines still suspended
    // in it.
    asio::io_context io{1};
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::uint16_t port = 0;
    std::thread thread;
    std::vector<std::shared_ptr<tcp::socket>> hung;  // connections accepted and left alone

    // Compares the whole header value, so another scheme spelling or a trailing space is refused
    // too. The expected value is built anew for each request, which lets a changed password apply
    // to connections that are already open.
    bool authorized(const RecordedRequest& req) {
        std::lock_guard lk(m);
        auto value = req.headers.get("Authorization");
        const bool ok = value && *value == "Basic " + base::base64_encode("riot:" + password);
        if (!ok) ++unauthorized;
        return ok;
    }

    // Finds the reply for a request and advances the matching route's reply list. A handler is
    // only copied under the lock and called after its release: it may then call this server's own
    // methods, which take the same non-recursive mutex and would otherwise deadlock.
    Reply answer(const RecordedRequest& req) {
        std::function<Reply(const RecordedRequest&)> handler;
        {
            std::lock_guard lk(m);
            const std::string path = req.path();
            // Searching backwards lets a test override an earlier route by adding another one.
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                if (!it->method.empty() && it->method != req.method) continue;
                // For a request of "/a?x=1", a route "/a" matches by path and "/a?x=1" by the
                // whole target, while "/a?x=2" is passed over.
                const bool exact = it->target.find('?') != std::string::npos;
                if (exact ? it->target != req.target : it->target != path) continue;
                if (it->handler) {
                    handler = it->handler;
                    break;
                }
                // This has to come before the clamp below, where size() - 1 would wrap around for
                // an empty list.
                if (it->replies.empty()) return Reply::status(204);
                // With two replies, next runs 0, 1, 2, 3 and the index 0, 1, 1, 1: the second
                // reply repeats.
                const std::size_t i = std::min(it->next, it->replies.size() - 1);
                ++it->next;
                return it->replies[i];
            }
        }
        if (handler) return handler(req);
        return Reply::json(R"({"errorCode":"RPC_ERROR","httpStatus":404,"implementationDetails":{},"message":)"
                           R"("Invalid URI format"})",
                           404);
    }

    // Builds the body from the current password and the header value as given, which need not
    // agree: a wrong Authorization is quoted beside the right password. The parts written out
    // plainly are not escaped, so a quote or backslash in them would break the JSON.
    std::string secrets_quote(const std::string& authorization) const {
        std::string pw;
        {
            std::lock_guard lk(m);
            pw = password;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        std::string every, mixed, header;
        // The cast keeps bytes above 127 from becoming negative, which would index outside kHex.
        for (char ch : pw) {
            const auto c = static_cast<unsigned char>(ch);
            every += "\\u00";
            every += kHex[c >> 4];
            every += kHex[c & 15];
            mixed += ch == '-' ? std::string("\\u002D") : ch == '/' ? std::string("\\/") : std::string(1, ch);
        }
        for (char ch : authorization) header += ch == '/' ? std::string("\\/") : std::string(1, ch);
        std::string credential = base::base64_encode("riot:" + pw);
        while (!credential.empty() && credential.back() == '=') credential.pop_back();
        return R"({"errorCode":"RPC_ERROR","message":"wrong password )" + pw + R"(","escaped":")" + every +
               R"(","mixed":")" + mixed + R"(","authorization":")" + header + R"(","credential":")" + credential +
               R"(","header":"Authorization: )" + authorization + R"("})";
    }

    // Keeps the status, the delay and the cut of the reply and replaces its body and headers. A
    // dropped reply sends nothing, so it passes through unchanged.
    Reply quoted(Reply reply, const RecordedRequest& req) const {
        if (!quote_secrets || (reply.status_code >= 200 && reply.status_code <= 299) || reply.drop) return reply;
        reply.body = secrets_quote(std::string(req.headers.get("Authorization").value_or("")));
        reply.headers = {{"Content-Type", "application/json;charset=utf-8"}};
        return reply;
    }

    // Copies everything out of the Beast request, so the record outlives it. The arrival time is
    // taken after the body has been read in full, not at the first byte.
    static RecordedRequest record(const bhttp::request<bhttp::string_body>& req) {
        RecordedRequest rec;
        rec.method = std::string(req.method_string());
        rec.target = std::string(req.target());
        std::string host(req[bhttp::field::host]);
        if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
            host.resize(colon);
        rec.host = host;
        for (const auto& f : req) rec.headers.add(std::string(f.name_string()), std::string(f.value()));
        rec.body = req.body();
        rec.arrived = std::chrono::steady_clock::now();
        return rec;
    }

    // Sends one reply after its delay and tells whether the connection can carry another request.
    // On false the socket is already closed and the caller must leave its loop.
    template <class Stream>
    asio::awaitable<bool> reply_with(Stream& stream, const bhttp::request<bhttp::string_body>& req, Reply reply) {
        if (reply.delay.count() > 0) {
            asio::steady_timer timer(io, reply.delay);
            co_await timer.async_wait(asio::use_awaitable);
        }
        if (reply.drop) {
            // Closing the lowest layer ends TCP directly, without a TLS shutdown, so the peer sees
            // an abrupt end.
            beast::get_lowest_layer(stream).close();
            co_return false;
        }
        if (reply.cut_body) {
            std::string raw = "HTTP/1.1 " + http::status_text(reply.status_code) + "\r\n";
            for (const auto& h : reply.headers) raw += h.name + ": " + h.value + "\r\n";
            // The announced length is 100 bytes more than what follows: a body of 20 bytes is sent
            // under a length of 120, and the close then leaves the peer with an incomplete body.
            raw += "Content-Length: " + std::to_string(reply.body.size() + 100) + "\r\n\r\n" + reply.body;
            co_await asio::async_write(stream, asio::buffer(raw), asio::use_awaitable);
            beast::get_lowest_layer(stream).close();
            co_return false;
        }
        bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(reply.status_code), req.version()};
        // Inserting instead of setting keeps repeated header names as separate fields.
        for (const auto& h : reply.headers) res.insert(h.name, h.value);
        res.body() = reply.body;
        // The answer follows the request's wish to keep or close the connection. prepare_payload()
        // must come after the body is set, since it derives the length from it.
        res.keep_alive(req.keep_alive());
        res.prepare_payload();
        co_await bhttp::async_write(stream, res, asio::use_awaitable);
        if (!res.keep_alive()) {
            beast::get_lowest_layer(stream).close();
            co_return false;
        }
        co_return true;
    }

    // Handles the requests of one connection in turn. It has no exit of its own for a peer that
    // disconnects: the read throws, and handle() ends the connection.
    asio::awaitable<void> serve(beast::ssl_stream<beast::tcp_stream>& stream) {
        // Shared by all reads of the connection, as one read may already pull in bytes of the next
        // request.
        beast::flat_buffer buffer;
        for (bool first = true;; first = false) {
            bhttp::request_parser<bhttp::string_body> parser;
            // Raised to 64 MiB, since Beast's default limit for request bodies is 1 MiB.
            parser.body_limit(64 * 1024 * 1024);
            co_await bhttp::async_read(stream, buffer, parser, asio::use_awaitable);
            auto req = parser.release();
            RecordedRequest rec = record(req);
            {
                // Recording comes before every check, so that dropped and refused requests show up
                // as well.
                std::lock_guard lk(m);
                recorded.push_back(rec);
            }
            // Checked before the authorization, so a request dropped here does not count as
            // unauthorized. A first request refused with 401 still uses up the connection's one
            // answered request.
            if (drop_kept_alive && !first) {
                co_await reply_with(stream, req, Reply::dropped());
                co_return;
            }
            if (!authorized(rec)) {
                if (!co_await reply_with(stream, req, quoted(Reply::status(401), rec))) co_return;
                continue;
            }
            if (websocket::is_upgrade(req)) {
                if (rec.path() != "/") {
                    if (!co_await reply_with(stream, req, Reply::status(400))) co_return;
                    continue;
                }
                // The session takes over the stream, and when it returns the connection is not
                // used for HTTP again.
                co_await websocket_session(stream, std::move(req), std::move(rec));
                co_return;
            }
            if (!co_await reply_with(stream, req, quoted(answer(rec), rec))) co_return;
        }
    }

    // The session is addressed by index because the vector may reallocate when another session
    // starts. Both lists change under one lock, so a woken waiter finds the message in each.
    void ws_record(std::size_t index, std::string message) {
        std::lock_guard lk(m);
        sessions[index].received.push_back(message);
        messages.push_back(std::move(message));
        changed.notify_all();
    }

    // Reads until the peer goes away, recording every message.
    template <class Ws>
    asio::awaitable<void> ws_read_all(Ws& ws, std::size_t index, std::size_t* count, std::size_t until) {
        // The limit is tested before each read: with until at 3, a fourth message stays unread
        // while the script plays and is recorded by the later call. An until of 0 means no limit.
        // Reading is also what delivers pongs to the control callback.
        beast::flat_buffer buffer;
        for (;;) {
            if (until != 0 && *count >= until) co_return;
            buffer.clear();
            boost::system::error_code ec;
            co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
            // Beast reports this error once the closing handshake is done; a lost connection gives
            // other errors and leaves the flag unset.
            if (ec == websocket::error::closed) {
                std::lock_guard lk(m);
                sessions[index].closed_by_peer = true;
            }
            if (ec) co_return;
            std::string text = beast::buffers_to_string(buffer.data());
            ws_record(index, ws.got_text() ? std::move(text) : "binary:" + text);
            ++*count;
        }
    }

    // Plays one WebSocket session: record the upgrade, accept it, read the first messages, play
    // the script, then read until the peer leaves.
    asio::awaitable<void> websocket_session(beast::ssl_stream<beast::tcp_stream>& stream,
                                            bhttp::request<bhttp::string_body> req, RecordedRequest rec) {
        std::size_t index = 0;
        std::vector<WsFrame> frames;
        std::size_t after = 0;
        bool hold = false;
        {
            // The settings are copied once, so a later ws_script() call leaves running sessions
            // alone. The session is listed before the upgrade is answered, which makes held
            // upgrades visible too.
            std::lock_guard lk(m);
            hold = hold_upgrade;
            index = sessions.size();
            sessions.push_back(WsSession{std::move(rec), {}, {}, false});
            frames = script;
            after = script_after;
        }
        // The WebSocket layer only refers to the TLS stream, so the script can still write to or
        // close the stream beneath it.
        websocket::stream<beast::ssl_stream<beast::tcp_stream>&> ws(stream);
        ws.control_callback([this, index](websocket::frame_type kind, beast::string_view payload) {
            if (kind != websocket::frame_type::pong) return;
            std::lock_guard lk(m);
            sessions[index].pongs.emplace_back(payload);
            changed.notify_all();
        });
        // Counts the session as ended on whichever way the coroutine is left: a co_return, an
        // exception, or its destruction while suspended.
        struct Ended {
            Impl* self;
            ~Ended() {
                std::lock_guard lk(self->m);
                ++self->sessions_ended;
                self->changed.notify_all();
            }
        } ended{this};
        boost::system::error_code ec;
        if (hold) {
            // The long wait keeps the coroutine, and with it the open socket, alive until the
            // server stops.
            asio::steady_timer timer(io, std::chrono::hours(24));
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            co_return;
        }
        co_await ws.async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        std::size_t count = 0;
        // A threshold of 0 must skip this call, because ws_read_all() takes 0 as no limit and the
        // script would never start.
        if (after > 0) co_await ws_read_all(ws, index, &count, after);
        // The peer left before sending enough messages, so there is nobody to play the script to.
        if (count < after) co_return;
        for (const WsFrame& f : frames) {
            if (f.delay.count() > 0) {
                asio::steady_timer timer(io, f.delay);
                co_await timer.async_wait(asio::use_awaitable);
            }
            switch (f.kind) {
                case WsFrame::Kind::Text:
                case WsFrame::Kind::Binary:
                    // Sets the type of the message written next.
                    ws.text(f.kind == WsFrame::Kind::Text);
                    co_await ws.async_write(asio::buffer(f.data), asio::redirect_error(asio::use_awaitable, ec));
                    break;
                case WsFrame::Kind::Ping:
                    co_await ws.async_ping(websocket::ping_data(f.data),
                                           asio::redirect_error(asio::use_awaitable, ec));
                    break;
                case WsFrame::Kind::Close:
                    co_await ws.async_close(websocket::close_code::normal,
                                            asio::redirect_error(asio::use_awaitable, ec));
                    if (!ec) {  // the close completes once the peer's close frame has arrived
                        std::lock_guard lk(m);
                        sessions[index].closed_by_peer = true;
                    }
                    co_return;
                case WsFrame::Kind::Drop:
                    beast::get_lowest_layer(stream).close();
                    co_return;
                // Takes up to 512 bytes from the TLS stream directly, past the WebSocket layer, so
                // a close frame among them is not answered. The result is ignored because the
                // connection is closed either way.
                case WsFrame::Kind::ReadThenDrop: {
                    char bytes[512];
                    co_await stream.async_read_some(asio::buffer(bytes),
                                                    asio::redirect_error(asio::use_awaitable, ec));
                    beast::get_lowest_layer(stream).close();
                    co_return;
                }
                // Goes to the TLS stream, so the bytes are encrypted but get no WebSocket frame
                // header.
                case WsFrame::Kind::Raw:
                    co_await asio::async_write(stream, asio::buffer(f.data),
                                               asio::redirect_error(asio::use_awaitable, ec));
                    break;
                case WsFrame::Kind::Hang: {
                    asio::steady_timer timer(io, std::chrono::hours(24));
                    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                    co_return;
                }
            }
            // A failed write or ping ends the session, and the frames after it are not sent.
            if (ec) co_return;
        }
        // Without a further read the peer's later messages, pongs and close frame would go
        // unnoticed.
        co_await ws_read_all(ws, index, &count, 0);
    }

    // Owns the stream for the whole connection; serve() and the session only borrow it. Exceptions
    // must stop here so that one broken peer does not affect the others.
    asio::awaitable<void> handle(tcp::socket socket) {
        try {
            beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), ssl);
            co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
            co_await serve(stream);
        } catch (const std::exception&) {
            // The peer went away or spoke garbage: end this connection only.
        }
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            // A closed acceptor ends the loop; after any other error it goes on accepting.
            if (ec) {
                if (!acceptor.is_open()) co_return;
                continue;
            }
            ++connections;
            bool hold = false;
            {
                std::lock_guard lk(m);
                hold = hang;
                // Keeping the socket in the list holds the connection open, since its destructor
                // would close it. The socket is moved from here, hence the check before the spawn
                // below.
                if (hold) hung.push_back(std::make_shared<tcp::socket>(std::move(socket)));
            }
            if (!hold) asio::co_spawn(io, handle(std::move(socket)), asio::detached);
        }
    }
};

// Returns with the port already listening, so a client may connect at once. The settings made here
// need no lock because the thread starts last.
FakeLeagueClient::FakeLeagueClient(std::string password) : impl_(std::make_shared<Impl>()) {
    impl_->password = std::move(password);
    impl_->cert = &test_certificate();
    impl_->ssl.use_certificate_chain_file(impl_->cert->cert_file);
    impl_->ssl.use_private_key_file(impl_->cert->key_file, asio::ssl::context::pem);
    // Port 0 lets the system pick a free one, which can be read back only after the bind; servers
    // can thus run side by side.
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    // Spawned before the thread starts, as run() returns at once when the context has no work.
    asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
    impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

// The thread must be joined before the acceptor and the hung sockets are touched, because they are
// used without a lock.
FakeLeagueClient::~FakeLeagueClient() {
    impl_->io.stop();
    impl_->thread.join();
    // Nothing runs the I/O context any more. The port is closed here, so that a client that reaches it afterwards
    // is refused instead of waiting in the listen queue; the sessions still held end with the context.
    boost::system::error_code ec;
    impl_->acceptor.close(ec);
    for (auto& s : impl_->hung) s->close(ec);
}

// Read without the lock: the port is fixed before the thread starts.
std::uint16_t FakeLeagueClient::port() const { return impl_->port; }

std::string FakeLeagueClient::password() const {
    std::lock_guard lk(impl_->m);
    return impl_->password;
}

void FakeLeagueClient::set_password(std::string password) {
    std::lock_guard lk(impl_->m);
    impl_->password = std::move(password);
}

std::string FakeLeagueClient::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

const std::string& FakeLeagueClient::ca_file() const { return impl_->cert->ca_file; }

// Adds to the routes without replacing any; an older route for the same target is only shadowed.
void FakeLeagueClient::route(std::string method, std::string target, std::vector<Reply> replies) {
    std::lock_guard lk(impl_->m);
    impl_->routes.push_back(Impl::Route{std::move(method), std::move(target), std::move(replies), 0, {}});
}

void FakeLeagueClient::route(std::string method, std::string target,
                             std::function<Reply(const RecordedRequest&)> handler) {
    std::lock_guard lk(impl_->m);
    impl_->routes.push_back(Impl::Route{std::move(method), std::move(target), {}, 0, std::move(handler)});
}

// A handler that answer() has already copied still runs to its end.
void FakeLeagueClient::clear_routes() {
    std::lock_guard lk(impl_->m);
    impl_->routes.clear();
}

// Returns a copy, which later requests do not change.
std::vector<RecordedRequest> FakeLeagueClient::requests() const {
    std::lock_guard lk(impl_->m);
    return impl_->recorded;
}

std::vector<RecordedRequest> FakeLeagueClient::requests(const std::string& method) const {
    std::lock_guard lk(impl_->m);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->recorded)
        if (r.method == method) out.push_back(r);
    return out;
}

std::size_t FakeLeagueClient::request_count() const {
    std::lock_guard lk(impl_->m);
    return impl_->recorded.size();
}

// Empties the list only; the unauthorized and connection counters keep running.
void FakeLeagueClient::clear_requests() {
    std::lock_guard lk(impl_->m);
    impl_->recorded.clear();
}

std::size_t FakeLeagueClient::unauthorized() const {
    std::lock_guard lk(impl_->m);
    return impl_->unauthorized;
}

std::uint64_t FakeLeagueClient::connections() const { return impl_->connections.load(); }

// Affects new connections only: open ones go on being served, and turning it off does not revive
// those already left hanging.
void FakeLeagueClient::hang_after_accept(bool on) {
    std::lock_guard lk(impl_->m);
    impl_->hang = on;
}

void FakeLeagueClient::drop_kept_alive(bool on) { impl_->drop_kept_alive = on; }

void FakeLeagueClient::quote_secrets_in_errors(bool on) { impl_->quote_secrets = on; }

std::string FakeLeagueClient::secrets_quote(const std::string& authorization) const {
    return impl_->secrets_quote(authorization);
}

void FakeLeagueClient::ws_hold_upgrade(bool on) {
    std::lock_guard lk(impl_->m);
    impl_->hold_upgrade = on;
}

// Frames and threshold change together under the lock, so a starting session never gets one
// without the other.
void FakeLeagueClient::ws_script(std::vector<WsFrame> frames, std::size_t after_messages) {
    std::lock_guard lk(impl_->m);
    impl_->script = std::move(frames);
    impl_->script_after = after_messages;
}

std::vector<WsSession> FakeLeagueClient::ws_sessions() const {
    std::lock_guard lk(impl_->m);
    return impl_->sessions;
}

std::vector<std::string> FakeLeagueClient::ws_messages() const {
    std::lock_guard lk(impl_->m);
    return impl_->messages;
}

// The wait releases the lock, letting the I/O thread record messages meanwhile. The count covers
// the server's whole life, so a second wait needs a higher n than the first.
bool FakeLeagueClient::wait_for_ws_messages(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(impl_->m);
    return impl_->changed.wait_for(lk, timeout, [&] { return impl_->messages.size() >= n; });
}

// A session held or hanging does not count until the server itself ends, so waiting for one runs
// into the timeout.
bool FakeLeagueClient::wait_for_ws_sessions_ended(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(impl_->m);
    return impl_->changed.wait_for(lk, timeout, [&] { return impl_->sessions_ended >= n; });
}

}  // namespace tavrix::test
