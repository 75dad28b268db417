#pragma once
// The post-game analysis of one finished game: waits for the match in the Riot web API (else asks the League
// client), uploads it for the listed queues, scores every participant, keeps the result in postgame_scores, emits
// "postgame-ready" and opens the post-game window. It reports nothing and logs nothing.
//
// Only the ended game is shown: a match whose info.gameId differs from it is never stored. A game that ended with
// the id 0 (the game client did not know it) takes the newest match of the player when it differs from the one
// noted at the game's start; without that note, or without a newer match, the task ends silently.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/app_handle.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::game_monitor {

inline constexpr std::chrono::seconds kPostgameFirstWait{15};
inline constexpr std::chrono::seconds kPostgameRetryWait{10};
inline constexpr int kPostgameAttempts = 5;
inline constexpr std::string_view kPostgameLabel = "postgame";

// The stored result: {"ddragonVersion": …, "scores": […]} with every object's keys in byte order.
std::string postgame_result(const riot::MatchDto& match, const std::string& ddragon_version);

// The post-game window for one match ("postgame.html?matchId=…", the id percent-encoded).
host::WindowOptions postgame_window(const std::string& match_id);

// `newest_at_start` matters only when `game_id` is 0 (see above).
Task<void> run_postgame_analysis(std::shared_ptr<host::AppHandle> app, std::shared_ptr<state::AppState> state,
                                 std::string puuid, std::int64_t game_id, riot::Platform platform,
                                 std::optional<std::string> newest_at_start);

}  // namespace tavrix::game_monitor
