#pragma once
// The League client request rule, shared by every request to the local League client:
//
//   auto ep = co_await lcu::copy_endpoint(state);      // read lock, copy port and password, release
//   if (!ep) co_return /* the operation's own "no client" answer */;
//   auto res = co_await lcu::send(*state.local_client, *ep, http::Method::Get, "/lol-summoner/v1/current-summoner");
//
// Requests go to "https://127.0.0.1:{port}{path}" through `local_client` (5-second timeout, the loopback
// certificate policy) with Basic authorization for "riot" and the lockfile's password. The lock is never held
// across a request. The password goes into the Authorization header only: it is never logged, and the local client
// never turns on curl's verbose output. A client may still quote the password or the credential in an answer, so
// every text of an answer that goes into an error, an answer, an event or a log line is first masked (`redact`).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/redact.hpp"
#include "http/client.hpp"
#include "json/result.hpp"
#include "runtime/runtime.hpp"
#include "state/lcu_connection.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::lcu {

// What a read of one League-client answer may hold in memory: its document or records, with what is made of them
// for the answer. Past it the read fails with the JSON reader's "record larger than {} bytes in memory". Below the
// 8 MiB bound of an answer's body many times over for real answers, and small enough that several commands
// reading at once stay well within the program's memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{24} << 20;

// Port and password as copied from LcuConnection.
struct Endpoint {
    std::uint16_t port = 0;
    std::string password;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Takes the read lock, copies both when both are present (`connected` and `announced_port` are not looked at),
// releases the lock. None when either is absent: the caller sends nothing.
Task<std::optional<Endpoint>> copy_endpoint(rt::RwLocked<LcuConnection>& connection);
Task<std::optional<Endpoint>> copy_endpoint(state::AppState& state);

// "https://127.0.0.1:{port}" followed by the path (which begins with '/').
std::string lcu_url(std::uint16_t port, std::string_view path);

// Sets "Authorization: Basic base64("riot:" + password)"; an empty password still gives "riot:".
void lcu_basic_auth(http::Request& request, std::string_view password);

// The password and the Basic credential made of it (Base64 of "riot:" + password, with and without padding).
base::Secrets password_secrets(std::string_view password);
// `text` with each of those masked as "[redacted]", written out or JSON-escaped.
std::string redact(std::string_view text, const Endpoint& endpoint);
// The body of an answer decoded as text, its bytes freed once decoded: a read of the text then holds one copy.
Result<std::string, std::string> take_text(http::Response& response);
// The body of a refused answer for an error text or a log field: decoded, masked, the empty text when it cannot be
// read.
std::string quoted_body(const http::Response& response, const Endpoint& endpoint);

// Builds and sends one request by the rule; a body, when given, is JSON. An error means the request could not be
// sent (no listener, TLS, timeout); its text is the HTTP client's, masked.
Task<Result<http::Response, std::string>> send(http::HttpClient& client, const Endpoint& endpoint, http::Method method,
                                               std::string_view path,
                                               std::optional<std::string> json_body = std::nullopt);

// 200 to 299.
constexpr bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

// The HTTP client's text for a response body that cannot be decoded as the JSON it should hold.
inline constexpr std::string_view kBodyDecodeError = "error decoding response body";

}  // namespace tavrix::lcu
