/*
 * Answers four requests: three from match data of the Riot API and one from the League client. The
 * match requests parse the platform first, since the regional route comes from it. Recommendations
 * are gathered match by match in a window object, while the vision and skill-order views share
 * match_of, compute their rows and then pass the match to drop_kept. The end-of-game block is
 * handed on as a JSON document with the client's password masked.
 */
#include "commands/advanced_analytics.hpp"

#include "analytics/recent_matches.hpp"
#include "analytics/single_match.hpp"
#include "commands/kept_text.hpp"
#include "commands/recent_matches.hpp"
#include "http/client.hpp"
#include "json/redact.hpp"
#include "lcu/request.hpp"
#include "riot_api/client.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<std::vector<analytics::ChampionRecommendation>>> get_champion_recommendations(
    state::AppState& state, rt::Runtime& runtime, std::string puuid, std::string platform,
    std::vector<std::int32_t> teamChampionIds, std::string position) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // Tested up front because no outcome of read_recent_matches is looked at below: without this,
    // a missing key would not be reported as an error.
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    analytics::RecommendationWindow window(puuid, position);
    // The lambda borrows window, which the coroutine frame keeps alive until the awaited read is
    // over.
    co_await read_recent_matches(runtime, *state.riot_client, riot::regional_route(*p), puuid, 30,
                                 [&](const riot::MatchDto& m) { window.add(m); });
    co_return window.result(teamChampionIds);
}

namespace {

Task<riot::ApiResult<riot::Kept<riot::MatchDto>>> match_of(state::AppState& state, std::string match_id,
                                                           std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    co_return co_await riot::fetch_kept_match(*state.riot_client, riot::regional_route(*p), std::move(match_id));
}

}  // namespace

Task<riot::ApiResult<std::vector<analytics::VisionEntry>>> get_vision_analysis(state::AppState& state,
                                                                               rt::Runtime& runtime,
                                                                               std::string matchId,
                                                                               std::string platform) {
    auto match = co_await match_of(state, std::move(matchId), std::move(platform));
    if (!match) co_return Err{std::move(match.error())};
    // The rows are made first, because the match is given up to drop_kept on the next line.
    auto rows = analytics::vision_analysis(match->value);
    drop_kept(runtime, *match);
    co_return rows;
}

Task<riot::ApiResult<std::vector<analytics::SkillOrderEntry>>> get_skill_order_analysis(state::AppState& state,
                                                                                        rt::Runtime& runtime,
                                                                                        std::string matchId,
                                                                                        std::string platform) {
    auto match = co_await match_of(state, std::move(matchId), std::move(platform));
    if (!match) co_return Err{std::move(match.error())};
    auto rows = analytics::skill_order_analysis(match->value);
    drop_kept(runtime, *match);
    co_return rows;
}

Task<riot::ApiResult<json::Document>> get_end_of_game_stats(state::AppState& state) {
    auto endpoint = co_await lcu::copy_endpoint(state);
    if (!endpoint) co_return json::Document(nullptr);
    auto res = co_await lcu::send(*state.local_client, *endpoint, http::Method::Get, "/lol-end-of-game/v1/eog-stats-block");
    // A request that fails outright is an error, while an answered one with a status such as 404
    // becomes null below.
    if (!res) co_return Err{riot::ApiError::http(std::move(res.error()))};
    // The status is judged before the body: an unsuccessful answer whose body also failed to
    // arrive is still null, not an error.
    if (!lcu::is_success(res->status)) co_return json::Document(nullptr);
    if (res->body_error) co_return Err{riot::ApiError::json(*res->body_error)};
    auto value = json::parse(res->body, lcu::kMaxReadBytes);
    if (!value) co_return Err{riot::ApiError::json(std::string(lcu::kBodyDecodeError))};
    // The password comes from the same endpoint copy that send was given, so the one masked is the
    // one this request used.
    json::redact_strings(*value, lcu::password_secrets(endpoint->password));  // handed on as it came
    co_return std::move(*value);
}

}  // namespace tavrix::commands
