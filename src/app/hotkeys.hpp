#pragma once
// The tasks the timer hotkeys start: each takes the flash_timers write lock and starts or resets one entry.
#include <cstdint>
#include <memory>

#include "keyboard_hook/hotkey.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::app {

Task<void> hotkey_start_flash_timer(std::shared_ptr<state::AppState> state, std::uint64_t index);
Task<void> hotkey_reset_flash_timer(std::shared_ptr<state::AppState> state, std::uint64_t index);

// Starts the task of a timer hotkey without waiting for it; other events start nothing.
void spawn_hotkey_task(rt::Runtime& runtime, std::shared_ptr<state::AppState> state, keyboard_hook::HotkeyEvent e);

}  // namespace tavrix::app
