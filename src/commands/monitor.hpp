#pragma once
// The monitor commands: start and stop watching a player, the monitor's status, the League client's summoner,
// and the last post-game result.
#include <optional>
#include <string>

#include "dispatch/command.hpp"
#include "host/app_handle.hpp"
#include "json/record.hpp"
#include "lcu/summoner.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// The answer of start_monitoring and get_monitor_status.
struct MonitorStatus {
    bool active = false;
    bool inGame = false;
    std::optional<std::string> puuid;
    std::optional<std::string> platform;
    TAVRIX_JSON_RECORD(MonitorStatus)
};

// Watches the player: clears the game and the Flash timers, ends the earlier monitor task (a new generation),
// checks once whether a game runs (game client, League client, then the spectator), opens the Flash-timer
// overlay when it is switched on, and starts the monitor task.
Task<MonitorStatus> start_monitoring(std::shared_ptr<state::AppState> state, std::shared_ptr<host::AppHandle> app,
                                     rt::Runtime& runtime, std::string puuid, std::string platform);

Task<MonitorStatus> get_monitor_status(state::AppState& state);
// The same at once, or none while the monitor state's lock is taken or waited for.
std::optional<MonitorStatus> try_get_monitor_status(state::AppState& state);

// Clears the watch and the Flash timers and dismisses the overlays; the monitor task idles until the next start.
Task<Unit> stop_monitoring(state::AppState& state, host::AppHandle& app, rt::Runtime& runtime);

// The League client's logged-in player with the client's region, or null (no client, no name or tag, a failed
// request).
Task<std::optional<lcu::DetectedSummoner>> get_lcu_summoner(state::AppState& state);

// The stored result {ddragonVersion, scores}, or null before the first finished game.
Task<dispatch::RawJson> get_postgame_scores(state::AppState& state);

}  // namespace tavrix::commands
