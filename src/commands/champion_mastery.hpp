#pragma once
// The champion-mastery commands: all masteries of a player, the best few, and the total score.
#include <cstdint>
#include <string>
#include <vector>

#include "riot_api/champion_mastery.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<std::vector<riot::ChampionMasteryDto>>> get_champion_masteries(state::AppState& state,
                                                                                     std::string puuid,
                                                                                     std::string platform);
// `count` goes to the service unchanged.
Task<riot::ApiResult<std::vector<riot::ChampionMasteryDto>>> get_top_champion_masteries(state::AppState& state,
                                                                                         std::string puuid,
                                                                                         std::string platform,
                                                                                         std::uint32_t count);
Task<riot::ApiResult<std::int32_t>> get_total_mastery_score(state::AppState& state, std::string puuid,
                                                            std::string platform);

}  // namespace tavrix::commands
