// Masking secrets in texts: several secrets at once, the Basic credential's forms, JSON escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/redact.hpp"

namespace tavrix::base {
namespace {

TEST(Secrets, CredentialFormsAndEscapes) {
    Secrets s;
    s.add_basic_credential("riot", "tP-?o/Rx_7Yq");  // credential cmlvdDp0UC0/by9SeF83WXE=
    s.add("RGAPI-k");
    struct Case {
        std::string text, out;
    } cases[] = {
        {"", ""},
        {"nothing", "nothing"},
        {"pw tP-?o/Rx_7Yq.", "pw [redacted]."},
        {"Authorization: Basic cmlvdDp0UC0/by9SeF83WXE=", "Authorization: Basic [redacted]"},
        {"Basic cmlvdDp0UC0/by9SeF83WXE", "Basic [redacted]"},  // without padding
        {R"("cmlvdDp0UC0/by9SeF83WXE\u003d")", R"("[redacted]")"},
        {R"({"a":"cmlvdDp0UC0\/by9SeF83WXE="})", R"({"a":"[redacted]"})"},
        {R"(tP\u002D?o\/Rx_7Yq)", "[redacted]"},
        {R"(\u0074\u0050\u002d\u003f\u006f\u002f\u0052\u0078\u005f\u0037\u0059\u0071)", "[redacted]"},
        {"tP-?o/Rx_7YqRGAPI-k", "[redacted][redacted]"},
        {"tP-?o/Rx_7Y", "tP-?o/Rx_7Y"},        // cut short
        {R"(tP\u002e?o/Rx_7Yq)", R"(tP\u002e?o/Rx_7Yq)"},  // another character
        {"riot:tP-?o/Rx_7Yq", "riot:[redacted]"},
        {R"(RGAPI\u002dk)", "[redacted]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.redact(c.text), c.out) << c.text;
        EXPECT_EQ(s.found_in(c.text), c.text != c.out) << c.text;
    }
    EXPECT_EQ(base64_encode("riot:tP-?o/Rx_7Yq"), "cmlvdDp0UC0/by9SeF83WXE=");
}

TEST(Secrets, LongestCopyAndShortEscapes) {
    Secrets s;
    s.add("ab");
    s.add("abcd");
    s.add("x\ty\nz");
    s.add("");  // passed over
    EXPECT_EQ(s.redact("abcdab abc"), "[redacted][redacted] [redacted]c");
    EXPECT_EQ(s.redact(R"(x\ty\nz x	y)" "\n" "z"), "[redacted] [redacted]");
    // A secret that spells part of the mask is not looked for again inside the mask.
    Secrets e("e");
    EXPECT_EQ(e.redact("see"), "s[redacted][redacted]");
    EXPECT_TRUE(Secrets().redact("abc") == "abc");
    // An empty password gives no credential either.
    Secrets none;
    none.add_basic_credential("riot", "");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(redact("k=abc", "abc"), "k=[redacted]");
}

}  // namespace
}  // namespace tavrix::base
