#pragma once
// Games of the League client's match history as Riot match records.
//
//   auto match = lcu::convert_lcu_game(doc);                        // none only without a usable "gameId"
//   auto r = co_await lcu::fetch_lcu_game(state, game_id, puuid);   // MatchDto or the failure text
//
// The conversion never fails on a malformed member: integers that are not JSON integers in the signed 64-bit
// range read as 0 (32-bit fields keep the low 32 bits), texts of another type as none, booleans as false, arrays
// of another type as empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/document.hpp"
#include "json/result.hpp"
#include "json/writer.hpp"
#include "riot_api/match_v5.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::lcu {

// One game document of "/lol-match-history/v1/games/{id}" or of a history page; none when "gameId" is absent or
// not a JSON integer in the signed 64-bit range. matchId is "{platformId}_{gameId}", platform "NA1" when the game
// has no text "platformId".
std::optional<riot::MatchDto> convert_lcu_game(const json::Document& game);
// The members of a game document convert_lcu_game reads: a game parsed with it converts as the whole document.
const json::Selection& lcu_game_selection();

// The own-player substitution: every participant puuid and metadata entry equal to `own_puuid` (the League
// client's puuid of the logged-in player) becomes `requested_puuid`, so the caller finds the player under the puuid
// it asked with. Only when `own_puuid` is known and not empty, differs from `requested_puuid` byte for byte, and
// `requested_puuid` does not already stand among the converted participants (the game then already names the
// player, and replacing would give two participants one puuid). True when the game was changed.
bool substitute_own_puuid(riot::MatchDto& match, const std::optional<std::string>& own_puuid,
                          std::string_view requested_puuid);
// Whether substitute_own_puuid would change the game (the own puuid is in it and the rule above allows it).
bool would_substitute(const riot::MatchDto& match, const std::optional<std::string>& own_puuid,
                      std::string_view requested_puuid);

// GET "/lol-match-history/v1/games/{game_id}" by the request rule, convert it, then apply the own-player
// substitution with the client's current-summoner puuid, only when the requested puuid is shown to be the client's
// logged-in player (lcu/own_player.hpp: the Riot ID of account-v1 for it equals the client's); a failed summoner
// read or account lookup leaves the game as converted.
// Failures: "LCU not connected", "HTTP error: {}", "Status {}: {}" (status with reason phrase, body text),
// "Read body error: {}", "JSON parse error: {}", "Failed to convert LCU game data". Logs nothing.
Task<Result<riot::MatchDto, std::string>> fetch_lcu_game(state::AppState& state, std::int64_t game_id,
                                                          std::string puuid);

}  // namespace tavrix::lcu
