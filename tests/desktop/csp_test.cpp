/*
 * Checks the content security policy text and the script digests that go into it. Expected digests
 * are computed from the script bytes with OpenSSL and compared with what the policy functions and
 * the generated asset table give. The first tests use fixture assets and made-up origins to fix
 * the exact policy text. The last two compare the program's own table with the staged front end
 * and with the inline scripts found in its pages, so a script changed without renewing its digest
 * is noticed.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <map>

#include "desktop/app_context.hpp"
#include "desktop/csp.hpp"
#include "desktop/generated_assets.hpp"
#include "test_assets.hpp"

namespace tavrix::desktop {
namespace {

// Independent of the code under test: OpenSSL's one-shot SHA-256 and Base64.
std::string expected_source(const std::string& bytes) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md);
    // 32 digest bytes become 44 Base64 characters and a closing zero, which fit in 64; the zero
    // ends the string built below.
    unsigned char b64[64] = {};
    EVP_EncodeBlock(b64, md, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// Each origin is different, so two swapped in the policy would change the text.
PolicyOrigins origins() {
    PolicyOrigins o;
    o.ddragon = "https://ddragon.example";
    o.community_images = "https://images.example";
    o.font_styles = "https://fonts.example";
    o.font_files = "https://fontfiles.example";
    o.backend = "https://backend.example";
    return o;
}

const std::string kOverlayInline = "document.addEventListener('contextmenu', (e) => e.preventDefault());";

TEST(PolicyTest, ExactTextPerPageWithFileThenInlineDigests) {
    AssetProvider assets(test_assets::asset_table());
    // The digests of the script files are the same for each page and stand in key order; a page's
    // own inline digest follows them, as for /overlay.html.
    const std::string js = expected_source(test_assets::fixture("main.js")) + " " +
                           expected_source(test_assets::fixture("overlay.js")) + " " +
                           expected_source(test_assets::fixture("postgame.js"));
    // The part after script-src does not depend on the page, so the three cases share it.
    const std::string tail =
        "; img-src 'self' https://ddragon.example https://images.example data:"
        "; style-src 'self' 'unsafe-inline' https://fonts.example"
        "; font-src 'self' https://fontfiles.example"
        "; connect-src tavrix://app https://backend.example https://127.0.0.1:2999";
    struct Case {
        const char* key;
        std::string expected;
    } cases[] = {
        {"/overlay.html",
         "default-src 'self'; script-src 'self' 'unsafe-inline' " + js + " " + expected_source(kOverlayInline) + tail},
        {"/index.html", "default-src 'self'; script-src 'self' 'unsafe-inline' " + js + tail},
        {"/postgame.html", "default-src 'self'; script-src 'self' 'unsafe-inline' " + js + tail},
    };
    for (const Case& c : cases) {
        auto digests = assets.script_digests(c.key);
        EXPECT_EQ(content_security_policy(origins(), digests), c.expected) << c.key;
    }
}

TEST(PolicyTest, DigestSourcesHaveTheirFixedForm) {
    // FIPS 180-2 test vector.
    EXPECT_EQ(sha256_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    const std::string s = sha256_source(kOverlayInline);
    // 53 characters: two quotes, the seven of "sha256-" and 44 of Base64.
    EXPECT_EQ(s.size(), 53u);
    EXPECT_EQ(s, expected_source(kOverlayInline));
}

// An origin ends before the first slash or question mark after the host; an address that has
// neither is returned whole.
TEST(PolicyTest, OriginsDropPathsAndBuildOriginsAreOrigins) {
    EXPECT_EQ(origin_of("https://ddragon.example/cdn/14.1.1/img"), "https://ddragon.example");
    EXPECT_EQ(origin_of("https://a.example?x=1"), "https://a.example");
    EXPECT_EQ(origin_of("https://a.example"), "https://a.example");
    PolicyOrigins o = build_policy_origins();
    for (const std::string* s : {&o.ddragon, &o.community_images, &o.font_styles, &o.font_files, &o.backend}) {
        EXPECT_TRUE(s->starts_with("https://")) << *s;
        EXPECT_EQ(s->find('/', 8), std::string::npos) << *s;
    }
}

// The extracted text must keep its blanks and line breaks, since the digest covers the exact
// bytes. Scripts with a src, scripts inside HTML comments, tags that merely begin with "script"
// and a block with no end tag yield nothing. Tag names match in either letter case, and a ">"
// inside a quoted attribute does not end the tag.
TEST(InlineScriptsTest, ExtractsExactlyTheInlineBlocks) {
    struct Case {
        const char* html;
        std::vector<std::string> scripts;
    } cases[] = {
        {"<script>a()</script>", {"a()"}},
        {"<script src=\"x.js\"></script>", {}},
        {"<SCRIPT type=\"module\">b()</SCRIPT >", {"b()"}},
        {"<!-- <script>c()</script> --><p>x</p>", {}},
        {"<script data-x=\"a>b\">d()</script>", {"d()"}},
        {"<script>\n  e() \n</script>", {"\n  e() \n"}},
        {"<scripts>no</scripts><noscript>no</noscript>", {}},
        {"<script>f()</script><p></p><script src='g.js'></script><script>h()</script>", {"f()", "h()"}},
        {"<script>if (a < b) x('</scr' + 'ipt>')</script>", {"if (a < b) x('</scr' + 'ipt>')"}},
        {"<script>unterminated", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(PolicyTest, TheGeneratedTableListsOneDigestPerFrontEndScriptInKeyOrder) {
    // The program's own table against the files of the staged front end.
    const std::filesystem::path ui = TAVRIX_UI_STAGED_DIR;
    // The map sorts by key, which gives the order expected of the table; the directory itself is
    // read in no fixed order.
    std::map<std::string, std::string> scripts;
    std::vector<std::string> pages;
    for (const auto& e : std::filesystem::directory_iterator(ui)) {
        // Binary mode keeps the bytes as they are on disk, because the digest depends on each of
        // them.
        std::ifstream f(e.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        if (e.path().extension() == ".js") scripts["/" + e.path().filename().string()] = s.str();
        if (e.path().extension() == ".html") pages.push_back("/" + e.path().filename().string());
    }
    AssetTable table = generated::asset_table();
    // Must stop the test on failure, since the loop below indexes the table once for each script.
    ASSERT_EQ(table.global_digests.size(), scripts.size());
    std::size_t i = 0;
    for (const auto& [key, bytes] : scripts) EXPECT_EQ(table.global_digests[i++], expected_source(bytes)) << key;
    // Each page has an entry, even one whose list of digests is empty.
    EXPECT_EQ(table.inline_digests.size(), pages.size());
}

TEST(PolicyTest, TheOverlayPagesShareTheDigestOfTheirContextMenuBlockAndTheOtherPagesHaveNone) {
    AssetTable table = generated::asset_table();
    AssetProvider assets(table);
    const std::string block =
        "document.addEventListener('contextmenu', (e) => { e.preventDefault(); e.stopPropagation(); }, true)";
    // Guards the literal above against an accidental edit, which would otherwise show up only as
    // differing digests.
    ASSERT_EQ(block.size(), 99u);
    std::map<std::string, std::vector<std::string>> digests;
    for (const PageDigests& page : table.inline_digests) {
        digests[std::string(page.key)] = {page.digests.begin(), page.digests.end()};
    }
    for (const char* key : {"/overlay.html", "/skill-overlay.html", "/objective-overlay.html", "/benchmark-overlay.html",
                            "/loading-insights.html"}) {
        // A page missing from the table gives an empty list here and so fails the comparison.
        EXPECT_EQ(digests[key], std::vector<std::string>{expected_source(block)}) << key;
        std::optional<std::string> html = assets.get(key);
        ASSERT_TRUE(html) << key;
        EXPECT_EQ(inline_scripts(*html), std::vector<std::string>{block}) << key;
    }
    // The main page and the post-game page have no inline script at all, so no digest of one.
    for (const char* key : {"/index.html", "/postgame.html"}) {
        // Checked first because operator[] would create an empty entry for a missing page, and the
        // next line would then pass.
        ASSERT_TRUE(digests.contains(key)) << key;
        EXPECT_TRUE(digests[key].empty()) << key;
        std::optional<std::string> html = assets.get(key);
        ASSERT_TRUE(html) << key;
        EXPECT_TRUE(inline_scripts(*html).empty()) << key;
    }
}

}  // namespace
}  // namespace tavrix::desktop
