// The program's run: logger, application context on its own thread, windows, bridge, tray, main loop.
#include "desktop/gtk/program.hpp"
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
#include "app/program.hpp"
#include "game_monitor/overlays.hpp"
#include "keyboard_hook/x_threads.hpp"
#include "logging/guard.hpp"
#include "logging/log.hpp"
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

namespace {

// Ends the main loop as the tray's Quit does (a GLib source: nothing may be thrown through it).
gboolean on_quit_signal(gpointer host) {
    log::guarded("tavrix::desktop", "quit signal", [host] { static_cast<GtkHost*>(host)->exit(0); });
    return G_SOURCE_CONTINUE;
}

// Runs what is still queued on the main context (calls posted by tasks that ended, window answers), so that it
// lets go of what it holds; bounded, since the web views may keep queueing.
void drain_main_context() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (g_main_context_pending(nullptr) && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace

int run_program(const ProgramOptions& options) {
    if (!log::install(log::options_from_env())) fatal("Unable to install global subscriber");
    log::info("tavrix", "Tavrix starting");
    // Before any Xlib call (the toolkit's and the key source's), after the logger that tells when it fails.
    keyboard_hook::init_x_threads();

    // Owns the runtime, the state, the dispatcher and the hotkey threads; stopped below in its fixed order.
    auto program = std::make_shared<app::Program>();

    // The application context, built on a thread with an 8 MiB stack.
    std::shared_ptr<AppContext> context;
    std::string context_error;
    switch (run_on_context_thread(
        [&] {
            const std::string page_api = options.page_api_script ? options.page_api_script(generated::page_api_script())
                                                                 : std::string(generated::page_api_script());
            context = std::make_shared<AppContext>(build_app_context(
                generated::asset_table(), page_api, generated::app_icon_png(), generated::window_icon_rgba()));
        },
        context_error)) {
        case ContextThreadOutcome::Done: break;
        case ContextThreadOutcome::ThreadNotCreated: fatal("unable to create thread with 8MiB stack");
        case ContextThreadOutcome::Failed:
            std::fprintf(stderr, "the generated application context failed during creation: %s\n", context_error.c_str());
            std::fflush(stderr);
            std::_Exit(101);
    }

    // The hooks reach the program only while it exists, and hand its tasks what they need.
    const std::weak_ptr<app::Program> weak = program;
    // The host, once built (the hooks run on its thread only).
    auto host_slot = std::make_shared<std::weak_ptr<GtkHost>>();
    auto events = std::make_shared<WindowEvents>(WindowEventHooks{
        // Until the setup hook registers the state, the default of the setting applies.
        .minimize_to_tray =
            [weak] {
                auto p = weak.lock();
                auto s = p ? p->managed().get() : nullptr;
                return s ? s->minimize_to_tray.load() : true;
            },
        .tray_shown =
            [host_slot] {
                auto h = host_slot->lock();
                return h && h->tray_shown();
            },
        .overlay_save_generation =
            [weak]() -> std::shared_ptr<std::atomic<std::uint64_t>> {
                auto p = weak.lock();
                auto s = p ? p->managed().get() : nullptr;
                if (!s) return nullptr;
                return std::shared_ptr<std::atomic<std::uint64_t>>(s, &s->overlay_save_generation);
            },
        .spawn =
            [weak](std::chrono::milliseconds delay, std::function<void()> work) {
                if (auto p = weak.lock()) p->spawn_after(delay, std::move(work));
            },
        .save_overlay_geometry =
            [weak](std::function<void()> done) {
                auto p = weak.lock();
                std::shared_ptr<state::AppState> s = p ? p->managed().get() : nullptr;
                std::shared_ptr<host::AppHandle> a = p ? p->app() : nullptr;
                if (!s || !a || p->stopping()) {
                    if (done) done();  // nothing to save
                    return;
                }
                p->runtime().spawn([](std::shared_ptr<state::AppState> s, std::shared_ptr<host::AppHandle> a,
                                      rt::Runtime& r, std::function<void()> done) -> Task<void> {
                    co_await game_monitor::save_overlay_geometry(*a, *s, r);
                    if (done) done();
                }(std::move(s), std::move(a), p->runtime(), std::move(done)));
            },
        // Through the host, as the tray's Quit: its main loop ends, then the program stops.
        .end_program =
            [weak] {
                auto p = weak.lock();
                if (auto a = p ? p->app() : nullptr) a->exit(0);
            },
    });
    auto bridge = std::make_shared<Bridge>(context->capability, nullptr);

    if (!gtk_init_check(nullptr, nullptr)) fatal("running the application failed: cannot open the display");

    const std::filesystem::path state_dir = std::filesystem::path(g_get_user_state_dir()) / context->identifier;
    const std::filesystem::path cache_dir = std::filesystem::path(g_get_user_cache_dir()) / context->identifier;
    Autostart autostart(Autostart::default_entry(context->identifier), executable_path());
    auto host = std::make_shared<GtkHost>(context, bridge, events, state_dir / "webview", cache_dir, std::move(autostart));
    *host_slot = host;
    program->attach(host);
    bridge->set_command_handler([weak, tap = options.answer_tap](dispatch::Invocation inv) {
        auto p = weak.lock();
        if (!p) return true;  // ending: dropped
        if (tap)
            inv.respond = [tap, command = inv.command, respond = std::move(inv.respond)](bool ok, std::string json) {
                tap(command, ok, json);
                if (respond) respond(ok, std::move(json));
            };
        return p->invoke(std::move(inv));
    });
    host->create_start_windows();

    // The setup hook, then the tray.
    if (auto st = program->setup(options.setup); !st.ok()) fatal(st.error());
    if (auto error = host->build_tray()) fatal(*error);

    // A request to end the process ends it as Quit does.
    const guint on_term = g_unix_signal_add(SIGTERM, on_quit_signal, host.get());
    const guint on_int = g_unix_signal_add(SIGINT, on_quit_signal, host.get());

    const int code = host->run();
    g_source_remove(on_term);
    g_source_remove(on_int);

    program->stop();
    drain_main_context();
    host.reset();
    program.reset();
    drain_main_context();
    return code;
}

}  // namespace tavrix::desktop
