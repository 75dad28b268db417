// The global hotkeys in the program's own setting, on the X display of xvfb-run: the GTK host with its main
// window and the Flash-timer overlay, the setup sequence with its hotkey threads, and the command table. xdotool
// types into a window of this test that has the keyboard focus; the key still arrives there, and the program
// sees it too.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/command_table.hpp"
#include "app/setup.hpp"
#include "desktop/app_context.hpp"
#include "desktop/bridge.hpp"
#include "desktop/generated_assets.hpp"
#include "desktop/gtk/host.hpp"
#include "dispatch/dispatcher.hpp"
#include "game_monitor/overlays.hpp"
#include "support/files.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace tavrix::desktop {
namespace {

using namespace std::chrono_literals;

void spin(std::chrono::milliseconds d) {
    auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5000);
    }
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) spin(10ms);
    return done();
}

bool xdotool(const std::string& keys) {
    std::string prog = "xdotool", verb = "key", k = keys;
    char* argv[] = {prog.data(), verb.data(), k.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Program {
    test::TempDir dir{"tavrix-hotkeys"};
    AppContext context = build_app_context(generated::asset_table(), generated::page_api_script(), generated::app_icon_png());
    rt::Runtime runtime{2};
    state::Managed managed;
    WindowEvents events{WindowEventHooks{.minimize_to_tray = [] { return true; },
                                         .overlay_save_generation = [] { return nullptr; },
                                         .spawn = nullptr,
                                         .save_overlay_geometry = nullptr}};
    Bridge bridge{context.capability, nullptr};
    std::shared_ptr<GtkHost> host = std::make_shared<GtkHost>(context, bridge, events, dir.path() / "state",
                                                              dir.path() / "cache",
                                                              Autostart(dir.path() / "t.desktop", "/bin/true"));
    dispatch::Dispatcher dispatcher{runtime, managed, host, app::command_table()};

    ~Program() {
        app::shutdown();
        host.reset();
    }

    // Runs a command while the main loop turns; its answer.
    std::string call(std::string name, std::string payload = "{}") {
        auto p = std::make_shared<std::promise<std::string>>();
        auto f = p->get_future();
        dispatcher.invoke_handler(
            dispatch::Invocation{std::move(name), std::move(payload), false, [p](bool, std::string json) { p->set_value(json); }});
        spin_until([&] { return f.wait_for(0s) == std::future_status::ready; });
        return f.wait_for(0s) == std::future_status::ready ? f.get() : "<no answer>";
    }
    std::optional<bool> overlay_visible() {
        std::optional<std::optional<bool>> v;
        host->window_visible("overlay", [&](std::optional<bool> x) { v = x; });
        spin_until([&] { return v.has_value(); });
        return v ? *v : std::nullopt;
    }
};

// A plain X window of the test that takes the keyboard focus and records the keys that reach it.
struct FocusedWindow {
    Display* d = XOpenDisplay(nullptr);
    Window w = 0;
    FocusedWindow() {
        if (!d) return;
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 1200, 600, 200, 100, 0, 0, 0xffffff);
        XStoreName(d, w, "focused-test-window");
        XSelectInput(d, w, KeyPressMask | StructureNotifyMask);
        XMapRaised(d, w);
        XEvent e;
        do XNextEvent(d, &e);
        while (e.type != MapNotify);
        focus();
    }
    void focus() {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
    }
    ~FocusedWindow() {
        if (d) XCloseDisplay(d);
    }
    // The keys pressed in this window so far, as "keysym+mod1" texts.
    std::vector<std::string> presses() {
        std::vector<std::string> out;
        XSync(d, False);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != KeyPress) continue;
            KeySym sym = XLookupKeysym(&e.xkey, 0);
            const char* name = XKeysymToString(sym);
            out.push_back(std::string(name ? name : "?") + ((e.xkey.state & Mod1Mask) ? "+alt" : ""));
        }
        return out;
    }
};

TEST(GlobalHotkeys, TimersAndTheOverlayFromAnotherWindowsFocus) {
    if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs an X display (xvfb-run)";
    Program p;
    p.host->create_start_windows();
    auto st = app::setup(p.runtime, p.host, p.managed,
                         {.app_data_dir = p.dir.path() / "data", .riot_api_key = "", .start_hotkeys = true});
    ASSERT_TRUE(st.ok()) << st.error();
    std::shared_ptr<state::AppState> state = *st;

    // A tracked game's two enemies; then the overlay, as the monitor opens it.
    p.runtime.block_on([](state::AppState& s) -> Task<void> {
        auto list = co_await s.flash_timers.write();
        for (std::uint64_t i = 0; i < 2; ++i) {
            game_monitor::FlashTimerEntry e;
            e.championName = "Champion" + std::to_string(i);
            e.enemyIndex = i;
            e.cooldownSec = 300.0;
            e.hasFlash = true;
            list->push_back(std::move(e));
        }
    }(*state));
    auto opened = p.runtime.spawn_future(game_monitor::open_flash_overlay(*p.host, *state));
    ASSERT_TRUE(spin_until([&] { return opened.wait_for(0s) == std::future_status::ready; }));
    ASSERT_EQ(p.overlay_visible(), std::optional<bool>(true));

    FocusedWindow focused;
    ASSERT_TRUE(focused.d);
    spin(200ms);
    focused.focus();

    // Alt+1 starts timer 0 (sent again until the key source is listening; a running timer ignores repeats).
    bool running = false;
    for (int attempt = 0; attempt < 20 && !running; ++attempt) {
        ASSERT_TRUE(xdotool("alt+1"));
        spin_until([&] { return p.call("get_flash_timers").find(R"("state":"running")") != std::string::npos; }, 500ms);
        running = p.call("get_flash_timers").find(R"("enemyIndex":0,"championName":"Champion0","riotId":"",)"
                                                  R"("rankTier":"","rankDivision":"","hasFlash":true,)"
                                                  R"("hasCosmicInsight":false,"state":"running")") != std::string::npos;
    }
    ASSERT_TRUE(running) << p.call("get_flash_timers");
    EXPECT_NE(p.call("get_flash_timers").find(R"("enemyIndex":1,"championName":"Champion1","riotId":"","rankTier":"",)"
                                              R"("rankDivision":"","hasFlash":true,"hasCosmicInsight":false,)"
                                              R"("state":"ready")"),
              std::string::npos);
    // The key was not taken away from the window that has the focus.
    const std::vector<std::string> keys = focused.presses();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "1+alt"), keys.end()) << ::testing::PrintToString(keys);

    // Alt+Shift+1 resets it.
    ASSERT_TRUE(xdotool("alt+shift+1"));
    EXPECT_TRUE(spin_until([&] { return p.call("get_flash_timers").find("running") == std::string::npos; }));

    // Alt+` hides the overlay, and shows it again.
    ASSERT_TRUE(xdotool("alt+grave"));
    EXPECT_TRUE(spin_until([&] { return p.overlay_visible() == std::optional<bool>(false); }));
    ASSERT_TRUE(xdotool("alt+grave"));
    EXPECT_TRUE(spin_until([&] { return p.overlay_visible() == std::optional<bool>(true); }));
    const std::vector<std::string> later = focused.presses();
    EXPECT_NE(std::find(later.begin(), later.end(), "grave+alt"), later.end()) << ::testing::PrintToString(later);
}

}  // namespace
}  // namespace tavrix::desktop
