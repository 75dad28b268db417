/*
 * Answers mastery requests by parsing the platform first and then calling the matching Riot fetch,
 * so a bad platform costs no request. The two list commands answer with record text, while the
 * score command returns a number.
 */
#include "commands/champion_mastery.hpp"

#include "commands/kept_text.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<dispatch::RawJson>> get_champion_masteries(state::AppState& state, std::string puuid,
                                                                std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    co_return kept_text_answer(co_await riot::fetch_champion_masteries_text(*state.riot_client, *p, std::move(puuid)));
}

Task<riot::ApiResult<dispatch::RawJson>> get_top_champion_masteries(state::AppState& state, std::string puuid,
                                                                    std::string platform, std::uint32_t count) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    co_return kept_text_answer(
        co_await riot::fetch_top_champion_masteries_text(*state.riot_client, *p, std::move(puuid), count));
}

Task<riot::ApiResult<std::int32_t>> get_total_mastery_score(state::AppState& state, std::string puuid,
                                                            std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // The fetch already gives the command's own result type, so value and error pass straight
    // through without kept_text_answer, which the lists need to become raw JSON.
    co_return co_await riot::fetch_mastery_score(*state.riot_client, *p, std::move(puuid));
}

}  // namespace tavrix::commands
