/*
 * Answers HTTP requests for many host names from one loopback port, over TLS or in plain text, and
 * records what it was asked. The constructor binds the port and starts a thread; there an accept
 * loop spawns a coroutine for each connection, which reads a request, records it, picks a reply
 * from the routes and sends it. The test changes routes and reads recordings from its own thread
 * under a mutex, while counters and the drop switch are atomics. client_options() and test_hooks()
 * give a client what it needs to reach this port under the real host names.
 */
#include "support/fake_server.hpp"

#include <atomic>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "support/test_ca.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace tavrix::test {

struct FakeServer::Impl {
    struct Route {
        std::string host;
        std::string target;
        std::vector<Reply> replies;
        // Number of replies already given, which may exceed the length of the list.
        std::size_t next = 0;
        std::function<Reply(const RecordedRequest&)> handler;
    };

    Options options;
    const TestCertificate* cert = nullptr;
    // Declared before the acceptor, which belongs to it and is therefore destroyed first.
    asio::io_context io{1};
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::uint16_t port = 0;
    std::thread thread;

    mutable std::mutex m;
    std::vector<Route> routes;
    std::vector<RecordedRequest> recorded;
    std::atomic<std::uint64_t> connections{0};
    // Stays below connections when a handshake fails, and at 0 without TLS.
    std::atomic<std::uint64_t> handshakes{0};
    std::atomic<bool> drop_kept_alive{false};

    // Chooses by host and target; the method plays no part, so a GET and a POST to one target
    // share a route and its reply list. The handler is called after the lock is released, so that
    // it can use the server's own methods without a deadlock.
    Reply answer(const RecordedRequest& req) {
        std::function<Reply(const RecordedRequest&)> handler;
        {
            std::lock_guard lk(m);
            const std::string path = req.path();
            // The latest matching route wins.
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                // An empty host matches all of them. The request's host has lost its port by now,
                // so a route for "a.test:443" would match nothing.
                if (!it->host.empty() && it->host != req.host) continue;
                // A "?" in the route asks for the whole target, query included; without one, "/a"
                // also matches "/a?x=1".
                const bool exact = it->target.find('?') != std::string::npos;
                if (exact ? it->target != req.target : it->target != path) continue;
                if (it->handler) {
                    handler = it->handler;
                    break;
                }
                // Needed before the next line, where an empty list would make size() - 1 wrap
                // around.
                if (it->replies.empty()) return Reply::status(204);
                // Three replies are given at the indexes 0, 1, 2, 2 and so on: the last one
                // repeats.
                const std::size_t i = std::min(it->next, it->replies.size() - 1);
                ++it->next;
                return it->replies[i];
            }
        }
        if (handler) return handler(req);
        return Reply::json(R"({"status":{"message":"Data not found - fake server has no route","status_code":404}})",
                           404);
    }

    // Works on a TLS stream and a plain TCP stream alike; get_lowest_layer() finds the socket to
    // close in both. A peer that goes away makes a read or write throw, which handle() catches.
    template <class Stream>
    asio::awaitable<void> serve(Stream& stream) {
        // Lives as long as the connection, because a read may take in the start of the following
        // request.
        beast::flat_buffer buffer;
        for (bool first = true;; first = false) {
            bhttp::request_parser<bhttp::string_body> parser;
            parser.body_limit(64 * 1024 * 1024);
            co_await bhttp::async_read(stream, buffer, parser, asio::use_awaitable);
            // Refers into the parser, which lasts until the end of this round and so until the
            // reply is written.
            auto& req = parser.get();
            RecordedRequest rec;
            rec.method = std::string(req.method_string());
            rec.target = std::string(req.target());
            std::string host(req[bhttp::field::host]);
            // Turns "a.test:8080" into "a.test" and leaves a bracketed IPv6 address as it is.
            if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
                host.resize(colon);
            rec.host = host;
            for (const auto& f : req) rec.headers.add(std::string(f.name_string()), std::string(f.value()));
            rec.body = req.body();
            rec.arrived = std::chrono::steady_clock::now();
            {
                // Recorded before the reply is chosen, so a handler that looks at requests() finds
                // its own request there.
                std::lock_guard lk(m);
                recorded.push_back(rec);
            }
            // A request dropped by the switch never reaches answer(), so it uses up no reply of
            // its route.
            Reply reply = drop_kept_alive && !first ? Reply::dropped() : answer(rec);
            if (reply.delay.count() > 0) {
                asio::steady_timer timer(io, reply.delay);
                co_await timer.async_wait(asio::use_awaitable);
            }
            if (reply.drop) {
                beast::get_lowest_layer(stream).close();
                co_return;
            }
            // Both cases announce 100 bytes more than the body holds. A cut sends the body and
            // closes; a stall sends the headers alone and leaves the client waiting. With both
            // set, the stall wins.
            if (reply.cut_body || reply.stall_body) {
                std::string raw = "HTTP/1.1 " + http::status_text(reply.status_code) + "\r\n";
                for (const auto& h : reply.headers) raw += h.name + ": " + h.value + "\r\n";
                raw += "Content-Length: " + std::to_string(reply.body.size() + 100) + "\r\n\r\n";
                if (!reply.stall_body) raw += reply.body;
                co_await asio::async_write(stream, asio::buffer(raw), asio::use_awaitable);
                if (reply.stall_body) {
                    // Holds the connection open for an hour; stopping the server ends the wait
                    // earlier.
                    asio::steady_timer forever(io, std::chrono::hours(1));
                    co_await forever.async_wait(asio::use_awaitable);
                }
                beast::get_lowest_layer(stream).close();
                co_return;
            }
            bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(reply.status_code), req.version()};
            for (const auto& h : reply.headers) res.insert(h.name, h.value);
            res.body() = reply.body;
            // Whether the connection is kept is the client's choice, taken over from its request.
            res.keep_alive(req.keep_alive());
            res.prepare_payload();
            co_await bhttp::async_write(stream, res, asio::use_awaitable);
            if (!res.keep_alive()) {
                beast::get_lowest_layer(stream).close();
                co_return;
            }
        }
    }

    // The stream lives in this coroutine and serve() borrows it, so the connection closes when
    // this returns.
    asio::awaitable<void> handle(tcp::socket socket) {
        try {
            if (options.tls) {
                beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), ssl);
                co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
                // Reached only after success, since a failed handshake throws.
                ++handshakes;
                co_await serve(stream);
            } else {
                beast::tcp_stream stream(std::move(socket));
                co_await serve(stream);
            }
        } catch (const std::exception&) {
            // The peer went away or spoke garbage: end this connection only.
        }
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            // Only a closed acceptor stops the loop; other errors cost one attempt.
            if (ec) {
                if (!acceptor.is_open()) co_return;
                continue;
            }
            ++connections;
            asio::co_spawn(io, handle(std::move(socket)), asio::detached);
        }
    }
};

