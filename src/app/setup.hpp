#pragma once
// The setup hook: puts the program into its running shape. The host calls it once, on its UI thread, after its
// start-up windows exist, and builds the tray itself afterwards.
//
//   state::Managed managed;   // the slot the dispatcher reads
//   auto st = app::setup(runtime, app_handle, managed, {});
//   if (!st) fatal(st.error());
//
// In order: resolve the application data directory; migrate the former identifier's directory once; build
// AppState ("Failed to initialize application state: {}" around the ApiError's display text); register it
// (an earlier registration wins); start the background tasks and threads.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/app_handle.hpp"
#include "json/result.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::keyboard_hook {
class HotkeyThreads;
}

namespace tavrix::app {

struct SetupOptions {
    // Used in place of the resolved application data directory (the headless runner's --data-dir).
    std::optional<std::filesystem::path> app_data_dir;
    // Used in place of TAVRIX_RIOT_API_KEY and the key file (the headless runner's --riot-key).
    std::optional<std::string> riot_api_key;
    // The hotkey threads; off for the headless runner, which has no keyboard.
    bool start_hotkeys = true;
};

// The registered state, or the error text that ends start-up. The hotkey threads start when
// options.start_hotkeys is set and `hotkeys` is given to keep them (their owner stops them before the runtime goes:
// app::Program).
Result<std::shared_ptr<state::AppState>, std::string> setup(
    rt::Runtime& runtime, std::shared_ptr<host::AppHandle> app, state::Managed& managed,
    const SetupOptions& options = {}, std::unique_ptr<keyboard_hook::HotkeyThreads>* hotkeys = nullptr);

}  // namespace tavrix::app
