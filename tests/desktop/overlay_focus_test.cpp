// The keyboard focus under a real window manager (Debian's openbox, whose settings give every new window the focus
// when it maps) on the test's own X display: the real program (the test build of the host) takes it with its main
// window, as ever; a window of the test then has it, as the game would, and keeps it while the five overlays open
// at game start, while the Flash timers' overlay is shown again by its hotkey (Alt+`), and while that overlay is
// dragged and resized with the pointer, which still reach its saved geometry.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_process.hpp"
#include "json/document.hpp"
#include "overlay_game.hpp"
#include "own_screen.hpp"
#include "support/time_scale.hpp"
#include "tavrix/build_config.hpp"

// After the project's headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The window manager on the test's display, with a home of its own; ended with the value.
class WindowManager {
public:
    explicit WindowManager(const fs::path& home) {
        std::vector<std::string> env = session_env(home, "");
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        char name[] = "openbox";
        char sm[] = "--sm-disable";
        char* argv[] = {name, sm, nullptr};
        started_ = posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, envp.data()) == 0;
    }
    ~WindowManager() {
        if (!started_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool started() const { return started_; }

private:
    pid_t pid_ = 0;
    bool started_ = false;
};

// Whether a window manager has taken the screen (it names its check window on the root).
bool managed(Display* d) {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                          &after, &data) == Success && data && n == 1;
    if (data) XFree(data);
    return found;
}

// The window below the root that holds `w` (the manager's frame around a client), or 0.
Window top_of(Display* d, Window w) {
    const Window root = DefaultRootWindow(d);
    while (w != 0 && w != PointerRoot) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

// The title of the client that holds the keyboard focus ("none" when no window has it).
std::string focus_owner(Display* d) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    for (Window w = focus; w != 0 && w != PointerRoot && w != DefaultRootWindow(d);) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            std::string title = name;
            XFree(name);
            return title;
        }
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n)) break;
        if (children) XFree(children);
        w = parent;
    }
    return "none";
}

// Whether the focus is inside the frame of `client`.
bool focused(Display* d, Window client) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    const Window top = top_of(d, client);
    return top != 0 && top_of(d, focus) == top;
}

// The game's stand-in: a window of the screen's size that takes the keyboard, mapped.
Window game_stand_in(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1920, 1080, 0, 0, 0x204020);
    XStoreName(d, w, "the-game");
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint;
    hints->input = True;
    XSetWMHints(d, w, hints);
    XFree(hints);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

// The main window starts the monitor once the test serves the backend's champion 4242 (the test's go-ahead).
constexpr const char* kPageScript = R"js(
if (label === 'main' && window.tavrix) {
  const go = () => window.tavrix.core.invoke('get_champion_detail', {championId: 4242, role: null})
    .then(() => window.tavrix.core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'}))
    .catch(() => setTimeout(go, 100));
  go();
}
)js";

const std::string kGoAhead =
    R"({"champion":{"id":1,"championKey":"Step","name":"Step","title":"","imageUrl":"","roles":[]},)"
    R"("stats":{"role":"","tier":"","winRate":0,"pickRate":0,"banRate":0,"avgKda":0,"matches":0,"winRateChange":0},)"
    R"("builds":[],"runes":[],"spells":[],"skillOrders":[],"counters":[],"strongCounters":[]})";

// openbox on the test's display, then the real program (the test build of the host) against the game's fakes.
class OverlayFocus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
        for (const char* tool : {"openbox", "xdotool", "dbus-run-session"})
            if (shell_output(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        wm_.emplace(home.path() / "wm");
        ASSERT_TRUE(wm_->started());
        ASSERT_TRUE(wait_until([&] { return managed(d); }, scaled(20s))) << "openbox did not take the screen";
    }
    void TearDown() override {
        host_.reset();
        wm_.reset();
        if (d) XCloseDisplay(d);
    }

    // Starts the host, its log kept in the artifacts as `log_name`.
    HostProcess& start_host(const char* log_name) {
        game.prepare(home.path(), kPageScript);
        host_.emplace(TAVRIX_TEST_HOST, home.path(), fs::path(TAVRIX_ARTIFACTS_DIR) / log_name, game.server,
                      game.host_args(home.path()));
        return *host_;
    }

    Display* d = nullptr;
    TempDir home{"tavrix-overlay-focus"};
    OverlayGame game;

private:
    std::optional<WindowManager> wm_;
    std::optional<HostProcess> host_;
};

