/*
 * Builds and sends the requests to the local League client and prepares their answers for use.
 * Callers first copy an Endpoint out of the shared connection, then pass it to send, which adds
 * the address, the authorization and an optional JSON body. Error texts from send are masked with
 * the same endpoint's password, while the response itself comes back as received, so callers mask
 * what they quote.
 */
#include "lcu/request.hpp"

#include "state/state.hpp"

namespace tavrix::lcu {

Task<std::optional<Endpoint>> copy_endpoint(rt::RwLocked<LcuConnection>& connection) {
    std::optional<Endpoint> out;
    {
        // The guard lives only in this block, so the lock is released before the coroutine returns
        // its copy.
        auto conn = co_await connection.read();
        if (conn->port && conn->password) out = Endpoint{*conn->port, *conn->password};
    }
    co_return out;
}

Task<std::optional<Endpoint>> copy_endpoint(state::AppState& state) {
    co_return co_await copy_endpoint(state.lcu_connection);
}

std::string lcu_url(std::uint16_t port, std::string_view path) {
    std::string url = "https://127.0.0.1:";
    url += std::to_string(port);
    url += path;
    return url;
}

void lcu_basic_auth(http::Request& request, std::string_view password) { request.basic_auth("riot", password); }

base::Secrets password_secrets(std::string_view password) {
    base::Secrets secrets;
    secrets.add_basic_credential("riot", password);
    return secrets;
}

std::string redact(std::string_view text, const Endpoint& endpoint) {
    return password_secrets(endpoint.password).redact(text);
}

Result<std::string, std::string> take_text(http::Response& response) {
    auto text = response.text();
    // Swapping with an empty string gives the memory back, which clear() need not do. It must
    // follow the decoding, and the response has no body afterwards.
    std::string().swap(response.body);
    return text;
}

std::string quoted_body(const http::Response& response, const Endpoint& endpoint) {
    auto text = response.text();
    return text ? redact(*text, endpoint) : std::string();
}

Task<Result<http::Response, std::string>> send(http::HttpClient& client, const Endpoint& endpoint, http::Method method,
                                               std::string_view path, std::optional<std::string> json_body) {
    http::Request request = http::Request::make(method, lcu_url(endpoint.port, path));
    lcu_basic_auth(request, endpoint.password);
    if (json_body) request.json(std::move(*json_body));
    auto sent = co_await client.send(std::move(request));
    if (!sent) co_return Err{redact(sent.error(), endpoint)};
    co_return sent;
}

}  // namespace tavrix::lcu
