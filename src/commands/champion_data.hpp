#pragma once
// The champion-data commands: the statistics backend's tier list, champion detail, rune and item catalogues,
// skill recommendation, benchmarks and health, answered as read into their records: each answer is the text of
// its record written compact (WorkersClient::get_record_text), read straight from the body.
#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_tier_list(state::AppState& state, std::optional<std::string> role,
                                                       std::optional<std::string> patch);

Task<riot::ApiResult<dispatch::RawJson>> get_champion_detail(state::AppState& state, std::int64_t champion_id,
                                                             std::optional<std::string> patch,
                                                             std::optional<std::string> role);

Task<riot::ApiResult<dispatch::RawJson>> get_all_items(state::AppState& state);

Task<riot::ApiResult<dispatch::RawJson>> get_all_runes(state::AppState& state);

Task<riot::ApiResult<dispatch::RawJson>> get_skill_recommendation(state::AppState& state, std::int64_t champion_id,
                                                                  std::optional<std::string> role);

Task<riot::ApiResult<dispatch::RawJson>> get_benchmark_data(state::AppState& state, std::int64_t champion_id,
                                                            std::optional<std::string> role);

Task<riot::ApiResult<dispatch::RawJson>> get_workers_health(state::AppState& state);

}  // namespace tavrix::commands
