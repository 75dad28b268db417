/*
 * Turns text into a platform and gives each platform its code, regional route and host name. A
 * single table indexed by the enum value holds the platform data, and two arrays do the same for
 * the routes, so lookups are plain indexing and expect a valid enum value. Host names are built on
 * first use and then returned by reference.
 */
#include "riot_api/platform.hpp"

#include <array>
#include <memory>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "tavrix/build_config.hpp"

namespace tavrix::riot {

namespace {

// The forms must be lower-case, because parse_platform compares them with lower-cased input. A
// platform with one form leaves the second slot empty.
struct PlatformRow {
    std::string_view code;
    std::string_view prefix;
    std::string_view forms[2];
    RegionalRoute route;
};

// Row order must equal the Platform enum order, since the row index is cast to the enum and back.
// A missing row would still compile and leave an empty one at the end.
constexpr std::array<PlatformRow, kPlatformCount> kPlatforms{{
    {"NA1", "na1", {"na", "na1"}, RegionalRoute::AMERICAS},
    {"EUW1", "euw1", {"euw", "euw1"}, RegionalRoute::EUROPE},
    {"EUN1", "eun1", {"eun1", "eune"}, RegionalRoute::EUROPE},
    {"KR", "kr", {"kr", {}}, RegionalRoute::ASIA},
    {"BR1", "br1", {"br", "br1"}, RegionalRoute::AMERICAS},
    {"LA1", "la1", {"la1", "lan"}, RegionalRoute::AMERICAS},
    {"LA2", "la2", {"la2", "las"}, RegionalRoute::AMERICAS},
    {"OC1", "oc1", {"oc1", "oce"}, RegionalRoute::SEA},
    {"TR1", "tr1", {"tr", "tr1"}, RegionalRoute::EUROPE},
    {"RU", "ru", {"ru", {}}, RegionalRoute::EUROPE},
    {"JP1", "jp1", {"jp", "jp1"}, RegionalRoute::ASIA},
    {"PH2", "ph2", {"ph", "ph2"}, RegionalRoute::SEA},
    {"SG2", "sg2", {"sg", "sg2"}, RegionalRoute::SEA},
    {"TH2", "th2", {"th", "th2"}, RegionalRoute::SEA},
    {"TW2", "tw2", {"tw", "tw2"}, RegionalRoute::SEA},
    {"VN2", "vn2", {"vn", "vn2"}, RegionalRoute::SEA},
    {"ME1", "me1", {"me", "me1"}, RegionalRoute::EUROPE},
}};

// Both arrays follow the RegionalRoute order: index 1 is EUROPE and "europe".
constexpr std::array<std::string_view, kRegionalRouteCount> kRouteNames{"AMERICAS", "EUROPE", "ASIA", "SEA"};
constexpr std::array<std::string_view, kRegionalRouteCount> kRoutePrefixes{"americas", "europe", "asia", "sea"};

template <std::size_t N>
std::array<std::string, N> hosts_of(const std::array<std::string_view, N>& prefixes) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = std::string(prefixes[i]) + "." + build::kRiotBaseDomain;
    return out;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the machine's settings; Turkish rules would
    // lower "I" to a dotless i.
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

ApiResult<Platform> parse_platform(std::string_view text) {
    const std::string lower = unicode_lower(text);
    for (std::size_t i = 0; i < kPlatforms.size(); ++i) {
        for (std::string_view form : kPlatforms[i].forms) {
            // The empty check stops empty input from matching the unused slot of KR. "EUW" becomes
            // "euw", matches row 1 and returns Platform::EUW1.
            if (!form.empty() && lower == form) return static_cast<Platform>(i);
        }
    }
    return Err{ApiError::internal("Unknown platform: " + lower)};
}

RegionalRoute regional_route(Platform p) { return kPlatforms[static_cast<std::size_t>(p)].route; }

const std::string& platform_host(Platform p) {
    // A function-local static is initialized once, even with concurrent first calls, so the
    // returned reference stays valid until the program's static objects are destroyed.
    static const std::array<std::string, kPlatformCount> hosts = [] {
        std::array<std::string_view, kPlatformCount> prefixes;
        for (std::size_t i = 0; i < kPlatforms.size(); ++i) prefixes[i] = kPlatforms[i].prefix;
        return hosts_of(prefixes);
    }();
    return hosts[static_cast<std::size_t>(p)];
}

const std::string& regional_host(RegionalRoute r) {
    static const std::array<std::string, kRegionalRouteCount> hosts = hosts_of(kRoutePrefixes);
    return hosts[static_cast<std::size_t>(r)];
}

std::string_view platform_code(Platform p) { return kPlatforms[static_cast<std::size_t>(p)].code; }
std::string_view route_name(RegionalRoute r) { return kRouteNames[static_cast<std::size_t>(r)]; }

}  // namespace tavrix::riot
