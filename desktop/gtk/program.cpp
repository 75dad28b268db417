// The program's run: logger, application context on its own thread, windows, bridge, tray, main loop.
#include "desktop/gtk/program.hpp"
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "desktop/app_context.hpp"
#include "desktop/bridge.hpp"
#include "desktop/generated_assets.hpp"
#include "desktop/gtk/host.hpp"
#include "desktop/plugins.hpp"
#include "desktop/window_events.hpp"
#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "game_monitor/overlays.hpp"
#include "keyboard_hook/x_threads.hpp"
#include "logging/log.hpp"
#include "runtime/runtime.hpp"
#include "app/setup.hpp"
#include "state/state.hpp"
#include "tavrix/build_config.hpp"

namespace {

using namespace tavrix;
using namespace tavrix::desktop;

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

std::filesystem::path executable_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("tavrix") : p;
}

}  // namespace

namespace tavrix::desktop {

int run_program(const ProgramOptions& options) {
    keyboard_hook::init_x_threads();
    if (!log::install(log::options_from_env())) fatal("Unable to install global subscriber");
    log::info("tavrix", "Tavrix starting");

    rt::Runtime runtime;
    std::shared_ptr<rt::Clock> clock = rt::system_clock();

    state::Managed managed;
    // The host, once it exists, for the window-event hooks.
    std::shared_ptr<host::AppHandle> app_for_hooks;

    // The application context, built on a thread with an 8 MiB stack.
    std::optional<AppContext> context;
    std::string context_error;
    switch (run_on_context_thread(
        [&] {
            const std::string page_api = options.page_api_script ? options.page_api_script(generated::page_api_script())
                                                                 : std::string(generated::page_api_script());
            context.emplace(build_app_context(generated::asset_table(), page_api, generated::app_icon_png(),
                                              generated::window_icon_rgba()));
        },
        context_error)) {
        case ContextThreadOutcome::Done: break;
        case ContextThreadOutcome::ThreadNotCreated: fatal("unable to create thread with 8MiB stack");
        case ContextThreadOutcome::Failed:
            std::fprintf(stderr, "the generated application context failed during creation: %s\n", context_error.c_str());
            std::fflush(stderr);
            std::_Exit(101);
    }

    WindowEvents events(WindowEventHooks{
        // Until the setup hook registers the state, the default of the setting applies.
        .minimize_to_tray = [&managed] {
            auto s = managed.get();
            return s ? s->minimize_to_tray.load() : true;
        },
        .overlay_save_generation = [&managed]() -> std::atomic<std::uint64_t>* {
            auto s = managed.get();
            return s ? &s->overlay_save_generation : nullptr;
        },
        .spawn =
            [&runtime, clock](std::chrono::milliseconds delay, std::function<void()> work) {
                runtime.spawn([](std::shared_ptr<rt::Clock> c, std::chrono::milliseconds d, std::function<void()> w) -> Task<void> {
                    if (d.count() > 0) co_await c->sleep(d);
                    w();
                }(clock, delay, std::move(work)));
            },
        .save_overlay_geometry =
            [&managed, &runtime, &app_for_hooks] {
                std::shared_ptr<state::AppState> s = managed.get();
                std::shared_ptr<host::AppHandle> a = app_for_hooks;
                if (!s || !a) return;
                runtime.spawn([](std::shared_ptr<state::AppState> s, std::shared_ptr<host::AppHandle> a,
                                 rt::Runtime& r) -> Task<void> { co_await game_monitor::save_overlay_geometry(*a, *s, r); }(
                    std::move(s), std::move(a), runtime));
            },
    });
    Bridge bridge(context->capability, nullptr);

    if (!gtk_init_check(nullptr, nullptr)) fatal("running the application failed: cannot open the display");

    const std::filesystem::path state_dir = std::filesystem::path(g_get_user_state_dir()) / context->identifier;
    auto host = std::make_shared<GtkHost>(*context, bridge, events, state_dir / "webview",
                                          std::filesystem::path(g_get_user_cache_dir()) / context->identifier,
                                          Autostart(Autostart::default_entry(context->identifier), executable_path()));
    app_for_hooks = host;
    dispatch::Dispatcher dispatcher(runtime, managed, host, app::command_table());
    bridge.set_command_handler([&dispatcher, tap = options.answer_tap](dispatch::Invocation inv) {
        if (tap)
            inv.respond = [tap, command = inv.command, respond = std::move(inv.respond)](bool ok, std::string json) {
                tap(command, ok, json);
                if (respond) respond(ok, std::move(json));
            };
        return dispatcher.invoke_handler(std::move(inv));
    });
    host->create_start_windows();

    // The setup hook, then the tray.
    if (auto st = app::setup(runtime, host, managed, options.setup); !st.ok()) fatal(st.error());
    if (auto error = host->build_tray()) fatal(*error);

    const int code = host->run();
    app::shutdown();
    return code;
}

}  // namespace tavrix::desktop
