#pragma once
// champion-mastery-v4: one champion's mastery of a player, the list of them, and the mastery score.
#include <cstdint>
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

struct ChampionMasteryDto {
    std::string puuid;
    std::int64_t championId = 0;
    std::int32_t championLevel = 0;
    std::int64_t championPoints = 0;
    std::int64_t lastPlayTime = 0;  // Unix milliseconds
    std::int64_t championPointsSinceLastLevel = 0;
    std::int64_t championPointsUntilNextLevel = 0;
    std::int32_t tokensEarned = 0;
    bool chestGranted = false;
    std::int32_t markRequiredForNextLevel = 0;
    std::int32_t milestonesPassed = 0;
    friend bool operator==(const ChampionMasteryDto&, const ChampionMasteryDto&) = default;
    TAVRIX_JSON_RECORD(ChampionMasteryDto)
};

Result<ChampionMasteryDto, json::Error> read_champion_mastery(std::string_view text);
Result<std::vector<ChampionMasteryDto>, json::Error> read_champion_masteries(std::string_view text);
// The compact array ("[]" when empty).
std::string write_champion_masteries(const std::vector<ChampionMasteryDto>& masteries);

// Platform host, api cache:
// "/lol/champion-mastery/v4/champion-masteries/by-puuid/{puuid}"
Task<ApiResult<std::vector<ChampionMasteryDto>>> fetch_champion_masteries(RiotClient& client, Platform platform,
                                                                          std::string puuid);
// ".../by-puuid/{puuid}/top?count={count}" (count unbounded)
Task<ApiResult<std::vector<ChampionMasteryDto>>> fetch_top_champion_masteries(RiotClient& client, Platform platform,
                                                                              std::string puuid, std::uint32_t count);
// ".../by-puuid/{puuid}/by-champion/{championId}"
// The two lists as the api cache keeps them: the record written compact, read without the whole record.
Task<ApiResult<KeptText>> fetch_champion_masteries_text(RiotClient& client, Platform platform,
                                                        std::string puuid);
Task<ApiResult<KeptText>> fetch_top_champion_masteries_text(RiotClient& client, Platform platform,
                                                            std::string puuid, std::uint32_t count);
Task<ApiResult<ChampionMasteryDto>> fetch_champion_mastery(RiotClient& client, Platform platform, std::string puuid,
                                                           std::int64_t champion_id);
// "/lol/champion-mastery/v4/scores/by-puuid/{puuid}": one JSON integer within 32 bits.
Task<ApiResult<std::int32_t>> fetch_mastery_score(RiotClient& client, Platform platform, std::string puuid);

}  // namespace tavrix::riot
