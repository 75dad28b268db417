// The global hotkeys in the real program (the test build of the host) on the test's own X display (Xvfb), during a
// made-up game (game_program.hpp). A page script starts the monitor and reports the Flash timers' states as it
// polls get_flash_timers. xdotool types into a window of this test that has the keyboard focus: Alt+1 starts timer
// 0 and still reaches that window; Alt+` hides the overlay and shows it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "game_program.hpp"
#include "own_screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavrix::test {
namespace {

// A plain window of the test that takes the keyboard focus and records the keys that reach it.
struct FocusedWindow {
    Display* d = XOpenDisplay(nullptr);
    Window w = 0;
    FocusedWindow() {
        if (!d) return;
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 1500, 800, 200, 100, 0, 0, 0xffffff);
        XStoreName(d, w, "focused-test-window");
        XSelectInput(d, w, KeyPressMask | StructureNotifyMask);
        XMapRaised(d, w);
        XEvent e;
        do XNextEvent(d, &e);
        while (e.type != MapNotify);
        focus();
    }
    ~FocusedWindow() {
        if (d) XCloseDisplay(d);
    }
    void focus() {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
    }
    // The keys pressed in this window so far, as "keysym" or "keysym+alt".
    std::vector<std::string> presses() {
        XSync(d, False);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != KeyPress) continue;
            const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
            seen.push_back(std::string(name ? name : "?") + ((e.xkey.state & Mod1Mask) ? "+alt" : ""));
        }
        return seen;
    }
    std::vector<std::string> seen;
};

constexpr const char* kPageScript = R"js(
if (label !== 'main' || !window.tavrix) return;
const report = (text) => window.tavrix.core.invoke('e2e-report:' + text).catch(() => {});
window.tavrix.core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'}).then(() => {
  let last = '';
  setInterval(() => {
    window.tavrix.core.invoke('get_flash_timers').then((timers) => {
      const now = 'timers=' + timers.map((t) => t.championName + ':' + t.state).join(',');
      if (now !== last) { last = now; report(now); }
    }).catch(() => {});
  }, 100);
});
)js";

TEST(GlobalHotkeys, InTheRealProgramWhileAnotherWindowHasTheFocus) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is missing";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    FakeServer server;
    serve_running_game(server, ten_players());
    GameProgram program(server, kPageScript, "hotkeys-e2e");
    auto logged = [&](const std::string& text) { return program.logged(text); };
    auto read_log = [&] { return program.log(); };

    // The monitor found the game: the overlay is up and the enemies' timers are ready.
    const std::string ready = "command=e2e-report:timers=Zed:ready,Darius:ready,Annie:ready,Thresh:ready,Caitlyn:ready";
    ASSERT_TRUE(wait_until([&] { return logged(ready); }, std::chrono::seconds(90))) << read_log();
    ASSERT_TRUE(wait_until([&] { return window_mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(20)));

    FocusedWindow focused;
    ASSERT_NE(focused.d, nullptr);
    focused.focus();

    // Alt+1 starts Zed's timer (sent again until the key source listens; a running timer ignores repeats).
    const std::string running = "command=e2e-report:timers=Zed:running,Darius:ready";
    for (int attempt = 0; attempt < 20 && !logged(running); ++attempt) {
        ASSERT_TRUE(run_tool({"xdotool", "key", "alt+1"}));
        wait_until([&] { return logged(running); }, std::chrono::milliseconds(1000));
    }
    EXPECT_TRUE(logged(running)) << read_log();
    const std::vector<std::string> keys = focused.presses();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "1+alt"), keys.end()) << ::testing::PrintToString(keys);

    // Alt+` hides the overlay and shows it again; the key reaches the focused window each time.
    ASSERT_TRUE(run_tool({"xdotool", "key", "alt+grave"}));
    EXPECT_TRUE(wait_until([&] { return !window_mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(10)));
    ASSERT_TRUE(run_tool({"xdotool", "key", "alt+grave"}));
    EXPECT_TRUE(wait_until([&] { return window_mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(10)));
    const std::vector<std::string> later = focused.presses();
    EXPECT_EQ(std::count(later.begin(), later.end(), "grave+alt"), 2) << ::testing::PrintToString(later);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace tavrix::test
