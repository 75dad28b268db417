/*
 * Checks the way from a page address to the bytes and headers of the answer. request_path cuts the
 * path out of the address, request_key decodes and tidies it, and serve_page looks for a matching
 * entry in an AssetProvider, falling back step by step to the main page. The provider keeps its
 * entries Brotli-compressed and decompresses on get, so the tests compare against the plain
 * fixture files. HTML answers also get a policy header, made by a function that the caller passes
 * in.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "desktop/assets.hpp"
#include "test_assets.hpp"

namespace tavrix::desktop {
namespace {

// For tests that do not look at the policy: it ignores the digests and returns a fixed text.
std::string no_policy(const std::vector<std::string_view>&) { return "policy"; }

struct LookupCase {
    const char* path;
    const char* key;
    const char* content_type;
};

class PageLookup : public ::testing::TestWithParam<LookupCase> {};

// The key tells which of the fallbacks answered, and the body must be the file of that key. Keys
// begin with a slash and fixture names do not, hence substr(1). A fallback to the main page still
// counts as 200.
TEST_P(PageLookup, ServesTheExpectedEntry) {
    const LookupCase& c = GetParam();
    AssetProvider assets(test_assets::asset_table());
    PageResponse r = serve_page(assets, c.path, "tavrix://app", no_policy);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.content_type, c.content_type);
    EXPECT_EQ(r.body, test_assets::fixture(std::string(c.key).substr(1)));
}

// The tries run in a fixed order: for "/help" there is no such entry and no "/help.html", so
// "/help/index.html" answers; "/settings" fails all three and gets "/index.html". Decoding comes
// before the split into components, which is why "%2F" works as a separator.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, PageLookup,
    ::testing::Values(LookupCase{"", "/index.html", "text/html"},                 // bare origin
                      LookupCase{"/", "/index.html", "text/html"},
                      LookupCase{"/postgame.html", "/postgame.html", "text/html"},
                      LookupCase{"/settings", "/index.html", "text/html"},        // no extension, no page
                      LookupCase{"/about", "/about.html", "text/html"},           // second try: .html
                      LookupCase{"/help", "/help/index.html", "text/html"},       // third try: /index.html
                      LookupCase{"/help/", "/help/index.html", "text/html"},      // one trailing slash dropped
                      LookupCase{"/missing.js", "/index.html", "text/html"},      // missing script: the main page
                      LookupCase{"/post%67ame.html", "/postgame.html", "text/html"},  // percent-decoded
                      LookupCase{"/Postgame.html", "/index.html", "text/html"},   // keys differ by case
                      LookupCase{"/main.js", "/main.js", "text/javascript"},
                      LookupCase{"/styles.css", "/styles.css", "text/css"},
                      LookupCase{"//main.js", "/main.js", "text/javascript"},    // empty components
                      LookupCase{"/./main.js", "/main.js", "text/javascript"},
                      LookupCase{"/help%2Findex.html", "/help/index.html", "text/html"}));

// The path ends at the first "?" or "#", even when no slash follows the host and when the query
// itself contains slashes. request_path leaves percent escapes alone; "%67" becomes "g" later,
// inside serve_page.
TEST(PageLookupByAddress, QueryAndFragmentAreNotPartOfThePath) {
    struct Case {
        const char* uri;
        const char* path;
        const char* key;
    } cases[] = {
        {"tavrix://app/postgame.html?matchId=EUW1_7123456789", "/postgame.html", "/postgame.html"},
        {"tavrix://app/postgame.html#top", "/postgame.html", "/postgame.html"},
        {"tavrix://app/about?x=/help/index.html", "/about", "/about.html"},
        {"tavrix://app", "", "/index.html"},
        {"tavrix://app/", "/", "/index.html"},
        {"tavrix://app?matchId=1", "", "/index.html"},
        {"tavrix://app/post%67ame.html?matchId=1", "/post%67ame.html", "/postgame.html"},
    };
    AssetProvider assets(test_assets::asset_table());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(request_path(c.uri), c.path);
        PageResponse r = serve_page(assets, request_path(c.uri), "tavrix://app", no_policy);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.key, c.key);
    }
}

TEST(PageResponseTest, HtmlCarriesThePolicyOfItsOwnDigestsAndOthersNone) {
    AssetProvider assets(test_assets::asset_table());
    // Holds views, not copies, of the digests handed to the policy function. Only their number is
    // read here, so the text behind them does not matter.
    std::vector<std::string_view> seen;
    auto policy = [&](const std::vector<std::string_view>& d) {
        seen = d;
        return std::string("the policy");
    };
    PageResponse html = serve_page(assets, "/overlay.html", "tavrix://app", policy);
    ASSERT_EQ(html.headers.size(), 1u);
    EXPECT_EQ(html.headers[0].first, "Content-Security-Policy");
    EXPECT_EQ(html.headers[0].second, "the policy");
    EXPECT_EQ(seen.size(), 4u);  // three script files, one inline script

    PageResponse js = serve_page(assets, "/overlay.js", "tavrix://app", policy);
    EXPECT_TRUE(js.headers.empty());
}

// With an empty table even the last fallback, the main page, is missing. The body names the path
// that was asked for, not the last key tried, and the origin argument comes back in the header.
TEST(PageResponseTest, WithoutAMainPageTheAnswerIs500WithTheOrigin) {
    AssetProvider empty(AssetTable{});
    PageResponse r = serve_page(empty, "/settings", "tavrix://app", no_policy);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "asset not found: /settings");
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(r.headers[0].second, "tavrix://app");
}

TEST(AssetProviderTest, EveryFixtureFileIsEnteredUnderItsKeyAndDecompressesToItsBytes) {
    AssetProvider assets(test_assets::asset_table());
    const char* files[] = {"about.html", "help/index.html", "index.html", "main.js",       "overlay.css",
                           "overlay.html", "overlay.js",    "postgame.html", "postgame.js", "styles.css"};
    // Equal counts, together with the lookup of each file below, mean that the table holds these
    // files and nothing else.
    ASSERT_EQ(assets.entries().size(), std::size(files));
    for (const char* f : files) {
        auto bytes = assets.get(std::string("/") + f);
        ASSERT_TRUE(bytes) << f;
        EXPECT_EQ(*bytes, test_assets::fixture(f)) << f;
        // Stored compressed, not as the plain bytes.
        for (const AssetEntry& e : assets.entries()) {
            // Looks at the stored bytes themselves, since get returns them already decompressed.
            if (e.key == std::string("/") + f) {
                EXPECT_NE(std::string(e.compressed.begin(), e.compressed.end()), *bytes);
            }
        }
    }
    EXPECT_FALSE(assets.get("/nope.html"));
    EXPECT_FALSE(assets.get("main.js"));  // keys begin with "/"
    // Every get decompresses anew: the same bytes each time.
    EXPECT_EQ(assets.get("/main.js"), assets.get("/main.js"));
}

TEST(BrotliTest, RoundTripAndBrokenStreams) {
    const std::string text(5000, 'x');
    // The buffer has the largest size the encoder may need. The size variable goes in as the
    // capacity and comes out as the number of bytes written, and the resize below cuts the unused
    // rest, which would otherwise count as data after the stream.
    std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    size_t size = out.size();
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    // The span only points into the string. The temporaries passed below live until the end of
    // their full expression, so they outlast the call.
    auto bytes = [](const std::string& s) {
        return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    // The result is an optional, so this comparison also fails when nothing was decoded.
    EXPECT_EQ(brotli_decompress(bytes(out)), text);
    EXPECT_FALSE(brotli_decompress(bytes(out.substr(0, out.size() / 2))));  // truncated
    EXPECT_FALSE(brotli_decompress(bytes(out + "junk")));                   // data after the stream
    EXPECT_FALSE(brotli_decompress(bytes("not brotli at all")));
}

// An escape that is incomplete or not hexadecimal stays as plain text. Empty and "." components
// are dropped, while ".." is kept as an ordinary name and not resolved. The main page is chosen
// for an empty path or a bare slash; "/%2F" becomes slashes only by decoding and ends as "/".
TEST(RequestKeyTest, DecodingAndComponents) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"", "/index.html"},        {"/", "/index.html"},         {"/a%20b.html", "/a b.html"},
        {"/%zz.html", "/%zz.html"}, {"/%4", "/%4"},               {"/a//b/./c", "/a/b/c"},
        {"/a/../b", "/a/../b"},     {"/main.js/", "/main.js"},    {"/%2F", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(request_key(c.path), c.key) << c.path;
}

// The type follows from the extension of the key, not from the content; a name without an
// extension gets the general binary type.
TEST(ContentTypeTest, ByExtension) {
    EXPECT_EQ(content_type_for("/index.html"), "text/html");
    EXPECT_EQ(content_type_for("/main.js"), "text/javascript");
    EXPECT_EQ(content_type_for("/styles.css"), "text/css");
    EXPECT_EQ(content_type_for("/icon.png"), "image/png");
    EXPECT_EQ(content_type_for("/LICENSE"), "application/octet-stream");
}

}  // namespace
}  // namespace tavrix::desktop
