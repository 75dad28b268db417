/*
 * Turns the platform text into a typed value, asks the Riot client for the record's text and wraps
 * that text, or its error, as the command's answer. A platform that does not parse ends the call
 * before any request is made.
 */
#include "commands/challenges.hpp"

#include "commands/kept_text.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_player_challenges(state::AppState& state, std::string puuid,
                                                               std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    co_return kept_text_answer(co_await riot::fetch_player_challenges_text(*state.riot_client, *p, std::move(puuid)));
}

Task<riot::ApiResult<dispatch::RawJson>> get_challenge_configs(state::AppState& state, std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    co_return kept_text_answer(co_await riot::fetch_challenge_configs_text(*state.riot_client, *p));
}

}  // namespace tavrix::commands
