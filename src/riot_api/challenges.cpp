#include "riot_api/challenges.hpp"

namespace tavrix::riot {

#define MEMBER(T, m) json::member<&T::m>(#m)
#define REQUIRED(T, m) json::required<&T::m>(#m)

TAVRIX_JSON_DEFINE(ChallengePoints, "ChallengePoints",
    MEMBER(ChallengePoints, level),
    MEMBER(ChallengePoints, current),
    MEMBER(ChallengePoints, max),
    MEMBER(ChallengePoints, percentile))

TAVRIX_JSON_DEFINE(ChallengeEntryDto, "ChallengeEntryDto",
    MEMBER(ChallengeEntryDto, challengeId),
    MEMBER(ChallengeEntryDto, percentile),
    MEMBER(ChallengeEntryDto, level),
    MEMBER(ChallengeEntryDto, value),
    MEMBER(ChallengeEntryDto, achievedTime))

TAVRIX_JSON_DEFINE(PlayerChallengePreferences, "PlayerChallengePreferences",
    MEMBER(PlayerChallengePreferences, bannerAccent),
    MEMBER(PlayerChallengePreferences, title),
    MEMBER(PlayerChallengePreferences, challengeIds))

TAVRIX_JSON_DEFINE(PlayerChallengesDto, "PlayerChallengesDto",
    MEMBER(PlayerChallengesDto, totalPoints),
    MEMBER(PlayerChallengesDto, categoryPoints),
    MEMBER(PlayerChallengesDto, challenges),
    MEMBER(PlayerChallengesDto, preferences))

TAVRIX_JSON_DEFINE(ChallengeLocalizedName, "ChallengeLocalizedName",
    MEMBER(ChallengeLocalizedName, description),
    MEMBER(ChallengeLocalizedName, name),
    MEMBER(ChallengeLocalizedName, shortDescription))

TAVRIX_JSON_DEFINE(ChallengeThreshold, "ChallengeThreshold",
    MEMBER(ChallengeThreshold, value))

TAVRIX_JSON_DEFINE(ChallengeConfigDto, "ChallengeConfigDto",
    REQUIRED(ChallengeConfigDto, id),
    MEMBER(ChallengeConfigDto, localizedNames),
    MEMBER(ChallengeConfigDto, state),
    MEMBER(ChallengeConfigDto, thresholds))

#undef MEMBER
#undef REQUIRED

Result<PlayerChallengesDto, json::Error> read_player_challenges(std::string_view text) {
    return json::from_text<PlayerChallengesDto>(text);
}

Result<std::vector<ChallengeConfigDto>, json::Error> read_challenge_configs(std::string_view text) {
    return json::from_text<std::vector<ChallengeConfigDto>>(text);
}

std::string write_player_challenges(const PlayerChallengesDto& data) { return json::to_compact(data); }

std::string write_challenge_configs(const std::vector<ChallengeConfigDto>& configs) {
    return json::to_compact(configs);
}

}  // namespace tavrix::riot
