#pragma once
// The one HTTP client of the program, over libcurl (OpenSSL).
//
//   auto client = http::HttpClient::create({.user_agent = "Tavrix/1.0", .timeout = std::chrono::seconds(10)});
//   if (!client) ...client.error()...;
//   auto res = co_await (*client)->send(http::Request::get("https://example.org/a"));
//   if (res && res->status == 200) { auto text = res->text(); }
//
// Each client owns a transfer thread (curl's multi interface) and a connection pool: requests are awaited from
// coroutines without holding a worker, and connections (with their TLS sessions) are reused per host. Redirects are
// never followed and paths are sent exactly as given (no dot-segment removal). Requires libcurl 7.85.0 or later. A
// request is sent at most once: when a kept-alive connection closes after taking it and before any answer, the
// request fails instead of being sent again on a new connection (the error kResentRefused).
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::http {

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };
std::string_view method_name(Method m);

struct Header {
    std::string name;
    std::string value;
    friend bool operator==(const Header&, const Header&) = default;
};

// An ordered header list with case-insensitive names.
class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<Header> list) : list_(list) {}

    void add(std::string name, std::string value);
    // Replaces every header of that name with one.
    void set(std::string name, std::string value);
    void remove(std::string_view name);
    std::optional<std::string_view> get(std::string_view name) const;
    std::vector<std::string_view> get_all(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }
    const std::vector<Header>& all() const { return list_; }
    bool empty() const { return list_.empty(); }
    std::size_t size() const { return list_.size(); }

private:
    std::vector<Header> list_;
};

bool iequals(std::string_view a, std::string_view b);

// A header value made only of visible ASCII and tab; the error text is the header library's
// ("failed to parse header value").
Result<Unit, std::string> validate_header_value(std::string_view value);

// "Basic " + base64("user:password").
std::string basic_authorization(std::string_view user, std::string_view password);

// The standard reason phrase of a status code, or empty when the code has none.
std::string_view reason_phrase(std::uint16_t status);
// "200 OK", or "599 <unknown status code>".
std::string status_text(std::uint16_t status);

// Decodes a body by the charset of its content type (UTF-8 when none is named or the name is unknown).
std::string decode_text(std::string_view bytes, std::string_view content_type);

struct Request {
    Method method = Method::Get;
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    // In place of the client's max_body_bytes for this request (a download known to be larger).
    std::optional<std::uint64_t> max_body_bytes;
    // Statuses whose body is not read: once their status line and headers are in, the answer is complete, with
    // an empty body, whatever the body does.
    std::vector<std::uint16_t> unread_body_statuses;

    static Request get(std::string url) { return make(Method::Get, std::move(url)); }
    static Request make(Method m, std::string url) {
        Request r;
        r.method = m;
        r.url = std::move(url);
        return r;
    }
    Request& header(std::string name, std::string value) {
        headers.set(std::move(name), std::move(value));
        return *this;
    }
    // A JSON body with its content type.
    Request& json(std::string text) {
        headers.set("Content-Type", "application/json");
        body = std::move(text);
        return *this;
    }
    Request& basic_auth(std::string_view user, std::string_view password) {
        headers.set("Authorization", basic_authorization(user, password));
        return *this;
    }
};

struct Response {
    std::uint16_t status = 0;
    Headers headers;
    std::string body;                       // the bytes as received (content encodings undone)
    std::optional<std::string> body_error;  // set when the status arrived but the body did not

    std::string status_line() const { return status_text(status); }
    // The body decoded as text, or the error that cut it short.
    Result<std::string, std::string> text() const;
    Result<std::string, std::string> bytes() const;
};

enum class CertPolicy : std::uint8_t {
    Verify,
    // Accepts any certificate, self-signed included, but only from loopback hosts (127.0.0.1, ::1,
    // localhost); every other host is still verified.
    AcceptSelfSignedLoopback,
};

// The default bound of a decoded answer body.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 64ull << 20;

struct ClientOptions {
    Headers default_headers;
    std::string user_agent;
    std::chrono::milliseconds timeout{0};  // for each whole request; 0 = none
    CertPolicy certificates = CertPolicy::Verify;
    // The most body bytes an answer may bring once its content encodings are undone. A longer answer is stopped
    // there and given body_error "answer larger than N bytes", like a body cut short.
    std::uint64_t max_body_bytes = kDefaultMaxBodyBytes;
    // Off: a request carries only its own headers and the client's (besides Host, and Content-Length with a body):
    // none of curl's Accept, Accept-Encoding or form content type; no content encoding is asked for, and none undone.
    bool curl_headers = true;
    // Test hooks, empty in the program: curl CONNECT_TO entries (HOST:PORT:ADDR:PORT) and an extra CA file that
    // is trusted in place of the system store.
    std::vector<std::string> connect_to;
    std::string extra_ca_file;
};

// The error of a request whose connection closed after taking it and before any answer: it may have been acted on,
// so it is not sent again.
inline constexpr std::string_view kResentRefused =
    "connection closed before any answer; the request is not sent again";

// The error of a request that its task, its client's shut-down or its client's end cancelled.
inline constexpr std::string_view kRequestCancelled = "request cancelled";

// The text of a failed transfer, one phrase: curl's detail of this failure ("Could not resolve host: x") when it
// gave one, else the text of its code (a CURLcode).
std::string error_text(int code, const char* detail);

// A process-wide test setting merged into every client created after it is set. Never set by the program.
struct TestHooks {
    std::vector<std::string> connect_to;
    std::string extra_ca_file;
    // Called in place of the transfer loop's wait for work; a non-zero answer is curl's multi error code.
    std::function<int()> poll_result;
};
void set_test_hooks(std::optional<TestHooks> hooks);

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    // The error text is curl's.
    static Result<std::shared_ptr<HttpClient>, std::string> create(ClientOptions options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends one request. An error means no status arrived (connection, TLS, timeout, kRequestCancelled); a status
    // whose body was cut short or passed the body bound gives a Response with body_error set. The task may outlive
    // the client: destroying the client ends its requests as cancelled.
    Task<Result<Response, std::string>> send(Request request);
    Task<Result<Response, std::string>> get(std::string url) { return send(Request::get(std::move(url))); }

    // Ends every request in flight as cancelled (their tasks resume with kRequestCancelled) and refuses every
    // later one at once. From any thread; does not wait.
    void shut_down();

    const ClientOptions& options() const { return options_; }
    // Connections opened so far (each a TCP connect and, for HTTPS, a TLS handshake).
    std::uint64_t connections_opened() const;

    struct Engine;

private:
    explicit HttpClient(ClientOptions options);

    ClientOptions options_;
    // Shared with the transfer thread, which may outlive the client (see the destructor).
    std::shared_ptr<Engine> engine_;
};

}  // namespace tavrix::http
