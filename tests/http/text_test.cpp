/*
 * Checks the text side of the HTTP code: turning body bytes into UTF-8, picking the decoder from a
 * content type, and building or checking header texts. The tests need no server or runtime and
 * share no state, so they can run in any order. The first goes straight to the lossy UTF-8
 * decoder, and the second reaches decoding through the content type. Most checks walk a table of
 * inputs and exact expected bytes, so a new case is usually one more row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http/client.hpp"
#include "base/base64.hpp"
#include "base/utf8.hpp"

using namespace tavrix;

TEST(HttpText, LossyUtf8ReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string in, out;
    };
    const std::string R = "\xEF\xBF\xBD";
    // A cut-off sequence counts as one subpart as far as it was still valid: E2 82 gives one
    // replacement character. ED allows only 80 to 9F as its second byte, so in ED A0 80 the ED
    // stands alone and each following byte fails by itself, which gives three.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFFz", "a" + R + "z"},
        {"\xC3", R},                       // truncated two-byte form
        {"\xE2\x82", R},                   // truncated three-byte form is one subpart
        {"\xE2\x82z", R + "z"},
        {"\xC0\xAF", R + R},               // overlong forms: each byte
        {"\xED\xA0\x80", R + R + R},       // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x98", R},
        {"\x80\x80", R + R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(base::decode_utf8_lossy(c.in), c.out);
    }
}

TEST(HttpText, DecodesByCharsetOfTheContentType) {
    struct Case {
        std::string content_type, in, out;
    };
    // With no content type, no charset or an unknown one, the bytes are read as UTF-8. The
    // windows-1252 row uses 80 because that byte is the euro sign there, but a control character
    // in ISO-8859-1.
    const std::vector<Case> cases = {
        {"", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"application/json", "a\xFF", "a\xEF\xBF\xBD"},
        {"text/plain; charset=UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"text/plain; charset=\"iso-8859-1\"", "caf\xE9", "caf\xC3\xA9"},
        {"text/plain;Charset=windows-1252", "\x80", "\xE2\x82\xAC"},
        {"text/plain; charset=no-such-charset", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content_type);
        EXPECT_EQ(http::decode_text(c.in, c.content_type), c.out);
    }
}

TEST(HttpText, StatusTextsHeadersAndAuthorization) {
    // A code without a known text keeps its number in front of the placeholder, even 0.
    for (const auto& [code, text] : std::vector<std::pair<std::uint16_t, std::string>>{
             {200, "200 OK"},
             {203, "203 Non-Authoritative Information"},
             {404, "404 Not Found"},
             {425, "425 Too Early"},
             {429, "429 Too Many Requests"},
             {503, "503 Service Unavailable"},
             {599, "599 <unknown status code>"},
             {0, "0 <unknown status code>"}}) {
        EXPECT_EQ(http::status_text(code), text);
    }

    http::Headers h{{"Content-Type", "a"}, {"set-cookie", "1"}, {"Set-Cookie", "2"}};
    EXPECT_EQ(h.get("content-type"), "a");
    EXPECT_EQ(h.get("CONTENT-TYPE"), "a");
    EXPECT_FALSE(h.get("content-length").has_value());
    EXPECT_EQ(h.get_all("SET-COOKIE"), (std::vector<std::string_view>{"1", "2"}));
    // Both cookie entries give way to the single new one, whatever their spelling.
    h.set("SET-COOKIE", "3");
    EXPECT_EQ(h.get_all("set-cookie"), (std::vector<std::string_view>{"3"}));

    struct B64 {
        std::string in, out;
    };
    // The inputs cover each remainder of the length by three: one byte left over ends in "==", two
    // in "=", none in no padding.
    for (const auto& c : std::vector<B64>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}})
        EXPECT_EQ(base::base64_encode(c.in), c.out) << c.in;
    // The encoded text is "riot:pa:ss"; the colon inside the password is kept as it is.
    EXPECT_EQ(http::basic_authorization("riot", "pa:ss"), "Basic cmlvdDpwYTpzcw==");

    for (std::string ok : {"RGAPI-0000", "a\tb", "~ !"}) EXPECT_TRUE(http::validate_header_value(ok).ok()) << ok;
    // The NUL case passes its length of 3, since a string built from the bare literal would end
    // after "a".
    for (std::string bad : {std::string("a\nb"), std::string("a\rb"), std::string("\x7f"), std::string("caf\xC3\xA9"),
                            std::string("a\0b", 3)}) {
        auto r = http::validate_header_value(bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "failed to parse header value");
    }
}
