/*
 * Answers the Clash commands in one pattern: parse the platform, return its error if it is
 * unknown, otherwise fetch the record's text and wrap it as raw JSON.
 */
#include "commands/clash.hpp"

#include "commands/kept_text.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_clash_player(state::AppState& state, std::string puuid,
                                                          std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    co_return kept_text_answer(co_await riot::fetch_clash_players_text(*state.riot_client, *p, std::move(puuid)));
}

Task<riot::ApiResult<dispatch::RawJson>> get_clash_team(state::AppState& state, std::string team_id, std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // Looks up by team id instead of puuid, yet the platform is still needed for the request.
    co_return kept_text_answer(co_await riot::fetch_clash_team_text(*state.riot_client, *p, std::move(team_id)));
}

Task<riot::ApiResult<dispatch::RawJson>> get_clash_tournaments(state::AppState& state, std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // The tournaments depend on the platform alone, with no player or team to pass.
    co_return kept_text_answer(co_await riot::fetch_clash_tournaments_text(*state.riot_client, *p));
}

}  // namespace tavrix::commands
