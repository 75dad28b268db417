#include "commands/champion_data.hpp"

#include "workers_api/client.hpp"

namespace tavrix::commands {

using namespace workers_api;

Task<riot::ApiResult<std::vector<TierListEntry>>> get_tier_list(state::AppState& state,
                                                                std::optional<std::string> role,
                                                                std::optional<std::string> patch) {
    co_return co_await state.workers_client->get_tier_list(std::move(role), std::move(patch));
}

Task<riot::ApiResult<ChampionDetail>> get_champion_detail(state::AppState& state, std::int64_t champion_id,
                                                          std::optional<std::string> patch,
                                                          std::optional<std::string> role) {
    co_return co_await state.workers_client->get_champion_detail(champion_id, std::move(patch), std::move(role));
}

Task<riot::ApiResult<std::vector<ItemData>>> get_all_items(state::AppState& state) {
    co_return co_await state.workers_client->get_all_items();
}

Task<riot::ApiResult<std::vector<RuneTreeGroup>>> get_all_runes(state::AppState& state) {
    co_return co_await state.workers_client->get_all_runes();
}

Task<riot::ApiResult<SkillRecommendation>> get_skill_recommendation(state::AppState& state, std::int64_t champion_id,
                                                                    std::optional<std::string> role) {
    co_return co_await state.workers_client->get_skill_recommendation(champion_id, std::move(role));
}

Task<riot::ApiResult<BenchmarkData>> get_benchmark_data(state::AppState& state, std::int64_t champion_id,
                                                        std::optional<std::string> role) {
    co_return co_await state.workers_client->get_benchmark_data(champion_id, std::move(role));
}

Task<riot::ApiResult<HealthResponse>> get_workers_health(state::AppState& state) {
    co_return co_await state.workers_client->get_health();
}

}  // namespace tavrix::commands
