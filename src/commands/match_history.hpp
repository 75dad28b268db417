#pragma once
// Match histories: one page of a player's matches from the Riot web API and from the statistics backend's store,
// and the upload of League-client games to that store.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/command.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/match_v5.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

inline constexpr std::string_view kMatchHistoryLogTarget = "tavrix::commands::match_history";
inline constexpr std::uint32_t kStoredMatchesLimit = 50;

// Whether puuid is one of the match's participants (in its participant records or its metadata list).
bool has_participant(const riot::MatchDto& match, std::string_view puuid);

// The bytes of the matches one answer lists at most (a single match may take them all).
inline constexpr std::size_t kMaxMatchListBytes = json::kMaxCompactBytes;

// Appends to `out` the matches of `ids` in their order as one compact JSON array, each its record as the matches
// cache keeps it (a rate-limit answer is waited out once), `out` growing once. Each is fetched with the room that
// is left as its limit, so a match past `room` bytes fails before its text is made (a cached one is left out
// with "answer larger than {room} bytes"); a match that fails is left out and handed to `failed` (with whether
// its first ask met a rate limit).
using MatchFailure = std::function<void(const std::string& id, const riot::ApiError& error, bool after_rate_limit)>;
Task<void> append_match_list(riot::RiotClient& client, riot::RegionalRoute route, const std::vector<std::string>& ids,
                             std::size_t room, const MatchFailure& failed, std::string& out);

// The ids from `start` (0 when absent), then each match in id order; a match that fails is left out.
Task<riot::ApiResult<dispatch::RawJson>> get_match_history(state::AppState& state, std::string puuid,
                                                           std::string platform, std::uint32_t count,
                                                           std::optional<std::uint32_t> start);

// One page of the League client's own history (at most 20 games from `start`); failures as "Internal error: {}".
Task<riot::ApiResult<std::vector<riot::MatchDto>>> get_lcu_match_history(state::AppState& state, std::string puuid,
                                                                         std::uint32_t count,
                                                                         std::optional<std::uint32_t> start);

// At most 50 stored matches from `start`; elements that are not matches are left out. Written as each match's
// record, read from its element without the record.
Task<riot::ApiResult<dispatch::RawJson>> get_stored_match_history(state::AppState& state, std::string puuid,
                                                                  std::uint32_t count,
                                                                  std::optional<std::uint32_t> start);

// Uploads, one after another, the matches of the upload queues in which puuid plays; always null.
Task<Unit> persist_lcu_matches(state::AppState& state, std::string puuid, std::vector<riot::MatchDto> matches);

}  // namespace tavrix::commands
