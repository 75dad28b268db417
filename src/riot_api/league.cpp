/*
 * Maps the league-v4 records to and from JSON and fetches them through the client's api cache.
 * Each fetch builds a platform path and asks for the compact text; the record forms then read that
 * text back with read_kept, so both forms share one cache entry per path. The three apex leagues
 * differ only in one path segment and meet in fetch_apex.
 */
#include "riot_api/league.hpp"

#include "riot_api/client.hpp"

namespace tavrix::riot {

// LeagueEntryDto serves two shapes, a player's own standing and a row of an apex league. In the
// second the list carries tier and queue, so the entry declares queueType and tier as member while
// LeagueListDto has tier and queue as required.
TAVRIX_JSON_DEFINE(MiniSeriesDto, "MiniSeriesDto",
    json::required<&MiniSeriesDto::losses>("losses"),
    json::required<&MiniSeriesDto::progress>("progress"),
    json::required<&MiniSeriesDto::target>("target"),
    json::required<&MiniSeriesDto::wins>("wins"))

TAVRIX_JSON_DEFINE(LeagueEntryDto, "LeagueEntryDto",
    json::member<&LeagueEntryDto::leagueId>("leagueId"),
    json::member<&LeagueEntryDto::summonerId>("summonerId"),
    json::member<&LeagueEntryDto::summonerName>("summonerName"),
    json::member<&LeagueEntryDto::puuid>("puuid"),
    json::member<&LeagueEntryDto::queueType>("queueType"),
    json::member<&LeagueEntryDto::tier>("tier"),
    json::required<&LeagueEntryDto::rank>("rank"),
    json::required<&LeagueEntryDto::leaguePoints>("leaguePoints"),
    json::required<&LeagueEntryDto::wins>("wins"),
    json::required<&LeagueEntryDto::losses>("losses"),
    json::member<&LeagueEntryDto::hotStreak>("hotStreak"),
    json::member<&LeagueEntryDto::veteran>("veteran"),
    json::member<&LeagueEntryDto::freshBlood>("freshBlood"),
    json::member<&LeagueEntryDto::inactive>("inactive"),
    json::member<&LeagueEntryDto::miniSeries>("miniSeries"))

TAVRIX_JSON_DEFINE(LeagueListDto, "LeagueListDto",
    json::member<&LeagueListDto::leagueId>("leagueId"),
    json::required<&LeagueListDto::tier>("tier"),
    json::member<&LeagueListDto::name>("name"),
    json::required<&LeagueListDto::queue>("queue"),
    json::member<&LeagueListDto::entries>("entries"))

Result<std::vector<LeagueEntryDto>, json::Error> read_league_entries(std::string_view text) {
    return json::from_text<std::vector<LeagueEntryDto>>(text);
}

Result<LeagueListDto, json::Error> read_league_list(std::string_view text) {
    return json::from_text<LeagueListDto>(text);
}

void write_league_entries(const std::vector<LeagueEntryDto>& entries, json::Writer& w) { w.value(entries); }

std::string write_league_entries(const std::vector<LeagueEntryDto>& entries) { return json::to_compact(entries); }

std::string write_league_list(const LeagueListDto& list) { return json::to_compact(list); }

Task<ApiResult<std::vector<LeagueEntryDto>>> fetch_league_entries(RiotClient& client, Platform platform,
                                                                  std::string puuid) {
    // The record is parsed from the kept text on each call, on a cache hit too; callers that only
    // pass the JSON on save that work with the text form.
    co_return read_kept<std::vector<LeagueEntryDto>>(
        co_await fetch_league_entries_text(client, platform, std::move(puuid)));
}

Task<ApiResult<KeptText>> fetch_league_entries_text(RiotClient& client, Platform platform, std::string puuid) {
    std::string path = "/lol/league/v4/entries/by-puuid/" + encode_path_segment(puuid);
    // compact_text_of runs on a fetched body before it is stored, so a body that does not read as
    // entries returns a Json error and leaves the cache untouched.
    co_return co_await client.get_platform_cached_compact(platform, std::move(path),
                                                          compact_text_of<std::vector<LeagueEntryDto>>);
}

namespace {
// Takes family and queue by reference, so the caller must keep both alive until the task finishes.
// family goes into the path unencoded and must be a plain literal; queue is encoded.
// "challengerleagues" with "RANKED_SOLO_5x5" gives
// "/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5".
Task<ApiResult<KeptText>> fetch_apex(RiotClient& client, Platform platform, std::string_view family,
                                     const std::string& queue) {
    std::string path = "/lol/league/v4/" + std::string(family) + "/by-queue/" + encode_path_segment(queue);
    co_return co_await client.get_platform_cached_compact(platform, std::move(path),
                                                          compact_text_of<LeagueListDto>);
}
}  // namespace

// Awaits here instead of returning fetch_apex's task: queue lives in this coroutine's frame, and a
// task handed out directly would outlast the string it refers to. The same holds for the functions
// below.
Task<ApiResult<KeptText>> fetch_challenger_league_text(RiotClient& client, Platform platform, std::string queue) {
    co_return co_await fetch_apex(client, platform, "challengerleagues", queue);
}

Task<ApiResult<KeptText>> fetch_grandmaster_league_text(RiotClient& client, Platform platform, std::string queue) {
    co_return co_await fetch_apex(client, platform, "grandmasterleagues", queue);
}

Task<ApiResult<KeptText>> fetch_master_league_text(RiotClient& client, Platform platform, std::string queue) {
    co_return co_await fetch_apex(client, platform, "masterleagues", queue);
}

// A failed fetch passes through read_kept with its error unchanged; only a fetched or cached text
// is parsed.
Task<ApiResult<LeagueListDto>> fetch_challenger_league(RiotClient& client, Platform platform, std::string queue) {
    co_return read_kept<LeagueListDto>(co_await fetch_apex(client, platform, "challengerleagues", queue));
}

Task<ApiResult<LeagueListDto>> fetch_grandmaster_league(RiotClient& client, Platform platform, std::string queue) {
    co_return read_kept<LeagueListDto>(co_await fetch_apex(client, platform, "grandmasterleagues", queue));
}

Task<ApiResult<LeagueListDto>> fetch_master_league(RiotClient& client, Platform platform, std::string queue) {
    co_return read_kept<LeagueListDto>(co_await fetch_apex(client, platform, "masterleagues", queue));
}

}  // namespace tavrix::riot
