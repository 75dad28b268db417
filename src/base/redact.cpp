#include "base/redact.hpp"

#include <algorithm>

#include "base/base64.hpp"
#include "base/hex.hpp"

namespace tavrix::base {

namespace {

// The character a two-character escape "\x" stands for, or 0.
char short_escape(char e) {
    switch (e) {
        case '"': return '"';
        case '\\': return '\\';
        case '/': return '/';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return 0;
    }
}

// The lengths of the forms of `want` at `at`: the character itself (1) and its JSON escape (2 or 6), if there.
// A backslash can be both: itself, or the start of "\\".
int char_forms_at(std::string_view text, std::size_t at, char want, std::size_t out[2]) {
    int count = 0;
    if (text[at] == want) out[count++] = 1;
    if (text[at] != '\\' || at + 1 >= text.size()) return count;
    const char e = text[at + 1];
    if (e != 'u') {
        if (short_escape(e) == want && want != 0) out[count++] = 2;
        return count;
    }
    if (at + 6 > text.size()) return count;
    int code = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int d = hex_value(text[i]);
        if (d < 0) return count;
        code = code * 16 + d;
    }
    // Only ASCII: a "\u00e9" is one character, not the byte 0xE9 of some UTF-8 sequence.
    if (code < 0x80 && code == static_cast<unsigned char>(want)) out[count++] = 6;
    return count;
}

// The length of the longest text at `at` that spells `secret`, or 0. Every place the spelling may have reached so
// far is followed, so a backslash taken for itself cannot hide an escape.
std::size_t secret_at(std::string_view text, std::size_t at, std::string_view secret) {
    // Fast path: while no backslash is met, only the plain form can match.
    std::size_t j = 0;
    while (j < secret.size() && at + j < text.size() && text[at + j] == secret[j] && secret[j] != '\\') ++j;
    if (j == secret.size()) return j;
    if (at + j >= text.size() || text[at + j] != '\\') return 0;

    thread_local std::vector<std::size_t> ends, next;
    ends.assign(1, at + j);
    for (std::size_t k = j; k < secret.size(); ++k) {
        next.clear();
        for (const std::size_t p : ends) {
            if (p >= text.size()) continue;
            std::size_t forms[2];
            const int count = char_forms_at(text, p, secret[k], forms);
            for (int f = 0; f < count; ++f)
                if (std::find(next.begin(), next.end(), p + forms[f]) == next.end()) next.push_back(p + forms[f]);
        }
        if (next.empty()) return 0;
        ends.swap(next);
    }
    return *std::max_element(ends.begin(), ends.end()) - at;
}

}  // namespace

void Secrets::add(std::string secret) {
    if (secret.empty() || std::find(list_.begin(), list_.end(), secret) != list_.end()) return;
    list_.push_back(std::move(secret));
}

void Secrets::add_basic_credential(std::string_view user, std::string_view password) {
    if (password.empty()) return;
    add(std::string(password));
    std::string credential = base64_encode(std::string(user) + ":" + std::string(password));
    add(credential);
    while (!credential.empty() && credential.back() == '=') credential.pop_back();
    add(std::move(credential));
}

std::size_t Secrets::copy_at(std::string_view text, std::size_t at) const {
    std::size_t best = 0;
    for (const std::string& s : list_)
        if (text[at] == s.front() || text[at] == '\\') best = std::max(best, secret_at(text, at, s));
    return best;
}

std::string Secrets::redact(std::string_view text) const {
    std::string out;
    if (list_.empty()) return std::string(text);
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t n = copy_at(text, i)) {
            out += kRedacted;
            i += n;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

bool Secrets::found_in(std::string_view text) const {
    for (std::size_t i = 0; i < text.size() && !list_.empty(); ++i)
        if (copy_at(text, i)) return true;
    return false;
}

std::string redact(std::string_view text, std::string_view secret) { return Secrets(std::string(secret)).redact(text); }

}  // namespace tavrix::base
