#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "support/turkish_locale.hpp"

using namespace tavrix;

namespace {

class AsciiCase : public test::TurkishLocaleTest {};

TEST_F(AsciiCase, TheLocaleFoldsIAndIOtherwise) {
    // What makes the locale a trap: <cctype> leaves "I" and "i" as they are.
    EXPECT_NE(std::tolower('I'), 'i');
    EXPECT_NE(std::toupper('i'), 'I');
}

TEST_F(AsciiCase, OnlyAToZAreLowerCased) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char expected = b >= 'A' && b <= 'Z' ? static_cast<char>(b + ('a' - 'A')) : c;
        EXPECT_EQ(base::ascii_lower(c), expected) << "byte " << b;
    }
    // Turkish letters (U+0130, U+0131) and other UTF-8 stay as they are.
    EXPECT_EQ(base::ascii_lower("X-RIOT-TOKEN \xC4\xB0\xC4\xB1 \xC3\x89"), "x-riot-token \xC4\xB0\xC4\xB1 \xC3\x89");
    EXPECT_EQ(base::ascii_lower(""), "");
}

TEST_F(AsciiCase, EqualityAndPrefixIgnoreOnlyAsciiCase) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"I", "i", true},
        {"i", "I", true},
        {"X-RIOT-TOKEN", "x-riot-token", true},
        {"EUW1.API.RIOTGAMES.COM", "euw1.api.riotgames.com", true},
        {"MAILTO", "mailto", true},
        {"", "", true},
        {"I", "\xC4\xB1", false},      // dotless i
        {"\xC4\xB0", "i", false},      // dotted capital I
        {"\xC4\xB0", "\xC4\xB0", true},
        {"\xC3\x89", "\xC3\xA9", false},  // non-ASCII letters keep their case
        {"abc", "abcd", false},
        {"a[", "A{", false},           // '[' and '{' are 0x20 apart but no letters
        {"@", "`", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(base::ascii_iequals(c.a, c.b), c.equal);
        EXPECT_EQ(base::ascii_istarts_with(c.a + "-rest", c.b), c.equal);
    }
    EXPECT_TRUE(base::ascii_istarts_with("HTTPS://EUW1", "https://"));
    EXPECT_FALSE(base::ascii_istarts_with("HTTP", "https://"));
    EXPECT_TRUE(base::ascii_istarts_with("anything", ""));
}

}  // namespace