FakeServer::FakeServer() : FakeServer(Options{}) {}

// Everything the I/O thread reads is set up before it starts, and the port is already listening
// when this returns.
FakeServer::FakeServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    // Fetched without TLS as well, because ca_file() and test_hooks() read it in either mode. The
    // extra names go into the request for the certificate so that they can be verified like the
    // rest.
    impl_->cert = &test_certificate(impl_->options.extra_names);
    if (impl_->options.tls) {
        impl_->ssl.use_certificate_chain_file(impl_->cert->cert_file);
        impl_->ssl.use_private_key_file(impl_->cert->key_file, asio::ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    // The bind asked for port 0, so the number the system chose is known only now.
    impl_->port = impl_->acceptor.local_endpoint().port();
    // Gives the context work before run() is called, which would otherwise return at once.
    asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
    // The thread reaches impl_ through this, so the object has to stay in place until the
    // destructor has joined it.
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

FakeServer::~FakeServer() {
    asio::post(impl_->io, [this] {
        boost::system::error_code ec;
        impl_->acceptor.close(ec);
    });
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t FakeServer::port() const { return impl_->port; }

std::string FakeServer::base_url() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

const std::string& FakeServer::ca_file() const { return impl_->cert->ca_file; }

// The new route goes to the end of the list, which answer() searches first.
void FakeServer::route(std::string host, std::string target, std::vector<Reply> replies) {
    std::lock_guard lk(impl_->m);
    impl_->routes.push_back(Impl::Route{std::move(host), std::move(target), std::move(replies), 0, {}});
}

void FakeServer::route(std::string host, std::string target, std::function<Reply(const RecordedRequest&)> handler) {
    std::lock_guard lk(impl_->m);
    impl_->routes.push_back(Impl::Route{std::move(host), std::move(target), {}, 0, std::move(handler)});
}

void FakeServer::clear_routes() {
    std::lock_guard lk(impl_->m);
    impl_->routes.clear();
}

// Takes effect on open connections too, from the next request they send.
void FakeServer::drop_kept_alive(bool on) { impl_->drop_kept_alive = on; }

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lk(impl_->m);
    return impl_->recorded;
}

std::size_t FakeServer::request_count() const {
    std::lock_guard lk(impl_->m);
    return impl_->recorded.size();
}

void FakeServer::clear_requests() {
    std::lock_guard lk(impl_->m);
    impl_->recorded.clear();
}

std::uint64_t FakeServer::connections() const { return impl_->connections.load(); }
std::uint64_t FakeServer::handshakes() const { return impl_->handshakes.load(); }

std::vector<std::string> FakeServer::connect_to(const std::vector<std::string>& hosts, std::uint16_t from_port) const {
    std::vector<std::string> out;
    for (const auto& h : hosts)
        out.push_back(h + ":" + std::to_string(from_port) + ":127.0.0.1:" + std::to_string(impl_->port));
    return out;
}

http::TestHooks FakeServer::test_hooks() const {
    std::vector<std::string> hosts = riot_hosts();
    for (auto& h : service_hosts()) hosts.push_back(h);
    for (auto& h : impl_->options.extra_names) hosts.push_back(h);
    // 443 and 80 are the default ports of https and http, so URLs without a port are redirected; a
    // URL naming another port is not covered.
    return http::TestHooks{connect_to(hosts, impl_->options.tls ? 443 : 80), impl_->cert->ca_file, {}};
}

// Adds the redirections behind those already in base but replaces its extra CA file. The argument
// is taken by value, so the caller's options stay unchanged.
http::ClientOptions FakeServer::client_options(http::ClientOptions base) const {
    auto hooks = test_hooks();
    for (auto& e : hooks.connect_to) base.connect_to.push_back(e);
    base.extra_ca_file = hooks.extra_ca_file;
    return base;
}

}  // namespace tavrix::test
