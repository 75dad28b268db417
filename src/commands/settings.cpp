/*
 * Reads and replaces the shared settings record under its read-write lock, handing callers copies
 * so that no lock outlives a call.
 */
#include "commands/settings.hpp"

namespace tavrix::commands {

Task<state::AppConfig> get_settings(state::AppState& state) {
    state::AppConfig copy;
    {
        auto cfg = co_await state.config.read();
        copy = *cfg;
    }
    co_return copy;
}

std::optional<state::AppConfig> try_get_settings(state::AppState& state) {
    auto cfg = state.config.try_read();
    if (!cfg) return std::nullopt;
    return **cfg;
}

Task<riot::ApiResult<Unit>> save_settings(state::AppState& state, rt::Runtime& runtime, state::AppConfig config) {
    // The write lock is held across the file save, so saves run one after another and no reader
    // sees a record that is not yet on disk.
    auto live = co_await state.config.write();
    auto saved = co_await state::save_config(runtime, *state.clock, config, state.app_data_dir);
    if (!saved) co_return saved;
    state.minimize_to_tray.store(config.minimizeToTray);
    *live = std::move(config);
    co_return Unit{};
}

}  // namespace tavrix::commands
