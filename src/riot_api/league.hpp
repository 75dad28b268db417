#pragma once
// league-v4: ranked entries of a player and the apex leagues (challenger, grandmaster, master) of a queue.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "json/writer.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/kept.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

class RiotClient;

struct MiniSeriesDto {
    std::int32_t losses = 0;
    std::string progress;
    std::int32_t target = 0;
    std::int32_t wins = 0;
    friend bool operator==(const MiniSeriesDto&, const MiniSeriesDto&) = default;
    TAVRIX_JSON_RECORD(MiniSeriesDto)
};

// One ranked standing; also one player of an apex league (whose list carries tier and queue).
struct LeagueEntryDto {
    std::optional<std::string> leagueId;
    std::optional<std::string> summonerId;
    std::optional<std::string> summonerName;
    std::optional<std::string> puuid;
    std::string queueType;
    std::string tier;
    std::string rank;
    std::int32_t leaguePoints = 0;
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    bool hotStreak = false;
    bool veteran = false;
    bool freshBlood = false;
    bool inactive = false;
    std::optional<MiniSeriesDto> miniSeries;
    friend bool operator==(const LeagueEntryDto&, const LeagueEntryDto&) = default;
    TAVRIX_JSON_RECORD(LeagueEntryDto)
};

struct LeagueListDto {
    std::optional<std::string> leagueId;
    std::string tier;
    std::optional<std::string> name;
    std::string queue;
    std::vector<LeagueEntryDto> entries;
    friend bool operator==(const LeagueListDto&, const LeagueListDto&) = default;
    TAVRIX_JSON_RECORD(LeagueListDto)
};

Result<std::vector<LeagueEntryDto>, json::Error> read_league_entries(std::string_view text);
Result<LeagueListDto, json::Error> read_league_list(std::string_view text);
// Writes the entries as one JSON array value into the JSON being written.
void write_league_entries(const std::vector<LeagueEntryDto>& entries, json::Writer& w);
std::string write_league_entries(const std::vector<LeagueEntryDto>& entries);
std::string write_league_list(const LeagueListDto& list);

// "/lol/league/v4/entries/by-puuid/{puuid}", platform host, api cache.
Task<ApiResult<std::vector<LeagueEntryDto>>> fetch_league_entries(RiotClient& client, Platform platform,
                                                                  std::string puuid);
// The same entries as the api cache keeps them: the record written compact, read without the whole record.
Task<ApiResult<KeptText>> fetch_league_entries_text(RiotClient& client, Platform platform, std::string puuid);
// "/lol/league/v4/{challenger,grandmaster,master}leagues/by-queue/{queue}", platform host, api cache.
Task<ApiResult<LeagueListDto>> fetch_challenger_league(RiotClient& client, Platform platform, std::string queue);
Task<ApiResult<LeagueListDto>> fetch_grandmaster_league(RiotClient& client, Platform platform, std::string queue);
Task<ApiResult<LeagueListDto>> fetch_master_league(RiotClient& client, Platform platform, std::string queue);
// The same leagues as the api cache keeps them: the record written compact, read without the whole record.
Task<ApiResult<KeptText>> fetch_challenger_league_text(RiotClient& client, Platform platform, std::string queue);
Task<ApiResult<KeptText>> fetch_grandmaster_league_text(RiotClient& client, Platform platform, std::string queue);
Task<ApiResult<KeptText>> fetch_master_league_text(RiotClient& client, Platform platform, std::string queue);

}  // namespace tavrix::riot
