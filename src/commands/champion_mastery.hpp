#pragma once
// The champion-mastery commands: all masteries of a player, the best few, and the total score. The two lists are
// answered as the api cache keeps them (the record written compact, read from the body without the whole list).
#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/command.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_champion_masteries(state::AppState& state, std::string puuid,
                                                                std::string platform);
// `count` goes to the service unchanged.
Task<riot::ApiResult<dispatch::RawJson>> get_top_champion_masteries(state::AppState& state, std::string puuid,
                                                                    std::string platform, std::uint32_t count);
Task<riot::ApiResult<std::int32_t>> get_total_mastery_score(state::AppState& state, std::string puuid,
                                                            std::string platform);

}  // namespace tavrix::commands
