#pragma once
// One page of the League client's own match history as Riot match records.
//
//   auto page = co_await lcu::fetch_lcu_match_history(state, puuid, 20, std::nullopt);
//
// The client's own addresses (its puuid, current-summoner, its account's matchlist) and the own-player
// substitution are used only when the requested player is the client's logged-in player (lcu/own_player.hpp);
// otherwise only the requested-puuid address is asked and the games stay as converted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/document.hpp"
#include "json/result.hpp"
#include "riot_api/match_v5.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::lcu {

inline constexpr std::string_view kLcuLogTarget = "tavrix::lcu";
inline constexpr std::uint32_t kLcuHistoryPageLimit = 20;

// begIndex = start; endIndex = start + min(count, 20), saturating at the top of 32 bits.
std::uint32_t history_end_index(std::uint32_t begin, std::uint32_t count);

// The games list of a 2xx history answer ("games" as an array, or "games"."games"), or the failure text:
// "No 'games' field in response. Keys: {}" (Some([...]) with the member names of an object in byte order, None
// for any other value) or "'games' is not an array. Type: {}".
Result<const json::Document*, std::string> find_games(const json::Document& body);
// What find_games and the conversion read of a history answer: every key of the answer (for the failure text) and
// its "games" as a list of games or as an object whose "games" is one, each game by lcu_game_selection.
const json::Selection& lcu_history_selection();
// A text as written between quotes for the key list: \" \\ \n \r \t \0 and \u{..} for other control characters.
std::string debug_quoted(std::string_view text);

// Tries the candidate addresses in order and converts the first list found. Failures are texts: "LCU not
// connected", or every candidate's "{address} -> {failure}" joined by " | ".
Task<Result<std::vector<riot::MatchDto>, std::string>> fetch_lcu_match_history(state::AppState& state,
                                                                                std::string puuid,
                                                                                std::uint32_t count,
                                                                                std::optional<std::uint32_t> start);

}  // namespace tavrix::lcu
