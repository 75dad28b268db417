#pragma once
// UTF-8 checks and the lossy decoding of bytes into text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix::base {

// Length of the valid UTF-8 sequence that starts at p with a lead byte of 0x80 or above, or 0 when the bytes are
// not one (overlong forms, surrogates and code points above U+10FFFF included).
inline std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    std::size_t n;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

bool is_valid_utf8(std::string_view s);

// Decodes bytes as UTF-8, every ill-formed sequence replaced by U+FFFD (one per maximal invalid subpart).
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tavrix::base
