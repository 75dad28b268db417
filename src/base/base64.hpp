#pragma once
// Standard base64 (RFC 4648 alphabet, with padding).
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::base {

std::string base64_encode(std::string_view bytes);
// Padded base64 only; anything else (wrong length, other characters, data after padding) is none.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tavrix::base
