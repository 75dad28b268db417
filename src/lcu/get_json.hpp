#pragma once
// A GET on the League client whose answer must be a 2xx JSON document.
#include <string>

#include "json/document.hpp"
#include "lcu/request.hpp"

namespace tavrix::lcu {

// Errors: "HTTP error: …" (not sent), "Status {line}: {body}" (outside 2xx), "Read body error: …",
// "JSON parse error: …"; the password masked in each (`redact`). With `keep`, the document holds only what it
// selects (json::parse_selected). The document, with what its selection counts for its elements, holds at most
// kMaxReadBytes.
Task<Result<json::Document, std::string>> get_json(http::HttpClient& client, const Endpoint& endpoint,
                                                   std::string path, const json::Selection* keep = nullptr);

}  // namespace tavrix::lcu