TEST_F(OverlayFocus, TheWindowWithTheFocusKeepsItWhileTheOverlaysOpenAndShow) {
    HostProcess& host = start_host("overlay-focus.log");
    ASSERT_TRUE(host.started());

    // The main window takes the focus when it opens, as before (nothing else is there to keep it).
    std::string main;
    const auto main_shown = [&] { return host.exited() || !(main = HostProcess::window("Tavrix")).empty(); };
    ASSERT_TRUE(wait_until(main_shown, scaled(60s))) << host.log();
    ASSERT_FALSE(host.exited()) << host.log();
    const Window main_window = static_cast<Window>(std::stoul(main));
    EXPECT_TRUE(wait_until([&] { return focused(d, main_window); }, scaled(20s))) << "focus: " << focus_owner(d);

    // Then the game's stand-in opens and has the focus; then the game starts.
    const Window game_window = game_stand_in(d);
    const auto activate_game = [&] {
        shell_output("xdotool windowactivate --sync " + std::to_string(game_window) + " 2>/dev/null");
        return wait_until([&] { return focused(d, game_window); }, scaled(10s));
    };
    ASSERT_TRUE(wait_until([&] { return top_of(d, game_window) != 0; }, scaled(10s)))
        << "openbox did not take the window";
    ASSERT_TRUE(activate_game()) << "focus: " << focus_owner(d);

    game.server.route(host_of_url(build::kBackendBase), "/api/v1/champion/4242", {Reply::json(kGoAhead)});

    // Watched every 20 ms while the overlays open and for two seconds after.
    std::vector<std::string> takers;
    auto watch = [&](const std::function<bool()>& until, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        bool done = false;
        while (std::chrono::steady_clock::now() < end && !host.exited()) {
            if (!focused(d, game_window)) {
                const std::string owner = focus_owner(d);
                if (takers.empty() || takers.back() != owner) takers.push_back(owner);
            }
            if ((done = until())) break;
            std::this_thread::sleep_for(20ms);
        }
        return done;
    };
    auto all_open = [&] {
        for (const OverlayWindow& w : kOverlayWindows)
            if (HostProcess::window(w.title).empty()) return false;
        return true;
    };
    EXPECT_TRUE(watch(all_open, scaled(std::chrono::milliseconds(120s)))) << host.log();
    const auto settled = std::chrono::steady_clock::now() + 2s;
    watch([&] { return std::chrono::steady_clock::now() >= settled; }, 3s);
    EXPECT_TRUE(takers.empty()) << "at game start, the focus went to " << ::testing::PrintToString(takers);

    // Alt+` hides the Flash timers' overlay (sent again until the key source listens), then shows it; the game has
    // the focus first (again, where an overlay took it above).
    if (!focused(d, game_window)) {
        ASSERT_TRUE(activate_game()) << "focus: " << focus_owner(d);
    }
    takers.clear();
    const auto flash_shown = [] { return !HostProcess::window("Flash Timer Overlay").empty(); };
    for (int attempt = 0; attempt < 20 && flash_shown(); ++attempt) {
        shell_output("xdotool key alt+grave");
        wait_until([&] { return !flash_shown(); }, scaled(1000ms));
    }
    ASSERT_FALSE(flash_shown()) << host.log();
    shell_output("xdotool key alt+grave");
    EXPECT_TRUE(watch(flash_shown, scaled(std::chrono::milliseconds(10s)))) << host.log();
    const auto after_show = std::chrono::steady_clock::now() + 2s;
    watch([&] { return std::chrono::steady_clock::now() >= after_show; }, 3s);
    EXPECT_TRUE(takers.empty()) << "shown again, the focus went to " << ::testing::PrintToString(takers);
    EXPECT_TRUE(focused(d, game_window)) << "focus: " << focus_owner(d);
}

