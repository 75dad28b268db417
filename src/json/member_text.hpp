#pragma once
// The text of one member of a JSON object text, as it was written.
#include <optional>
#include <string_view>

namespace tavrix::json {

// The value of `key` in the top-level object of `text`, exactly as written (from its first byte to its last, no
// white space around it). A key given twice gives its later value, as a parsed document does; keys are compared
// after their escapes are decoded. None when the key is absent or `text` is not a well-formed object.
std::optional<std::string_view> member_text(std::string_view text, std::string_view key);

}  // namespace tavrix::json
