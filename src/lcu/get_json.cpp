/*
 * Runs one GET through send, status check, body text and parsing; the first step to fail ends it
 * with its own error prefix, which tells the stages apart.
 */
#include "lcu/get_json.hpp"

namespace tavrix::lcu {

Task<Result<json::Document, std::string>> get_json(http::HttpClient& client, const Endpoint& endpoint,
                                                   std::string path, const json::Selection* keep) {
    auto res = co_await send(client, endpoint, http::Method::Get, path);
    if (!res) co_return Err{"HTTP error: " + res.error()};
    // Checked before take_text, so the error can still quote the answer's body.
    if (!is_success(res->status)) co_return Err{"Status " + res->status_line() + ": " + quoted_body(*res, endpoint)};
    auto text = take_text(*res);
    if (!text) co_return Err{"Read body error: " + redact(text.error(), endpoint)};
    auto doc = keep ? json::parse_selected(*text, *keep, kMaxReadBytes) : json::parse(*text, kMaxReadBytes);
    if (!doc) co_return Err{"JSON parse error: " + redact(doc.error().to_string(), endpoint)};
    co_return std::move(*doc);
}

}  // namespace tavrix::lcu