// An overlay that keeps off the focus is still the user's to place: under openbox, the Flash timers' overlay dragged by
// its bar moves and resized by its corner grows, each saved to config.json a second later, while the game keeps the
// focus.
TEST_F(OverlayFocus, TheFlashOverlayDraggedByItsBarAndResizedByItsCornerIsSavedWhileTheGameKeepsTheFocus) {
    HostProcess& host = start_host("overlay-drag.log");
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(wait_until([&] { return host.exited() || !HostProcess::window("Tavrix").empty(); }, scaled(60s)))
        << host.log();
    const Window game_window = game_stand_in(d);
    ASSERT_TRUE(wait_until([&] { return top_of(d, game_window) != 0; }, scaled(10s))) << "openbox did not take the window";
    shell_output("xdotool windowactivate --sync " + std::to_string(game_window) + " 2>/dev/null");
    ASSERT_TRUE(wait_until([&] { return focused(d, game_window); }, scaled(10s))) << "focus: " << focus_owner(d);

    game.server.route(host_of_url(build::kBackendBase), "/api/v1/champion/4242", {Reply::json(kGoAhead)});
    std::string overlay;
    ASSERT_TRUE(wait_until([&] { return host.exited() || !(overlay = HostProcess::window("Flash Timer Overlay")).empty(); },
                           scaled(120s)))
        << host.log();
    ASSERT_FALSE(host.exited()) << host.log();
    ASSERT_TRUE(host.logged("Creating overlay window at (100, 100) size (260 x 160)")) << host.log();
    // Its page has drawn and its bridge answers (the drag is the page's call); the other overlays are open, where
    // the window manager placed them, and the Flash timers' one is above them.
    ASSERT_TRUE(wait_until([&] { return host.logged("command=get_flash_timers"); }, scaled(30s))) << host.log();
    ASSERT_TRUE(wait_until([&] {
        for (const OverlayWindow& w : kOverlayWindows)
            if (HostProcess::window(w.title).empty()) return false;
        return true;
    }, scaled(60s))) << host.log();
    shell_output("xdotool windowraise " + overlay + " 2>/dev/null");
    std::this_thread::sleep_for(300ms);

    // The place and size of the last save in the log, and those of the overlay on the screen (scale 1).
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Geometry&) const = default;
    };
    const auto last_saved = [&]() -> std::optional<Geometry> {
        const std::string log = host.log();
        const std::string line = "Saving overlay geometry: ";
        const std::size_t at = log.rfind(line);
        if (at == std::string::npos) return std::nullopt;
        Geometry g;
        if (std::sscanf(log.c_str() + at + line.size(), "x=%d, y=%d, w=%d, h=%d", &g.x, &g.y, &g.w, &g.h) != 4)
            return std::nullopt;
        return g;
    };
    const Window overlay_window = static_cast<Window>(std::stoul(overlay));
    const auto on_screen = [&] {
        Geometry g;
        XWindowAttributes a{};
        Window child = 0;
        if (XGetWindowAttributes(d, overlay_window, &a) &&
            XTranslateCoordinates(d, overlay_window, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child)) {
            g.w = a.width;
            g.h = a.height;
        }
        return g;
    };
    // Once the window has stopped where `done` wants it, the save of that place (a second after the last move).
    const auto saved_when = [&](const std::function<bool(const Geometry&)>& done) {
        std::optional<Geometry> saved;
        const bool ok = wait_until([&] {
            const Geometry now = on_screen();
            return done(now) && (saved = last_saved()) && *saved == now;
        }, scaled(20s));
        return ok ? saved : std::nullopt;
    };
    const auto pointer = [&](const std::string& words) { shell_output("xdotool " + words + " 2>/dev/null"); };
    // A press held at (x, y) of the overlay, moved by ten steps of (dx, dy), let go; tried again (up to three times
    // in all) while the window has not changed as `changed` wants, since the press reaches the window manager through
    // the page and the bridge, which a slow build may not have done before the steps.
    const auto drag = [&](int x, int y, int dx, int dy, const std::function<bool(const Geometry&)>& changed) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            pointer("mousemove --window " + overlay + " " + std::to_string(x) + " " + std::to_string(y));
            pointer("mousedown 1");
            std::this_thread::sleep_for(scaled(500ms));
            for (int step = 0; step < 10; ++step) {
                pointer("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
                std::this_thread::sleep_for(scaled(30ms));
            }
            pointer("mouseup 1");
            if (wait_until([&] { return changed(on_screen()); }, scaled(3s))) return;
        }
    };

    // A press in the middle of the bar (six pixels below the frame's one) moved 150 by 90: the window follows (the
    // window manager may take up the move a few steps late), and its new place is saved.
    const Geometry start = on_screen();
    ASSERT_EQ(start, (Geometry{100, 100, 260, 160}));
    const auto moved_on = [&](const Geometry& g) {
        return g.x >= start.x + 45 && g.x <= start.x + 3 * 150 && g.y >= start.y + 27 && g.y <= start.y + 3 * 90 &&
               g.w == start.w && g.h == start.h;
    };
    drag(130, 3, 15, 9, moved_on);
    const std::optional<Geometry> moved = saved_when(moved_on);
    ASSERT_TRUE(moved) << "on the screen " << on_screen().x << "," << on_screen().y << "\n" << host.log();

    // A press on the lower right corner moved 40 by 30: the window grows where it is, and its new size is saved.
    const auto grown_on = [&](const Geometry& g) {
        return g.x == moved->x && g.y == moved->y && g.w >= start.w + 12 && g.w <= start.w + 3 * 40 &&
               g.h >= start.h + 9 && g.h <= start.h + 3 * 30;
    };
    drag(258, 158, 4, 3, grown_on);
    const std::optional<Geometry> grown = saved_when(grown_on);
    ASSERT_TRUE(grown) << "on the screen " << on_screen().w << "x" << on_screen().h << "\n" << host.log();

    // config.json is written right after that line.
    std::string text;
    EXPECT_TRUE(wait_until([&] {
        text = read_file(home.path() / "app" / "config.json");
        auto saved = json::parse(text);
        return saved.ok() && saved->is_object() && (*saved)["overlayX"] == grown->x && (*saved)["overlayY"] == grown->y &&
               (*saved)["overlayWidth"] == grown->w && (*saved)["overlayHeight"] == grown->h;
    }, scaled(10s))) << text;
    EXPECT_TRUE(focused(d, game_window)) << "focus: " << focus_owner(d);
}

}  // namespace
}  // namespace tavrix::test
