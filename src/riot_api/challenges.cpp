#include "riot_api/challenges.hpp"

#include "riot_api/client.hpp"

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

Task<ApiResult<KeptText>> fetch_player_challenges_text(RiotClient& client, Platform platform,
                                                       std::string puuid) {
    std::string path = "/lol/challenges/v1/player-data/" + encode_path_segment(puuid);
    co_return co_await client.get_platform_cached_compact(platform, std::move(path),
                                                          compact_text_of<PlayerChallengesDto>);
}

Task<ApiResult<KeptText>> fetch_challenge_configs_text(RiotClient& client, Platform platform) {
    co_return co_await client.get_platform_cached_compact(platform, "/lol/challenges/v1/challenges/config",
                                                          compact_text_of<std::vector<ChallengeConfigDto>>);
}

Task<ApiResult<PlayerChallengesDto>> fetch_player_challenges(RiotClient& client, Platform platform, std::string puuid) {
    co_return read_kept<PlayerChallengesDto>(co_await fetch_player_challenges_text(client, platform, std::move(puuid)));
}

Task<ApiResult<std::vector<ChallengeConfigDto>>> fetch_challenge_configs(RiotClient& client, Platform platform) {
    co_return read_kept<std::vector<ChallengeConfigDto>>(co_await fetch_challenge_configs_text(client, platform));
}

}  // namespace tavrix::riot
