/*
 * Fetches records from the statistics backend and answers with their text. Each command builds a
 * URL from the backend client's base URL and its own filters, then hands it to record_answer,
 * whose template argument names the record type the body is read as. The result or error passes
 * through kept_text_answer, so the commands share one path and differ only in URL and type.
 */
#include "commands/champion_data.hpp"

#include <vector>

#include "commands/kept_text.hpp"
#include "workers_api/client.hpp"

namespace tavrix::commands {

using namespace workers_api;

namespace {

// The record T at `url`, as the backend client keeps its text.
template <class T>
Task<riot::ApiResult<dispatch::RawJson>> record_answer(state::AppState& state, std::string url) {
    // T cannot be deduced from the arguments, so each caller must name it, and it has to match the
    // record that its URL returns.
    co_return kept_text_answer(co_await state.workers_client->get_record_text<T>(std::move(url)));
}

}  // namespace

Task<riot::ApiResult<dispatch::RawJson>> get_tier_list(state::AppState& state, std::optional<std::string> role,
                                                       std::optional<std::string> patch) {
    // An absent role or patch is passed on as it is, leaving the URL helper to deal with it.
    co_return co_await record_answer<std::vector<TierListEntry>>(
        state, tier_list_url(state.workers_client->base_url(), role, patch));
}

Task<riot::ApiResult<dispatch::RawJson>> get_champion_detail(state::AppState& state, std::int64_t champion_id,
                                                             std::optional<std::string> patch,
                                                             std::optional<std::string> role) {
    // The helper takes patch before role, the reverse of tier_list_url. Both are optional strings,
    // so swapped arguments would still compile.
    co_return co_await record_answer<ChampionDetail>(
        state, champion_detail_url(state.workers_client->base_url(), champion_id, patch, role));
}

Task<riot::ApiResult<dispatch::RawJson>> get_all_items(state::AppState& state) {
    co_return co_await record_answer<std::vector<ItemData>>(state, items_url(state.workers_client->base_url()));
}

Task<riot::ApiResult<dispatch::RawJson>> get_all_runes(state::AppState& state) {
    co_return co_await record_answer<std::vector<RuneTreeGroup>>(state, runes_url(state.workers_client->base_url()));
}

Task<riot::ApiResult<dispatch::RawJson>> get_skill_recommendation(state::AppState& state, std::int64_t champion_id,
                                                                  std::optional<std::string> role) {
    co_return co_await record_answer<SkillRecommendation>(
        state, skills_url(state.workers_client->base_url(), champion_id, role));
}

Task<riot::ApiResult<dispatch::RawJson>> get_benchmark_data(state::AppState& state, std::int64_t champion_id,
                                                            std::optional<std::string> role) {
    co_return co_await record_answer<BenchmarkData>(
        state, benchmarks_url(state.workers_client->base_url(), champion_id, role));
}

Task<riot::ApiResult<dispatch::RawJson>> get_workers_health(state::AppState& state) {
    // Health takes the same typed read as the data commands, so a failed request comes back as an
    // error result.
    co_return co_await record_answer<HealthResponse>(state, health_url(state.workers_client->base_url()));
}

}  // namespace tavrix::commands
