#pragma once
// clash-v1: a player's registrations, one team and the tournaments, read straight from text.
#include <cstdint>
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

struct ClashPlayerDto {
    std::string puuid;
    std::optional<std::string> teamId;
    std::optional<std::string> position;
    std::optional<std::string> role;
    friend bool operator==(const ClashPlayerDto&, const ClashPlayerDto&) = default;
    TAVRIX_JSON_RECORD(ClashPlayerDto)
};

struct ClashTeamPlayerDto {
    std::string puuid;
    std::optional<std::string> position;
    std::string role;
    friend bool operator==(const ClashTeamPlayerDto&, const ClashTeamPlayerDto&) = default;
    TAVRIX_JSON_RECORD(ClashTeamPlayerDto)
};

struct ClashTeamDto {
    std::string id;
    std::int32_t tournamentId = 0;
    std::string name;
    std::int32_t iconId = 0;
    std::int32_t tier = 0;
    std::optional<std::string> captain;
    std::string abbreviation;
    std::vector<ClashTeamPlayerDto> players;
    friend bool operator==(const ClashTeamDto&, const ClashTeamDto&) = default;
    TAVRIX_JSON_RECORD(ClashTeamDto)
};

struct ClashTournamentPhaseDto {
    std::int32_t id = 0;
    std::int64_t registrationTime = 0;
    std::int64_t startTime = 0;
    bool cancelled = false;
    friend bool operator==(const ClashTournamentPhaseDto&, const ClashTournamentPhaseDto&) = default;
    TAVRIX_JSON_RECORD(ClashTournamentPhaseDto)
};

struct ClashTournamentDto {
    std::int32_t id = 0;
    std::int32_t themeId = 0;
    std::string nameKey;
    std::string nameKeySecondary;
    std::vector<ClashTournamentPhaseDto> schedule;
    friend bool operator==(const ClashTournamentDto&, const ClashTournamentDto&) = default;
    TAVRIX_JSON_RECORD(ClashTournamentDto)
};

Result<std::vector<ClashPlayerDto>, json::Error> read_clash_players(std::string_view text);
Result<ClashTeamDto, json::Error> read_clash_team(std::string_view text);
Result<std::vector<ClashTournamentDto>, json::Error> read_clash_tournaments(std::string_view text);

// Platform host, through the api cache.
Task<ApiResult<std::vector<ClashPlayerDto>>> fetch_clash_players(RiotClient& client, Platform platform,
                                                                 std::string puuid);
Task<ApiResult<ClashTeamDto>> fetch_clash_team(RiotClient& client, Platform platform, std::string team_id);
Task<ApiResult<std::vector<ClashTournamentDto>>> fetch_clash_tournaments(RiotClient& client, Platform platform);
// The same as the api cache keeps them: the record written compact, read without the whole record.
Task<ApiResult<KeptText>> fetch_clash_players_text(RiotClient& client, Platform platform, std::string puuid);
Task<ApiResult<KeptText>> fetch_clash_team_text(RiotClient& client, Platform platform, std::string team_id);
Task<ApiResult<KeptText>> fetch_clash_tournaments_text(RiotClient& client, Platform platform);

}  // namespace tavrix::riot
