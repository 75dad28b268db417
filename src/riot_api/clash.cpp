#include "riot_api/clash.hpp"

#include "riot_api/client.hpp"

namespace tavrix::riot {

#define MEMBER(T, m) json::member<&T::m>(#m)
#define REQUIRED(T, m) json::required<&T::m>(#m)

TAVRIX_JSON_DEFINE(ClashPlayerDto, "ClashPlayerDto",
    REQUIRED(ClashPlayerDto, puuid),
    MEMBER(ClashPlayerDto, teamId),
    MEMBER(ClashPlayerDto, position),
    MEMBER(ClashPlayerDto, role))

TAVRIX_JSON_DEFINE(ClashTeamPlayerDto, "ClashTeamPlayerDto",
    REQUIRED(ClashTeamPlayerDto, puuid),
    MEMBER(ClashTeamPlayerDto, position),
    MEMBER(ClashTeamPlayerDto, role))

TAVRIX_JSON_DEFINE(ClashTeamDto, "ClashTeamDto",
    REQUIRED(ClashTeamDto, id),
    MEMBER(ClashTeamDto, tournamentId),
    REQUIRED(ClashTeamDto, name),
    MEMBER(ClashTeamDto, iconId),
    REQUIRED(ClashTeamDto, tier),
    MEMBER(ClashTeamDto, captain),
    MEMBER(ClashTeamDto, abbreviation),
    MEMBER(ClashTeamDto, players))

TAVRIX_JSON_DEFINE(ClashTournamentPhaseDto, "ClashTournamentPhaseDto",
    REQUIRED(ClashTournamentPhaseDto, id),
    MEMBER(ClashTournamentPhaseDto, registrationTime),
    MEMBER(ClashTournamentPhaseDto, startTime),
    MEMBER(ClashTournamentPhaseDto, cancelled))

TAVRIX_JSON_DEFINE(ClashTournamentDto, "ClashTournamentDto",
    REQUIRED(ClashTournamentDto, id),
    MEMBER(ClashTournamentDto, themeId),
    MEMBER(ClashTournamentDto, nameKey),
    MEMBER(ClashTournamentDto, nameKeySecondary),
    MEMBER(ClashTournamentDto, schedule))

#undef MEMBER
#undef REQUIRED

Result<std::vector<ClashPlayerDto>, json::Error> read_clash_players(std::string_view text) {
    return json::from_text<std::vector<ClashPlayerDto>>(text);
}

Result<ClashTeamDto, json::Error> read_clash_team(std::string_view text) {
    return json::from_text<ClashTeamDto>(text);
}

Result<std::vector<ClashTournamentDto>, json::Error> read_clash_tournaments(std::string_view text) {
    return json::from_text<std::vector<ClashTournamentDto>>(text);
}

Task<ApiResult<KeptText>> fetch_clash_players_text(RiotClient& client, Platform platform, std::string puuid) {
    std::string path = "/lol/clash/v1/players/by-puuid/" + encode_path_segment(puuid);
    co_return co_await client.get_platform_cached_compact(platform, std::move(path),
                                                          compact_text_of<std::vector<ClashPlayerDto>>);
}

Task<ApiResult<KeptText>> fetch_clash_team_text(RiotClient& client, Platform platform, std::string team_id) {
    std::string path = "/lol/clash/v1/teams/" + encode_path_segment(team_id);
    co_return co_await client.get_platform_cached_compact(platform, std::move(path), compact_text_of<ClashTeamDto>);
}

Task<ApiResult<KeptText>> fetch_clash_tournaments_text(RiotClient& client, Platform platform) {
    co_return co_await client.get_platform_cached_compact(platform, "/lol/clash/v1/tournaments",
                                                          compact_text_of<std::vector<ClashTournamentDto>>);
}

Task<ApiResult<std::vector<ClashPlayerDto>>> fetch_clash_players(RiotClient& client, Platform platform,
                                                                 std::string puuid) {
    co_return read_kept<std::vector<ClashPlayerDto>>(co_await fetch_clash_players_text(client, platform, std::move(puuid)));
}

Task<ApiResult<ClashTeamDto>> fetch_clash_team(RiotClient& client, Platform platform, std::string team_id) {
    co_return read_kept<ClashTeamDto>(co_await fetch_clash_team_text(client, platform, std::move(team_id)));
}

Task<ApiResult<std::vector<ClashTournamentDto>>> fetch_clash_tournaments(RiotClient& client, Platform platform) {
    co_return read_kept<std::vector<ClashTournamentDto>>(co_await fetch_clash_tournaments_text(client, platform));
}

}  // namespace tavrix::riot
