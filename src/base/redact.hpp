#pragma once
// Masking of secrets (the Riot API key, the League client's password) in texts that reach a page, an event or a
// log line: an answer that quotes a secret must not carry it any further.
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::base {

// What a secret becomes.
inline constexpr std::string_view kRedacted = "[redacted]";

class Secrets {
public:
    Secrets() = default;
    explicit Secrets(std::string secret) { add(std::move(secret)); }

    // An empty secret is passed over.
    void add(std::string secret);
    // The password of an HTTP Basic credential and the credential itself: Base64 of "user:password", with and
    // without its padding. Nothing for an empty password.
    void add_basic_credential(std::string_view user, std::string_view password);

    bool empty() const { return list_.empty(); }
    // `text` with every copy of each secret replaced by "[redacted]": written out, or with any of its characters
    // JSON-escaped ("\u002d" or "\u002D" for "-", "\/" for "/", "\t" for a tab and the like), as an answer that
    // quotes a secret inside a JSON string may send it. Where copies of several secrets begin at one place, the
    // longest is masked.
    std::string redact(std::string_view text) const;
    // Whether redact() would change `text`.
    bool found_in(std::string_view text) const;

private:
    // The length of the longest copy of a secret at `at`, 0 when none begins there.
    std::size_t copy_at(std::string_view text, std::size_t at) const;

    std::vector<std::string> list_;
};

// The same for one secret.
std::string redact(std::string_view text, std::string_view secret);

}  // namespace tavrix::base
