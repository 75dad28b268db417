/*
 * Turns a page request into an answer from the embedded Brotli files. A request address is cut
 * down to its path by request_path; serve_page makes that path a table key with request_key, tries
 * a few variants of it, decompresses the first one present and adds the content type. HTML answers
 * also get a policy header built from the script digests of their key. The tables are only read,
 * and both lookups are binary searches, so they depend on entries and pages being sorted by key
 * bytes.
 */
#include "desktop/assets.hpp"

#include <algorithm>

#include <brotli/decode.h>

#include "base/hex.hpp"

namespace tavrix::desktop {

// lower_bound gives the first key not less than the wanted one, which may be a different key or
// the end, hence both checks before the entry is used.
const AssetEntry* AssetProvider::find(std::string_view key) const {
    auto it = std::lower_bound(table_.entries.begin(), table_.entries.end(), key,
                               [](const AssetEntry& e, std::string_view k) { return e.key < k; });
    if (it == table_.entries.end() || it->key != key) return nullptr;
    return &*it;
}

std::optional<std::string> AssetProvider::get(std::string_view key) const {
    const AssetEntry* e = find(key);
    if (!e) return std::nullopt;
    return brotli_decompress(e->compressed);
}

// The returned views point into the table's digests, so they stay valid only as long as that
// storage. A key without a page record gets the global digests alone.
std::vector<std::string_view> AssetProvider::script_digests(std::string_view key) const {
    std::vector<std::string_view> out(table_.global_digests.begin(), table_.global_digests.end());
    auto it = std::lower_bound(table_.inline_digests.begin(), table_.inline_digests.end(), key,
                               [](const PageDigests& p, std::string_view k) { return p.key < k; });
    if (it != table_.inline_digests.end() && it->key == key) out.insert(out.end(), it->digests.begin(), it->digests.end());
    return out;
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> data) {
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!st) return std::nullopt;
    std::string out;
    const uint8_t* next_in = data.data();
    size_t avail_in = data.size();
    unsigned char buf[16384];
    BrotliDecoderResult r;
    // Each round offers a fresh 16 KiB buffer and appends the part that was filled. The loop goes
    // on only while the decoder has more to write; a truncated stream ends it with a request for
    // input, which the check below rejects.
    do {
        uint8_t* next_out = buf;
        size_t avail_out = sizeof buf;
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buf), sizeof buf - avail_out);
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(st);
    // Anything but one complete stream with nothing after it is a broken entry.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

std::string_view content_type_for(std::string_view key) {
    // The comparison is case-sensitive, so a key ending in ".PNG" falls through to the generic
    // binary type.
    auto ends = [&](std::string_view ext) { return key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext; };
    if (ends(".html") || ends(".htm")) return "text/html";
    if (ends(".js") || ends(".mjs")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".json")) return "application/json";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    if (ends(".ico")) return "image/x-icon";
    if (ends(".woff2")) return "font/woff2";
    return "application/octet-stream";
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%41" becomes 4 * 16 + 1 = 65, the letter A. Output is not decoded again: "%2541" gives
        // "%41". An escape cut off by the end of the text is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = base::hex_value(text[i + 1]);
            int lo = base::hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string request_path(std::string_view uri) {
    std::size_t scheme = uri.find("://");
    std::string_view rest = scheme == std::string_view::npos ? uri : uri.substr(scheme + 3);
    std::size_t slash = rest.find_first_of("/?#");
    if (slash == std::string_view::npos || rest[slash] != '/') return "";
    rest = rest.substr(slash);
    return std::string(rest.substr(0, rest.find_first_of("?#")));
}

std::string request_key(std::string_view path) {
    // Only one trailing slash goes here; others drop out as empty components. Decoding comes
    // before splitting, so "%2F" separates components too. For example "/a%20b//./c/" becomes "/a
    // b/c".
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    std::string_view rest = decoded;
    if (rest.empty()) rest = "index.html";
    else if (rest.front() == '/') rest.remove_prefix(1);
    // Components: empty ones (repeated separators) and "." drop out.
    std::string key;
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = rest.find('/', pos);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view part = rest.substr(pos, end - pos);
        if (!part.empty() && part != ".") {
            key += '/';
            key += part;
        }
        pos = end + 1;
    }
    // Reached when no component is left, as for "//", so the key still starts with a slash.
    if (key.empty()) key.push_back('/');
    return key;
}

PageResponse serve_page(const AssetProvider& assets, std::string_view path, std::string_view window_origin,
                        const std::function<std::string(const std::vector<std::string_view>&)>& policy_for) {
    const std::string key = request_key(path);
    // The last entry makes an unknown path answer with the start page and status 200; the error
    // answer remains for a missing start page or a stream that does not decompress.
    const std::string tries[] = {key, key + ".html", key + "/index.html", "/index.html"};
    for (const std::string& k : tries) {
        if (!assets.contains(k)) continue;
        std::optional<std::string> bytes = assets.get(k);
        if (!bytes) break;  // a broken entry is an error, not a fallback
        PageResponse r;
        r.key = k;
        r.content_type = std::string(content_type_for(k));
        r.body = std::move(*bytes);
        // The digests are looked up by the key that answered, not the one requested, because the
        // policy has to match the script in the body.
        if (r.content_type == "text/html") r.headers.emplace_back("Content-Security-Policy", policy_for(assets.script_digests(k)));
        return r;
    }
    PageResponse r;
    r.status = 500;
    r.content_type = "text/plain";
    r.body = "asset not found: " + key;
    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(window_origin));
    return r;
}

}  // namespace tavrix::desktop
