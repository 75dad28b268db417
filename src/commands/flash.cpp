/*
 * Reads and changes the shared list of flash timers under its lock, with times taken from the
 * state's clock. Readers get a snapshot, so they hold no lock while using it.
 */
#include "commands/flash.hpp"

namespace tavrix::commands {

Task<std::vector<game_monitor::FlashTimerView>> get_flash_timers(state::AppState& state) {
    std::vector<game_monitor::FlashTimerView> views;
    {
        // The inner scope releases the read lock before the views are returned.
        auto list = co_await state.flash_timers.read();
        views = game_monitor::snapshot_flash_timers(*list, *state.clock);
    }
    co_return views;
}

std::optional<std::vector<game_monitor::FlashTimerView>> try_get_flash_timers(state::AppState& state) {
    auto list = state.flash_timers.try_read();
    if (!list) return std::nullopt;
    // The first dereference opens the optional, the second reaches the list through its lock
    // guard.
    return game_monitor::snapshot_flash_timers(**list, *state.clock);
}

Task<Unit> start_flash_timer(state::AppState& state, std::uint64_t index) {
    auto list = co_await state.flash_timers.write();
    game_monitor::start_flash_timer_entry(*list, index, *state.clock);
    co_return Unit{};
}

Task<Unit> reset_flash_timer(state::AppState& state, std::uint64_t index) {
    auto list = co_await state.flash_timers.write();
    game_monitor::reset_flash_timer_entry(*list, index);
    co_return Unit{};
}

}  // namespace tavrix::commands
