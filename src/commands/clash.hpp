#pragma once
// The Clash commands: a player's registrations, one team and the tournaments, as the service gives them: each
// answer is the record written compact as the api cache keeps it, read from the body without the whole record.
#include <string>
#include <vector>

#include "dispatch/command.hpp"
#include "riot_api/clash.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_clash_player(state::AppState& state, std::string puuid,
                                                          std::string platform);
Task<riot::ApiResult<dispatch::RawJson>> get_clash_team(state::AppState& state, std::string team_id, std::string platform);
Task<riot::ApiResult<dispatch::RawJson>> get_clash_tournaments(state::AppState& state, std::string platform);

}  // namespace tavrix::commands
