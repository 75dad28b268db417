#pragma once
// The champion-data commands: the statistics backend's tier list, champion detail, rune and item catalogues,
// skill recommendation, benchmarks and health, answered as read into their records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"
#include "workers_api/records.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<std::vector<workers_api::TierListEntry>>> get_tier_list(state::AppState& state,
                                                                             std::optional<std::string> role,
                                                                             std::optional<std::string> patch);

Task<riot::ApiResult<workers_api::ChampionDetail>> get_champion_detail(state::AppState& state,
                                                                       std::int64_t champion_id,
                                                                       std::optional<std::string> patch,
                                                                       std::optional<std::string> role);

Task<riot::ApiResult<std::vector<workers_api::ItemData>>> get_all_items(state::AppState& state);

Task<riot::ApiResult<std::vector<workers_api::RuneTreeGroup>>> get_all_runes(state::AppState& state);

Task<riot::ApiResult<workers_api::SkillRecommendation>> get_skill_recommendation(state::AppState& state,
                                                                                 std::int64_t champion_id,
                                                                                 std::optional<std::string> role);

Task<riot::ApiResult<workers_api::BenchmarkData>> get_benchmark_data(state::AppState& state,
                                                                     std::int64_t champion_id,
                                                                     std::optional<std::string> role);

Task<riot::ApiResult<workers_api::HealthResponse>> get_workers_health(state::AppState& state);

}  // namespace tavrix::commands
