/*
 * Checks how user text becomes a Platform and how a Platform leads to its regional route and host
 * names. Parsing ignores letter case but is otherwise exact, and a failure repeats the lower-cased
 * input. Host names are compared with the base domain from the build configuration, so they follow
 * that setting.
 */
#include <gtest/gtest.h>

#include "riot_api/platform.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::riot {
namespace {

// Both the full code and a short form are accepted in either case. The short form is not simply
// the code without its digit: EUNE stands beside eun1, LAN beside la1 and OCE beside oc1.
TEST(Platform, ParsesCodesAndShortForms) {
    const std::pair<const char*, Platform> cases[] = {
        {"NA", Platform::NA1},   {"na", Platform::NA1},    {"Na1", Platform::NA1},  {"EUW", Platform::EUW1},
        {"euw1", Platform::EUW1}, {"EUNE", Platform::EUN1}, {"eun1", Platform::EUN1}, {"kr", Platform::KR},
        {"BR", Platform::BR1},   {"LAN", Platform::LA1},   {"la1", Platform::LA1},  {"LAS", Platform::LA2},
        {"la2", Platform::LA2},  {"OCE", Platform::OC1},   {"oc1", Platform::OC1},  {"TR", Platform::TR1},
        {"RU", Platform::RU},    {"JP", Platform::JP1},    {"PH2", Platform::PH2},  {"sg", Platform::SG2},
        {"TH", Platform::TH2},   {"tw2", Platform::TW2},   {"VN", Platform::VN2},   {"me1", Platform::ME1},
    };
    for (const auto& [text, p] : cases) {
        auto r = parse_platform(text);
        // Fatal, since the next line dereferences the result.
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(*r, p) << text;
    }
}

// Near misses stay errors: eun is neither the code nor the short form, KR and RU take no digit,
// and surrounding spaces are not trimmed. The empty string is an error too, with nothing after the
// colon.
TEST(Platform, UnknownTextsShowTheInputLowerCased) {
    const std::pair<const char*, const char*> cases[] = {
        {"eun", "eun"}, {"kr1", "kr1"}, {"ru1", "ru1"}, {"pbe1", "pbe1"}, {"", ""},
        {" euw", " euw"}, {"euw ", "euw "}, {"Mars", "mars"},
        // full Unicode lower-casing, not only ASCII
        {"\xc3\x89UW", "\xc3\xa9uw"}, {"\xce\xa3", "\xcf\x83"},
    };
    for (const auto& [text, lower] : cases) {
        auto r = parse_platform(text);
        ASSERT_FALSE(r) << text;
        // Mars becomes mars in the message, which shows that the text is lower-cased before it is
        // put into the error.
        EXPECT_EQ(r.error().to_string(), std::string("Internal error: Unknown platform: ") + lower);
    }
    // the Kelvin sign lower-cases to k, so it reads as KR like "kr"
    auto kelvin = parse_platform("\xe2\x84\xaaR");
    ASSERT_TRUE(kelvin);
    EXPECT_EQ(*kelvin, Platform::KR);
}

// The route does not follow from the code's spelling, so each platform is listed with its own. OC1
// belongs to SEA and not to ASIA, and ME1 to EUROPE.
TEST(Platform, RoutesAndHosts) {
    const std::pair<Platform, RegionalRoute> routes[] = {
        {Platform::NA1, RegionalRoute::AMERICAS}, {Platform::BR1, RegionalRoute::AMERICAS},
        {Platform::LA1, RegionalRoute::AMERICAS}, {Platform::LA2, RegionalRoute::AMERICAS},
        {Platform::EUW1, RegionalRoute::EUROPE},  {Platform::EUN1, RegionalRoute::EUROPE},
        {Platform::TR1, RegionalRoute::EUROPE},   {Platform::RU, RegionalRoute::EUROPE},
        {Platform::ME1, RegionalRoute::EUROPE},   {Platform::KR, RegionalRoute::ASIA},
        {Platform::JP1, RegionalRoute::ASIA},     {Platform::OC1, RegionalRoute::SEA},
        {Platform::PH2, RegionalRoute::SEA},      {Platform::SG2, RegionalRoute::SEA},
        {Platform::TH2, RegionalRoute::SEA},      {Platform::TW2, RegionalRoute::SEA},
        {Platform::VN2, RegionalRoute::SEA},
    };
    for (const auto& [p, r] : routes) EXPECT_EQ(regional_route(p), r) << platform_code(p);
    // Held as a std::string so that the literals below can be joined to it with a plus sign.
    const std::string base = build::kRiotBaseDomain;
    EXPECT_EQ(platform_host(Platform::NA1), "na1." + base);
    EXPECT_EQ(platform_host(Platform::EUN1), "eun1." + base);
    EXPECT_EQ(platform_host(Platform::KR), "kr." + base);
    EXPECT_EQ(platform_host(Platform::ME1), "me1." + base);
    EXPECT_EQ(regional_host(RegionalRoute::AMERICAS), "americas." + base);
    EXPECT_EQ(regional_host(RegionalRoute::SEA), "sea." + base);
    // Codes and route names stay in upper case; only the host names use the lower-cased form, as
    // in na1 and sea above.
    EXPECT_EQ(platform_code(Platform::OC1), "OC1");
    EXPECT_EQ(route_name(RegionalRoute::ASIA), "ASIA");
}

}  // namespace
}  // namespace tavrix::riot
