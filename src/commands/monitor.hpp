#pragma once
// The monitor commands: start and stop watching a player, the monitor's status, the League client's summoner,
// and the last post-game result.
#include <optional>
#include <string>

#include "dispatch/command.hpp"
#include "host/app_handle.hpp"
#include "json/record.hpp"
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

Task<MonitorStatus> get_monitor_status(state::AppState& state);

// Clears the watch and the Flash timers and dismisses the overlays; the monitor task idles until the next start.
Task<Unit> stop_monitoring(state::AppState& state, host::AppHandle& app, rt::Runtime& runtime);

// The stored result {ddragonVersion, scores}, or null before the first finished game.
Task<dispatch::RawJson> get_postgame_scores(state::AppState& state);

}  // namespace tavrix::commands
