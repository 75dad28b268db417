#pragma once
// The settings commands.
#include <optional>

#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// The live settings record.
Task<state::AppConfig> get_settings(state::AppState& state);
// The same at once, or none while the configuration's lock is taken or waited for.
std::optional<state::AppConfig> try_get_settings(state::AppState& state);

// Saves the record to config.json, then makes it the live record and applies minimizeToTray; a failed save
// changes nothing in memory.
Task<riot::ApiResult<Unit>> save_settings(state::AppState& state, rt::Runtime& runtime, state::AppConfig config);

}  // namespace tavrix::commands
