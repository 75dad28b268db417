#pragma once
// Letter case of ASCII text, the same under every locale: header and parameter names, host names, URL schemes,
// charset names, program names. Only A-Z and a-z are letters here; every other byte stays as it is. (The <cctype>
// functions follow the C locale: under Turkish, "I" does not lower-case to "i".)
#include <string>
#include <string_view>

namespace tavrix::base {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Equal lengths and equal bytes once A-Z are folded to a-z.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

constexpr bool ascii_istarts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && ascii_iequals(s.substr(0, prefix.size()), prefix);
}

}  // namespace tavrix::base
