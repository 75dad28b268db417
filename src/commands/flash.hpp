#pragma once
// The Flash-timer commands: the overlay's view of the timers, and starting or resetting one enemy's countdown.
#include <cstdint>
#include <optional>
#include <vector>

#include "game_monitor/flash.hpp"
#include "json/result.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

Task<std::vector<game_monitor::FlashTimerView>> get_flash_timers(state::AppState& state);
// The same at once, or none while the list's lock is taken or waited for.
std::optional<std::vector<game_monitor::FlashTimerView>> try_get_flash_timers(state::AppState& state);
// An index beyond the list changes nothing.
Task<Unit> start_flash_timer(state::AppState& state, std::uint64_t index);
Task<Unit> reset_flash_timer(state::AppState& state, std::uint64_t index);

}  // namespace tavrix::commands
