/*
 * Maps a summoner record to and from JSON, with all four fields required, and fetches one by
 * puuid.
 */
#include "riot_api/summoner.hpp"

#include "riot_api/client.hpp"

namespace tavrix::riot {

TAVRIX_JSON_DEFINE(SummonerDto, "SummonerDto",
    json::required<&SummonerDto::puuid>("puuid"),
    json::required<&SummonerDto::profileIconId>("profileIconId"),
    json::required<&SummonerDto::revisionDate>("revisionDate"),
    json::required<&SummonerDto::summonerLevel>("summonerLevel"))

Result<SummonerDto, json::Error> read_summoner(std::string_view text) { return json::from_text<SummonerDto>(text); }

std::string write_summoner(const SummonerDto& summoner) { return json::to_compact(summoner); }

Task<ApiResult<SummonerDto>> fetch_summoner_by_puuid(RiotClient& client, Platform platform, std::string puuid) {
    std::string path = "/lol/summoner/v4/summoners/by-puuid/" + encode_path_segment(puuid);
    // read_summoner is handed over as the parser for the body. The co_await keeps this frame, and
    // the client reference in it, in place until the request ends.
    co_return co_await client.get_platform_as<SummonerDto>(platform, std::move(path), read_summoner);
}

}  // namespace tavrix::riot
