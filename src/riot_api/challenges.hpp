#pragma once
// challenges-v1: a player's challenge progress and the catalogue of challenges, read straight from text.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/kept.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

class RiotClient;

struct ChallengePoints {
    std::string level;
    std::int64_t current = 0;
    std::int64_t max = 0;
    double percentile = 0.0;
    friend bool operator==(const ChallengePoints&, const ChallengePoints&) = default;
    TAVRIX_JSON_RECORD(ChallengePoints)
};

struct ChallengeEntryDto {
    std::int64_t challengeId = 0;
    double percentile = 0.0;
    std::string level;
    double value = 0.0;
    std::optional<std::int64_t> achievedTime;
    friend bool operator==(const ChallengeEntryDto&, const ChallengeEntryDto&) = default;
    TAVRIX_JSON_RECORD(ChallengeEntryDto)
};

struct PlayerChallengePreferences {
    std::optional<std::string> bannerAccent;
    std::optional<std::string> title;
    std::vector<std::int64_t> challengeIds;
    friend bool operator==(const PlayerChallengePreferences&, const PlayerChallengePreferences&) = default;
    TAVRIX_JSON_RECORD(PlayerChallengePreferences)
};

struct PlayerChallengesDto {
    std::optional<ChallengePoints> totalPoints;
    std::map<std::string, ChallengePoints> categoryPoints;
    std::vector<ChallengeEntryDto> challenges;
    std::optional<PlayerChallengePreferences> preferences;
    friend bool operator==(const PlayerChallengesDto&, const PlayerChallengesDto&) = default;
    TAVRIX_JSON_RECORD(PlayerChallengesDto)
};

struct ChallengeLocalizedName {
    std::string description;
    std::string name;
    std::string shortDescription;
    friend bool operator==(const ChallengeLocalizedName&, const ChallengeLocalizedName&) = default;
    TAVRIX_JSON_RECORD(ChallengeLocalizedName)
};

struct ChallengeThreshold {
    double value = 0.0;
    friend bool operator==(const ChallengeThreshold&, const ChallengeThreshold&) = default;
    TAVRIX_JSON_RECORD(ChallengeThreshold)
};

struct ChallengeConfigDto {
    std::int64_t id = 0;
    std::map<std::string, ChallengeLocalizedName> localizedNames;
    std::optional<std::string> state;
    std::map<std::string, ChallengeThreshold> thresholds;
    friend bool operator==(const ChallengeConfigDto&, const ChallengeConfigDto&) = default;
    TAVRIX_JSON_RECORD(ChallengeConfigDto)
};

Result<PlayerChallengesDto, json::Error> read_player_challenges(std::string_view text);
Result<std::vector<ChallengeConfigDto>, json::Error> read_challenge_configs(std::string_view text);
std::string write_player_challenges(const PlayerChallengesDto& data);
std::string write_challenge_configs(const std::vector<ChallengeConfigDto>& configs);

// Platform host, through the api cache.
Task<ApiResult<PlayerChallengesDto>> fetch_player_challenges(RiotClient& client, Platform platform, std::string puuid);
Task<ApiResult<std::vector<ChallengeConfigDto>>> fetch_challenge_configs(RiotClient& client, Platform platform);
// The same as the api cache keeps them: the record written compact, read without the whole record.
Task<ApiResult<KeptText>> fetch_player_challenges_text(RiotClient& client, Platform platform,
                                                       std::string puuid);
Task<ApiResult<KeptText>> fetch_challenge_configs_text(RiotClient& client, Platform platform);

}  // namespace tavrix::riot
