#pragma once
// summoner-v4: profile icon, revision date and level of a puuid.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

class RiotClient;

struct SummonerDto {
    std::string puuid;
    std::int32_t profileIconId = 0;
    std::int64_t revisionDate = 0;  // Unix milliseconds
    std::int64_t summonerLevel = 0;
    friend bool operator==(const SummonerDto&, const SummonerDto&) = default;
    TAVRIX_JSON_RECORD(SummonerDto)
};

Result<SummonerDto, json::Error> read_summoner(std::string_view text);
std::string write_summoner(const SummonerDto& summoner);

// "/lol/summoner/v4/summoners/by-puuid/{puuid}" on the platform host, uncached.
Task<ApiResult<SummonerDto>> fetch_summoner_by_puuid(RiotClient& client, Platform platform, std::string puuid);

}  // namespace tavrix::riot
