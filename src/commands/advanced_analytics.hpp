#pragma once
// The advanced analytics commands: champion recommendations for champion select, the vision and skill-order views
// of one match, and the League client's end-of-game statistics.
#include <cstdint>
#include <string>
#include <vector>

#include "analytics/records.hpp"
#include "json/document.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// Up to ten champions from the 30 newest matches (in `position` unless it is empty), none of teamChampionIds.
Task<riot::ApiResult<std::vector<analytics::ChampionRecommendation>>> get_champion_recommendations(
    state::AppState& state, rt::Runtime& runtime, std::string puuid, std::string platform,
    std::vector<std::int32_t> teamChampionIds, std::string position);

Task<riot::ApiResult<std::vector<analytics::VisionEntry>>> get_vision_analysis(state::AppState& state,
                                                                               rt::Runtime& runtime,
                                                                               std::string matchId,
                                                                               std::string platform);
Task<riot::ApiResult<std::vector<analytics::SkillOrderEntry>>> get_skill_order_analysis(state::AppState& state,
                                                                                        rt::Runtime& runtime,
                                                                                        std::string matchId,
                                                                                        std::string platform);

// The League client's end-of-game statistics block as it sent it (objects with their members in key order), or
// null when no client is known or it has no block to give (a status outside 200-299).
Task<riot::ApiResult<json::Document>> get_end_of_game_stats(state::AppState& state);

}  // namespace tavrix::commands
