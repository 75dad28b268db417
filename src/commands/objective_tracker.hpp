#pragma once
// The objective-timer and game-client commands: fixed respawn times, and the game client's own document (whole,
// or its clock and event list) for the overlays. The document is read as a generic JSON value here.
#include <cstdint>

#include "dispatch/command.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// The respawn times of the map objectives, in seconds; constants of the program.
struct ObjectiveTimers {
    std::int64_t dragonRespawnSec = 300;
    std::int64_t baronRespawnSec = 360;
    std::int64_t heraldRespawnSec = 480;
    std::int64_t inhibitorRespawnSec = 300;
    TAVRIX_JSON_RECORD(ObjectiveTimers)
};

Task<ObjectiveTimers> get_objective_timers();

// {"events": the document's events.Events array, "gameTime": gameData.gameTime as a float}, or null when no game
// client answers with a 2xx status; the HTTP client's error text for a body that is not JSON.
Task<Result<dispatch::RawJson, std::string>> get_live_objectives(state::AppState& state);

// The whole document (object members in key order), null, or the error text as above.
Task<Result<dispatch::RawJson, std::string>> get_game_client_data(state::AppState& state);

}  // namespace tavrix::commands
