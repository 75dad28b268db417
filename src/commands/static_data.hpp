#pragma once
// The static-data commands: the latest Data Dragon version and the champion ids by numeric key.
#include <string>

#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// The version as a JSON text.
Task<riot::ApiResult<std::string>> get_ddragon_version(state::AppState& state);

// A JSON object from each champion's numeric key (decimal text) to its Data Dragon "id"; the member order is
// that of the hash map.
Task<riot::ApiResult<dispatch::RawJson>> get_champion_names_map(state::AppState& state);

}  // namespace tavrix::commands
