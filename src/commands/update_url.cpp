// The download address check, with the same URL parser that the HTTP client sends with.
#include <algorithm>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "base/ascii.hpp"
#include "commands/update_detail.hpp"

namespace tavrix::commands::update_detail {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Copies one URL part into a string and frees libcurl's buffer. A part that the URL lacks gives
// none, as does a failed read.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
    char* out = nullptr;
    if (curl_url_get(u, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string text(out);
    curl_free(out);
    return text;
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    friend bool operator==(const Origin&, const Origin&) = default;
};

std::optional<Origin> origin_of(CURLU* u) {
    auto scheme = part(u, CURLUPART_SCHEME);
    auto host = part(u, CURLUPART_HOST);
    auto port = part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty()) return std::nullopt;
    // Scheme and host are case-insensitive, so they are lowered before the exact comparison.
    return Origin{base::ascii_lower(*scheme), base::ascii_lower(*host), *port};
}

// No default scheme is allowed, so text such as "host/downloads/x" is refused rather than
// completed.
Url parse_once(const std::string& text) {
    Url u(curl_url());
    if (!u) return nullptr;
    // Blanks and other bytes that need it are percent-encoded; dot segments are removed.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE) != CURLUE_OK) return nullptr;
    return u;
}

// A "%2E" in the path is a plain dot: decoded, then the address is parsed once more so that dot segments written
// with it ("%2e%2e") are removed like literal ones.
Url parse(std::string_view text) {
    // The first pass yields the normalised text on which the path is located; the second is needed
    // only if a dot was decoded.
    Url u = parse_once(std::string(text));
    if (!u) return nullptr;
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || out == nullptr) return nullptr;
    std::string url(out);
    curl_free(out);
    const auto scheme_end = url.find("://");
    // The search starts after the "://", so that its slashes are not taken for the start of the
    // path.
    const auto path_start = scheme_end == std::string::npos ? std::string::npos : url.find('/', scheme_end + 3);
    if (path_start == std::string::npos) return u;
    // Only the path is decoded; a query or fragment starts here and is copied unchanged. Without
    // either, find_first_of gives npos and min yields the end of the text.
    const auto path_end = std::min(url.find_first_of("?#", path_start), url.size());
    std::string decoded = url.substr(0, path_start);
    bool changed = false;
    for (std::size_t i = path_start; i < path_end; ++i) {
        // The bound keeps the whole triple inside the path. "%252e" does not match, since a 5
        // follows the 2, so an encoded percent sign is not decoded twice.
        if (url[i] == '%' && i + 2 < path_end && url[i + 1] == '2' && (url[i + 2] == 'e' || url[i + 2] == 'E')) {
            decoded += '.';
            i += 2;
            changed = true;
        } else {
            decoded += url[i];
        }
    }
    if (!changed) return u;
    decoded += url.substr(path_end);
    // "/downloads/%2e%2e/x" has become "/downloads/../x" and is reduced to "/x" here, which then
    // fails the prefix check in resolve_download.
    return parse_once(decoded);
}

// Gives -1 for a character that is no hex digit, which the caller tests before combining two
// digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool plain_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ' ' || c == '-';
}

// One text serves every refusal, so the caller does not learn which check failed.
constexpr std::string_view kRefused = "Refused update address outside the update server's downloads";

}  // namespace

// Decodes first and checks the characters afterwards: "My%20App.exe" becomes "My App.exe", while
// "a%2Fb.exe" decodes to a name with a slash and gets the fallback.
std::string installer_file_name(std::string_view encoded_path) {
    const auto slash = encoded_path.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? encoded_path : encoded_path.substr(slash + 1);
    std::string name;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%') {
            // A percent sign needs two characters after it; a segment ending in "%4" is malformed.
            if (i + 2 >= segment.size()) return std::string(kFallbackInstallerName);
            const int hi = hex_value(segment[i + 1]);
            const int lo = hex_value(segment[i + 2]);
            if (hi < 0 || lo < 0) return std::string(kFallbackInstallerName);
            name.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            name.push_back(segment[i]);
        }
    }
    // The name is empty when the path ends in a slash, and "." or ".." would name a directory.
    if (name.empty() || name == "." || name == "..") return std::string(kFallbackInstallerName);
    for (char c : name)
        if (!plain_name_char(c)) return std::string(kFallbackInstallerName);
    return name;
}

// Both addresses go through the same parse, so that differences in spelling do not affect the
// comparison. The returned addresses are built from the parsed target, not from the caller's text.
Result<DownloadTarget, std::string> resolve_download(std::string_view base, std::string_view url) {
    const Url base_url = parse(base);
    const Url target = parse(url);
    if (!base_url || !target) return Err{std::string(kRefused)};
    const auto want = origin_of(base_url.get());
    const auto have = origin_of(target.get());
    // Because the origins are equal at this point, testing the scheme of `want` covers both
    // addresses.
    if (!want || !have || *want != *have || want->scheme != "https") return Err{std::string(kRefused)};
    const auto path = part(target.get(), CURLUPART_PATH);
    if (!path || !path->starts_with("/downloads/")) return Err{std::string(kRefused)};

    // The request goes to exactly what was checked: no user info, no fragment.
    if (curl_url_set(target.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(target.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl_url_set(target.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return Err{std::string(kRefused)};
    // Read only after the parts above are cleared, so the returned address no longer holds them.
    auto normalised = part(target.get(), CURLUPART_URL);
    if (!normalised) return Err{std::string(kRefused)};
    // ".sig" ends the path, before any query (a normalised path holds no '?').
    std::string sig = *normalised;
    // "/downloads/a.exe?x=1" becomes "/downloads/a.exe.sig?x=1"; without a query, min turns npos
    // into the end of the text.
    sig.insert(std::min(sig.find('?'), sig.size()), ".sig");
    return DownloadTarget{std::move(*normalised), std::move(sig), installer_file_name(*path)};
}

}  // namespace tavrix::commands::update_detail
