#include "app/setup.hpp"

#include <cstdlib>

#include "app/hotkeys.hpp"
#include "keyboard_hook/threads.hpp"
#include "lcu/discovery.hpp"
#include "lcu_websocket/relay.hpp"
#include "state/app_dir.hpp"

namespace tavrix::app {

using state::AppState;
using state::Managed;

Result<std::shared_ptr<AppState>, std::string> setup(rt::Runtime& runtime, std::shared_ptr<host::AppHandle> app,
                                                     Managed& managed, const SetupOptions& options,
                                                     std::unique_ptr<keyboard_hook::HotkeyThreads>* hotkeys) {
    std::filesystem::path dir;
    if (options.app_data_dir) {
        dir = *options.app_data_dir;
    } else {
        auto resolved = state::resolve_app_data_dir();
        if (!resolved) return Err{"Failed to resolve app data directory: " + resolved.error()};
        dir = std::move(*resolved);
    }

    state::migrate_former_dir(dir);

    const std::string key =
        options.riot_api_key ? *options.riot_api_key : state::resolve_riot_api_key(dir, std::getenv(state::kRiotKeyVariable));
    if (key.empty()) state::warn_no_riot_key(dir);
    auto built = state::build_app_state(dir, key);
    if (!built) return Err{"Failed to initialize application state: " + built.error().to_string()};

    // An earlier registration stays; the new state is then dropped.
    managed.manage(std::move(*built));
    std::shared_ptr<AppState> state = managed.get();

    // The League client tasks, detection then the WebSocket session, each once; they run until the runtime stops.
    runtime.spawn_background(lcu::run_lcu_detection(runtime, state, app));
    runtime.spawn_background(lcu_websocket::run_lcu_websocket(state, app));
    // Then the hotkey threads ("keyboard-hook", then "hotkey-dispatch"), stopped by their owner before the runtime.
    if (options.start_hotkeys && hotkeys) {
        auto threads = keyboard_hook::HotkeyThreads::start(app, [&runtime, state](keyboard_hook::HotkeyEvent e) {
            spawn_hotkey_task(runtime, state, e);
        });
        if (!threads) return Err{std::move(threads.error())};
        *hotkeys = std::move(*threads);
    }
    return state;
}

}  // namespace tavrix::app
