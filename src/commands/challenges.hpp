#pragma once
// The challenges commands: one player's progress and the catalogue, as the service gives them: each answer is the
// record written compact as the api cache keeps it, read from the body without the whole record.
#include <string>
#include <vector>

#include "dispatch/command.hpp"
#include "riot_api/challenges.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_player_challenges(state::AppState& state, std::string puuid,
                                                               std::string platform);
Task<riot::ApiResult<dispatch::RawJson>> get_challenge_configs(state::AppState& state, std::string platform);

}  // namespace tavrix::commands
