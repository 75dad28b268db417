#pragma once
// The content-security policy of the embedded pages and the digests it admits.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::desktop {

// The origin of our own page scheme.
inline constexpr std::string_view kAppScheme = "tavrix";
inline constexpr std::string_view kAppOrigin = "tavrix://app";

struct PolicyOrigins {
    std::string ddragon;           // images
    std::string community_images;  // images
    std::string font_styles;       // style sheets
    std::string font_files;        // fonts
    std::string backend;           // connections
    std::string app = std::string(kAppOrigin);
};

// The origins fixed by the build settings.
PolicyOrigins build_policy_origins();

// "scheme://host" of an address (path, query and fragment dropped).
std::string origin_of(std::string_view url);

// The policy line; the digests (already in "'sha256-…'" form) extend script-src after its own two sources.
std::string content_security_policy(const PolicyOrigins& origins, std::span<const std::string_view> digests);

// "'sha256-" + Base64(SHA-256(bytes)) + "'".
std::string sha256_source(std::string_view bytes);
std::string base64(std::span<const unsigned char> bytes);

// The texts of a page's inline script elements (script elements without a src attribute), exactly as written
// between the opening and the closing tag; comments are skipped.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace tavrix::desktop
