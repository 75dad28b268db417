/*
 * Finds one member's value in a JSON object text by scanning it, without building a document of
 * the whole. One index runs left to right through the top-level object, and the skip functions
 * move it past what they read; a false from one of them ends the search with none. Values are only
 * delimited, by their quotes and brackets. The result is a view into the caller's text, so it must
 * not outlive that text.
 */
#include "json/member_text.hpp"

#include "json/document.hpp"

namespace tavrix::json {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_space(std::string_view t, std::size_t& i) {
    while (i < t.size() && is_space(t[i])) ++i;
}

// From the opening quote at i to just past the closing one.
bool skip_string(std::string_view t, std::size_t& i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\') {
            // Steps over the escaped character too, so the \" in "a\"b" does not end the string.
            ++i;
        } else if (t[i] == '"') {
            ++i;
            return true;
        }
    }
    return false;
}

// From the first byte of a value at i to just past its last.
bool skip_value(std::string_view t, std::size_t& i) {
    std::size_t depth = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            if (!skip_string(t, i)) return false;
            if (depth == 0) return true;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            // Left unread, so that member_text sees the brace: in {"a":1} the value stops at i =
            // 6.
            if (depth == 0) return true;  // the end of the enclosing object
            ++i;
            if (--depth == 0) return true;
        } else if (depth == 0 && (c == ',' || is_space(c))) {
            return true;
        } else {
            ++i;
        }
    }
    return depth == 0;
}

bool key_is(std::string_view token, std::string_view key) {
    // The token still has both quotes, so its size is at least 2 and the subtraction cannot wrap.
    const std::string_view inner = token.substr(1, token.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return inner == key;
    auto decoded = parse(token);
    return decoded && decoded->is_string() && decoded->get_ref<const std::string&>() == key;
}

}  // namespace

std::optional<std::string_view> member_text(std::string_view text, std::string_view key) {
    std::size_t i = 0;
    skip_space(text, i);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    ++i;
    std::optional<std::string_view> found;
    for (;;) {
        skip_space(text, i);
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '}') return found;
        if (text[i] != '"') return std::nullopt;
        const std::size_t key_start = i;
        if (!skip_string(text, i)) return std::nullopt;
        const std::string_view token = text.substr(key_start, i - key_start);
        skip_space(text, i);
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        ++i;
        skip_space(text, i);
        const std::size_t value_start = i;
        // An unmoved index means no value, as in {"a":}.
        if (!skip_value(text, i) || i == value_start) return std::nullopt;
        // The scan goes on after a match, so {"a":1,"a":2} gives 2.
        if (key_is(token, key)) found = text.substr(value_start, i - value_start);
        skip_space(text, i);
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < text.size() && text[i] == '}') return found;
        return std::nullopt;
    }
}

}  // namespace tavrix::json
