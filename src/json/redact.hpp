#pragma once
// Secrets masked in a parsed document, for documents handed on as they came.
#include "base/redact.hpp"
#include "json/document.hpp"

namespace tavrix::json {

// Masks the secrets in every text of `doc`, object keys included (base::Secrets::redact); numbers, booleans and
// the shape stay as they are.
void redact_strings(Document& doc, const base::Secrets& secrets);

}  // namespace tavrix::json
