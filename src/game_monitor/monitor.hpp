#pragma once
// The game monitor task: polls the game sources for the watched player's game, and at its start fills the Flash
// timers, emits "game-started", opens the overlays and fills in the enemies' names and ranks; at its end (the
// third "not in a game" of the spectator in a row) clears them, dismisses the overlays, emits "game-ended" and
// starts the post-game analysis. One task per start_monitoring; an older one ends at its next pass.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddragon/service.hpp"
#include "host/app_handle.hpp"
#include "riot_api/spectator.hpp"
#include "runtime/runtime.hpp"
#include "state/monitor_records.hpp"

namespace tavrix::state {
struct AppState;
}

namespace tavrix::game_monitor {

inline constexpr std::chrono::seconds kIdlePause{2};
inline constexpr std::chrono::seconds kPlatformPause{10};
inline constexpr std::uint32_t kMissLimit = 3;
inline constexpr std::size_t kMinParticipants = 2;
inline constexpr std::size_t kEnemyLimit = 5;
inline constexpr std::int64_t kFlashSpellId = 4;
inline constexpr std::int64_t kCosmicInsightPerk = 8347;
inline constexpr double kCosmicInsightHaste = 18.0;
inline constexpr std::string_view kNameDisplayCategory = "player-name-display";

// 180 s on map 12 or in the game mode "ARAM" (exactly), else 300 s.
double base_flash_cooldown(const riot::CurrentGameInfo& game);

// The enemies of the watched player in the order of the game's list, at most kEnemyLimit: every participant
// whose team differs from the first participant with the watched puuid (team 0 when there is none).
std::vector<const riot::CurrentGameParticipant*> listed_enemies(const riot::CurrentGameInfo& game,
                                                                std::string_view puuid);

// The game-start fill of the Flash-timer list for those enemies ("Champion({})" for a champion the map lacks).
FlashTimerList enemy_timers(const riot::CurrentGameInfo& game, std::string_view puuid,
                            const ddragon::ChampionMap& champions);

// Whether a found game is the one being tracked: while in a game, the same id, or 0 on either side (the game
// client's game carries 0 when the League client did not tell its id).
bool is_tracked_game(bool in_game, std::optional<std::int64_t> current_game_id, std::int64_t found_game_id);

// "game-started" and "game-ended" payloads.
std::string game_started_payload(const riot::CurrentGameInfo& game);
inline constexpr std::string_view kGameEndedPayload = R"({"immediate":true})";

// The newest match id as noted right after the start of a game whose id is 0: none when the lookup failed,
// an empty text when the player had no match yet.
using NewestMatchNote = std::optional<std::string>;

// The task. `generation` is the value of monitor_generation its start_monitoring produced.
Task<void> run_game_monitor(std::shared_ptr<host::AppHandle> app, std::shared_ptr<state::AppState> state,
                            rt::Runtime& runtime, std::uint64_t generation);

}  // namespace tavrix::game_monitor
