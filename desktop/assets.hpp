#pragma once
// The embedded page files: Brotli streams made at build time, looked up by key ("/" and the file name), and the
// page protocol's answer for a request path.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::desktop {

struct AssetEntry {
    std::string_view key;
    std::span<const unsigned char> compressed;
};

// The inline-script digests of one HTML page ("'sha256-…'" sources).
struct PageDigests {
    std::string_view key;
    std::span<const std::string_view> digests;
};

// Read-only tables; entries and pages sorted by key bytes.
struct AssetTable {
    std::span<const AssetEntry> entries;
    // One digest per script file, in key order; they apply to every page.
    std::span<const std::string_view> global_digests;
    std::span<const PageDigests> inline_digests;
};

class AssetProvider {
public:
    explicit AssetProvider(AssetTable table) : table_(table) {}

    // The decompressed bytes of a key, or nothing for an unknown key (or a stream that does not decompress).
    std::optional<std::string> get(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::span<const AssetEntry> entries() const { return table_.entries; }
    // The global digests followed by the page's own.
    std::vector<std::string_view> script_digests(std::string_view key) const;

private:
    const AssetEntry* find(std::string_view key) const;
    AssetTable table_;
};

// Decompresses one Brotli stream.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> data);

// "text/html", "text/javascript", "text/css", … by the key's extension.
std::string_view content_type_for(std::string_view key);

// Percent-decodes a URL path; a "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text);

// The path of a request address: query and fragment dropped; "" for the bare origin.
std::string request_path(std::string_view uri);

// The key a request path asks for first: trailing "/" removed, percent-decoded, "" → "index.html", components
// joined under "/". `path` excludes query and fragment.
std::string request_key(std::string_view path);

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    // Extra headers: "Content-Security-Policy" on HTML, "Access-Control-Allow-Origin" on the error answer.
    std::vector<std::pair<std::string, std::string>> headers;
    // The key that answered (empty on the error answer).
    std::string key;
};

// Answers one page request: the key, then key + ".html", key + "/index.html", then "/index.html"; HTML pages carry
// the policy built by `policy_for` from their script digests. `window_origin` goes into the error answer.
PageResponse serve_page(const AssetProvider& assets, std::string_view path, std::string_view window_origin,
                        const std::function<std::string(const std::vector<std::string_view>&)>& policy_for);

}  // namespace tavrix::desktop
