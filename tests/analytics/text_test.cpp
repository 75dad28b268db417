// Number texts and upper-casing of the analyses.
#include <gtest/gtest.h>

#include <limits>

#include "analytics/text.hpp"
#include "support/turkish_locale.hpp"

namespace tavrix::test {
namespace {

TEST(FixedText, RoundsTheExactValueHalfToEven) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {62.5, 0, "62"},   {12.5, 0, "12"},  {0.5, 0, "0"},     {1.5, 0, "2"},     {65.00000000000001, 0, "65"},
        {100.0, 0, "100"}, {66.66666666666667, 0, "67"},        {2.5, 1, "2.5"},   {2.25, 1, "2.2"},
        {2.35, 1, "2.4"},  // 2.35 is stored a little above the half
        {0.05, 1, "0.1"},  // likewise
        {20.0, 1, "20.0"}, {40.0, 1, "40.0"}, {0.0, 1, "0.0"},  {-2.25, 1, "-2.2"}, {1e21, 0, "1000000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(analytics::fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(analytics::fixed(std::numeric_limits<double>::max(), 1).size(), 311u);
}

// Turkish has a decimal comma, and its "i" upper-cases to a dotted capital.
class TextUnderTurkish : public TurkishLocaleTest {};

TEST_F(TextUnderTurkish, SameInEveryLocale) {
    EXPECT_EQ(analytics::fixed(2.5, 1), "2.5");
    EXPECT_EQ(analytics::fixed(-0.25, 2), "-0.25");
    EXPECT_EQ(analytics::unicode_upper("middle"), "MIDDLE");
}

TEST(UnicodeUpper, FullMappingInTheRootLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"middle", "MIDDLE"}, {"Utility", "UTILITY"}, {"", ""}, {"stra\xc3\x9f" "e", "STRASSE"},
        {"\xef\xac\x81" "x", "FIX"},                  // the ligature fi
        {"i", "I"},                                   // no Turkish dotted capital
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},  // été
        {"JUNGLE", "JUNGLE"}, {"bot 1", "BOT 1"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(analytics::unicode_upper(in), out) << in;
}

}  // namespace
}  // namespace tavrix::test
