/*
 * Builds the content-security policy line and the script digests that can go into it.
 * inline_scripts() cuts the script texts out of a page, sha256_source() turns one text into a
 * policy source, and content_security_policy() joins such sources with the origins. Texts must
 * reach the hash unchanged, because a browser hashes the exact bytes between the tags and one
 * altered space gives another digest.
 */
#include "desktop/csp.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "base/ascii.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::desktop {

std::string origin_of(std::string_view url) {
    std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string(url);
    std::size_t host_end = url.find_first_of("/?#", scheme_end + 3);
    return std::string(url.substr(0, host_end));
}

PolicyOrigins build_policy_origins() {
    PolicyOrigins o;
    o.ddragon = origin_of(build::kDdragonBase);
    o.community_images = origin_of(build::kImageServiceBase);
    o.font_styles = origin_of(build::kFontStylesBase);
    o.font_files = origin_of(build::kFontFilesBase);
    o.backend = origin_of(build::kBackendBase);
    return o;
}

std::string content_security_policy(const PolicyOrigins& o, std::span<const std::string_view> digests) {
    std::string p = "default-src 'self'; script-src 'self' 'unsafe-inline'";
    // Each digest must already carry its single quotes. Browsers that support digests disregard
    // 'unsafe-inline' once one is listed, so an inline script missing from the list does not run;
    // with an empty list 'unsafe-inline' applies.
    for (std::string_view d : digests) {
        p += ' ';
        p += d;
    }
    p += "; img-src 'self' " + o.ddragon + ' ' + o.community_images + " data:";
    p += "; style-src 'self' 'unsafe-inline' " + o.font_styles;
    p += "; font-src 'self' " + o.font_files;
    // The bridge is a script message handler, not a network origin: our scheme is the one page origin.
    p += "; connect-src " + o.app + ' ' + o.backend + " https://127.0.0.1:2999";
    return p;
}

std::string base64(std::span<const unsigned char> bytes) {
    // Every started group of three bytes becomes four characters, and EVP_EncodeBlock also writes
    // a closing NUL, hence the extra byte. A 32-byte digest needs 4 * 11 + 1 = 45; the call
    // returns 44 and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string sha256_source(std::string_view bytes) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    return "'sha256-" + base64(std::span<const unsigned char>(md, len)) + "'";
}

namespace {

bool starts_with_ci(std::string_view text, std::size_t pos, std::string_view word) {
    return base::ascii_istarts_with(text.substr(pos), word);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Finds the '>' that ends a tag starting at `pos`, skipping quoted attribute values; collects attribute names.
std::size_t tag_end(std::string_view html, std::size_t pos, std::vector<std::string>& attributes) {
    // `pos` must lie just behind the element name. The result is npos when the tag or a quoted
    // value is never closed.
    std::size_t i = pos;
    while (i < html.size()) {
        char c = html[i];
        if (c == '>') return i;
        if (is_space(c) || c == '/') {
            ++i;
            continue;
        }
        // The name is empty when the tag has a stray '=' here; the '=' is then consumed below, so
        // the loop still moves forward.
        std::string name;
        while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/')
            name.push_back(base::ascii_lower(html[i++]));
        attributes.push_back(name);
        while (i < html.size() && is_space(html[i])) ++i;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && is_space(html[i])) ++i;
            // Jumping to the matching quote keeps the '>' in data-x="a>b" from ending the tag. In
            // an unquoted value a '/' belongs to the value.
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                std::size_t close = html.find(html[i], i + 1);
                if (close == std::string_view::npos) return std::string_view::npos;
                i = close + 1;
            } else {
                while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
            }
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < html.size()) {
        std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        if (html.compare(lt, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", lt + 4);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        // The character after the name must end it, otherwise "<scripts>" would count as a script
        // element.
        if (!starts_with_ci(html, lt, "<script") || lt + 7 >= html.size() ||
            !(is_space(html[lt + 7]) || html[lt + 7] == '>' || html[lt + 7] == '/')) {
            i = lt + 1;
            continue;
        }
        std::vector<std::string> attributes;
        std::size_t gt = tag_end(html, lt + 7, attributes);
        if (gt == std::string_view::npos) break;
        // Script content is raw text, so a "</script" inside a JavaScript string ends the element
        // too. An element that is never closed yields nothing and ends the scan.
        std::size_t close = gt + 1;
        while (close < html.size() && !starts_with_ci(html, close, "</script")) ++close;
        if (close >= html.size()) break;
        bool external = false;
        for (const std::string& a : attributes) external = external || a == "src";
        // In "<script>x</script>" gt is 7 and close is 9, so one character from 8 is taken. An
        // empty element yields an empty string. The "src" test relies on tag_end() lowercasing
        // names.
        if (!external) out.emplace_back(html.substr(gt + 1, close - gt - 1));
        std::size_t after = html.find('>', close);
        i = after == std::string_view::npos ? html.size() : after + 1;
    }
    return out;
}

}  // namespace tavrix::desktop
