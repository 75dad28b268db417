// The relay's connection: the only translation unit with Beast's WebSocket and Asio's TLS.
#include "lcu_websocket/relay.hpp"

#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "base/base64.hpp"
#include "host/app_handle.hpp"
#include "logging/log.hpp"
#include "state/state.hpp"

namespace tavrix::lcu_websocket {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kWaitForClient = std::chrono::seconds(3);
constexpr auto kAfterSession = std::chrono::seconds(5);

Err<std::string> failure(const boost::system::error_code& ec) { return Err{ec.message()}; }

// The TLS layer under the relay's WebSocket: Beast's own, under a name of ours, so that the closing below is the
// one Beast finds for it.
class TlsStream : public beast::ssl_stream<beast::tcp_stream> {
public:
    using beast::ssl_stream<beast::tcp_stream>::ssl_stream;
};

// Ends a connection whose end the WebSocket layer has decided already: a close frame answered, or a connection Beast
// failed over a frame it refused. TLS's close_notify goes out and the socket is shut as Beast does it, but how that
// goes changes nothing: a peer that drops TCP without its own close_notify ends the session as one that sends it,
// and the read reports the close frame or the refused frame, not the missing close_notify.
template <class Handler>
auto async_teardown(beast::role_type role, TlsStream& stream, Handler&& handler) {
    return asio::async_compose<Handler, void(boost::system::error_code)>(
        [&stream, role, started = false](auto& self, boost::system::error_code = {}) mutable {
            if (!started) {
                started = true;
                beast::async_teardown(role, static_cast<beast::ssl_stream<beast::tcp_stream>&>(stream),
                                      std::move(self));
                return;
            }
            self.complete(boost::system::error_code{});
        },
        handler, stream);
}

// The session on the strand it runs on: every handler of the connection (its timers' too) and every step here run
// one at a time.
Task<Result<Unit, std::string>> session_on_strand(std::uint16_t port, std::string password, host::AppHandle& app,
                                                  SessionOptions options) {
    const auto deadline = std::chrono::steady_clock::now() + options.setup_timeout;
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string authorization = "Basic " + base::base64_encode("riot:" + password);
    boost::system::error_code ec;

    // Only 127.0.0.1 is reached: its self-signed certificate is accepted, as the HTTP client's loopback policy does.
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_none, ec);
    if (ec) co_return failure(ec);

    websocket::stream<TlsStream> ws(co_await asio::this_coro::executor, tls);
    auto& socket = beast::get_lowest_layer(ws);
    socket.expires_after(options.setup_timeout);
    co_await socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                                  asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return failure(ec);
    co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return failure(ec);

    // The rest of the setup budget bounds the opening handshake; reading afterwards waits as long as it takes.
    socket.expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::max<std::chrono::steady_clock::duration>(
        deadline - std::chrono::steady_clock::now(), std::chrono::milliseconds(1));
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    ws.set_option(timeout);
    ws.set_option(websocket::stream_base::decorator([&authorization](websocket::request_type& req) {
        req.set(beast::http::field::authorization, authorization);
        req.erase(beast::http::field::user_agent);
    }));
    co_await ws.async_handshake(host, "/", asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return failure(ec);
    log::info(kLogTarget, "LCU WebSocket connected, subscribing to events");

    ws.text(true);
    ws.read_message_max(kMaxEventBytes);
    // A close frame that arrived decides the session's end, whatever its closing then meets.
    bool close_received = false;
    ws.control_callback([&close_received](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::close) close_received = true;
    });
    for (std::string_view topic : kTopics) {
        const std::string message = subscribe_message(topic);
        co_await ws.async_write(asio::buffer(message), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return failure(ec);
        log::debug(kLogTarget, "Subscribed to LCU event", {{"topic", topic}});
    }

    beast::flat_buffer buffer;
    for (;;) {
        buffer.clear();
        co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == websocket::error::closed || (ec && close_received)) {
            log::info(kLogTarget, "LCU WebSocket received close frame");
            co_return Unit{};
        }
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) co_return Unit{};  // end of stream
        if (ec) {
            log::warn(kLogTarget, "LCU WebSocket read error", {{"error", ec.message()}});
            co_return Unit{};
        }
        if (!ws.got_text()) continue;
        // the flat buffer holds the message in one piece: read in place
        const auto data = buffer.data();
        const std::string_view message(static_cast<const char*>(data.data()), data.size());
        if (auto too_large = handle_text_message(message, app, password)) {
            log::warn(kLogTarget, "LCU WebSocket read error", {{"error", *too_large}});
            co_return Unit{};
        }
    }
}

}  // namespace

Task<Result<Unit, std::string>> run_lcu_websocket_session(std::uint16_t port, std::string password,
                                                           host::AppHandle& app, SessionOptions options) {
    std::optional<Result<Unit, std::string>> result;
    auto session = [&]() -> Task<void> {
        result.emplace(co_await session_on_strand(port, std::move(password), app, options));
    };
    co_await asio::co_spawn(asio::make_strand(co_await asio::this_coro::executor), session, asio::use_awaitable);
    co_return std::move(*result);
}

Task<void> run_lcu_websocket(std::shared_ptr<state::AppState> state, std::shared_ptr<host::AppHandle> app,
                             RelayOptions options) {
    auto clock = options.clock ? options.clock : rt::system_clock();
    for (;;) {
        std::optional<std::pair<std::uint16_t, std::string>> endpoint;
        {
            auto conn = co_await state->lcu_connection.read();
            if (conn->port && conn->password) endpoint.emplace(*conn->port, *conn->password);
        }
        if (!endpoint) {
            co_await clock->sleep(kWaitForClient);  // no lock held through the pause
            continue;
        }

        log::info(kLogTarget, "Connecting to LCU WebSocket", {{"port", endpoint->first}});
        std::optional<std::string> error;
        try {
            auto result = co_await run_lcu_websocket_session(endpoint->first, std::move(endpoint->second), *app,
                                                             options.session);
            if (!result) error = std::move(result.error());
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error) {
            log::warn(kLogTarget, "LCU WebSocket error", {{"error", *error}});
        } else {
            log::info(kLogTarget, "LCU WebSocket connection closed normally");
        }
        co_await clock->sleep(kAfterSession);
    }
}

}  // namespace tavrix::lcu_websocket
