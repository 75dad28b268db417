#pragma once
// The advanced analytics commands: champion recommendations for champion select, the vision and skill-order views
// of one match.
#include <cstdint>
#include <string>
#include <vector>

#include "analytics/records.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// Up to ten champions from the 30 newest matches (in `position` unless it is empty), none of teamChampionIds.
Task<riot::ApiResult<std::vector<analytics::ChampionRecommendation>>> get_champion_recommendations(
    state::AppState& state, std::string puuid, std::string platform, std::vector<std::int32_t> teamChampionIds,
    std::string position);

Task<riot::ApiResult<std::vector<analytics::VisionEntry>>> get_vision_analysis(state::AppState& state,
                                                                               std::string matchId,
                                                                               std::string platform);
Task<riot::ApiResult<std::vector<analytics::SkillOrderEntry>>> get_skill_order_analysis(state::AppState& state,
                                                                                        std::string matchId,
                                                                                        std::string platform);

}  // namespace tavrix::commands
