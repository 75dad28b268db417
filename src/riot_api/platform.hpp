#pragma once
// Riot platforms (game server regions) and regional routes, with their hosts.
#include <cstdint>
#include <string>
#include <string_view>

#include "riot_api/errors.hpp"

namespace tavrix::riot {

enum class Platform : std::uint8_t {
    NA1, EUW1, EUN1, KR, BR1, LA1, LA2, OC1, TR1, RU, JP1, PH2, SG2, TH2, TW2, VN2, ME1,
};
inline constexpr int kPlatformCount = 17;

enum class RegionalRoute : std::uint8_t { AMERICAS, EUROPE, ASIA, SEA };
inline constexpr int kRegionalRouteCount = 4;

// Reads a platform from a code or short form, with full Unicode lower-casing and nothing trimmed.
// Fails with ApiError::Internal "Unknown platform: {lower-cased input}".
ApiResult<Platform> parse_platform(std::string_view text);

RegionalRoute regional_route(Platform p);
// "na1.{base domain}".
const std::string& platform_host(Platform p);
// "americas.{base domain}".
const std::string& regional_host(RegionalRoute r);

// The code as the Riot records write it ("NA1", "EUW1") and the route's name ("AMERICAS").
std::string_view platform_code(Platform p);
std::string_view route_name(RegionalRoute r);

// Unicode lower-case (full mapping) of UTF-8 text.
std::string unicode_lower(std::string_view text);

}  // namespace tavrix::riot
