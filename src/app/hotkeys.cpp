/*
 * Turns a timer hotkey event into a background task that changes one flash timer entry under the
 * write lock, so the calling thread never waits for that lock itself.
 */
#include "app/hotkeys.hpp"

#include "game_monitor/flash.hpp"

namespace tavrix::app {

// The state is taken by value: the coroutine frame then owns a share of it while it waits for the
// lock, after the spawner has returned.
Task<void> hotkey_start_flash_timer(std::shared_ptr<state::AppState> state, std::uint64_t index) {
    auto list = co_await state->flash_timers.write();
    game_monitor::start_flash_timer_entry(*list, index, *state->clock);
}

Task<void> hotkey_reset_flash_timer(std::shared_ptr<state::AppState> state, std::uint64_t index) {
    // The guard lives to the end of the body, so the reset happens entirely under the lock.
    auto list = co_await state->flash_timers.write();
    game_monitor::reset_flash_timer_entry(*list, index);
}

void spawn_hotkey_task(rt::Runtime& runtime, std::shared_ptr<state::AppState> state, keyboard_hook::HotkeyEvent e) {
    using Kind = keyboard_hook::HotkeyEvent::Kind;
    if (e.kind == Kind::StartFlashTimer) runtime.spawn(hotkey_start_flash_timer(std::move(state), e.index));
    else if (e.kind == Kind::ResetFlashTimer) runtime.spawn(hotkey_reset_flash_timer(std::move(state), e.index));
}

}  // namespace tavrix::app
