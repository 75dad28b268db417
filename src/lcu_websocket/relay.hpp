#pragma once
// The League client event relay: one WebSocket connection to the running client, subscribed to three event topics,
// whose events are passed on to the pages ("lcu-champ-select", "lcu-gameflow-phase", "lcu-end-of-game").
//
//   runtime.spawn(lcu_websocket::run_lcu_websocket(state, app));   // once, from the setup sequence; never returns
//
// The connection is "wss://127.0.0.1:{port}" with Basic authorization ("riot" and the lockfile's password), over
// Boost.Beast and OpenSSL; the client's self-signed certificate is accepted, as only 127.0.0.1 is ever reached.
// Connecting, TLS and the opening handshake are bounded together (10 seconds); waiting for the next message is not.
// A message is at most 4 MiB. A session ends as its WebSocket layer says (close frame, refused frame) also when the
// peer then drops TCP without TLS's close_notify.
// Beast and Asio's TLS live in relay.cpp alone.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::state {
struct AppState;
}
namespace tavrix::host {
class AppHandle;
}

namespace tavrix::lcu_websocket {

inline constexpr std::string_view kChampSelectTopic = "OnJsonApiEvent_lol-champ-select_v1_session";
inline constexpr std::string_view kGameflowTopic = "OnJsonApiEvent_lol-gameflow_v1_gameflow-phase";
inline constexpr std::string_view kEndOfGameTopic = "OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block";
// Subscribed in this order.
inline constexpr std::array<std::string_view, 3> kTopics = {kChampSelectTopic, kGameflowTopic, kEndOfGameTopic};

inline constexpr std::string_view kLogTarget = "tavrix::lcu_websocket";

// The largest message a session reads; a larger one is a read error that ends the session.
inline constexpr std::size_t kMaxEventBytes = std::size_t{4} << 20;
// What one message's document may hold in memory, many times a real event's: a message whose document would hold
// more is too large as well.
inline constexpr std::size_t kMaxEventDocumentBytes = std::size_t{32} << 20;

// [5,"topic"], compact.
std::string subscribe_message(std::string_view topic);

// One text message of the connection: an event message ([8, topic, event, ...]) of a subscribed topic is logged and
// emitted to the pages; anything else is ignored (an unknown topic with a TRACE event). The connection's password
// and credential are masked in every text of the event ("[redacted]"). A message whose document would hold more
// than kMaxEventDocumentBytes is neither: the reader's failure is returned ("record larger than {} bytes in memory
// at line {} column {}"), and the session ends with it as a read error.
std::optional<std::string> handle_text_message(std::string_view text, host::AppHandle& app,
                                               std::string_view password = {});

struct SessionOptions {
    // For connecting, TLS and the opening handshake together.
    std::chrono::milliseconds setup_timeout{std::chrono::seconds(10)};
};

// One connection from its opening to its end. Ok once a connection was set up and has ended (close message, end of
// the stream, a read error it has logged); the error text of the step that failed otherwise (connecting, TLS, the
// opening handshake, a subscribe message).
Task<Result<Unit, std::string>> run_lcu_websocket_session(std::uint16_t port, std::string password,
                                                           host::AppHandle& app, SessionOptions options = {});

struct RelayOptions {
    // System clock when null.
    std::shared_ptr<rt::Clock> clock;
    SessionOptions session;
};

// The endless task: while `lcu_connection` lacks port or password, checks again every 3 seconds (the read lock is
// held only for the copy, never through the pause); otherwise runs one session and pauses 5 seconds.
Task<void> run_lcu_websocket(std::shared_ptr<state::AppState> state, std::shared_ptr<host::AppHandle> app,
                             RelayOptions options = {});

}  // namespace tavrix::lcu_websocket
