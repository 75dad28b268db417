#include "riot_api/champion_mastery.hpp"

#include "riot_api/client.hpp"

namespace tavrix::riot {

TAVRIX_JSON_DEFINE(ChampionMasteryDto, "ChampionMasteryDto",
    json::required<&ChampionMasteryDto::puuid>("puuid"),
    json::member<&ChampionMasteryDto::championId>("championId"),
    json::member<&ChampionMasteryDto::championLevel>("championLevel"),
    json::member<&ChampionMasteryDto::championPoints>("championPoints"),
    json::member<&ChampionMasteryDto::lastPlayTime>("lastPlayTime"),
    json::member<&ChampionMasteryDto::championPointsSinceLastLevel>("championPointsSinceLastLevel"),
    json::member<&ChampionMasteryDto::championPointsUntilNextLevel>("championPointsUntilNextLevel"),
    json::member<&ChampionMasteryDto::tokensEarned>("tokensEarned"),
    json::member<&ChampionMasteryDto::chestGranted>("chestGranted"),
    json::member<&ChampionMasteryDto::markRequiredForNextLevel>("markRequiredForNextLevel"),
    json::member<&ChampionMasteryDto::milestonesPassed>("milestonesPassed"))

Result<ChampionMasteryDto, json::Error> read_champion_mastery(std::string_view text) {
    return json::from_text<ChampionMasteryDto>(text);
}

Result<std::vector<ChampionMasteryDto>, json::Error> read_champion_masteries(std::string_view text) {
    return json::from_text<std::vector<ChampionMasteryDto>>(text);
}

std::string write_champion_masteries(const std::vector<ChampionMasteryDto>& masteries) {
    return json::to_compact(masteries);
}

namespace {
std::string masteries_path(const std::string& puuid) {
    return "/lol/champion-mastery/v4/champion-masteries/by-puuid/" + encode_path_segment(puuid);
}
}  // namespace

Task<ApiResult<KeptText>> fetch_champion_masteries_text(RiotClient& client, Platform platform,
                                                        std::string puuid) {
    co_return co_await client.get_platform_cached_compact(platform, masteries_path(puuid),
                                                          compact_text_of<std::vector<ChampionMasteryDto>>);
}

Task<ApiResult<KeptText>> fetch_top_champion_masteries_text(RiotClient& client, Platform platform,
                                                            std::string puuid, std::uint32_t count) {
    std::string path = masteries_path(puuid) + "/top?count=" + std::to_string(count);
    co_return co_await client.get_platform_cached_compact(platform, std::move(path),
                                                          compact_text_of<std::vector<ChampionMasteryDto>>);
}

Task<ApiResult<std::vector<ChampionMasteryDto>>> fetch_champion_masteries(RiotClient& client, Platform platform,
                                                                          std::string puuid) {
    co_return read_kept<std::vector<ChampionMasteryDto>>(
        co_await fetch_champion_masteries_text(client, platform, std::move(puuid)));
}

Task<ApiResult<std::vector<ChampionMasteryDto>>> fetch_top_champion_masteries(RiotClient& client, Platform platform,
                                                                              std::string puuid, std::uint32_t count) {
    co_return read_kept<std::vector<ChampionMasteryDto>>(
        co_await fetch_top_champion_masteries_text(client, platform, std::move(puuid), count));
}

Task<ApiResult<ChampionMasteryDto>> fetch_champion_mastery(RiotClient& client, Platform platform, std::string puuid,
                                                           std::int64_t champion_id) {
    std::string path = masteries_path(puuid) + "/by-champion/" + encode_path_segment(std::to_string(champion_id));
    co_return read_kept<ChampionMasteryDto>(co_await client.get_platform_cached_compact(
        platform, std::move(path), compact_text_of<ChampionMasteryDto>));
}

Task<ApiResult<std::int32_t>> fetch_mastery_score(RiotClient& client, Platform platform, std::string puuid) {
    std::string path = "/lol/champion-mastery/v4/scores/by-puuid/" + encode_path_segment(puuid);
    co_return read_kept<std::int32_t>(
        co_await client.get_platform_cached_compact(platform, std::move(path), compact_text_of<std::int32_t>));
}

}  // namespace tavrix::riot
