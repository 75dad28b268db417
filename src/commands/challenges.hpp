#pragma once
// The challenges commands: one player's progress and the catalogue, as the service gives them.
#include <string>
#include <vector>

#include "riot_api/challenges.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<riot::PlayerChallengesDto>> get_player_challenges(state::AppState& state, std::string puuid,
                                                                       std::string platform);
Task<riot::ApiResult<std::vector<riot::ChallengeConfigDto>>> get_challenge_configs(state::AppState& state,
                                                                                   std::string platform);

}  // namespace tavrix::commands
