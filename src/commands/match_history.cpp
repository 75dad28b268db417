/*
 * Answers match-history pages from the Riot web API, the League client and the statistics backend,
 * and sends League-client games to that backend. The web path turns the platform into a regional
 * route, reads the page's ids, and has append_match_list join the kept match texts into one JSON
 * array. A failure before that list is begun fails the whole answer, while a failed match only
 * drops out of it. The League-client page comes back as records, which persist_lcu_matches takes
 * in the same form and filters before upload.
 */
#include "commands/match_history.hpp"

#include <algorithm>

#include "commands/item_retry.hpp"
#include "json/document.hpp"
#include "lcu/match_history.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"
#include "workers_api/client.hpp"

namespace tavrix::commands {

bool has_participant(const riot::MatchDto& match, std::string_view puuid) {
    const auto& players = match.info.participants;
    if (std::any_of(players.begin(), players.end(), [&](const riot::ParticipantDto& p) { return p.puuid == puuid; }))
        return true;
    // Reached only when no participant record carries the puuid, so a match that names the player
    // in its metadata alone still counts.
    const auto& listed = match.metadata.participants;
    return std::find(listed.begin(), listed.end(), puuid) != listed.end();
}

Task<void> append_match_list(riot::RiotClient& client, riot::RegionalRoute route, const std::vector<std::string>& ids,
                             std::size_t room, const MatchFailure& failed, std::string& out) {
    // the texts first, shared with the cache, then the list written once at its size
    std::vector<riot::KeptText> texts;
    // Starts at 2 for the brackets, and each text after the first adds one byte for its comma.
    // Texts of 10 and 20 bytes give 2 + 10 = 12, then 12 + 21 = 33, the exact length of the array.
    std::size_t size = 2;
    for (const std::string& id : ids) {
        const std::size_t separator = texts.empty() ? 0 : 1;
        // The min keeps the unsigned subtraction from wrapping once the list is full, or when room
        // is below the two bracket bytes. With room 100, size 98 and a comma due, 1 byte is left;
        // at size 100 it is 0.
        const std::size_t left = room - std::min(room, size + separator);
        auto got = co_await fetch_item<riot::KeptText>(
            client.clock(), [&] { return riot::fetch_match_text(client, route, id, left); });
        if (!got.result) {
            failed(id, got.result.error(), got.after_rate_limit);
            continue;
        }
        const std::size_t more = (*got.result)->size() + separator;
        // A refused match does not advance size, so a shorter one later in ids can still fit.
        if (size + more > room) {
            failed(id, riot::ApiError::internal("answer larger than " + std::to_string(room) + " bytes"), false);
            continue;
        }
        size += more;
        texts.push_back(std::move(*got.result));
    }
    // The spare 16 bytes let a caller append a little more, such as the closing brace in
    // lookup_player, without another reallocation.
    out.reserve(out.size() + size + 16);
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        out += *texts[i];
    }
    out += ']';
}

Task<riot::ApiResult<dispatch::RawJson>> get_match_history(state::AppState& state, std::string puuid,
                                                           std::string platform, std::uint32_t count,
                                                           std::optional<std::uint32_t> start) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    const riot::RegionalRoute route = riot::regional_route(*p);
    riot::RiotClient& client = *state.riot_client;

    auto ids = co_await riot::fetch_match_ids(client, route, puuid, start.value_or(0), count);
    if (!ids) co_return Err{std::move(ids.error())};
    std::string out;
    co_await append_match_list(client, route, *ids, kMaxMatchListBytes,
                               [](const std::string& id, const riot::ApiError& error, bool after_rate_limit) {
                                   // A match whose first ask met a rate limit is dropped without a
                                   // log line; other failures leave a warning with the match id.
                                   if (after_rate_limit) return;
                                   log::warn(kMatchHistoryLogTarget, "Failed to fetch/parse match",
                                             {{"match_id", id}, {"error", error.to_string()}});
                               },
                               out);
    co_return dispatch::RawJson{std::move(out)};
}

Task<riot::ApiResult<std::vector<riot::MatchDto>>> get_lcu_match_history(state::AppState& state, std::string puuid,
                                                                         std::uint32_t count,
                                                                         std::optional<std::uint32_t> start) {
    auto page = co_await lcu::fetch_lcu_match_history(state, std::move(puuid), count, start);
    // The League-client call fails with plain text, so it is wrapped to fit the error type the
    // commands share.
    if (!page) co_return Err{riot::ApiError::internal(std::move(page.error()))};
    co_return std::move(*page);
}

Task<riot::ApiResult<dispatch::RawJson>> get_stored_match_history(state::AppState& state, std::string puuid,
                                                                  std::uint32_t count,
                                                                  std::optional<std::uint32_t> start) {
    // Only the count is capped: 200 asks for 50, 20 stays 20, and start passes through unchanged.
    auto stored = co_await state.workers_client->get_stored_match_list(
        std::move(puuid), std::min(count, kStoredMatchesLimit), start.value_or(0));
    if (!stored) co_return Err{std::move(stored.error())};
    // Elements that did not parse are logged one by one and do not fail the page.
    for (const json::Error& failure : stored->failures)
        log::warn(kMatchHistoryLogTarget, "Failed to parse stored match from D1", {{"error", failure.to_string()}});
    co_return dispatch::RawJson{std::move(stored->json)};
}

Task<Unit> persist_lcu_matches(state::AppState& state, std::string puuid, std::vector<riot::MatchDto> matches) {
    for (const riot::MatchDto& match : matches) {
        // Both conditions must hold, so a game from another queue, or one in which puuid does not
        // appear, is never sent.
        if (!workers_api::is_upload_queue(match.info.queueId) || !has_participant(match, puuid)) continue;
        // Stored, refused, unsent or out of time: the page does not wait for the outcome.
        (void)co_await state.workers_client->store_match_with_timeout(puuid, riot::match_to_value(match));
    }
    co_return Unit{};
}

}  // namespace tavrix::commands
